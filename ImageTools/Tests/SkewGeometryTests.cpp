// The staircase of skew correction: shifts, spreads, intervals and runs.

#include "SkewGeometry.h"

#include "Reports.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using NObj::CInternalError;
using NObj::Testing::Caught;

// Found by the test framework beside the type.
static void PrintTo(const CShiftRun& r, std::ostream* os)
{
    *os << "[" << r.start << ", " << r.end << ") " << r.shift;
}

namespace {

std::vector<CShiftRun> Runs(const CShiftRuns& runs)
{
    return std::vector<CShiftRun>(runs.begin(), runs.end());
}

std::vector<int> Ints(const NObj::CArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

struct CStaircase {
    int num, den, n;
    int spread;
    std::vector<int> shiftAt; // GetSkewShiftAt at 0 ... n - 1
    std::vector<CShiftRun> vertical;
    std::vector<CShiftRun> horizontal;
};

TEST(SkewGeometry, Staircases)
{
    const CStaircase cases[] = {
        {1, 3, 10, 3, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3},
         {{0, 1, 3}, {1, 4, 2}, {4, 7, 1}, {7, 10, 0}}, {{0, 1, 0}, {1, 4, 1}, {4, 7, 2}, {7, 10, 3}}},
        {-1, 3, 10, 3, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3},
         {{0, 1, 0}, {1, 4, 1}, {4, 7, 2}, {7, 10, 3}}, {{0, 1, 3}, {1, 4, 2}, {4, 7, 1}, {7, 10, 0}}},
        {0, 5, 4, 0, {0, 0, 0, 0}, {{0, 4, 0}}, {{0, 4, 0}}},
        {1999, 2000, 1, 0, {0}, {{0, 1, 0}}, {{0, 1, 0}}},
        {-7, 10000, 1, 0, {0}, {{0, 1, 0}}, {{0, 1, 0}}},
    };
    for (const CStaircase& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den) + " over " + std::to_string(c.n));
        std::vector<int> shiftAt;
        for (int p = 0; p < c.n; ++p)
            shiftAt.push_back(GetSkewShiftAt(c.num, c.den, p));
        EXPECT_EQ(shiftAt, c.shiftAt);
        EXPECT_EQ(GetSkewSpread(c.num, c.den, c.n), c.spread);
        EXPECT_EQ(GetHorizontalSkewExtent(c.num, c.den, c.n), c.spread);
        EXPECT_EQ(GetVerticalSkewExtent(c.num, c.den, c.n), c.spread);

        NObj::CArray<CSkewInterval> intervals;
        GetSkewStepIntervals(c.num, c.den, c.n, intervals);
        ASSERT_EQ(intervals.Size(), static_cast<int>(c.vertical.size()));
        for (int i = 0; i < intervals.Size(); ++i)
            EXPECT_EQ(intervals[i], (CSkewInterval{c.vertical[i].start, c.vertical[i].end})) << i;

        CShiftRuns runs;
        runs.Add(CShiftRun{99, 100, 5}); // emptied first
        EXPECT_EQ(GetVerticalSkewShiftRuns(c.num, c.den, c.n, runs), c.spread);
        EXPECT_EQ(Runs(runs), c.vertical);
        EXPECT_EQ(GetHorizontalSkewShiftRuns(c.num, c.den, c.n, runs), c.spread);
        EXPECT_EQ(Runs(runs), c.horizontal);

        NObj::CArray<int> shifts;
        EXPECT_EQ(FillVerticalSkewShifts(c.num, c.den, c.n, shifts), c.spread);
        std::vector<int> expected;
        for (const CShiftRun& r : c.vertical)
            expected.insert(expected.end(), r.end - r.start, r.shift);
        EXPECT_EQ(Ints(shifts), expected);
        EXPECT_EQ(FillHorizontalSkewShifts(c.num, c.den, c.n, shifts), c.spread);
        expected.clear();
        for (const CShiftRun& r : c.horizontal)
            expected.insert(expected.end(), r.end - r.start, r.shift);
        EXPECT_EQ(Ints(shifts), expected);

        for (int p = 0; p < c.n; ++p) {
            EXPECT_EQ(GetVerticalSkewShiftAtColumn(c.num, c.den, c.n, p),
                      c.num > 0 ? c.shiftAt[p] : c.spread - c.shiftAt[p]) << p;
            EXPECT_EQ(GetHorizontalSkewShiftAtLine(c.num, c.den, c.n, p),
                      c.num > 0 ? c.spread - c.shiftAt[p] : c.shiftAt[p]) << p;
        }
    }
    EXPECT_EQ(GetVerticalSkewShiftAtColumn(-1, 3, 10, 0), 3);
    EXPECT_EQ(GetVerticalSkewShiftAtColumn(-1, 3, 10, 9), 0);
}

