// Strips decided from their neighbours: cluster matching and comparison,
// the label passes, labelling by threshold, undecided strips, thresholds
// from neighbours and the running median.

#include "BinarTestSupport.h"

#include "Consensus.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BinarTesting;
using namespace NBinar;
using NObj::CInternalError;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

struct CClusterSpec {
    int left, right;
    int peak = 50;
    int weight = 100;
    std::vector<std::pair<int, int>> labels = {}; // pass, value
};

CCluster Make(const CClusterSpec& s)
{
    CCluster c;
    c.Left = s.left;
    c.Right = s.right;
    c.Mean = (s.left + s.right) / 2;
    c.LeftValley = std::max(0, s.left - 3);
    c.RightValley = std::min(63, s.right + 3);
    c.PeakValue = s.peak;
    c.PeakBin = c.Mean;
    c.Weight = s.weight;
    for (auto [pass, value] : s.labels)
        c.SetLabel(pass, value);
    return c;
}

struct CStripSpec {
    int threshold = -1;
    std::vector<CClusterSpec> clusters = {};
};

// A band record of as many strips (8 columns each); without rows when absent.
std::unique_ptr<CHistoRow> Band(const std::vector<CStripSpec>& strips, bool present = true)
{
    const int n = static_cast<int>(strips.size());
    auto band = std::make_unique<CHistoRow>(ComputeBinarGeometry(8 * n, CImageResolution(rational(32), rational(32)), 1));
    band->RowCount = present ? 8 : 0;
    for (int i = 0; i < n; ++i) {
        band->StripDescs[i].Threshold = strips[i].threshold;
        for (const CClusterSpec& c : strips[i].clusters)
            band->StripDescs[i].Clusters.push_back(Make(c));
    }
    return band;
}

std::unique_ptr<CHistoRow> NoBand(int strips)
{
    return Band(std::vector<CStripSpec>(strips), false);
}

// The labels of one pass, strip by strip.
std::vector<std::vector<int>> Labels(const CHistoRow& band, int pass)
{
    std::vector<std::vector<int>> out;
    for (const CStripDesc& d : band.StripDescs) {
        out.emplace_back();
        for (const CCluster& c : d.Clusters)
            out.back().push_back(c.Label(pass));
    }
    return out;
}

std::vector<int> Thresholds(const CHistoRow& band)
{
    std::vector<int> out;
    for (const CStripDesc& d : band.StripDescs)
        out.push_back(d.Threshold);
    return out;
}

CStripDesc Desc(const std::vector<CClusterSpec>& clusters)
{
    CStripDesc d;
    for (const CClusterSpec& c : clusters)
        d.Clusters.push_back(Make(c));
    return d;
}

// ---- Matching and comparing strips --------------------------------------------

TEST(FindNearestCluster, MatchesWithinHalfTheWidth)
{
    const CStripDesc x = Desc({{8, 12}, {18, 22}, {28, 32}}); // means 10, 20, 30
    const auto mean = [&](int left, int right) {
        const CCluster& c = FindNearestCluster(x, Make({left, right}));
        return c.IsAbsent ? -1 : c.Mean;
    };
    EXPECT_EQ(mean(19, 29), 20);   // mean 24, width 10: 8 < 10
    EXPECT_EQ(mean(20, 28), -1);   // mean 24, width 8: 8 is not below 8
    EXPECT_EQ(mean(19, 31), 20);   // mean 25: the first of equal distances
    EXPECT_EQ(mean(29, 35), 30);
    EXPECT_TRUE(FindNearestCluster(CStripDesc(), Make({0, 63})).IsAbsent);
}

TEST(AreStripsCompatible, PeaksOfMatchingClustersWithinAFactorOfThree)
{
    const CStripDesc d = Desc({{15, 25, 30}});
    EXPECT_TRUE(AreStripsCompatible(d, Desc({{14, 26, 89}})));
    EXPECT_FALSE(AreStripsCompatible(d, Desc({{14, 26, 90}})));
    EXPECT_TRUE(AreStripsCompatible(d, Desc({{14, 26, 11}})));
    EXPECT_FALSE(AreStripsCompatible(d, Desc({{14, 26, 10}})));
    EXPECT_FALSE(AreStripsCompatible(d, CStripDesc::Empty()));
    // A cluster of d without a match: refused unless it is minor (16 x weight
    // below the total), and X's own extra clusters do not matter.
    EXPECT_FALSE(AreStripsCompatible(d, Desc({{40, 50}})));
    const CStripDesc withMinor = Desc({{15, 25, 30, 1000}, {40, 42, 30, 60}});
    EXPECT_TRUE(AreStripsCompatible(withMinor, Desc({{15, 25, 30}, {55, 60, 500}})));
    EXPECT_FALSE(AreStripsCompatible(Desc({{15, 25, 30, 1000}, {40, 42, 30, 70}}), Desc({{15, 25, 30}})));
    // Seen from X: its wide cluster at 44 matches d's minor one and peaks 20 times higher.
    EXPECT_FALSE(AreStripsCompatible(withMinor, Desc({{15, 25, 30}, {34, 54, 600}})));
    // A strip without clusters agrees with any strip that exists.
    EXPECT_TRUE(AreStripsCompatible(CStripDesc(), Desc({{15, 25}})));
}

