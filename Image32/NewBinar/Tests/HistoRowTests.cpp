// Band records: the quad pass against direct counts, the smoothing filters,
// the geometry and the records' own checks.

#include "BinarTestSupport.h"

#include "BinarGeometry.h"
#include "Cluster.h"
#include "HistoRow.h"
#include "StripDesc.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace BinarTesting;
using NBinar::BoxFilter;
using NBinar::EulerRoutine;
using NBinar::ScanQuads;
using NBinar::Smooth121;
using NObj::CInternalError;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

// ---- The quad pass against a direct count per threshold bin ----------------

// e of the black pixels of a quad (d c / b a): one pixel +1, three -1, a
// diagonal pair +2.
int QuadEuler(bool a, bool b, bool c, bool d)
{
    const int n = a + b + c + d;
    if (n == 1)
        return 1;
    if (n == 3)
        return -1;
    if (n == 2 && a == d)
        return 2;
    return 0;
}

// Every measure counted pair by pair and threshold by threshold.
CStripArrays DirectCount(const CGrey& g)
{
    CStripArrays m;
    const auto bin = [&](int x, int y) { return g.at(x, y) >> 2; };
    const auto pair = [&](int p, int q) {
        if (std::abs(p - q) <= 4) {
            ++m.flat[p];
            ++m.flat[q];
        }
        for (int t = 0; t < kThresholdBins; ++t)
            if (std::min(p, q) < t && t <= std::max(p, q)) {
                ++m.count[t];
                m.contrast[t] += std::abs(p - q);
            }
    };
    for (int y = 0; y + 1 < g.height; ++y)
        for (int x = 1; x < g.width; ++x) {
            const int d = bin(x - 1, y), c = bin(x, y), b = bin(x - 1, y + 1), a = bin(x, y + 1);
            ++m.plain[a];
            pair(a, b);
            pair(a, c);
            for (int t = 0; t < kThresholdBins; ++t)
                m.euler[t] += QuadEuler(a >= t, b >= t, c >= t, d >= t);
        }
    return m;
}

CStripArrays Scanned(const CGrey& g)
{
    CStripArrays m;
    ScanQuads(m.View(), g.pixels.data(), g.width, g.height, g.width);
    return m;
}

void ExpectSameMeasures(const CStripArrays& actual, const CStripArrays& expected)
{
    EXPECT_EQ(actual.plain, expected.plain);
    EXPECT_EQ(actual.flat, expected.flat);
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.contrast, expected.contrast);
    EXPECT_EQ(actual.euler, expected.euler);
}

TEST(ScanQuads, EveryQuadOfFiveBinsMatchesTheDirectCount)
{
    // Ties included: every ordering and every equality of four pixels.
    const int greys[] = {0, 3, 4, 29, 255};
    for (int a : greys)
        for (int b : greys)
            for (int c : greys)
                for (int d : greys) {
                    CGrey quad(2, 2);
                    quad.at(0, 0) = d, quad.at(1, 0) = c, quad.at(0, 1) = b, quad.at(1, 1) = a;
                    SCOPED_TRACE(::testing::Message() << "a " << a << " b " << b << " c " << c << " d " << d);
                    ExpectSameMeasures(Scanned(quad), DirectCount(quad));
                }
}

TEST(ScanQuads, RandomStripsMatchTheDirectCount)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Wide enough strips for the pass's blocks of sixteen pixels too.
    for (int round = 0; round < 200; ++round) {
        const int w = 2 + random() % (round < 100 ? 11 : 60);
        const int h = 2 + random() % 9;
        // Half the strips draw from few levels, so that bins tie often.
        const bool fewLevels = round % 2 == 0;
        const CGrey g(w, h, [&](int, int) { return fewLevels ? 40 * (random() % 7) : random() % 256; });
        const CStripArrays m = Scanned(g);
        ExpectSameMeasures(m, DirectCount(g));
        for (const TCurveValues* curve : {&m.count, &m.contrast, &m.euler}) {
            EXPECT_EQ((*curve)[0], 0);
            EXPECT_EQ((*curve)[64], 0);
        }
    }
}

TEST(ScanQuads, TwentyFourRoutinesAndTheTwoTellingOnes)
{
    int valid = 0;
    for (int code = 0; code < 64; ++code)
        valid += EulerRoutine(code).Valid;
    EXPECT_EQ(valid, 24);
    // c >= a >= b >= d.
    const auto r0 = EulerRoutine(0);
    EXPECT_TRUE(r0.Valid);
    EXPECT_EQ((std::array{r0.A, r0.B, r0.C, r0.D}), (std::array{1, 1, -1, -1}));
    // a >= d > c >= b: a diagonal pair on the way.
    const auto r19 = EulerRoutine(19);
    EXPECT_TRUE(r19.Valid);
    EXPECT_EQ((std::array{r19.A, r19.B, r19.C, r19.D}), (std::array{-1, -1, 3, -1}));
}

// ---- Crafted strips through the band record ---------------------------------