TEST(SkewGeometry, OnlyTheCheckingFunctionsRefuseASteepSkew)
{
    EXPECT_EQ(GetSkewShiftAt(3, 3, 4), 4);
    EXPECT_EQ(GetSkewSpread(-3, 3, 10), 9);
    NObj::CArray<CSkewInterval> intervals;
    CShiftRuns runs;
    NObj::CArray<int> shifts;
    const std::vector<std::function<void()>> checking = {
        [] { GetHorizontalSkewExtent(3, 3, 10); },
        [] { GetVerticalSkewExtent(-4, 3, 10); },
        [&] { GetSkewStepIntervals(3, 3, 10, intervals); },
        [&] { GetVerticalSkewShiftRuns(3, 3, 10, runs); },
        [&] { GetHorizontalSkewShiftRuns(-3, 3, 10, runs); },
        [&] { FillVerticalSkewShifts(3, 3, 10, shifts); },
        [&] { FillHorizontalSkewShifts(3, 3, 10, shifts); },
        [] { GetVerticalSkewShiftAtColumn(3, 3, 10, 2); },
        [] { GetHorizontalSkewShiftAtLine(3, 3, 10, 2); },
    };
    for (std::size_t i = 0; i < checking.size(); ++i)
        EXPECT_TRUE(Caught<CInternalError>(checking[i])) << i;
}

// The interval of position p from its definition, in 128 bits: the shift of
// the pixel centre rounded with a half up, capped at the spread.
int IntervalOf(int num, int den, int p, int spread)
{
    const __int128 magnitude = num < 0 ? -static_cast<__int128>(num) : num;
    const __int128 up = (magnitude * (2 * static_cast<__int128>(p) + 1) + den) / (2 * static_cast<__int128>(den));
    return static_cast<int>(up < spread ? up : spread);
}

int ShiftAt128(int num, int den, int p)
{
    const __int128 magnitude = num < 0 ? -static_cast<__int128>(num) : num;
    return static_cast<int>((magnitude * (2 * static_cast<__int128>(p) + 1) + den - 1) / (2 * static_cast<__int128>(den)));
}

// Runs of both shears against the definitions, position by position.
void CheckAgainstDefinition(int num, int den, int n)
{
    SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den) + " over " + std::to_string(n));
    const int spread = GetSkewSpread(num, den, n);
    ASSERT_EQ(spread, ShiftAt128(num, den, n - 1));
    CShiftRuns vertical, horizontal;
    ASSERT_EQ(GetVerticalSkewShiftRuns(num, den, n, vertical), spread);
    ASSERT_EQ(GetHorizontalSkewShiftRuns(num, den, n, horizontal), spread);
    ASSERT_EQ(vertical.Size(), spread + 1);
    ASSERT_EQ(horizontal.Size(), spread + 1);
    NObj::CArray<int> columns, lines;
    FillVerticalSkewShifts(num, den, n, columns);
    FillHorizontalSkewShifts(num, den, n, lines);
    ASSERT_EQ(columns.Size(), n);
    ASSERT_EQ(lines.Size(), n);
    int run = 0;
    for (int p = 0; p < n; ++p) {
        if (p == vertical[run].end)
            ++run;
        ASSERT_EQ(vertical[run].start, run == 0 ? 0 : vertical[run - 1].end);
        ASSERT_LT(vertical[run].start, vertical[run].end);
        ASSERT_EQ(horizontal[run].start, vertical[run].start);
        ASSERT_EQ(horizontal[run].end, vertical[run].end);
        const int i = IntervalOf(num, den, p, spread);
        ASSERT_EQ(run, i) << p;
        ASSERT_EQ(vertical[run].shift, num > 0 ? spread - i : i) << p;
        ASSERT_EQ(horizontal[run].shift, num > 0 ? i : spread - i) << p;
        ASSERT_EQ(columns[p], vertical[run].shift) << p;
        ASSERT_EQ(lines[p], horizontal[run].shift) << p;
        ASSERT_EQ(GetSkewShiftAt(num, den, p), ShiftAt128(num, den, p)) << p;
    }
    ASSERT_EQ(vertical[spread].end, n);
    // The end shifts: positive skews move the first column down by the
    // spread and the last line right by it; negative ones the reverse.
    EXPECT_EQ(vertical[0].shift, num > 0 ? spread : 0);
    EXPECT_EQ(vertical[spread].shift, num > 0 ? 0 : spread);
    EXPECT_EQ(horizontal[0].shift, num > 0 ? 0 : spread);
    EXPECT_EQ(horizontal[spread].shift, num > 0 ? spread : 0);
}