TEST(HaveSameClusters, SameCountSharedLabelsAndCloseMeans)
{
    const CStripDesc d = Desc({{5, 15, 50, 100, {{4, clPaper}}}, {30, 40, 50, 100, {{4, clInk}}}});
    EXPECT_TRUE(HaveSameClusters(d, Desc({{10, 20, 900, 1, {{4, clPaper | clInk}}}, {30, 40, 1, 1, {{4, clInk}}}})));
    EXPECT_FALSE(HaveSameClusters(d, Desc({{5, 15, 50, 100, {{4, clInk}}}, {30, 40, 50, 100, {{4, clInk}}}})));
    // 2 x |15 - 10| is not above the width 10; 2 x 6 is.
    EXPECT_TRUE(HaveSameClusters(d, Desc({{15, 15, 50, 100, {{4, clPaper}}}, {30, 40, 50, 100, {{4, clInk}}}})));
    EXPECT_FALSE(HaveSameClusters(d, Desc({{16, 16, 50, 100, {{4, clPaper}}}, {30, 40, 50, 100, {{4, clInk}}}})));
    EXPECT_FALSE(HaveSameClusters(d, Desc({{5, 15, 50, 100, {{4, clPaper}}}})));
    EXPECT_FALSE(HaveSameClusters(d, CStripDesc::Empty()));
}

// ---- Label passes ----------------------------------------------------------------

TEST(PropagateLabels, PassZeroComparesWithTheNeighboursInitialLabels)
{
    // Strip 1 holds a white cluster beside a paper one, and a grey one below
    // and beside ink; strip 0's paper cluster has no paper neighbour.
    const auto prev = Band({{}, {20, {{38, 42, 50, 100, {{0, clInk}}}}}, {}});
    const auto cur = Band({{-1, {{8, 12, 50, 150, {{0, clPaper}}}}},
                           {-1, {{7, 13, 50, 100}, {37, 43, 50, 100}}},
                           {-1, {{38, 42, 50, 100, {{0, clInk}}}}}});
    const auto next = NoBand(3);
    PropagateLabels(*prev, *cur, *next, 0);
    EXPECT_EQ(Labels(*cur, 1), (std::vector<std::vector<int>>{{clPaper}, {clPaper, clInk}, {clInk}}));
    EXPECT_EQ(Labels(*cur, 0), (std::vector<std::vector<int>>{{clPaper}, {0, 0}, {clInk}}));

    // A paper neighbour twice as heavy or more does not make a cluster paper;
    // it then keeps its own initial label.
    const auto heavy = Band({{-1, {{8, 12, 50, 200, {{0, clPaper}}}}}, {-1, {{7, 13, 50, 100}}}});
    PropagateLabels(*NoBand(2), *heavy, *NoBand(2), 0);
    EXPECT_EQ(Labels(*heavy, 1), (std::vector<std::vector<int>>{{clPaper}, {0}}));
}

TEST(PropagateLabels, PassTwoSpreadsThresholdSides)
{
    // Strip 1's paper cluster makes the whiter one beside it paper (the
    // ordering rule), which strip 0, visited after it, then sees; strip 2
    // takes its sides from strip 1 and from the next band.
    const auto cur = Band({{-1, {{8, 12}}},
                           {-1, {{8, 12}, {20, 24, 50, 100, {{2, clPaper}}}}},
                           {-1, {{18, 26}, {38, 42}}}});
    const auto next = Band({{}, {}, {-1, {{20, 24, 50, 100, {{2, clPaper}}}, {38, 42, 50, 100, {{2, clInk}}}}}});
    PropagateLabels(*NoBand(3), *cur, *next, 2);
    EXPECT_EQ(Labels(*cur, 3), (std::vector<std::vector<int>>{{clPaper}, {clPaper, clPaper}, {clPaper, clInk}}));
    EXPECT_EQ(Labels(*cur, 2), (std::vector<std::vector<int>>{{0}, {clPaper, clPaper}, {0, 0}}));
}

