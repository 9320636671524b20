// Measuring the skew of black-and-white pages: the column geometry, text
// pages at known angles, how the stages' results combine, and the log.

#include "CalculateSkewPump.h"

#include "ImageLogTestSupport.h"
#include "PumpRun.h"
#include "SyntheticPage.h"

#include "PipeLineHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using PumpRun::TBytes;

namespace {

TBytes BytesOf(const std::vector<TRLEWord>& words)
{
    const auto* p = reinterpret_cast<const uint8_t*>(words.data());
    return TBytes(p, p + 4 * words.size());
}

struct CMeasured {
    CSkewFraction skew;
    bool notDependable;
    int largestLine;
    int garbage;
};

CMeasured Measure(const std::vector<TRLEWord>& lines, int width, int height, int dpi, int flags)
{
    CPipeLine line;
    auto* pump = new CCalculateSkewPump(width, height, CImageResolution(dpi, dpi), flags);
    line.AddPipe(kDefaultPipeSize)->Attach(new PipeTesting::CSourcePump(BytesOf(lines), 0x10000))->Attach(pump);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    pump->ComputeResult();
    return {pump->GetSkew(), pump->IsNotDependable(), pump->GetLargestLineWords(), pump->GetGarbageArea()};
}

class SkewMeasurement : public ImageLogsOn {};

TEST_F(SkewMeasurement, ColumnGeometry)
{
    struct CCase {
        int width, height, dpi;
        int effectiveWidth, proposal, columns, columnWidth, largestShift;
    };
    const CCase cases[] = {
        {2480, 3508, 300, 2480, 145, 18, 137, 14},
        {1654, 2339, 200, 1654, 97, 18, 91, 9},
        {83, 117, 10, 83, 5, 17, 4, 0},
        // Narrower than a third of an inch: the columns span that third.
        {40, 900, 300, 100, 100, 3, 33, 3},
    };
    for (const CCase& c : cases) {
        const CSkewCalculator calculator(c.width, c.height, CImageResolution(c.dpi, c.dpi));
        EXPECT_EQ(calculator.GetEffectiveWidth(), c.effectiveWidth) << c.width;
        EXPECT_EQ(calculator.GetColumnProposal(), c.proposal) << c.width;
        EXPECT_EQ(calculator.GetColumnCount(), c.columns) << c.width;
        EXPECT_EQ(calculator.GetColumnWidth(), c.columnWidth) << c.width;
        EXPECT_EQ(calculator.GetLargestShift(), c.largestShift) << c.width;
    }
}

TEST_F(SkewMeasurement, WithoutAShiftToSearchThereIsNoEstimate)
{
    // A4 at 10 dots per inch: columns of 4 pixels allow no shift at all.
    CSyntheticPageOptions options;
    options.width = 83;
    options.height = 117;
    options.dpi = 10;
    options.margin = 4;
    options.angle = 2;
    const CSyntheticPage page(options);
    const CMeasured m = Measure(page.RunLengthLines(), 83, 117, 10, csDispersion | csCountStrokes);
    EXPECT_EQ(m.skew, (CSkewFraction{0, 1}));
    EXPECT_TRUE(m.notDependable);
    EXPECT_GT(m.largestLine, 1);
    EXPECT_EQ(m.garbage, -1);
}

TEST_F(SkewMeasurement, ABlankPageIsNotDependable)
{
    CSyntheticPageOptions options;
    options.width = 1240;
    options.height = 1754;
    options.dpi = 150;
    options.text = false;
    const CSyntheticPage page(options);
    const CMeasured m = Measure(page.RunLengthLines(), 1240, 1754, 150, csDispersion | csSeparators | csCountStrokes);
    EXPECT_EQ(m.skew, (CSkewFraction{0, 1}));
    EXPECT_TRUE(m.notDependable);
    EXPECT_EQ(m.largestLine, 1);
    std::u16string expected;
    for (int j = 0; j < 17; ++j)
        expected += u"CalculateSkew: Skipping empty column #" + NObj::Testing::Text(NObj::CUnicodeString::Sprintf(u"%d", j)) +
                    u".\r\n";
    expected += u"CalculateSkew: skew =    0.000\u00B1   0.000, 17 bad columns of 17, column width = 68\r\n"
                u"WARNING: CalculateSkew: Result not reliable. Returning 0.\r\n";
    EXPECT_EQ(Written("ImageLog.txt"), expected);
}

CSkewEstimateGroup Group(int capacity, std::initializer_list<std::pair<double, int>> estimates)
{
    CSkewEstimateGroup g(capacity);
    for (auto [x, count] : estimates)
        for (int i = 0; i < count; ++i)
            g.Add(x, 1);
    return g;
}

TEST_F(SkewMeasurement, EstimateGroups)
{
    struct CCase {
        const char* name;
        CSkewEstimateGroup group1, group2;
        CSkewFraction skew;
        bool flag;
        const char16_t* log;
    };
    // Columns of 137 pixels, 11 of them, every one with text.
    const CCase cases[] = {
        // 0.0123 x 2000 = 24.6.
        {"ASlopeRoundsToTheNearest", Group(20, {{0.0123 * 137, 10}}), Group(10, {}), {25, 2000}, false,
         u"CalculateSkew: skew =    0.012\u00B1   0.000, 0 bad columns of 10, column width = 137\r\n"},
        {"NegativeHalvesAwayFromZero", Group(20, {}), Group(10, {{-0.00025 * 137, 10}}), {-1, 2000}, false,
         u"CalculateSkew: skew =   -0.000\u00B1   0.000, 0 bad columns of 10, column width = 137\r\n"},
        // One estimate far off: dropped, and the rest is reliable.
        {"PassTwoDropsTheStray", Group(20, {{1.0, 9}, {3.0, 1}}), Group(10, {}), {15, 2000}, false,
         u"CalculateSkew: Pass 2 : source dispersion =    0.360 new dispersion =    0.000\r\n"
         u"CalculateSkew: skew =    0.007\u00B1   0.000, 1 bad columns of 10, column width = 137\r\n"},
        // Nothing narrower: kept, and scattered enough to want column corrections.
        {"PassTwoRejected", Group(20, {{1.0, 9}, {4.0, 1}}), Group(10, {}), {19, 2000}, true,
         u"CalculateSkew: Pass 2 : source dispersion =    0.810 new dispersion =    0.810\r\n"
         u"CalculateSkew: Pass 2 rejected.\r\n"
         u"CalculateSkew: skew =    0.009\u00B1   0.007, 0 bad columns of 10, column width = 137\r\n"
         u"CalculateSkew: Need column skew correction.\r\n"},
        {"TooFewEstimates", Group(20, {{2.0, 3}}), Group(10, {}), {0, 1}, true,
         u"CalculateSkew: skew =    0.015\u00B1   0.000, 7 bad columns of 10, column width = 137\r\n"
         u"WARNING: CalculateSkew: Result not reliable. Returning 0.\r\n"},
        // Groups 8 lines apart: the heavier one.
        {"TheHeavierGroup", Group(20, {{9.0, 4}}), Group(10, {{-1.0, 6}}), {-15, 2000}, false,
         u"CalculateSkew: skew =   -0.007\u00B1   0.000, 4 bad columns of 10, column width = 137\r\n"},
    };
    std::u16string log;
    for (const CCase& c : cases) {
        const CSkewMeasure m = EvaluateSkewEstimates(c.group1, c.group2, 137, 11, 11);
        EXPECT_EQ(m.skew, c.skew) << c.name;
        EXPECT_EQ(m.flag, c.flag) << c.name;
        log += c.log;
    }
    EXPECT_EQ(Written("ImageLog.txt"), log);
}

TEST(SkewResults, CombineAsTheFlagsSay)
{
    auto separators = [](CSkewFraction skew, bool confirms) {
        return [skew, confirms](CSkewFraction, bool& confirmed) {
            confirmed = confirms;
            return skew;
        };
    };
    const CSkewMeasure dispersion{{20, 2000}, false};
    const CSkewMeasure undependable{{0, 1}, true};
    using K = CBlackSquareSkewCalculator;
    struct CCase {
        const char* name;
        int flags;
        CSkewMeasure dispersion;
        K::TKind kind;
        CSkewFraction square;
        std::function<CSkewFraction(CSkewFraction, bool&)> separators;
        CSkewFraction skew;
        bool notDependable;
    };
    const CCase cases[] = {
        {"UncertainSquaresCloseToTheDispersion", 5, dispersion, K::skUncertain, {149, 10000}, {}, {149, 10000}, false},
        {"UncertainSquaresFarFromIt", 5, dispersion, K::skUncertain, {151, 10000}, {}, {20, 2000}, false},
        {"UncertainSquaresForAnUndependableDispersion", 5, undependable, K::skUncertain, {300, 10000}, {}, {300, 10000},
         false},
        {"CertainSquaresAlways", 5, dispersion, K::skCertain, {900, 10000}, {}, {900, 10000}, false},
        {"NoSquares", 5, undependable, K::skNone, {}, {}, {0, 1}, true},
        {"UncertainSquaresAlone", 4, {}, K::skUncertain, {300, 10000}, {}, {0, 1}, false},
        // 4/10000 over 3508 pixels moves 1.4 pixels: too little.
        {"ASeparatorSkewTooSmall", 3, dispersion, K::skNone, {}, separators({4, 10000}, false), {20, 2000}, false},
        {"ASeparatorSkewLargeEnough", 3, dispersion, K::skNone, {}, separators({5, 10000}, false), {5, 10000}, false},
        {"NoSeparators", 3, dispersion, K::skNone, {}, separators({0, 1}, true), {20, 2000}, false},
        {"UnconfirmedSeparatorsOfAnUndependablePage", 3, undependable, K::skNone, {}, separators({50, 10000}, false),
         {0, 1}, true},
        {"ConfirmedSeparatorsOfAnUndependablePage", 3, undependable, K::skNone, {}, separators({50, 10000}, true),
         {50, 10000}, true},
    };
    for (const CCase& c : cases) {
        CSkewStageResults r;
        r.flags = c.flags;
        r.dispersion = c.dispersion;
        r.squareKind = c.kind;
        r.square = c.square;
        r.separators = c.separators;
        r.largerSide = 3508;
        const CSkewOutcome out = CombineSkewResults(r);
        EXPECT_EQ(out.skew, c.skew) << c.name;
        EXPECT_EQ(out.notDependable, c.notDependable) << c.name;
    }
}

TEST_F(SkewMeasurement, TextPagesAtKnownAngles)
{
    for (const double angle : {-5.0, -3.0, -1.5, -0.5, 0.0, 0.25, 1.0, 2.5, 5.0}) {
        CSyntheticPageOptions options;
        options.angle = angle;
        options.seed = 46 + static_cast<uint32_t>(angle * 4 + 40);
        const CSyntheticPage page(options);
        const CMeasured m = Measure(page.RunLengthLines(), page.Width(), page.Height(), 300, 3);
        const double measured = std::atan(double(m.skew.num) / m.skew.den) * 180 / std::acos(-1.0);
        EXPECT_NEAR(measured, angle, 0.1) << angle << ": " << m.skew.num << "/" << m.skew.den;
        EXPECT_FALSE(m.notDependable) << angle;
    }
}

} // namespace
