// The run-length pumps, each in a pipe's chain and as the writer of its own pipe.

#include "PumpRun.h"

#include "GreyPumps.h"
#include "RLEPumps.h"

#include "Exceptions.h"
#include "ThreadData.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace PumpRun;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// Feeds small hand-written streams to the run-length pumps and compares what comes out byte for
// byte. A table row holds a pump factory, its input and the stream it must give, and RunCase plays
// the row; the later tests call RunPump or build their own CPipeLine where the end state of the
// run, the traced text or the stored image matters. A line is a list of strokes {start, end}, the
// end exclusive, closed by a terminator of four bytes, the size of a stroke. The tables make their
// pumps in lambdas, so a pump is built only when its own test runs.
class RLEPump : public CPumpCaseTest {};

TEST_P(RLEPump, GivesTheExpectedStream)
{
    RunCase();
}

// In a row the input stands before the expected output. Guillotine keeps columns 2 to 5 and counts
// them from 0 again: {0, 3} becomes {0, 1}, {5, 9} becomes {3, 4}, and {6, 8} vanishes but leaves
// its empty line. In the words of the RLEi rows white and black lengths alternate, white first,
// and 0xFFFF ends the line: 3, 4, 3 is the stroke {3, 7}, and a line that is black at its left
// edge starts with 0.
const CPumpCase kCases[] = {
    {"ToBitmapWidth1", [] { return new CRLEToBitmapPump(1, false); }, Lines({{{0, 1}}, {}}), Bytes({0x80, 0x00})},
    {"ToBitmapBlackIsZero", [] { return new CRLEToBitmapPump(9, true); }, Lines({{{8, 9}}, {{0, 2}}}),
     Bytes({0xFF, 0x7F, 0x3F, 0xFF})},
    {"ToBitmapManyRows", [] { return new CRLEToBitmapPump(16, false); },
     Lines({{{0, 16}}, {}, {{4, 12}}, {{0, 1}, {15, 16}}}), Bytes({0xFF, 0xFF, 0, 0, 0x0F, 0xF0, 0x80, 0x01})},
    {"FromBitmapIgnoresPadding", [] { return new CBitmapToRLEPump(9, false); }, Bytes({0x00, 0xFF, 0x80, 0x7F}),
     Lines({{{8, 9}}, {{0, 1}}})},
    {"FromBitmapBlackIsZero", [] { return new CBitmapToRLEPump(3, true); }, Bytes({0x1F, 0xFF, 0x00}),
     Lines({{{0, 3}}, {}, {{0, 3}}})},
    {"InvertEmptyLines", [] { return new CRLEInvertPump(5); }, Lines({{}, {}, {{0, 5}}}),
     Lines({{{0, 5}}, {{0, 5}}, {}})},
    {"Guillotine", [] { return new CRLEGuillotinePump(10, 2, 6); }, Lines({{{0, 3}, {5, 9}}, {{6, 8}}}),
     Lines({{{0, 1}, {3, 4}}, {}})},
    {"GuillotineInPlace", [] { return new CRLEGuillotinePump(10, 2, 6, true); }, Lines({{{0, 3}, {5, 9}}, {{6, 8}}}),
     Lines({{{0, 1}, {3, 4}}, {}})},
    {"Flip", [] { return new CRLEFlipHorizontalPump(10); }, Lines({{{0, 3}, {5, 6}}}), Lines({{{4, 5}, {7, 10}}})},
    {"FlipInPlace", [] { return new CRLEFlipHorizontalPump(10, true); }, Lines({{{0, 3}, {5, 6}}, {}}),
     Lines({{{4, 5}, {7, 10}}, {}})},
    {"Expand", [] { return new CRLEExpandPump(10, 2, 3); }, Lines({{{0, 3}}, {}}), Lines({{{2, 5}}, {}})},
    {"BlackFilter", [] { return new CRLEBlackFilter(10, 1); }, Lines({{{0, 1}, {3, 5}}, {{9, 10}}}),
     Lines({{{3, 5}}, {}})},
    {"WhiteFilter", [] { return new CRLEWhiteFilter(10, 1); }, Lines({{{0, 1}, {2, 5}, {7, 8}}}),
     Lines({{{0, 5}, {7, 8}}})},
    {"NormalizeTouching", [] { return new CRLENormalizePump(8); }, Lines({{{0, 5}, {5, 8}}}), Lines({{{0, 5}}})},
    {"NormalizeReversed", [] { return new CRLENormalizePump(8); }, Lines({{{5, 3}}, {{1, 2}}}), Lines({{}, {{1, 2}}})},
    {"NormalizeBeyondWidth", [] { return new CRLENormalizePump(8); }, Lines({{{2, 9}, {0, 1}}}), Lines({{{0, 1}}})},
    {"CheckPassesValidLines", [] { return new CRLECheckPump(8, "check"); }, Lines({{{0, 5}, {6, 8}}, {}}),
     Lines({{{0, 5}, {6, 8}}, {}})},
    {"RLEiOneStroke", [] { return new CRLEiToRLE(10); }, Words16({3, 4, 3, 0xFFFF}), Lines({{{3, 7}}})},
    {"RLEiFullLine", [] { return new CRLEiToRLE(10); }, Words16({0, 10, 0xFFFF}), Lines({{{0, 10}}})},
    {"RLEiEmptyLine", [] { return new CRLEiToRLE(10); }, Words16({0xFFFF}), Lines({{}})},
    {"RLEiEndsBlack", [] { return new CRLEiToRLE(10); }, Words16({2, 3, 0xFFFF, 0, 1, 8, 1, 0xFFFF}),
     Lines({{{2, 5}}, {{0, 1}, {9, 10}}})},
    {"RLEiZeroRunsJoin", [] { return new CRLEiToRLE(10); }, Words16({1, 2, 0, 3, 4, 0xFFFF}), Lines({{{1, 6}}})},
    {"ToRLEiOneStroke", [] { return new CRLEToRLEi(10); }, Lines({{{3, 7}}}), Words16({3, 4, 3, 0xFFFF})},
    {"ToRLEiFullLine", [] { return new CRLEToRLEi(10); }, Lines({{{0, 10}}}), Words16({0, 10, 0xFFFF})},
    {"ToRLEiEmptyLine", [] { return new CRLEToRLEi(10); }, Lines({{}}), Words16({10, 0xFFFF})},
    {"ToRLEiTwoLines", [] { return new CRLEToRLEi(10); }, Lines({{{0, 2}, {4, 10}}, {{9, 10}}}),
     Words16({0, 2, 2, 6, 0xFFFF, 9, 1, 0xFFFF})},
};

