// Conversion between pixel formats: the chains built, every pair of formats
// with and without inversion, and the exact round trips; what binarizes does so
// at the predefined threshold.

#include "PumpRun.h"

#include "BinarSettingsScope.h"

#include "BinarizationPump.h"
#include "ColorPumps.h"
#include "FormatConvertPump.h"
#include "GreyPumps.h"
#include "RLEPumps.h"
#include "StandardPumps.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

using namespace PumpRun;
using BinarTesting::CBinarSettingsScope;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

const CImageResolution kResolution;

std::string ClassName(const CPump& pump)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(pump).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 ? name.get() : typeid(pump).name();
}

// The inner pumps, a nested converter in brackets.
std::string Describe(const CPump& pump)
{
    std::string text;
    for (const CPump* p = pump.FirstChild(); p; p = p->NextSibling()) {
        if (!text.empty())
            text += ", ";
        text += dynamic_cast<const CFormatConvertPump*>(p) ? "[" + Describe(*p) + "]" : ClassName(*p);
    }
    return text;
}

struct ChainCase {
    TPixelFormat source, target;
    bool invert;
    const char* chain;
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.source << " to " << c.target << (c.invert ? " inverted" : "");
}

class FormatConvertChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(FormatConvertChain, HoldsThePumpsOfEachStep)
{
    const ChainCase& c = GetParam();
    CFormatConvertPump pump(c.source, c.target, 16, kResolution, c.invert);
    EXPECT_EQ(Describe(pump), c.chain);
}

INSTANTIATE_TEST_SUITE_P(
    Image32, FormatConvertChain,
    ::testing::Values(
        ChainCase{PF_RLE, PF_RGB, false,
                  "CRLEToBitmapPump, [CUnpackGray, CIncreaseGreyPump, [CGrayToYCCPump, [CYCCToRGBPump]]]"},
        ChainCase{PF_RGB, PF_BlackWhite, false,
                  "CRGBToYCCPump, [CYCCToGrayPump, [CBinarizationPump, [CRLEToBitmapPump]]]"},
        ChainCase{PF_YCC, PF_Gray8, true, "CYCCToGrayPump, [CInvertPump]"},
        ChainCase{PF_RGB, PF_Gray4, false, "[CRGBToYCCPump, [CYCCToGrayPump]], CDecreaseGreyPump, CPackGray"},
        ChainCase{PF_Gray16, PF_RLE, false, "CWordToBytePump, [CBinarizationPump]"},
        ChainCase{PF_Gray8, PF_Gray8, false, "CTransferPump"},
        ChainCase{PF_Gray8, PF_Gray8, true, "CInvertPump"},
        ChainCase{PF_RLE, PF_RLE, true, "CRLEInvertPump"},
        ChainCase{PF_YCC, PF_RGB, true, "CInverseBrightnessPump, CYCCToRGBPump"},
        ChainCase{PF_RGB, PF_YCC, true, "CInverseColorPump, CRGBToYCCPump"},
        ChainCase{PF_Gray2, PF_RLE, false, "CBinarizationPump"},
        ChainCase{PF_Gray2, PF_Gray8, false, "CUnpackGray, CIncreaseGreyPump"},
        ChainCase{PF_Gray8, PF_BlackWhite, false, "CBinarizationPump, [CRLEToBitmapPump]"},
        ChainCase{PF_Gray8, PF_Gray16, false, "CByteToWordPump"},
        ChainCase{PF_Gray8, PF_Gray16, true, "CInvertPump, CByteToWordPump"},
        ChainCase{PF_Gray16, PF_Gray3, true, "CInvertPump, CWordToBytePump, [CDecreaseGreyPump, CPackGray]"},
        ChainCase{PF_BlackWhite, PF_RLE, false, "CBitmapToRLEPump"}),
    [](const auto& info) {
        return "From" + std::to_string(info.param.source) + "To" + std::to_string(info.param.target) +
               (info.param.invert ? "Inverted" : "");
    });

// ---- Every pair of formats, on images of pure black and white ----------------

int GreyBits(int format)
{
    return format >= PF_Gray2 && format <= PF_Gray7 ? format - PF_Gray2 + 2 : 0;
}

using TPixels = std::vector<std::vector<bool>>; // rows of black (true) and white

