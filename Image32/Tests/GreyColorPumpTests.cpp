// The grey and colour pumps, each in a pipe's chain and as the writer of its
// own pipe.

#include "PumpRun.h"

#include "ColorPumps.h"
#include "GreyPumps.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace PumpRun;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

class ConversionPump : public CPumpCaseTest {};

TEST_P(ConversionPump, GivesTheExpectedStream)
{
    RunCase();
}

const uint8_t kPalette[] = {0, 0, 0, 0, 0x10, 0x20, 0x30, 0};

const CPumpCase kCases[] = {
    {"Pack3Bits", [] { return new CPackGray(3, 3); }, Bytes({7, 0, 7}), Bytes({0xE3, 0x80})},
    {"Pack3BitsMasksHighBits", [] { return new CPackGray(3, 3); }, Bytes({0xFF, 0xF8, 0x0F, 7, 0, 7}),
     Bytes({0xE3, 0x80, 0xE3, 0x80})},
    {"Pack1Bit", [] { return new CPackGray(10, 1); }, Bytes({1, 0, 1, 1, 0, 0, 0, 1, 1, 1}), Bytes({0xB1, 0xC0})},
    {"Pack8BitsCopies", [] { return new CPackGray(3, 8); }, Bytes({1, 2, 3, 4, 5}), Bytes({1, 2, 3, 4, 5})},
    {"Unpack3Bits", [] { return new CUnpackGray(3, 3); }, Bytes({0xE3, 0x80}), Bytes({7, 0, 7})},
    {"Unpack2Bits", [] { return new CUnpackGray(5, 2); }, Bytes({0x1B, 0xC0, 0xE4, 0x00}),
     Bytes({0, 1, 2, 3, 3, 3, 2, 1, 0, 0})},
    {"Unpack16BitsTakesTheSecondByte", [] { return new CUnpackGray(2, 16); }, Bytes({1, 2, 3, 4, 5, 6, 7, 8}),
     Bytes({2, 4, 6, 8})},
    {"Unpack8BitsCopies", [] { return new CUnpackGray(4, 8); }, Bytes({9, 8, 7}), Bytes({9, 8, 7})},
    {"Increase2Bits", [] { return new CIncreaseGreyPump(2); }, Bytes({0, 1, 2, 3, 4}), Bytes({0, 85, 170, 255, 255})},
    {"Increase1Bit", [] { return new CIncreaseGreyPump(1); }, Bytes({0, 1}), Bytes({0, 255})},
    {"Decrease4Bits", [] { return new CDecreaseGreyPump(4); }, Bytes({255, 16, 15}), Bytes({15, 1, 0})},
    {"ByteToWord", [] { return new CByteToWordPump; }, Bytes({0, 9, 255}), Bytes({0, 0, 9, 9, 255, 255})},
    {"WordToByte", [] { return new CWordToBytePump; }, Bytes({1, 2, 3, 4}), Bytes({2, 4})},
    {"BitmapInvert1Bit", [] { return new CBitmapInvertPump(1); }, Bytes({0, 1}), Bytes({1, 0})},
    {"BitmapInvert8Bits", [] { return new CBitmapInvertPump(8); }, Bytes({10, 0}), Bytes({245, 255})},
    {"RGBToYCC", [] { return new CRGBToYCCPump; }, Bytes({255, 255, 255, 0, 0, 0, 255, 0, 0}),
     Bytes({255, 0, 0, 0, 0, 0, 76, 0x100 - 43, 127})},
    {"ReverseRGBToYCC", [] { return new CReverseRGBToYCCPump; }, Bytes({0, 0, 255}), Bytes({76, 0x100 - 43, 127})},
    {"YCCToRGB", [] { return new CYCCToRGBPump; }, Bytes({255, 0, 0, 76, 0x100 - 43, 127, 0, 0, 0}),
     Bytes({255, 255, 255, 253, 0, 0, 0, 0, 0})},
    {"YCCToGray", [] { return new CYCCToGrayPump; }, Bytes({255, 0, 0, 0, 5, 5, 100, 1, 2}), Bytes({0, 255, 155})},
    {"GrayToYCC", [] { return new CGrayToYCCPump; }, Bytes({0, 255, 100}), Bytes({255, 0, 0, 0, 0, 0, 155, 0, 0})},
    {"ColorMap", [] { return new CColorMapToRGBPump(kPalette, 2); }, Bytes({1, 0, 7}),
     Bytes({0x30, 0x20, 0x10, 0, 0, 0, 0, 0, 0})},
    {"Mask555", [] { return new CFromMaskToRGBPump(16, 0x7C00, 0x03E0, 0x001F); }, Bytes({0xFF, 0x7F, 0x1F, 0x00}),
     Bytes({248, 248, 248, 0, 0, 248})},
    {"Mask565", [] { return new CFromMaskToRGBPump(16, 0xF800, 0x07E0, 0x001F); }, Bytes({0xFF, 0xFF}),
     Bytes({248, 252, 248})},
    {"Mask32", [] { return new CFromMaskToRGBPump(32, 0xFF0000, 0xFF00, 0xFF); }, Bytes({1, 2, 3, 0xFF, 4, 5, 6, 0}),
     Bytes({3, 2, 1, 6, 5, 4})},
    {"Mask32WideField", [] { return new CFromMaskToRGBPump(32, 0xFFF00000, 0, 0xFF); }, Bytes({0x7F, 0, 0x50, 0xAB}),
     Bytes({0xAB, 0, 0x7F})},
    {"RGBToMask16", [] { return new CRGBToMask16Pump; }, Bytes({255, 255, 255, 8, 16, 24, 0, 0, 7}),
     Bytes({0xFF, 0x7F, 0x43, 0x04, 0, 0})},
    {"InverseBrightness", [] { return new CInverseBrightnessPump; }, Bytes({255, 0, 0, 100, 0x80, 5}),
     Bytes({0, 0, 0, 155, 0x80, 0x100 - 5})},
    {"InverseColor", [] { return new CInverseColorPump; }, Bytes({0, 10, 255}), Bytes({255, 245, 0})},
    {"ReverseRGB", [] { return new CReverseRGBPump; }, Bytes({1, 2, 3, 4, 5, 6}), Bytes({3, 2, 1, 6, 5, 4})},
    {"ColorMixer", [] { return new CColorMixerPump(2); }, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
     Bytes({1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 12})},
};

