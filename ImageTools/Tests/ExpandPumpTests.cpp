// Blank margins beside and around byte and run-length images.

#include "ExpandPumps.h"
#include "PixelFormats.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "PipeLine.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>

using namespace PumpRun;
using PictureTesting::Background;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// The number of values is the pixel size the pumps see, which the refusal tests below make use of.
NObj::CArray<uint8_t> Pixel(std::initializer_list<int> bytes)
{
    NObj::CArray<uint8_t> pixel;
    for (int b : bytes)
        pixel.Add(static_cast<uint8_t>(b));
    return pixel;
}

class ExpandCase : public CPumpCaseTest {};

// The pump comes from a function in the row, so each run of a case gets a new one.
TEST_P(ExpandCase, GivesTheExpectedStream)
{
    RunCase();
}

const CPumpCase kCases[] = {
    {"GreyLine", [] { return new CExpandPump(1, 2, 3, Background(PF_Gray8)); }, Bytes({5, 6, 7, 8, 9, 10}),
     Bytes({0, 5, 6, 7, 0, 0, 0, 8, 9, 10, 0, 0})},
    {"RGBLine", [] { return new CExpandPump(3, 3, 3, Background(PF_RGB)); }, Bytes({1, 2, 3}),
     Bytes({255, 255, 255, 1, 2, 3, 255, 255, 255})},
    {"YCCLineGetsTheBackgroundPixel", [] { return new CExpandPump(3, 3, 6, Background(PF_YCC)); },
     Bytes({1, 2, 3, 4, 5, 6}), Bytes({255, 0, 0, 1, 2, 3, 4, 5, 6, 255, 0, 0})},
    {"NoMargins", [] { return new CExpandPump(0, 0, 2, Pixel({0})); }, Bytes({1, 2, 3, 4}), Bytes({1, 2, 3, 4})},
    {"RunLengthAboveAndBelow", [] { return new CRLEExpandHeightPump(1, 1, 3); },
     Lines({{{0, 2}}, {{1, 3}, {5, 6}}, {{4, 8}}}), Lines({{}, {{0, 2}}, {{1, 3}, {5, 6}}, {{4, 8}}, {}})},
    {"RunLengthUnchanged", [] { return new CRLEExpandHeightPump(0, 0, 2); }, Lines({{{0, 2}}, {}}),
     Lines({{{0, 2}}, {}})},
    {"RunLengthBelowOnly", [] { return new CRLEExpandHeightPump(0, 2, 2); }, Lines({{}, {{3, 4}}}),
     Lines({{}, {{3, 4}}, {}, {}})},
    {"RunLengthAfterTheImagePassesOn", [] { return new CRLEExpandHeightPump(0, 1, 1); }, Lines({{{0, 1}}, {{2, 3}}}),
     Lines({{{0, 1}}, {}, {{2, 3}}})},
    {"GreyUnchanged", [] { return new CExpandHeightPump(0, 0, 1, 3, 2, Background(PF_Gray8)); },
     Bytes({1, 2, 3, 4, 5, 6}), Bytes({1, 2, 3, 4, 5, 6})},
    {"YCCAboveAndBelow", [] { return new CExpandHeightPump(1, 1, 3, 2, 1, Background(PF_YCC)); },
     Bytes({1, 2, 3, 4, 5, 6}), Bytes({255, 0, 0, 255, 0, 0, 1, 2, 3, 4, 5, 6, 255, 0, 0, 255, 0, 0})},
    {"GreyBelowOnly", [] { return new CExpandHeightPump(0, 1, 1, 2, 2, Background(PF_Gray8)); },
     Bytes({1, 2, 3, 4}), Bytes({1, 2, 3, 4, 0, 0})},
};