// Strips of 8 columns, bands of 6 rows.
const CImageResolution kSmallCells(rational(32), rational(24));

struct CollectCase {
    const char* name;
    CGrey image;
    int strip; // the strip looked at
    THistogramValues plain, flat;
    TCurveValues count, contrast, euler;
};

void PrintTo(const CollectCase& c, std::ostream* os)
{
    *os << c.name;
}

class CollectStrip : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectStrip, GivesTheMeasuresBeforeSmoothing)
{
    const CollectCase& c = GetParam();
    CHistoRow row(ComputeBinarGeometry(c.image.width, kSmallCells, 1));
    row.Collect(c.image.pixels.data(), c.image.height);
    const CStripMeasures s = row.Strip(c.strip);
    EXPECT_EQ(Values(s.PlainHistogram), Values(c.plain));
    EXPECT_EQ(Values(s.FlatHistogram), Values(c.flat));
    EXPECT_EQ(Values(s.SplitCount), Values(c.count));
    EXPECT_EQ(Values(s.SplitContrast), Values(c.contrast));
    EXPECT_EQ(Values(s.EulerCurve), Values(c.euler));
}

const TCurveValues kNoCurve{};
const THistogramValues kNoHistogram{};

INSTANTIATE_TEST_SUITE_P(
    NewBinar, CollectStrip,
    ::testing::Values(
        // 7 x 5 quads of bin 25; the second strip is as wide.
        CollectCase{"Uniform", CGrey(16, 6, 100), 1, Spikes<64>({{25, 35}}), Spikes<64>({{25, 4 * 35}}), kNoCurve,
                    kNoCurve, kNoCurve},
        // Bin 63 in bin 0, inside the first strip: four quads, two pairs each.
        CollectCase{"OneBlackPixel", CGrey(16, 6, [](int x, int y) { return x == 3 && y == 2 ? 255 : 0; }), 0,
                    Spikes<64>({{0, 34}, {63, 1}}), Spikes<64>({{0, 2 * (70 - 4)}}), Plateau<65>(1, 63, 4),
                    Plateau<65>(1, 63, 4 * 63), Plateau<65>(1, 63, 4)},
        // The last strip of a 17-column image is one column wide.
        CollectCase{"StripOfWidthOne", CGrey(17, 6, [](int x, int y) { return 37 * x + 11 * y; }), 2, kNoHistogram,
                    kNoHistogram, kNoCurve, kNoCurve, kNoCurve},
        CollectCase{"BandOfOneRow", CGrey(16, 1, [](int x, int) { return 16 * x; }), 0, kNoHistogram, kNoHistogram,
                    kNoCurve, kNoCurve, kNoCurve},
        // Bins 10 and 50: no flat pair; every quad holds a dark diagonal pair.
        CollectCase{"Checkerboard", CGrey(8, 6, [](int x, int y) { return (x + y) % 2 ? 200 : 40; }), 0,
                    Spikes<64>({{10, 18}, {50, 17}}), kNoHistogram, Plateau<65>(11, 50, 70),
                    Plateau<65>(11, 50, 70 * 40), Plateau<65>(11, 50, 70)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoRow, ResetClearsEverything)
{
    const CGrey g(16, 6, [](int x, int y) { return (x * 53 + y * 31) % 256; });
    CHistoRow row(ComputeBinarGeometry(g.width, kSmallCells, 1));
    row.Collect(g.pixels.data(), g.height);
    row.Smooth();
    row.StripDescs[1].Threshold = 5;
    row.StripDescs[1].Clusters.emplace_back();
    row.IsReady = row.HasClusters = true;
    row.RowCount = 6;
    row.RowsWritten = 4;
    row.Reset();
    for (int i = 0; i < 2; ++i) {
        const CStripMeasures s = row.Strip(i);
        for (std::span<int> a : {std::span<int>(s.PlainHistogram), std::span<int>(s.FlatHistogram),
                                 std::span<int>(s.SplitCount), std::span<int>(s.SplitContrast),
                                 std::span<int>(s.EulerCurve)})
            EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](int v) { return v == 0; }));
        EXPECT_TRUE(row.StripDescs[i].IsEmpty());
    }
    EXPECT_FALSE(row.IsReady || row.HasClusters);
    EXPECT_EQ(row.RowCount + row.RowsWritten, 0);
}

// ---- Smoothing ---------------------------------------------------------------

TEST(BoxFilter, WindowsAreClampedAtBothEnds)
{
    // Radius 2: at the ends the windows hold 3 and 4 entries.
    TCurveValues a = Spikes<65>({{0, 60}, {64, 120}});
    BoxFilter(a, 0, 64, 2);
    EXPECT_EQ(a, (Spikes<65>({{0, 20}, {1, 15}, {2, 12}, {62, 24}, {63, 30}, {64, 40}})));
    // Outside the range every entry becomes 0.
    TCurveValues b = Plateau<65>(0, 64, 7);
    BoxFilter(b, 1, 63, 2);
    EXPECT_EQ(b, Plateau<65>(1, 63, 7));
    // Truncation toward zero: -8 / 3 is -2, -5 / 3 is -1.
    THistogramValues c = Spikes<64>({{10, -8}, {11, 3}});
    BoxFilter(c, 0, 63, 1);
    EXPECT_EQ(c, (Spikes<64>({{9, -2}, {10, -1}, {11, -1}, {12, 1}})));
}

