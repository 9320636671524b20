// A strip's own threshold: the contrast curve, the weight factors, the first
// threshold, the single-cluster fit and the cluster check.

#include "BinarTestSupport.h"

#include "StripThreshold.h"

#include <gtest/gtest.h>

#include <string>

using namespace BinarTesting;
using namespace NBinar;

namespace {

constexpr int kQ = 77; // the cell side at 300 dpi: f = 1200, l = 3000

CCluster Cluster(int leftValley, int left, int right, int rightValley, int pass1Label = clUndecided)
{
    CCluster c;
    c.LeftValley = leftValley;
    c.Left = left;
    c.Right = right;
    c.RightValley = rightValley;
    c.Mean = (left + right) / 2;
    c.SetLabel(1, pass1Label);
    return c;
}

// [1, 2, 1] and the box of radius 2 over 1..last - 1, as both curves are smoothed.
template <std::size_t N>
std::array<int, N> Smoothed(std::array<int, N> a)
{
    Smooth121(a, 1, N - 2);
    BoxFilter(a, 1, N - 2, 2);
    return a;
}

// ---- The contrast curve --------------------------------------------------------

TEST(ContrastCurve, IsTheMeanContrastOfItsRisingAndFallingCore)
{
    CStripArrays s;
    // Mean contrasts over 10..20: a falling start and a rising end around the core.
    const int means[] = {8, 6, 4, 6, 9, 12, 9, 6, 4, 6, 8};
    for (int t = 10; t <= 20; ++t) {
        s.count[t] = 100;
        s.contrast[t] = 100 * means[t - 10];
    }
    // Too few pairs outside: 50 is not above m = 50.
    s.count[5] = s.count[25] = 50;
    s.contrast[5] = s.contrast[25] = 5000;
    TCurveValues r{};
    ComputeContrastCurve(s.View(), kQ, r);
    TCurveValues core{};
    for (int t = 12; t <= 18; ++t)
        core[t] = 1024 * means[t - 10];
    EXPECT_EQ(Values(r), Values(Smoothed(core)));
}

TEST(ContrastCurve, IsZeroWithoutEnoughPairsOrWithoutACore)
{
    CStripArrays few;
    few.count = Plateau<65>(1, 63, 50);
    few.contrast = Plateau<65>(1, 63, 900);
    TCurveValues r = Plateau<65>(0, 64, 7);
    ComputeContrastCurve(few.View(), kQ, r);
    EXPECT_EQ(r, TCurveValues{});

    // A bin between b and c that separates nothing counts 0, and the curve
    // then has no rising-and-falling core.
    CStripArrays gap;
    gap.count = Spikes<65>({{10, 100}, {12, 100}});
    gap.contrast = Spikes<65>({{10, 500}, {12, 800}});
    ComputeContrastCurve(gap.View(), kQ, r);
    EXPECT_EQ(r, TCurveValues{});
}

// ---- The weight factors -----------------------------------------------------

struct MixCase {
    int b, c;
    int64_t num, den;
};

TEST(ThresholdWeights, TheMixFractionOfEachPairOfClasses)
{
    const MixCase cases[] = {
        {0, 0, 1, 1},
        {4000, 3500, 8000, 11500},   // high, high: 2b / (2b + c)
        {2000, 3000, 4000, 7000},    // middle, middle (3000 is l itself)
        {100, 0, 200, 200},          // low, low
        {4000, 2000, 4000, 12000},   // high, middle: b / (b + 4c)
        {2000, 4000, 8000, 12000},   // middle, high: 4b / (4b + c)
        {1000, 2000, 4000, 6000},    // low, middle
        {3001, 1199, 3001, 7797},    // high, low
        {1201, 1199, 1201, 5997},    // middle, low
        {1200, 1200, 1200, 6000},    // f belongs to no class, not even with itself
        {1200, 100, 1200, 1600},
        {100, 1200, 400, 1600},
    };
    for (const MixCase& m : cases) {
        const CFraction mu = MixFraction(m.b, m.c, kQ);
        EXPECT_EQ(mu.Num * m.den, m.num * mu.Den) << "b " << m.b << " c " << m.c;
    }
}

TEST(ThresholdWeights, FactorsAtTheirBounds)
{
    const std::pair<int, int> fragmentation[] = {{0, 1024}, {99, 1024}, {100, 1024}, {149, 899},
                                                 {150, 896}, {399, 3},   {400, 0},    {5000, 0}};
    for (auto [e, w] : fragmentation)
        EXPECT_EQ(FragmentationFactor(e), w) << "euler " << e;
    const std::pair<int, int> edgeCount[] = {{0, 1024}, {7, 1024}, {8, 1024}, {1199, 897},
                                             {1200, 896}, {3000, 0}, {3001, 0}};
    for (auto [s, w] : edgeCount)
        EXPECT_EQ(EdgeCountFactor(s, kQ), w) << "count " << s;
    // 1024 when the smaller side is more than an eighth and less than two fifths.
    const std::tuple<int, int, int> balance[] = {{0, 0, 896},      {1, 8, 896},   {2, 9, 1024}, {2, 5, 896},
                                                 {9, 2, 1024},     {5, 2, 896},   {100, 300, 1024}};
    for (auto [below, above, w] : balance)
        EXPECT_EQ(BalanceFactor(below, above), w) << below << " below, " << above << " above";
}

TEST(ThresholdWeights, WithoutPairsEveryWeightIsOne)
{
    CStripArrays s;
    s.plain[3] = 500;
    std::array<int, 64> w{};
    ComputeThresholdWeights(s.View(), TCurveValues{}, kQ, w);
    EXPECT_EQ(w, Plateau<64>(1, 62, 1024));
}

TEST(ThresholdWeights, FewPairsWeighTheNormalisedContrastAlone)
{
    // No count above m: the contrast curve is 0, c = E[0] = 0 and mu = 1.
    CStripArrays s;
    for (int t = 1; t < 64; ++t) {
        s.count[t] = 5;
        s.contrast[t] = 7 * std::min(t, 40);
    }
    TCurveValues r{};
    ComputeContrastCurve(s.View(), kQ, r);
    ASSERT_EQ(r, TCurveValues{});
    std::array<int, 64> w{};
    ComputeThresholdWeights(s.View(), r, kQ, w);
    // No pixels: W1 = 896; the Euler measure 0 and 5 pairs weigh 1024.
    std::array<int, 64> expected{};
    for (int t = 0; t < 64; ++t)
        expected[t] = (1024 * s.contrast[t] / (7 * 40) * 896 + 1023) / 1024;
    EXPECT_EQ(w, Smoothed(expected));
}

// ---- The first threshold -------------------------------------------------------

struct FirstCase {
    const char* name;
    std::vector<CCluster> clusters;
    std::vector<CEdgeInterval> edges;
    std::vector<std::pair<int, int>> weights; // bin, weight over a floor of 100
    bool edgesSeen;
    int expected;
};

void PrintTo(const FirstCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstThreshold : public ::testing::TestWithParam<FirstCase> {};

TEST_P(FirstThreshold, IsTheMiddleOfTheBestPlateauBetweenPaperAndInk)
{
    const FirstCase& c = GetParam();
    CStripDesc desc;
    desc.Clusters = c.clusters;
    desc.EdgeIntervals = c.edges;
    CStripArrays s;
    if (c.edgesSeen)
        s.contrast[30] = 1;
    std::array<int, 64> w = Plateau<64>(0, 63, 100);
    for (auto [bin, value] : c.weights)
        w[bin] = value;
    ChooseFirstThreshold(desc, s.View(), w);
    EXPECT_EQ(desc.FirstThreshold, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    NewBinar, FirstThreshold,
    ::testing::Values(
        FirstCase{"NoEdges", {}, {}, {{30, 900}}, false, -1},
        FirstCase{"PlateauOfThreeFromBin20", {}, {}, {{20, 500}, {21, 500}, {22, 500}}, true, 21},
        FirstCase{"TopWeightBelow150", {}, {}, {{20, 149}}, true, -1},
        FirstCase{"TopWeightOf150", {}, {}, {{20, 150}}, true, 20},
        FirstCase{"BetweenPaperAndInk",
                  {Cluster(2, 5, 10, 14, clPaper), Cluster(35, 40, 50, 55, clInk)},
                  {},
                  {{4, 900}, {12, 400}, {30, 300}, {45, 900}},
                  true,
                  12},
        // Paper inside an edge range: the search starts at its right valley.
        FirstCase{"PaperOverlappingTheEdges",
                  {Cluster(2, 5, 10, 14, clPaper), Cluster(35, 40, 50, 55, clInk)},
                  {{4, 12}},
                  {{4, 900}, {12, 400}, {30, 300}, {45, 900}},
                  true,
                  30},
        // Ink inside an edge range: the search ends at its left valley, not at its left.
        FirstCase{"InkOverlappingTheEdges",
                  {Cluster(2, 5, 10, 14, clPaper), Cluster(35, 40, 50, 55, clInk)},
                  {{38, 52}},
                  {{37, 800}, {30, 300}},
                  true,
                  30},
        FirstCase{"InkBesideTheEdges",
                  {Cluster(2, 5, 10, 14, clPaper), Cluster(35, 40, 50, 55, clInk)},
                  {{50, 60}},
                  {{37, 800}, {30, 300}},
                  true,
                  37},
        // The last paper and the first ink cluster count.
        FirstCase{"LastPaperFirstInk",
                  {Cluster(0, 1, 3, 5, clPaper), Cluster(8, 10, 14, 16, clPaper), Cluster(30, 32, 36, 38, clInk),
                   Cluster(45, 50, 60, 63, clInk)},
                  {},
                  {{9, 900}, {20, 400}, {40, 900}},
                  true,
                  20},
        FirstCase{"PaperAboveInk",
                  {Cluster(25, 30, 40, 45, clInk | clPaper)},
                  {},
                  {{35, 900}},
                  true,
                  -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The single-cluster fit ----------------------------------------------------

struct FitCase {
    const char* name;
    std::vector<CCluster> clusters;
    int first;
    std::vector<std::pair<int, int>> plain;
    int countStep; // the bin from which the separated pairs count 200 instead of 100
    int expected;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SingleClusterFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(SingleClusterFit, MovesTowardTheClusterWithoutEnteringIt)
{
    const FitCase& c = GetParam();
    CStripDesc desc;
    desc.Clusters = c.clusters;
    desc.FirstThreshold = c.first;
    CStripArrays s;
    for (auto [bin, n] : c.plain)
        s.plain[bin] = n;
    for (int t = 0; t < 65; ++t)
        s.count[t] = t < c.countStep ? 100 : 200;
    FitSingleCluster(desc, s.View());
    EXPECT_EQ(desc.FirstThreshold, c.expected);
}

const std::vector<CCluster> kInkCluster{Cluster(28, 30, 40, 45)};
const std::vector<CCluster> kPaperCluster{Cluster(5, 10, 20, 22)};

INSTANTIATE_TEST_SUITE_P(
    NewBinar, SingleClusterFit,
    ::testing::Values(
        FitCase{"UpToTheClusterEdge", kInkCluster, 10, {{5, 10}, {35, 1000}}, 65, 29},
        // 10 + 5 reaches ceil(10 x 1.4) = 14 once bin 15 is passed.
        FitCase{"UntilTheMinorityGrowsBy40Percent", kInkCluster, 10, {{5, 10}, {15, 5}, {35, 1000}}, 65, 16},
        // 200 separated pairs are not below ceil(100 x 1.5).
        FitCase{"UntilTheEdgesGrowByHalf", kInkCluster, 10, {{5, 10}, {35, 1000}}, 21, 21},
        FitCase{"MinorityNotBelowAnEighth", kInkCluster, 10, {{5, 200}, {35, 1000}}, 65, 10},
        FitCase{"DownToTheClusterEdge", kPaperCluster, 50, {{55, 10}, {15, 1000}}, 0, 21},
        FitCase{"InsideTheCluster", kInkCluster, 35, {{5, 10}, {35, 1000}}, 65, 35},
        FitCase{"NoFirstThreshold", kInkCluster, -1, {{5, 10}, {35, 1000}}, 65, -1},
        FitCase{"TwoClusters", {Cluster(5, 10, 20, 22), Cluster(28, 30, 40, 45)}, 25, {{15, 10}, {35, 1000}}, 65,
                25}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The cluster check --------------------------------------------------------

struct SettleCase {
    const char* name;
    std::vector<CCluster> clusters;
    std::vector<CEdgeInterval> edges;
    int first;
    int expected;
};

void PrintTo(const SettleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettleThreshold : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleThreshold, ChecksTheFirstThresholdAgainstTheClusters)
{
    const SettleCase& c = GetParam();
    CStripDesc desc;
    desc.Clusters = c.clusters;
    desc.EdgeIntervals = c.edges;
    desc.FirstThreshold = c.first;
    SettleStripThreshold(desc);
    EXPECT_EQ(desc.Threshold, c.expected);
    EXPECT_EQ(desc.FirstThreshold, c.first);
}

// Paper at 2..14 and a grey cluster 30..40 with valleys 25 and 45.
const std::vector<CCluster> kTwo{Cluster(0, 2, 8, 14), Cluster(25, 30, 40, 45)};
const std::vector<CEdgeInterval> kOverGrey{{28, 42}};

INSTANTIATE_TEST_SUITE_P(
    NewBinar, SettleThreshold,
    ::testing::Values(SettleCase{"NoFirstThreshold", kTwo, kOverGrey, -1, -1},
                      SettleCase{"BetweenClusters", kTwo, kOverGrey, 20, 20},
                      SettleCase{"InsideTheCore", kTwo, {}, 35, -1},
                      SettleCase{"OnTheCoreEdge", kTwo, {}, 30, -1},
                      SettleCase{"SingleClusterOverTheEdges", {Cluster(25, 30, 40, 45)}, kOverGrey, 27, -1},
                      SettleCase{"LeftShoulderOfAnEdgeCluster", kTwo, kOverGrey, 27, 25},
                      SettleCase{"RightShoulderOfAnEdgeCluster", kTwo, kOverGrey, 44, 45},
                      SettleCase{"JustPastTheRightValley", kTwo, kOverGrey, 46, 46},
                      SettleCase{"ShoulderWithoutEdges", kTwo, {}, 27, 27},
                      // The interval holds the mean but covers too little of the cluster.
                      SettleCase{"EdgesBarelyOverTheCluster", kTwo, {{34, 38}}, 44, 44}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