TEST(PropagateLabels, PassFourNeedsAgreeingNeighbours)
{
    // Strip 1's first cluster sits between paper and ink: it stays open until
    // the ordering rule makes it paper beneath its paper neighbour.
    const auto cur = Band({{-1, {{8, 12, 50, 100, {{4, clPaper}}}, {28, 32, 50, 100, {{4, clPaper}}}}},
                           {-1, {{8, 12}, {28, 32}}},
                           {-1, {{8, 12, 50, 100, {{4, clInk}}}, {40, 44}}}});
    PropagateLabels(*NoBand(3), *cur, *NoBand(3), 4);
    EXPECT_EQ(Labels(*cur, 4),
              (std::vector<std::vector<int>>{{clPaper, clPaper}, {clPaper, clPaper}, {clInk, 0}}));
    EXPECT_TRUE(Caught<CInternalError>([&] { PropagateLabels(*NoBand(3), *cur, *NoBand(3), 1); }));
}

TEST(ClassifyAndCombine, ThresholdSidesAndTheFinalLabel)
{
    const auto band = Band({{30, {{10, 20}, {25, 35}, {30, 40}}}, {-1, {{10, 20}}}});
    ClassifyByThreshold(*band, 2);
    EXPECT_EQ(Labels(*band, 2), (std::vector<std::vector<int>>{{clPaper, 0, clInk}, {0}}));

    const auto labels = Band({{-1, {{1, 2, 1, 1, {{1, clPaper}, {3, clInk}}}, {3, 4, 1, 1, {{1, clInk}}}, {5, 6}}}});
    CombineLabels(*labels);
    EXPECT_EQ(Labels(*labels, 4), (std::vector<std::vector<int>>{{clInk, clInk, 0}}));
}

// ---- Undecided strips ------------------------------------------------------------

struct ResolveCase {
    const char* name;
    std::vector<CClusterSpec> clusters; // valleys 3 outside the bounds
    std::vector<CEdgeInterval> edges;
    bool singleSided;
    int expected;
};

void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResolveUndecidedCase : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUndecidedCase, SplitsBetweenPaperAndInk)
{
    const ResolveCase& c = GetParam();
    std::vector<CStripSpec> strips{{-1, c.clusters}, {17, c.clusters}};
    const auto band = Band(strips);
    band->StripDescs[0].EdgeIntervals = c.edges;
    ResolveUndecided(*band, c.singleSided);
    EXPECT_EQ(Thresholds(*band), (std::vector<int>{c.expected, 17}));
}

const CClusterSpec kPaper{5, 10, 50, 500, {{4, clPaper}}};
const CClusterSpec kLightInk{40, 50, 50, 400, {{4, clInk}}};
const CClusterSpec kHeavyInk{40, 50, 50, 500, {{4, clInk}}};