// Combining with Bool runs each row twice, once for either value of the flag.
INSTANTIATE_TEST_SUITE_P(ImageTools, ExpandCase, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

TEST(ExpandPumps, PipeSizesAndLinesInPiecesGiveTheSameImage)
{
    // 47 x 29 pixels: RGB widened by 5 and 2 pixels, run-length lines given
    // 3 lines above and 4 below, grey given 2 and 1.
    std::mt19937 random(1398);
    // A line of 47 RGB pixels is 141 bytes, so its end does not fall on a round boundary.
    const int width = 47, height = 29;
    TBytes colour(3 * width * height), grey(width * height);
    for (uint8_t& b : colour)
        b = static_cast<uint8_t>(random());
    for (uint8_t& b : grey)
        b = static_cast<uint8_t>(random());
    std::vector<TStrokes> lines(height);
    // Strokes are one or two pixels long and start at least two apart, so they can touch but not
    // overlap. The last start is 44 at most, which keeps the end inside the 47 columns.
    for (TStrokes& line : lines)
        for (int x = static_cast<int>(random() % 4); x + 2 < width; x += 2 + static_cast<int>(random() % 5))
            line.push_back({x, x + 1 + static_cast<int>(random() % 2)});

    TBytes wide, rle, tall, greyTall;
    // Five white pixels go before each line and two after it, turning 141 bytes into 15 + 141 + 6
    // = 162.
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < 5; ++i)
            wide.insert(wide.end(), {255, 255, 255});
        wide.insert(wide.end(), colour.begin() + 3 * width * y, colour.begin() + 3 * width * (y + 1));
        for (int i = 0; i < 2; ++i)
            wide.insert(wide.end(), {255, 255, 255});
    }
    // A line without strokes is its terminator alone. The same bytes therefore serve as a blank
    // line and as the end of each line with strokes.
    const TBytes blank = Lines({{}});
    for (int i = 0; i < 3; ++i)
        tall.insert(tall.end(), blank.begin(), blank.end());
    for (const TStrokes& line : lines) {
        for (auto [s, e] : line) {
            // A stroke is one word of four bytes, copied as it lies in memory.
            const TRLEWord w = MakeStroke(s, e);
            rle.insert(rle.end(), reinterpret_cast<const uint8_t*>(&w), reinterpret_cast<const uint8_t*>(&w) + 4);
        }
        rle.insert(rle.end(), blank.begin(), blank.end());
    }
    tall.insert(tall.end(), rle.begin(), rle.end());
    for (int i = 0; i < 4; ++i)
        tall.insert(tall.end(), blank.begin(), blank.end());
    // Two blank lines above and one below make 32 lines of 47 bytes; grey background is 0.
    greyTall.assign(2 * width, 0);
    greyTall.insert(greyTall.end(), grey.begin(), grey.end());
    greyTall.insert(greyTall.end(), width, 0);

    // At 64 an RGB line is longer than the pipe, so the pumps have to stop and resume within a
    // line or a margin. The output must be the same at each size and in both pipe modes.
    for (const int pipe : {64, 4096, 0x80000})
        for (const bool ownPipe : {false, true}) {
            // Names the combination in failure messages, as the checks below are the same in all
            // six rounds.
            SCOPED_TRACE("pipe " + std::to_string(pipe) + (ownPipe ? ", own pipe" : ", chained"));
            const CResult a = RunPump(new CExpandPump(15, 6, 3 * width, Background(PF_RGB)), colour, ownPipe, 5, pipe);
            EXPECT_EQ(a.run, CPipeLine::rrFinished);
            EXPECT_TRUE(a.output == wide);
            const CResult b = RunPump(new CRLEExpandHeightPump(3, 4, height), rle, ownPipe, 5, pipe);
            EXPECT_EQ(b.run, CPipeLine::rrFinished);
            EXPECT_TRUE(b.output == tall);
            const CResult c =
                RunPump(new CExpandHeightPump(2, 1, 1, width, height, Background(PF_Gray8)), grey, ownPipe, 5, pipe);
            EXPECT_EQ(c.run, CPipeLine::rrFinished);
            EXPECT_TRUE(c.output == greyTall);
        }
}

TEST(ExpandPumps, RefuseBrokenSizes)
{
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandPump(-1, 0, 3, Pixel({0})); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandPump(0, -3, 3, Pixel({0})); }));
    // A left margin of one byte is not a whole three-byte pixel.
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandPump(1, 3, 3, Pixel({255, 0, 0})); }));
    // Margins and line length are all multiples of two here, so it is the two-byte pixel that is
    // refused.
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandPump(2, 2, 4, Pixel({1, 2})); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CRLEExpandHeightPump(-1, 0, 3); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CRLEExpandHeightPump(0, -1, 3); }));
    // An image of width 0 is refused, even without margins.
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandHeightPump(0, 0, 1, 0, 3, Pixel({0})); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandHeightPump(0, -2, 1, 4, 3, Pixel({0})); }));
    // The pump is told three bytes a pixel but gets a background of one byte; the two must agree.
    EXPECT_TRUE(Caught<CInternalError>([] { CExpandHeightPump(1, 1, 3, 4, 3, Pixel({0})); }));
}

} // namespace