// Combine pairs each row of kCases with both values of the bool, so a new row adds two tests.
INSTANTIATE_TEST_SUITE_P(RLEPumps, RLEPump, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

TEST(RLEPumps, LongestLineSizes)
{
    // The longest line alternates black and white, so a width w needs (w + 1) / 2 strokes and a
    // terminator, 4 bytes each: 3 pixels make 2 strokes and 12 bytes, 32766 pixels make 16383
    // strokes.
    EXPECT_EQ(RLELineBytes(1), 8);
    EXPECT_EQ(RLELineBytes(2), 8);
    EXPECT_EQ(RLELineBytes(3), 12);
    EXPECT_EQ(RLELineBytes(32766), 4 * 16384);
}

TEST(RLEPumps, InvertMayDoubleItsInput)
{
    // Every white gap of a line of isolated pixels becomes a stroke, in a
    // pipe hardly larger than one line.
    TStrokes dots;
    for (int x = 1; x < 40; x += 2)
        dots.push_back({x, x + 1});
    // 20 strokes go in and 21 come out, since both edges of the line are white. With its
    // terminator the inverted line takes 88 bytes, against the 100 passed to RunPump.
    TStrokes gaps;
    for (int x = 0; x < 41; x += 2)
        gaps.push_back({x, x + 1});
    for (bool ownPipe : {false, true}) {
        const CResult r = RunPump(new CRLEInvertPump(41), Lines({dots, dots, dots}), ownPipe, 4, 100);
        EXPECT_EQ(r.run, CPipeLine::rrFinished);
        EXPECT_EQ(r.output, Lines({gaps, gaps, gaps}));
    }
}

TEST(RLEPumps, LinePumpWaitsForTheRestOfALine)
{
    TBytes input = Lines({{{0, 2}}, {{3, 4}, {6, 8}}});
    input.resize(input.size() - 4); // the last terminator never comes
    for (bool ownPipe : {false, true}) {
        const CResult r = RunPump(new CRLEFlipHorizontalPump(8), input, ownPipe, 4);
        // The input ends inside a line, so the run cannot finish. The first line has already gone
        // out, mirrored from {0, 2} to {6, 8}, while the strokes of the second are held back
        // instead of being passed on without a terminator.
        EXPECT_EQ(r.run, CPipeLine::rrStuck);
        EXPECT_EQ(r.output, Lines({{{6, 8}}}));
    }
}

TEST(RLEPumps, CheckAbortsOnTouchingStrokes)
{
    // The lambda below captures nothing, so it can only reach a variable of static storage. That
    // outlives the test, hence the clear before each use.
    static std::u16string traced;
    traced.clear();
    NObj::SetTraceOutput([](const char16_t* text) { traced += text; });
    const CResult r = RunPump(new CRLECheckPump(8, "probe"), Lines({{}, {{0, 5}, {5, 8}}}), false);
    NObj::SetTraceOutput(nullptr);
    EXPECT_EQ(r.run, CPipeLine::rrAborted);
    // Lines count from 0 and the empty one counts too, so the bad line is number 1. {0, 5} and {5,
    // 8} share no pixel, yet they are refused: valid strokes have white between them.
    EXPECT_EQ(traced, u"RLE : Overlapping or bad stroke.\n   Pump = probe, line = 1 \n");
}

TEST(RLEPumps, CheckAbortsOnALineBeyondTheWidth)
{
    static std::u16string traced;
    traced.clear();
    NObj::SetTraceOutput([](const char16_t* text) { traced += text; });
    const CResult r = RunPump(new CRLECheckPump(8, "probe"), Lines({{{2, 9}}}), true);
    NObj::SetTraceOutput(nullptr);
    EXPECT_EQ(r.run, CPipeLine::rrAborted);
    // A stroke ending at 9 in a line of width 8 gets a message of its own, apart from the one for
    // strokes in bad order.
    EXPECT_EQ(traced, u"RLE : Line too long or has a bad sentinel.\n   Pump = probe, line = 0 \n");
}

TEST(RLEPumps, CollectorStoresTheImage)
{
    CRLEImage image = CreateRLEImageData(3); // replaced by the run
    CPipeLine line;
    line.AddPipe(256)
        ->Attach(new PipeTesting::CSourcePump(Lines({{{0, 2}}, {}, {{1, 3}, {5, 6}}}), 4))
        ->Attach(new CToRLEImage(&image, 6, 0));
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    ASSERT_TRUE(image);
    // The pipe line is still in scope here, yet the handle must be the only owner of the finished
    // image.
    EXPECT_EQ(image->RefCount(), 1);
    EXPECT_EQ(image->width, 6);
    EXPECT_EQ(image->height, 3);
    // Three strokes and three terminators make six words; the empty line in the middle costs one
    // word as well.
    EXPECT_EQ(image->wordCount, 6);
    EXPECT_EQ(image.GetDataLength(), 6);
    EXPECT_TRUE(CheckRLEImage(*image));
}

TEST(RLEPumps, CollectorOfNoLinesStoresAnEmptyImage)
{
    CRLEImage image;
    CPipeLine line;
    line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(TBytes()))->Attach(new CToRLEImage(&image, 6));
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    // An input without lines still replaces the null handle, by an image of height 0.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->wordCount, 0);
    EXPECT_EQ(image->height, 0);
}