INSTANTIATE_TEST_SUITE_P(
    NewBinar, ResolveUndecidedCase,
    ::testing::Values(
        // Ink weighing at least as much: at its left valley; else above the paper's right valley.
        ResolveCase{"InkAsHeavy", {kPaper, kHeavyInk}, {}, false, 37},
        ResolveCase{"PaperHeavier", {kPaper, kLightInk}, {}, false, 14},
        ResolveCase{"PaperAndInkNotNeighbours", {kPaper, {20, 30}, kHeavyInk}, {}, true, -1},
        ResolveCase{"SinglePaperWithoutTheSingleSidedRules", {kPaper}, {}, false, -1},
        ResolveCase{"SinglePaper", {kPaper}, {}, true, 14},
        ResolveCase{"PaperUpToTheDarkestBin", {{50, 62, 50, 100, {{4, clPaper}}}}, {}, true, 63},
        ResolveCase{"AllPaper", {kPaper, {20, 30, 50, 100, {{4, clPaper}}}}, {}, true, 34},
        ResolveCase{"WhitestIsInk", {{20, 30, 50, 100, {{4, clInk}}}, {40, 50}}, {}, true, 17},
        ResolveCase{"TwoUnlabelled", {{5, 10, 50, 500}, {40, 50, 50, 600}}, {}, false, 37},
        ResolveCase{"TwoUnlabelledOverEdges", {{5, 10, 50, 500}, {40, 50, 50, 600}}, {{38, 52}}, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Thresholds from neighbours -----------------------------------------------

// Alike by their peaks; ink and paper labels keep them from being the same.
const CClusterSpec kOk{15, 25, 50, 100, {{4, clPaper}}};
const CClusterSpec kOkInk{15, 25, 50, 100, {{4, clInk}}};
// Peaks four times higher: never compatible with the two above.
const CClusterSpec kOdd{15, 25, 200, 100, {{4, clPaper}}};
const CClusterSpec kOddInk{15, 25, 200, 100, {{4, clInk}}};
// Unlabelled, and compatible with nothing above.
const CClusterSpec kLone{15, 25, 1000, 100};

struct NeighbourCase {
    const char* name;
    std::vector<CStripSpec> prev; // empty: the first band
    std::vector<CStripSpec> cur;
    std::vector<int> expected;
};

void PrintTo(const NeighbourCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThresholdsFromNeighbours : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(ThresholdsFromNeighbours, FollowTheFirstRuleThatApplies)
{
    const NeighbourCase& c = GetParam();
    const auto prev = c.prev.empty() ? NoBand(static_cast<int>(c.cur.size())) : Band(c.prev);
    const auto cur = Band(c.cur);
    ThresholdFromNeighbours(*prev, *cur);
    EXPECT_EQ(Thresholds(*cur), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    NewBinar, ThresholdsFromNeighbours,
    ::testing::Values(
        NeighbourCase{"FirstBandWithoutAlikeNeighbours", {}, {{-1, {kOk}}, {-1, {kOddInk}}, {-1, {kOk}}}, {47, 47, 47}},
        NeighbourCase{"CompatibleNeighboursAveraged", {}, {{20, {kOk}}, {-1, {kOk}}, {26, {kOk}}}, {20, 23, 26}},
        NeighbourCase{"NeighboursEightApartNotAveraged", {}, {{20, {kOk}}, {-1, {kOk}}, {28, {kOk}}}, {20, 20, 28}},
        NeighbourCase{"LeftDecidedBefore",
                      {{10, {kOk}}, {30, {kOk}}, {40, {kOdd}}},
                      {{10, {kOkInk}}, {-1, {kOk}}, {40, {kOddInk}}},
                      {10, 10, 40}},
        NeighbourCase{"LeftDecidedHereGivesWayToTheBandAbove",
                      {{10, {kOk}}, {30, {kOk}}, {40, {kOdd}}},
                      {{-1, {kOkInk}}, {-1, {kOk}}, {-1, {kOddInk}}},
                      {10, 30, 40}},
        NeighbourCase{"SameClustersAsTheLeft", {}, {{12, {kOdd}}, {-1, {kOk}}, {-1, {kOddInk}}}, {12, 12, 47}},
        NeighbourCase{"DiagonallyAbove",
                      {{14, {kOk}}, {22, {kOdd}}, {33, {kOdd}}},
                      {{-1, {kOddInk}}, {-1, {kOk}}, {5, {kOddInk}}},
                      {22, 14, 5}},
        NeighbourCase{"MeansOfTheBandAbove",
                      {{10, {kOdd}}, {20, {kOdd}}, {40, {kOdd}}},
                      {{-1, {kLone}}, {-1, {kOk}}, {-1, {kLone}}},
                      {15, 15, 30}},
        NeighbourCase{"StraightAbove", {{33, {kOdd}}}, {{-1, {kOk}}}, {33}},
        NeighbourCase{"NoClustersFollowTheLeft", {}, {{21, {kOk}}, {-1, {}}}, {21, 21}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmoothThresholdsAcrossStrips, RunningMedianOfThree)
{
    const auto three = Band({{10}, {40}, {12}});
    SmoothThresholdsAcrossStrips(*three);
    EXPECT_EQ(Thresholds(*three), (std::vector<int>{10, 12, 12}));
    // Each median sees its left neighbour already replaced.
    const auto five = Band({{10}, {40}, {12}, {50}, {5}});
    SmoothThresholdsAcrossStrips(*five);
    EXPECT_EQ(Thresholds(*five), (std::vector<int>{10, 12, 12, 12, 5}));
    const auto two = Band({{10}, {40}});
    SmoothThresholdsAcrossStrips(*two);
    EXPECT_EQ(Thresholds(*two), (std::vector<int>{10, 40}));
}

} // namespace
