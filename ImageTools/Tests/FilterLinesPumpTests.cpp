// Keeping a range of lines: plain filters that drop the rest, branch filters
// that pass the whole image on and copy the range to their other outputs.

#include "FilterLinesPumps.h"

#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace PumpRun;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// The lines hold two, one and three strokes, so a range shifted by a line cannot give the right
// bytes. It must stay above kCases, which copies it while the file's constants are being
// initialised in order.
const TBytes kThreeLines = Lines({{{0, 2}, {4, 5}}, {{1, 3}}, {{0, 1}, {2, 3}, {6, 7}}});

class FilterLinesCase : public CPumpCaseTest {};

TEST_P(FilterLinesCase, GivesTheExpectedStream)
{
    RunCase();
}

// The first two arguments are the first line kept and the one after the last. A range reaching
// past the image is cut at its end, and one starting there gives nothing. The grey and colour
// filters also take the width and the bytes per pixel: with 1, 2, 1, 3 a line is 3 bytes and the
// second one, 4, 5, 6, remains.
const CPumpCase kCases[] = {
    // The rest is consumed all the same: the run finishes.
    {"RunLengthFirstLineOnly", [] { return new CRLEFilterLinesPump(0, 1); }, kThreeLines, Lines({{{0, 2}, {4, 5}}})},
    {"RunLengthRangeBeyondTheImage", [] { return new CRLEFilterLinesPump(1, 10); }, kThreeLines,
     Lines({{{1, 3}}, {{0, 1}, {2, 3}, {6, 7}}})},
    {"RunLengthRangeAfterTheImage", [] { return new CRLEFilterLinesPump(3, 5); }, kThreeLines, TBytes()},
    {"GreyFirstLineOnly", [] { return new CColorFilterLinesPump(0, 1, 2, 1); }, Bytes({1, 2, 3, 4, 5, 6}),
     Bytes({1, 2})},
    {"RGBMiddleLine", [] { return new CColorFilterLinesPump(1, 2, 1, 3); }, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}),
     Bytes({4, 5, 6})},
    {"RGBRangeBeyondTheImage", [] { return new CColorFilterLinesPump(2, 9, 1, 3); }, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}),
     Bytes({7, 8, 9})},
    // With output 0 alone a branch filter is a pass-through.
    {"RunLengthBranchPassesEverything", [] { return new CRLEBranchFilterLinesPump(1, 2); }, kThreeLines, kThreeLines},
    {"GreyBranchPassesEverything", [] { return new CBranchColorFilterLinesPump(0, 1, 2, 1); }, Bytes({1, 2, 3, 4}),
     Bytes({1, 2, 3, 4})},
};

// Each row runs with both values of the flag, with a new pump each time.
INSTANTIATE_TEST_SUITE_P(ImageTools, FilterLinesCase,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), PumpCaseName);