// The rows in a format; padding bits are zero.
TBytes Encode(int format, const TPixels& rows)
{
    TBytes out;
    for (const auto& row : rows) {
        const int width = static_cast<int>(row.size());
        if (format == PF_RLE) {
            TStrokes strokes;
            for (int x = 0; x < width; ++x)
                if (row[x] && (x == 0 || !row[x - 1]))
                    strokes.push_back({x, x + 1});
                else if (row[x])
                    strokes.back().second = x + 1;
            const TBytes line = Lines({strokes});
            out.insert(out.end(), line.begin(), line.end());
            continue;
        }
        const int bits = format == PF_BlackWhite ? 1 : GreyBits(format);
        if (bits > 0) {
            TBytes packed((width * bits + 7) / 8, 0);
            for (int x = 0; x < width; ++x)
                if (row[x])
                    for (int k = 0; k < bits; ++k)
                        packed[(x * bits + k) / 8] |= static_cast<uint8_t>(0x80 >> ((x * bits + k) % 8));
            out.insert(out.end(), packed.begin(), packed.end());
            continue;
        }
        for (bool black : row)
            switch (format) {
            case PF_Gray8:
                out.push_back(black ? 255 : 0);
                break;
            case PF_Gray16:
                out.insert(out.end(), 2, black ? 255 : 0);
                break;
            case PF_RGB:
                out.insert(out.end(), 3, black ? 0 : 255);
                break;
            default: // PF_YCC
                out.insert(out.end(), {uint8_t(black ? 0 : 255), 0, 0});
                break;
            }
    }
    return out;
}

// Padding bits of the packed formats say nothing: they are cleared.
TBytes ClearPadding(int format, int width, TBytes bytes)
{
    const int bits = format == PF_BlackWhite ? 1 : GreyBits(format);
    if (bits == 0)
        return bytes;
    const int rowBytes = (width * bits + 7) / 8;
    const int used = width * bits - (rowBytes - 1) * 8;
    for (std::size_t i = rowBytes - 1; i < bytes.size(); i += rowBytes)
        bytes[i] &= static_cast<uint8_t>(0xFF00 >> used);
    return bytes;
}

TPixels Inverted(TPixels rows)
{
    for (auto& row : rows)
        row.flip();
    return rows;
}

TPixels Pattern(int width)
{
    TPixels rows(3, std::vector<bool>(width));
    for (int x = 0; x < width; ++x) {
        rows[0][x] = x % 5 < 2 || x == width - 1;
        rows[1][x] = true;
        rows[2][x] = x >= width / 2;
    }
    return rows;
}

bool IsColor(int f)
{
    return f == PF_RGB || f == PF_YCC;
}

bool IsBackbone(int f)
{
    return f == PF_RLE || f == PF_BlackWhite || f == PF_Gray8 || IsColor(f);
}

class FormatConvertPair : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(FormatConvertPair, BuildsAndConvertsOrIsRefused)
{
    const auto [source, target, invert] = GetParam();
    std::optional<CBinarSettingsScope> settings;
    if ((target == PF_RLE || target == PF_BlackWhite) && source >= PF_Gray2)
        settings.emplace(CBinarSettingsScope::Predefined());
    const auto make = [&](int width) {
        return new CFormatConvertPump(TPixelFormat(source), TPixelFormat(target), width, kResolution, invert);
    };
    if (invert && IsColor(source) && !IsBackbone(target)) {
        EXPECT_TRUE(Caught<CInternalError>([&] { delete make(8); }));
        return;
    }
    for (int width : {13, 16})
        for (bool ownPipe : {false, true}) {
            const TPixels pixels = Pattern(width);
            const CResult r = RunPump(make(width), Encode(source, pixels), ownPipe, 7, 512);
            EXPECT_EQ(r.run, CPipeLine::rrFinished) << "width " << width;
            EXPECT_EQ(ClearPadding(target, width, r.output), Encode(target, invert ? Inverted(pixels) : pixels))
                << "width " << width << (ownPipe ? " own pipe" : " in chain");
        }
}

INSTANTIATE_TEST_SUITE_P(Image32, FormatConvertPair,
                         ::testing::Combine(::testing::Range(1, 13), ::testing::Range(1, 13), ::testing::Bool()),
                         [](const auto& info) {
                             return "From" + std::to_string(std::get<0>(info.param)) + "To" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Inverted" : "");
                         });

TEST(FormatConvert, FormatsOutsideTheRangeAreInternalErrors)
{
    for (int bad : {0, 13})
        for (bool sourceSide : {false, true}) {
            const TPixelFormat other = PF_Gray8;
            const TPixelFormat f = TPixelFormat(bad);
            EXPECT_TRUE(Caught<CInternalError>([&] {
                delete new CFormatConvertPump(sourceSide ? f : other, sourceSide ? other : f, 8, kResolution, false);
            }));
        }
}