TEST(Smooth121, UsesTheUnfilteredNeighbours)
{
    TCurveValues a = Spikes<65>({{0, 16}, {5, 8}, {6, 8}, {64, 40}});
    Smooth121(a, 1, 63);
    EXPECT_EQ(a, (Spikes<65>({{0, 16}, {1, 4}, {4, 2}, {5, 6}, {6, 6}, {7, 2}, {63, 10}, {64, 40}})));
}

TEST(HistoRow, SmoothFiltersEachArrayOverItsRange)
{
    CHistoRow row(ComputeBinarGeometry(8, kSmallCells, 1));
    const CStripMeasures s = row.Strip(0);
    s.FlatHistogram[0] = 16;
    s.SplitContrast[64] = 40;
    s.SplitCount[1] = 20;
    s.EulerCurve[10] = -8;
    row.Smooth();
    // [1, 2, 1] over 1..62 leaves bin 0; the box covers 0..63.
    EXPECT_EQ(Values(s.FlatHistogram), Values(Spikes<64>({{0, 6}, {1, 5}, {2, 4}})));
    // Entry 64 feeds entry 63, then entries 0 and 64 become 0.
    EXPECT_EQ(Values(s.SplitContrast), Values(Spikes<65>({{61, 2}, {62, 10}, {63, 12}})));
    // Entry 0 takes part in the box of entry 1 and becomes 0.
    EXPECT_EQ(Values(s.SplitCount), Values(Spikes<65>({{1, 3}, {2, 3}, {3, 3}, {4, 1}})));
    // -8 spread to -2 -4 -2, boxed to -1 over 8..12, then its magnitude.
    EXPECT_EQ(Values(s.EulerCurve), Values(Plateau<65>(8, 12, 1)));
}

// ---- Geometry and the records' checks ------------------------------------

struct GeometryCase {
    int width;
    rational x, y;
    int alignment;
    CBinarGeometry expected;
};

TEST(BinarGeometry, CellsOfAQuarterInch)
{
    const GeometryCase cases[] = {
        {2480, rational(300), rational(300), 1, {2480, 2480, 80, 75, 6000, 77, 31, 80}},
        {2481, rational(300), rational(300), 4, {2481, 2484, 80, 75, 6000, 77, 32, 1}},
        {1700, rational(200), rational(200), 2, {1700, 1700, 56, 50, 2800, 52, 31, 20}},
        {50, rational(300), rational(300), 1, {50, 50, 80, 75, 6000, 77, 1, 50}},
        // Fractions are rounded up: 8 x ceil(601/2 / 32) and ceil(601/2 / 4).
        {100, rational(601, 2), rational(601, 2), 1, {100, 100, 80, 76, 6080, 77, 2, 20}},
    };
    for (const GeometryCase& c : cases) {
        const CBinarGeometry g = ComputeBinarGeometry(c.width, {c.x, c.y}, c.alignment);
        const CBinarGeometry& e = c.expected;
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " at " << c.x.ToDouble());
        EXPECT_EQ((std::array{g.Width, g.PaddedWidth, g.StripWidth, g.BandHeight, g.CellArea, g.CellSide,
                              g.StripCount, g.LastStripWidth}),
                  (std::array{e.Width, e.PaddedWidth, e.StripWidth, e.BandHeight, e.CellArea, e.CellSide,
                              e.StripCount, e.LastStripWidth}));
    }
}

TEST(BinarRecords, BrokenAssumptionsAreInternalErrors)
{
    CBinarGeometry odd = ComputeBinarGeometry(20, kSmallCells, 1);
    odd.StripWidth = 12;
    EXPECT_TRUE(Caught<CInternalError>([&] { CHistoRow row(odd); }));

    CCluster c;
    EXPECT_TRUE(Caught<CInternalError>([&] { c.SetLabel(5, clInk); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { (void)c.Label(-1); }));
    c.SetLabel(4, clInk);
    EXPECT_EQ(c.Label(4), clInk);

    CStripDesc five;
    five.Clusters.resize(5);
    EXPECT_TRUE(Caught<CInternalError>([&] { CStripDesc copy(five); }));
    CStripDesc intervals;
    intervals.EdgeIntervals.resize(5);
    EXPECT_TRUE(Caught<CInternalError>([&] { CStripDesc copy = intervals; }));
    five.Clusters.resize(4);
    EXPECT_EQ(CStripDesc(five).Clusters.size(), 4u);

    EXPECT_TRUE(CStripDesc::Empty().IsEmpty());
    EXPECT_TRUE(CCluster::Absent().IsAbsent);
    EXPECT_EQ(CCluster::Absent().Weight, 0);
}

} // namespace