TEST(FilterLinesPumps, BranchesGetTheRangeAndOutputZeroEverything)
{
    TBytes lines, grey;
    for (int y = 0; y < 40; ++y) {
        TStrokes strokes;
        // Start, spacing and length depend on y, so neighbouring lines differ in their number of
        // words and a wrong cut shows. Strokes end at column 60 at the latest.
        for (int x = y % 3; x + 1 < 60; x += 3 + y % 5)
            strokes.push_back({x, x + 1 + y % 2});
        const TBytes line = Lines({strokes});
        lines.insert(lines.end(), line.begin(), line.end());
        for (int x = 0; x < 7; ++x)
            grey.push_back(static_cast<uint8_t>(y * 7 + x));
    }
    // Works out the expected range straight from the input. Grey lines are 7 bytes each, while
    // run-length lines vary in length and must be walked from the start.
    auto rangeOf = [&](int first, int end, bool runLength) {
        if (!runLength)
            return TBytes(grey.begin() + 7 * first, grey.begin() + 7 * std::min(end, 40));
        const auto* w = reinterpret_cast<const TRLEWord*>(lines.data());
        const TRLEWord* all = w + lines.size() / 4;
        const TRLEWord* a = SkipRLELines(w, all, first);
        const TRLEWord* b = end >= 40 ? all : SkipRLELines(w, all, end);
        return TBytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b));
    };
    struct CCase {
        int first, end;
    };
    // The ranges are the first line alone, a middle part, the last line alone and one running past
    // the end.
    for (const bool runLength : {true, false})
        for (const CCase c : {CCase{0, 1}, CCase{5, 17}, CCase{39, 40}, CCase{30, 90}})
            for (const int pipe : {256, 4096}) {
                SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.end) + (runLength ? " run-length" : " grey") +
                             ", pipe " + std::to_string(pipe));
                CPipeLine line;
                // The cast gives both arms of the conditional a common type; two unrelated pump
                // pointers would not compile.
                CPump* branch = runLength ? static_cast<CPump*>(new CRLEBranchFilterLinesPump(c.first, c.end))
                                          : new CBranchColorFilterLinesPump(c.first, c.end, 7, 1);
                auto* all = new PipeTesting::CSinkPump(5);
                auto* one = new PipeTesting::CSinkPump(3);
                auto* two = new PipeTesting::CSinkPump(11);
                line.AddPipe(pipe)->Attach(new PipeTesting::CSourcePump(runLength ? lines : grey, 4))->Attach(branch)->Attach(all);
                // The branch joins this pipe as the source of its output 1, and the next one as
                // that of output 3. Output 2 stays unconnected, so the numbers need not be
                // consecutive.
                line.AddPipe(pipe)->Attach(branch, 1)->Attach(one);
                line.AddPipe(pipe)->Attach(branch, 3)->Attach(two);
                ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
                EXPECT_TRUE(all->received == (runLength ? lines : grey));
                EXPECT_TRUE(one->received == rangeOf(c.first, c.end, runLength));
                // Both side outputs must carry the same bytes, whichever number they have.
                EXPECT_TRUE(two->received == one->received);
            }
}

TEST(FilterLinesPumps, ALineCountsOnceItsTerminatorHasArrived)
{
    // Word by word through a small pipe: a line whose strokes have arrived
    // but not its terminator is not yet in the range.
    for (const bool branch : {false, true}) {
        CPipeLine line;
        // The sink whose content is checked. It stands at the end of the main pipe for the plain
        // filter but on output 1 for the branch filter, whose main pipe gets a sink that is not
        // looked at.
        auto* sink = new PipeTesting::CSinkPump(4);
        CPump* filter = branch ? static_cast<CPump*>(new CRLEBranchFilterLinesPump(1, 2)) : new CRLEFilterLinesPump(1, 2);
        line.AddPipe(48)->Attach(new PipeTesting::CSourcePump(kThreeLines, 4))->Attach(filter)->Attach(
            branch ? new PipeTesting::CSinkPump(4) : sink);
        if (branch)
            line.AddPipe(48)->Attach(filter, 1)->Attach(sink);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
        // The second line alone, terminator included, is expected of both filters.
        EXPECT_EQ(sink->received, Lines({{{1, 3}}})) << branch;
    }
}

TEST(FilterLinesPumps, RefuseBrokenRanges)
{
    // A range must start at 0 or later and hold at least one line, so 2 to 2 is refused as well as
    // 3 to 1. Width and bytes per pixel must not be 0.
    const std::function<void()> broken[] = {
        [] { CRLEFilterLinesPump(-1, 2); },
        [] { CRLEFilterLinesPump(2, 2); },
        [] { CColorFilterLinesPump(3, 1, 4, 1); },
        [] { CColorFilterLinesPump(0, 1, 0, 1); },
        [] { CRLEBranchFilterLinesPump(-2, 0); },
        [] { CBranchColorFilterLinesPump(0, 1, 4, 0); },
    };
    // The index is printed on failure, as the functions have no names.
    for (std::size_t i = 0; i < std::size(broken); ++i)
        EXPECT_TRUE(Caught<CInternalError>(broken[i])) << i;
}

} // namespace