TEST(SkewGeometry, RandomSkewsFollowTheDefinition)
{
    std::mt19937 random(20240314);
    for (int i = 0; i < 300; ++i) {
        const int den = std::uniform_int_distribution<int>(1, i % 3 == 0 ? 10000 : 50)(random);
        const int num = std::uniform_int_distribution<int>(-(den - 1), den - 1)(random);
        const int n = std::uniform_int_distribution<int>(1, 700)(random);
        CheckAgainstDefinition(num, den, n);
        if (HasFatalFailure())
            return;
    }
}

TEST(SkewGeometry, LargeTermsOverTheLargestPage)
{
    // 1234567 x (2 x 32510 + 1) does not fit 32 bits.
    CheckAgainstDefinition(1234567, 9876543, 32511);
    CheckAgainstDefinition(-1234567, 9876543, 32511);
    CheckAgainstDefinition(2147483646, 2147483647, 32511);
}

TEST(SkewGeometry, PaintRun)
{
    struct CCase {
        const char* name;
        std::vector<CShiftRun> before;
        int start, end, value;
        std::vector<CShiftRun> after;
    };
    const CCase cases[] = {
        {"IntoAnEmptyList", {}, 2, 4, 7, {{2, 4, 7}}},
        {"InsideARun", {{0, 10, 1}}, 3, 5, 2, {{0, 3, 1}, {3, 5, 2}, {5, 10, 1}}},
        {"SameValueJoins", {{0, 10, 1}}, 3, 5, 1, {{0, 10, 1}}},
        {"AfterEveryRun", {{0, 2, 1}}, 5, 6, 3, {{0, 2, 1}, {5, 6, 3}}},
        {"BeforeEveryRun", {{5, 6, 3}}, 0, 2, 1, {{0, 2, 1}, {5, 6, 3}}},
        {"TouchingAfterJoins", {{0, 2, 1}}, 2, 4, 1, {{0, 4, 1}}},
        {"OverSeveralRuns", {{0, 2, 1}, {2, 4, 2}, {6, 8, 3}, {9, 12, 4}}, 1, 10, 5,
         {{0, 1, 1}, {1, 10, 5}, {10, 12, 4}}},
        {"OverAGap", {{0, 2, 1}, {6, 8, 1}}, 2, 6, 1, {{0, 8, 1}}},
        {"ExactlyOneRun", {{0, 2, 1}, {2, 4, 2}, {4, 6, 1}}, 2, 4, 1, {{0, 6, 1}}},
    };
    for (const CCase& c : cases) {
        CShiftRuns runs;
        for (const CShiftRun& r : c.before)
            runs.Add(r);
        PaintRun(runs, c.start, c.end, c.value);
        EXPECT_EQ(Runs(runs), c.after) << c.name;
    }
    CShiftRuns runs;
    EXPECT_TRUE(Caught<CInternalError>([&] { PaintRun(runs, 3, 3, 1); }));
}

} // namespace