INSTANTIATE_TEST_SUITE_P(Image32, ConversionPump, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

// The fixed formulas over every value they can meet.
TEST(ColorPumps, RGBToYCCFollowsTheFormulasOverAGrid)
{
    TBytes in, expected;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
                const int y = (77 * r + 150 * g + 29 * b) >> 8;
                const int cb = std::clamp((1155 * (b - y)) >> 11, -128, 127);
                const int cr = std::clamp((1465 * (r - y)) >> 11, -128, 127);
                expected.insert(expected.end(), {uint8_t(y), uint8_t(cb & 0xFF), uint8_t(cr & 0xFF)});
            }
    EXPECT_EQ(RunPump(new CRGBToYCCPump, in, false, 64, 4096).output, expected);
}

TEST(ColorPumps, YCCToRGBFollowsTheFormulasOverEveryChroma)
{
    TBytes in, expected;
    for (int y = 0; y < 256; y += 85)
        for (int cb = -128; cb < 128; cb += 3)
            for (int cr = -128; cr < 128; cr += 5) {
                in.insert(in.end(), {uint8_t(y), uint8_t(cb & 0xFF), uint8_t(cr & 0xFF)});
                const int r = (256 * y + 358 * cr) >> 8;
                const int b = (256 * y + 454 * cb) >> 8;
                const int g = (111872 * y - 12673 * b - 33649 * r) >> 16;
                expected.insert(expected.end(), {uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                                 uint8_t(std::clamp(b, 0, 255))});
            }
    EXPECT_EQ(RunPump(new CYCCToRGBPump, in, true, 64, 4096).output, expected);
}