TEST(RLEPumps, CollectorRefusesALineWiderThanTheImage)
{
    CRLEImage image;
    CPipeLine line;
    line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(Lines({{{0, 7}}})))->Attach(new CToRLEImage(&image, 6));
    // The error leaves Run as an exception, unlike the refusal of the check pump, which comes back
    // as rrAborted.
    EXPECT_TRUE(Caught<CInternalError>([&] { line.Run(); }));
}

TEST(RLEPumps, RLEiLineEndingWhiteShortOfTheWidthIsAnInternalError)
{
    // 3 + 4 + 2 = 9 leaves a closing white run one short of the width, and 3 + 9 = 12 runs past
    // it. A line may stop early only after a black run, as RLEiEndsBlack does.
    EXPECT_TRUE(Caught<CInternalError>([] { RunPump(new CRLEiToRLE(10), Words16({3, 4, 2, 0xFFFF}), false); }));
    EXPECT_TRUE(Caught<CInternalError>([] { RunPump(new CRLEiToRLE(10), Words16({3, 9, 0xFFFF}), false); }));
}

// A name for the test and a constructor call that must throw.
struct BadArguments {
    const char* name;
    std::function<CPump*()> make;
};

class RLEPumpArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(RLEPumpArguments, AreInternalErrors)
{
    // The delete matters only if the constructor wrongly succeeds: the test then fails without
    // leaking the pump.
    EXPECT_TRUE(Caught<CInternalError>([&] { delete GetParam().make(); }));
}

// Gives the collector a real address, so that the width is the only bad argument. It stands at
// namespace scope because the lambda that uses it has no captures.
CRLEImage g_unused;

