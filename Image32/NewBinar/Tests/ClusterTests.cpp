// Clusters of the flat histogram, edge intervals and initial labels.

#include "BinarTestSupport.h"

#include "Clusters.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace BinarTesting;
using namespace NBinar;

namespace {

// Triangle humps (centre, height), each three bins wide: height / 2 on either side.
THistogramValues Humps(std::initializer_list<std::pair<int, int>> humps)
{
    THistogramValues h{};
    for (auto [centre, height] : humps) {
        h[centre] = height;
        h[centre - 1] = h[centre + 1] = height / 2;
    }
    return h;
}

// Left, right, left valley, right valley, weight, mean, peak bin, peak value.
using TClusterFields = std::tuple<int, int, int, int, int, int, int, int>;

TClusterFields Fields(const CCluster& c)
{
    return {c.Left, c.Right, c.LeftValley, c.RightValley, c.Weight, c.Mean, c.PeakBin, c.PeakValue};
}

std::vector<TClusterFields> Fields(const std::vector<CCluster>& clusters)
{
    std::vector<TClusterFields> out;
    for (const CCluster& c : clusters)
        out.push_back(Fields(c));
    return out;
}

TEST(HistogramRanges, ArgMaxAndMean)
{
    const THistogramValues h = Spikes<64>({{3, 5}, {4, 9}, {6, 9}, {10, 1}});
    EXPECT_EQ(HistogramArgMax(h, 0, 63), 4);
    EXPECT_EQ(HistogramArgMax(h, 5, 63), 6);
    EXPECT_EQ(HistogramArgMax(h, 8, 7), 8);
    EXPECT_DOUBLE_EQ(HistogramMean(h, 3, 4), (3.0 * 5 + 4 * 9) / 14);
    // Nothing to weigh: the middle of the range, truncated.
    EXPECT_DOUBLE_EQ(HistogramMean(h, 11, 20), 15);
    EXPECT_DOUBLE_EQ(HistogramMean(h, 20, 11), 15);
}

TEST(FindClusters, ASingleHumpIsBoundedAtAQuarterOfItsHeight)
{
    // 4 + a triangle of 96 around bin 30 reaching the floor at 22 and 38.
    THistogramValues h{};
    for (int j = 0; j < 64; ++j)
        h[j] = 4 + std::max(0, 96 - 12 * std::abs(j - 30));
    const std::vector<CCluster> clusters = FindClusters(h);
    // The minima 0 and 38 (flat floors keep their lowest bin); above 4 + 24
    // from bin 25 to 35; the valleys are the floor's first bins either side.
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(Fields(clusters[0]), (TClusterFields{25, 35, 22, 38, 740, 30, 30, 100}));
    EXPECT_FALSE(clusters[0].IsAbsent);
}

struct MergeCase {
    const char* name;
    std::vector<int> bins17to27;
    std::vector<TClusterFields> expected;
};

class MergeClustersCase : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeClustersCase, JoinsHumpsThatNearlyTouchWithAShallowDip)
{
    // Two humps peaking at 20 and 24 with a local minimum at 22.
    THistogramValues h{};
    std::copy(GetParam().bins17to27.begin(), GetParam().bins17to27.end(), h.begin() + 17);
    std::vector<CCluster> clusters = FindClusters(h);
    ASSERT_EQ(clusters.size(), 2u);
    MergeClusters(h, clusters);
    EXPECT_EQ(Fields(clusters), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    NewBinar, MergeClustersCase,
    ::testing::Values(
        // 100 - 95 < (100 - 40) / 3: one cluster over both, valleys of the outer flanks.
        MergeCase{"ShallowDip",
                  {10, 40, 80, 100, 95, 90, 95, 100, 80, 40, 10},
                  {{18, 26, 16, 28, 720, 22, 20, 100}}},
        // The same dip between steep flanks: 100 - 95 is not below (100 - 90) / 3.
        MergeCase{"SteepFlanks",
                  {10, 90, 95, 100, 95, 90, 95, 100, 95, 90, 10},
                  {{18, 21, 16, 22, 380, 20, 20, 100}, {23, 26, 22, 28, 380, 24, 24, 100}}},
        // A wide dip keeps the bounds 4 bins apart.
        MergeCase{"WideDip",
                  {10, 40, 80, 100, 30, 20, 30, 100, 80, 40, 10},
                  {{18, 20, 16, 22, 220, 19, 20, 100}, {24, 26, 22, 28, 220, 25, 24, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterClusters, TooFewFlatPixelsRemoveEveryCluster)
{
    // At a 300-dpi cell (6000 pixels) a flat total below 600 is too little.
    for (auto [h28, kept] : {std::pair{50, 1u}, std::pair{49, 0u}}) {
        THistogramValues h = Spikes<64>({{28, h28}, {29, 150}, {30, 200}, {31, 150}, {32, 50}});
        CStripDesc desc;
        FindStripClusters(h, 6000, desc);
        EXPECT_EQ(desc.Clusters.size(), kept) << "total " << 550 + h28;
    }
}

TEST(FilterClusters, OfFiveHumpsTheFourHeaviestStay)
{
    const THistogramValues h = Humps({{5, 100}, {17, 40}, {29, 80}, {41, 60}, {53, 120}});
    std::vector<CCluster> clusters = FindClusters(h);
    ASSERT_EQ(clusters.size(), 5u);
    FilterClusters(h, 6000, clusters);
    std::vector<int> peaks;
    for (const CCluster& c : clusters)
        peaks.push_back(c.PeakBin);
    EXPECT_EQ(peaks, (std::vector<int>{5, 29, 41, 53}));
}

TEST(FilterClusters, AHumpLowAboveItsSurroundingsIsRemoved)
{
    // A one-bin cluster, and a wide one barely above the level beside it.
    THistogramValues h{};
    for (int j = 30; j <= 50; ++j)
        h[j] = 100;
    h[40] = 104;
    h[10] = 900;
    std::vector<CCluster> clusters = {CCluster(), CCluster()};
    clusters[0].Left = clusters[0].Right = 10;
    clusters[0].Weight = 900;
    clusters[1].Left = 39;
    clusters[1].Right = 41;
    clusters[1].Weight = 304;
    FilterClusters(h, 6000, clusters);
    // minWeight = 3004 / 40 = 75: 304 - 5 x 100 is below it.
    EXPECT_TRUE(clusters.empty());
}

struct EdgeCase {
    const char* name;
    std::vector<std::tuple<int, int, int, int>> runs; // from, to (inclusive), E, U
    std::vector<CEdgeInterval> expected;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EdgeIntervals : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeIntervals, AreRunsOfStrongThresholds)
{
    TCurveValues count{}, euler{};
    for (auto [from, to, e, u] : GetParam().runs)
        for (int t = from; t <= to; ++t) {
            count[t] = e;
            euler[t] = u;
        }
    CStripDesc desc;
    FindStripEdgeIntervals(count, euler, 77, desc);
    EXPECT_EQ(desc.EdgeIntervals, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    NewBinar, EdgeIntervals,
    ::testing::Values(
        EdgeCase{"AboveTheCountBound", {{10, 12, 2501, 0}}, {{10, 13}}},
        EdgeCase{"AtTheCountBound", {{10, 12, 2500, 200}}, {}},
        EdgeCase{"FewerPairsWithHighEuler", {{10, 12, 1001, 201}}, {{10, 13}}},
        EdgeCase{"AtTheLowerCountBound", {{10, 12, 1000, 201}}, {}},
        EdgeCase{"EulerAtItsBound", {{10, 12, 2000, 200}}, {}},
        EdgeCase{"ARunOfOneBin", {{20, 20, 3000, 0}}, {}},
        EdgeCase{"RunsFourBinsApartJoin", {{10, 12, 3000, 0}, {17, 19, 3000, 0}}, {{10, 20}}},
        EdgeCase{"RunsFiveBinsApartStay", {{10, 12, 3000, 0}, {18, 20, 3000, 0}}, {{10, 13}, {18, 21}}},
        // Joined first (50 and 52), then single bins dropped (60), then the
        // shortest, the first of equal lengths first.
        EdgeCase{"AtMostFour",
                 {{1, 2, 3000, 0}, {8, 10, 3000, 0}, {16, 17, 3000, 0}, {23, 26, 3000, 0}, {32, 36, 3000, 0},
                  {42, 44, 3000, 0}, {50, 50, 3000, 0}, {52, 52, 3000, 0}, {60, 60, 3000, 0}},
                 {{23, 27}, {32, 37}, {42, 45}, {50, 53}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LabelCase {
    const char* name;
    std::vector<std::pair<int, int>> clusters; // mean, right
    std::vector<int> labels;
};

class InitialLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(InitialLabels, FollowTheThreeRules)
{
    CStripDesc desc;
    for (auto [mean, right] : GetParam().clusters) {
        CCluster c;
        c.Mean = mean;
        c.Left = mean - 1;
        c.Right = right;
        desc.Clusters.push_back(c);
    }
    SetInitialLabels(desc);
    std::vector<int> labels;
    for (const CCluster& c : desc.Clusters) {
        labels.push_back(c.Label(0));
        for (int pass = 1; pass < CCluster::kPasses; ++pass)
            EXPECT_EQ(c.Label(pass), clUndecided);
    }
    EXPECT_EQ(labels, GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(NewBinar, InitialLabels,
                         ::testing::Values(LabelCase{"WhiteIsPaper", {{11, 20}}, {clPaper}},
                                           LabelCase{"GreyAloneIsUndecided", {{12, 20}}, {clUndecided}},
                                           LabelCase{"ReachingTheDarkestBinIsInk", {{5, 63}}, {clInk}},
                                           LabelCase{"TheFirstOfTwoIsPaper", {{30, 40}, {50, 63}}, {clPaper, clInk}},
                                           LabelCase{"OfThreeOnlyTheFirst",
                                                     {{20, 25}, {35, 40}, {50, 55}},
                                                     {clPaper, clUndecided, clUndecided}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