// Every chroma pair at many levels, in both chroma forms, in place, and with
// counts that leave a tail beside the wide rounds.
TEST(ColorPumps, YCCToRGBOfEveryChromaPairInBothForms)
{
    TBytes pixels(65536 * 3), expected(65536 * 3);
    for (const uint8_t flip : {uint8_t(0x80), uint8_t(0)}) {
        for (int y = 0; y < 256; y += 5) {
            for (int i = 0; i < 65536; ++i) {
                const int cb = i >> 8, cr = i & 0xFF;
                uint8_t* p = &pixels[3 * size_t(i)];
                p[0] = uint8_t(y), p[1] = uint8_t(cb), p[2] = uint8_t(cr);
                const int r = (256 * y + 358 * ((cr ^ flip) - 128)) >> 8;
                const int b = (256 * y + 454 * ((cb ^ flip) - 128)) >> 8;
                const int g = (111872 * y - 12673 * b - 33649 * r) >> 16;
                uint8_t* e = &expected[3 * size_t(i)];
                e[0] = uint8_t(std::clamp(r, 0, 255)), e[1] = uint8_t(std::clamp(g, 0, 255));
                e[2] = uint8_t(std::clamp(b, 0, 255));
            }
            const int count = 65536 - y % 32;
            YCCToRGB(pixels.data(), pixels.data(), count, flip);
            ASSERT_TRUE(std::equal(pixels.begin(), pixels.begin() + 3 * count, expected.begin()))
                << "Y " << y << ", flip " << int(flip);
        }
    }
}

// From planes, as from pixels, at every count around the wide rounds.
TEST(ColorPumps, YCCPlanesToRGBIsYCCToRGBOfThePixels)
{
    TBytes y(100), cb(100), cr(100), pixels;
    for (int i = 0; i < 100; ++i) {
        y[i] = uint8_t(i * 37), cb[i] = uint8_t(i * 101 + 7), cr[i] = uint8_t(255 - i * 53);
        pixels.insert(pixels.end(), {y[i], cb[i], cr[i]});
    }
    for (const uint8_t flip : {uint8_t(0x80), uint8_t(0)})
        for (int count : {0, 1, 31, 32, 33, 64, 100}) {
            TBytes expected(size_t(count) * 3), planar(size_t(count) * 3);
            YCCToRGB(pixels.data(), expected.data(), count, flip);
            YCCPlanesToRGB(y.data(), cb.data(), cr.data(), planar.data(), count, flip);
            EXPECT_EQ(planar, expected) << count << " " << int(flip);
        }
}

struct BadArguments {
    const char* name;
    std::function<CPump*()> make;
};

class ConversionPumpArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(ConversionPumpArguments, AreInternalErrors)
{
    EXPECT_TRUE(Caught<CInternalError>([&] { delete GetParam().make(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Image32, ConversionPumpArguments,
    ::testing::Values(BadArguments{"PackWidth0", [] { return new CPackGray(0, 4); }},
                      BadArguments{"PackWidth65280", [] { return new CPackGray(65280, 4); }},
                      BadArguments{"Pack9Bits", [] { return new CPackGray(4, 9); }},
                      BadArguments{"Unpack0Bits", [] { return new CUnpackGray(4, 0); }},
                      BadArguments{"Unpack17Bits", [] { return new CUnpackGray(4, 17); }},
                      BadArguments{"Increase0Bits", [] { return new CIncreaseGreyPump(0); }},
                      BadArguments{"Decrease9Bits", [] { return new CDecreaseGreyPump(9); }},
                      BadArguments{"Invert0Bits", [] { return new CBitmapInvertPump(0); }},
                      BadArguments{"MasksSharingABit", [] { return new CFromMaskToRGBPump(16, 0x7C00, 0x0400, 0x1F); }},
                      BadArguments{"Mask24Bits", [] { return new CFromMaskToRGBPump(24, 0xFF0000, 0xFF00, 0xFF); }},
                      BadArguments{"MixerWidth0", [] { return new CColorMixerPump(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