// The widths lie just outside the accepted range on both sides: 0, and 32767 where 32766 is still
// a valid line in LongestLineSizes.
INSTANTIATE_TEST_SUITE_P(
    RLEPumps, RLEPumpArguments,
    ::testing::Values(BadArguments{"ToBitmapWidth0", [] { return new CRLEToBitmapPump(0, false); }},
                      BadArguments{"ToBitmapWidth32767", [] { return new CRLEToBitmapPump(32767, false); }},
                      BadArguments{"FromBitmapWidth0", [] { return new CBitmapToRLEPump(0, true); }},
                      BadArguments{"FromBitmapWidth32767", [] { return new CBitmapToRLEPump(32767, true); }},
                      BadArguments{"ExpandNegativeLeft", [] { return new CRLEExpandPump(10, -1, 0); }},
                      BadArguments{"ExpandNegativeRight", [] { return new CRLEExpandPump(10, 0, -1); }},
                      BadArguments{"CollectorWidth0", [] { return new CToRLEImage(&g_unused, 0); }},
                      BadArguments{"RLEiWidth0", [] { return new CRLEiToRLE(0); }},
                      BadArguments{"ToRLEiWidth32767", [] { return new CRLEToRLEi(32767); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Random rows of widths 1 to 130 with random padding go to run-length lines
// that a checking pump passes, and come back with white padding.
TEST(RLEPumps, RandomBitmapsRoundTripThroughTheChecker)
{
    // The seed differs in each run; the trace prints it with a failure, and putting it here as a
    // constant repeats that failure.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int width = 1; width <= 130; ++width) {
        const int rowBytes = BitmapRowBytes(width);
        const int rows = 1 + static_cast<int>(random() % 8);
        const bool blackIsZero = (random() & 1) != 0;
        TBytes bits(rows * rowBytes);
        // About a third of the bytes are random and the others solid black or white, so that
        // strokes also run across byte borders and through whole rows.
        for (uint8_t& b : bits)
            b = static_cast<uint8_t>(random() % 3 == 0 ? random() : (random() & 1 ? 0xFF : 0x00));

        CPipeLine line;
        // Kept in a variable because for even widths the same pump is attached twice: as the last
        // of the first pipe and as the writer of the second.
        auto* toLines = new CBitmapToRLEPump(width, blackIsZero);
        auto* sink = new PipeTesting::CSinkPump(11);
        CPipe* pipe = line.AddPipe(512);
        pipe->Attach(new PipeTesting::CSourcePump(bits, 1 + static_cast<int>(random() % 50)))->Attach(toLines);
        // Half the widths run the rest in a pipe of its own.
        if (width % 2 == 0)
            pipe = line.AddPipe(512)->Attach(toLines);
        pipe->Attach(new CRLECheckPump(width, "random"))->Attach(new CRLEToBitmapPump(width, blackIsZero))->Attach(sink);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished) << "width " << width;

        const uint8_t white = blackIsZero ? 0xFF : 0x00;
        ASSERT_EQ(sink->received.size(), bits.size());
        for (std::size_t i = 0; i < bits.size(); ++i) {
            // The number of real pixels in this byte. For width 10 it is 8 in byte 0 of a row and
            // 2 in byte 1.
            const int pixels = std::clamp(width - static_cast<int>(i % rowBytes) * 8, 0, 8);
            // Sets the top bits for the real pixels: 2 pixels give 0xFF00 >> 2 = 0x3FC0, cut to
            // 0xC0. The bits outside the mask were random padding and must come back white.
            const uint8_t keep = static_cast<uint8_t>(0xFF00 >> pixels);
            ASSERT_EQ(sink->received[i], (bits[i] & keep) | (white & ~keep)) << "width " << width << " byte " << i;
        }
    }
}

// A writer of whole rows sets the section's units to its row length (310
// bytes a row make them 2): the pump reads the rows in those units.
TEST(RLEPumps, FromBitmapTakesRowsInTheWritersUnits)
{
    // Widths that are multiples of 8 leave no padding bits, so the output can be compared with the
    // input as it is.
    for (int width : {16, 32, 2480}) {
        const int rowBytes = BitmapRowBytes(width);
        TBytes bits(3 * rowBytes, 0);
        // The marks are the first pixel of the second row and the last pixel of the third. Rows
        // read from a wrong start would move or lose one of them.
        bits[rowBytes] = 0x80;
        bits[3 * rowBytes - 1] = 0x01;
        CPipeLine line;
        auto* source = new PipeTesting::CSourcePump(bits);
        source->outputAlignment[0] = rowBytes;
        auto* sink = new PipeTesting::CSinkPump(11);
        line.AddPipe(512)
            ->Attach(source)
            ->Attach(new CBitmapToRLEPump(width, false))
            ->Attach(new CRLEToBitmapPump(width, false))
            ->Attach(sink);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished) << "width " << width;
        EXPECT_EQ(sink->received, bits) << "width " << width;
    }
}

} // namespace