TEST(FormatConvert, InvertPendingIsLeftToTheGreyLines)
{
    EXPECT_TRUE(CFormatConvertPump(PF_RGB, PF_Gray8, 8, kResolution, true).IsInvertPending());
    EXPECT_FALSE(CFormatConvertPump(PF_RGB, PF_YCC, 8, kResolution, true).IsInvertPending());
    EXPECT_FALSE(CFormatConvertPump(PF_Gray8, PF_RLE, 8, kResolution, true).IsInvertPending());
}

// ---- Values, round trips ----------------------------------------------------

// Two converters one after the other in one pipe.
TBytes RoundTrip(TPixelFormat a, TPixelFormat b, int width, const TBytes& input)
{
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump(5);
    line.AddPipe(1024)
        ->Attach(new PipeTesting::CSourcePump(input, 9))
        ->Attach(new CFormatConvertPump(a, b, width, kResolution, false))
        ->Attach(new CFormatConvertPump(b, a, width, kResolution, false))
        ->Attach(sink);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    return sink->received;
}

TBytes EveryByte()
{
    return PipeTesting::Iota(256);
}

TEST(FormatConvert, GreyRoundTripsAreExact)
{
    EXPECT_EQ(RoundTrip(PF_Gray8, PF_YCC, 256, EveryByte()), EveryByte());
    EXPECT_EQ(RoundTrip(PF_Gray8, PF_Gray16, 256, EveryByte()), EveryByte());
}

TEST(FormatConvert, BlackAndWhiteRoundTripsAreExact)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    TBytes bits(40 * 4); // 40 rows of 32 pixels
    for (uint8_t& b : bits)
        b = static_cast<uint8_t>(random());
    EXPECT_EQ(RoundTrip(PF_BlackWhite, PF_Gray8, 32, bits), bits);

    const TBytes lines = RoundTrip(PF_BlackWhite, PF_RLE, 32, bits); // bits to lines and back
    EXPECT_EQ(lines, bits);
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump;
    line.AddPipe(1024)->Attach(new PipeTesting::CSourcePump(bits))->Attach(new CBitmapToRLEPump(32, false))->Attach(sink);
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    EXPECT_EQ(RoundTrip(PF_RLE, PF_BlackWhite, 32, sink->received), sink->received);
}

TEST(FormatConvert, SixteenBitGreyCarriesTheValueInTheSignificantByte)
{
    const CResult r = RunPump(new CFormatConvertPump(PF_Gray8, PF_Gray16, 3, kResolution, false), Bytes({9, 128, 255}), false);
    EXPECT_EQ(r.output, Bytes({9, 9, 128, 128, 255, 255}));
}

struct ValueCase {
    const char* name;
    TPixelFormat source, target;
    bool invert;
    int width;
    TBytes input, expected;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatConvertValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormatConvertValues, AreExact)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined());
    const ValueCase& c = GetParam();
    for (bool ownPipe : {false, true})
        EXPECT_EQ(RunPump(new CFormatConvertPump(c.source, c.target, c.width, kResolution, c.invert), c.input, ownPipe)
                      .output,
                  c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Image32, FormatConvertValues,
    ::testing::Values(
        ValueCase{"TwoBitGreyWidens", PF_Gray2, PF_Gray8, false, 4, Bytes({0x1B}), Bytes({0, 85, 170, 255})},
        ValueCase{"InvertedGrey", PF_Gray8, PF_Gray8, true, 2, Bytes({10, 0}), Bytes({245, 255})},
        ValueCase{"BitsToGrey", PF_BlackWhite, PF_Gray8, false, 8, Bytes({0xA5}), Bytes({255, 0, 255, 0, 0, 255, 0, 255})},
        ValueCase{"InvertedEmptyLine", PF_RLE, PF_RLE, true, 10, Lines({{}}), Lines({{{0, 10}}})},
        ValueCase{"ColourToInvertedGreyGivesTheLuminance", PF_RGB, PF_Gray8, true, 3,
                  Bytes({0, 0, 0, 255, 255, 255, 255, 0, 0}), Bytes({0, 255, 76})},
        ValueCase{"InvertedYCCToRGB", PF_YCC, PF_RGB, true, 1, Bytes({255, 0, 0}), Bytes({0, 0, 0})},
        ValueCase{"RGBToGrey", PF_RGB, PF_Gray8, false, 2, Bytes({255, 0, 0, 0, 0, 255}), Bytes({179, 227})},
        ValueCase{"GreyToThreeBits", PF_Gray8, PF_Gray3, false, 3, Bytes({255, 0, 64}), Bytes({0xE1, 0x00})},
        ValueCase{"SixteenBitToRLE", PF_Gray16, PF_RLE, false, 4, Bytes({0, 200, 0, 100, 0, 127, 0, 128}),
                  Lines({{{0, 1}, {3, 4}}})}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
