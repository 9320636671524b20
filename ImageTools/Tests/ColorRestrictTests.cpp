// Whether a grey or colour image needs its colour class: pixels by hand,
// the stream passed on unchanged.

#include "CheckColorRestrictPump.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>

using namespace PumpRun;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// One row gives the raw bytes of the image and the answer expected from GetRestrictionResult.
// Format 9 rows hold one byte a pixel, format 11 and 12 rows three.
struct CRestrictCase {
    const char* name;
    int format;
    TBytes pixels;
    int result;
};

// GoogleTest finds this overload by argument type, so a failing row is reported by its name and
// not as a dump of the struct.
void PrintTo(const CRestrictCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColorRestrict : public ::testing::TestWithParam<CRestrictCase> {};

TEST_P(ColorRestrict, FindsThePoorestClassAndPassesEverythingOn)
{
    const CRestrictCase& c = GetParam();
    // Both pipe modes need a pump of their own, because the pipeline takes over the one it ran.
    for (const bool ownPipe : {false, true}) {
        auto* pump = new CCheckColorRestrictPump(c.format);
        // No row expects -1, so a callback that was not called fails the comparison.
        int result = -1;
        // The answer is fetched in the callback, while the pump still exists; after RunChain
        // returns the pointer must not be used.
        const PictureTesting::CRun r = PictureTesting::RunChain({pump}, c.pixels, 64, 4, !ownPipe, nullptr,
                                                                [&] { result = pump->GetRestrictionResult(); });
        EXPECT_EQ(r.result, CPipeLine::rrFinished);
        EXPECT_EQ(r.output, c.pixels);
        EXPECT_EQ(result, c.result);
    }
}

// Chroma bytes are signed: 253 is -3 in two's complement and 252 is -4.
constexpr int kMinus3 = 0x100 - 3;
constexpr int kMinus4 = 0x100 - 4;

// The limits lie between 3 and 4. Grey 3 and 252 still count as black and white, while 4 or 251
// gives 0. For RGB the spread of the channels counts: 128, 128, 132 differ by 4 and are coloured,
// whereas 2, 5, 3 differ by 3 and pass as black, although 5 alone is above the grey limit.
const CRestrictCase kCases[] = {
    {"GreyNearBlackAndWhite", 9, Bytes({0, 255, 3, 252, 1, 254}), 1},
    {"GreyMidTone", 9, Bytes({0, 255, 4, 255}), 0},
    {"GreyMidToneBelowWhite", 9, Bytes({251, 0}), 0},
    {"RGBBlackAndWhite", 11, Bytes({255, 255, 255, 0, 0, 0}), 1},
    {"RGBNeutralGrey", 11, Bytes({255, 255, 255, 128, 128, 128, 0, 0, 0}), 2},
    {"RGBColoured", 11, Bytes({255, 255, 255, 128, 128, 128, 128, 128, 132, 0, 0, 0}), 0},
    {"RGBNeutralNearBlack", 11, Bytes({2, 5, 3}), 1},
    {"RGBColourAfterGrey", 11, Bytes({128, 128, 128, 0, 4, 0}), 0},
    {"YCCNeutralNearBlackAndWhite", 12, Bytes({255, 3, 1, 0, kMinus3, 0, 2, 0, 1}), 1},
    {"YCCNeutralGrey", 12, Bytes({100, 1, 2}), 2},
    {"YCCBlueChroma", 12, Bytes({255, 4, 0}), 0},
    {"YCCRedChroma", 12, Bytes({255, 0, kMinus4}), 0},
    // Each within 3, but 6 apart.
    {"YCCChromaApart", 12, Bytes({255, 3, kMinus3}), 0},
};

INSTANTIATE_TEST_SUITE_P(ImageTools, ColorRestrict, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRestrictPump, AfterAColouredPixelTheRestPassesUnexamined)
{
    // A long random image behind one coloured pixel: every byte arrives.
    std::mt19937 random(1);
    TBytes pixels = Bytes({10, 200, 30});
    // 30000 bytes are 10000 whole pixels, so the stream does not end inside one.
    for (int i = 0; i < 30000; ++i)
        pixels.push_back(static_cast<uint8_t>(random()));
    auto* pump = new CCheckColorRestrictPump(11);
    int result = -1;
    const PictureTesting::CRun r = PictureTesting::RunChain({pump}, pixels, 4096, 1000, true, nullptr,
                                                            [&] { result = pump->GetRestrictionResult(); });
    EXPECT_EQ(r.output, pixels);
    EXPECT_EQ(result, 0);
    // The constructor itself refuses a format it does not handle.
    EXPECT_TRUE(Caught<CInternalError>([] { CCheckColorRestrictPump(1); }));
}

} // namespace
