// The grey analyser: threshold rows, their blends at band joins, the band
// schedule of the writing calls and the line writer.

#include "BinarTestSupport.h"

#include "GreyAnal.h"
#include "PumpRun.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <random>

using namespace BinarTesting;
using NObj::CInternalError;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

CBinarGeometry Geometry(int width, int dpi)
{
    return ComputeBinarGeometry(width, CImageResolution(rational(dpi), rational(dpi)), 1);
}

// Strip thresholds 0, 1, 2 ... (grey 0, 4, 8 ...).
void NumberThresholds(CHistoRow& band)
{
    for (std::size_t i = 0; i < band.StripDescs.size(); ++i)
        band.StripDescs[i].Threshold = static_cast<int>(i);
}

TEST(ThresholdRow, OneStripIsFlat)
{
    CGreyAnalyzer a(Geometry(50, 300), CBinarSettings{});
    CHistoRow& band = a.Current();
    band.StripDescs[0].Threshold = 30;
    a.BuildThresholdRow(band);
    EXPECT_EQ(band.ThresholdRow, std::vector<uint8_t>(50, 120));
}

TEST(ThresholdRow, TwoStripsMeetInALinearRamp)
{
    // S = 80, c = 26; the last strip is 20 wide, c' = 6.
    CGreyAnalyzer a(Geometry(100, 300), CBinarSettings{});
    CHistoRow& band = a.Current();
    band.StripDescs[0].Threshold = 10;
    band.StripDescs[1].Threshold = 43;
    a.BuildThresholdRow(band);
    std::vector<uint8_t> expected(100);
    for (int x = 0; x < 100; ++x)
        expected[x] = x <= 53 ? 40 : x >= 86 ? 172 : 40 + (x - 53) * 132 / 33;
    EXPECT_EQ(band.ThresholdRow, expected);
}

TEST(ThresholdRow, ThirtyOneStripsAcrossAnA4Width)
{
    CGreyAnalyzer a(Geometry(2480, 300), CBinarSettings{});
    CHistoRow& band = a.Current();
    NumberThresholds(band);
    a.BuildThresholdRow(band);
    const std::vector<uint8_t>& row = band.ThresholdRow;
    // Flat from i x 80 + 26 to (i + 1) x 80 - 27, a ramp of 53 columns between.
    const std::pair<int, int> columns[] = {{0, 0},     {53, 0},    {54, 0},     {80, 2},     {106, 4},
                                           {133, 4},   {134, 4},   {1253, 60},  {2426, 120}, {2479, 120},
                                           {2400, 118}, {2372, 116}};
    for (auto [x, grey] : columns)
        EXPECT_EQ(row[x], grey) << "column " << x;
    for (int x = 1; x < 2480; ++x)
        EXPECT_GE(row[x], row[x - 1]) << "column " << x;
}

TEST(ThresholdRow, PredefinedAndCorrectedThresholds)
{
    CBinarSettings predefined;
    predefined.UsePredefinedThreshold = true;
    predefined.PredefinedThreshold = 300; // taken as 255
    predefined.ShouldCorrectThreshold = true;
    predefined.ThresholdDelta = -300;
    CGreyAnalyzer p(Geometry(200, 300), predefined);
    NumberThresholds(p.Current());
    p.BuildThresholdRow(p.Current());
    EXPECT_EQ(p.Current().ThresholdRow, std::vector<uint8_t>(200, 255));

    for (auto [delta, expected] : {std::pair{-300, 0}, std::pair{400, 255}, std::pair{5, 25}}) {
        CBinarSettings corrected;
        corrected.ShouldCorrectThreshold = true;
        corrected.ThresholdDelta = delta;
        CGreyAnalyzer c(Geometry(60, 300), corrected);
        c.Current().StripDescs[0].Threshold = 5;
        c.BuildThresholdRow(c.Current());
        EXPECT_EQ(c.Current().ThresholdRow, std::vector<uint8_t>(60, expected)) << "delta " << delta;
    }
}

TEST(ThresholdRow, BlendIsThreeQuartersOwn)
{
    CGreyAnalyzer a(Geometry(4, 300), CBinarSettings{});
    const uint8_t own[] = {10, 255, 0, 7};
    const uint8_t other[] = {13, 0, 255, 7};
    uint8_t blend[4];
    a.BlendThresholdRows(blend, own, other);
    EXPECT_EQ((std::vector<uint8_t>(blend, blend + 4)), (std::vector<uint8_t>{10, 191, 63, 7}));
}

TEST(GreyAnalyzer, TheSingleClusterFitFollowsItsSetting)
{
    // Paper of bins 4 and 5 crossed by thin dark lines, too thin to be a cluster.
    std::vector<uint8_t> rows(80 * 75);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 80; ++x)
            rows[y * 80 + x] = static_cast<uint8_t>(x % 10 == 5 ? 200 : 18 + (7 * x + 3 * y) % 5);
    int first[2];
    for (bool fit : {false, true}) {
        CBinarSettings s;
        s.FitToSingleCluster = fit;
        CGreyAnalyzer a(Geometry(80, 300), s);
        a.AddBand(rows.data(), 75);
        a.AddBand(nullptr, 0);
        a.AnalyseCurrentBand();
        const CStripDesc& d = a.Current().StripDescs[0];
        ASSERT_EQ(d.Clusters.size(), 1u);
        first[fit] = d.FirstThreshold;
        if (fit)
            EXPECT_EQ(d.FirstThreshold, d.Clusters[0].Right + 1);
        else
            EXPECT_GT(d.FirstThreshold, d.Clusters[0].RightValley + 1);
    }
    EXPECT_LT(first[1], first[0]);
}

TEST(GreyAnalyzer, AWidthOfZeroIsAnInternalError)
{
    CBinarGeometry g = Geometry(8, 300);
    g.Width = 0;
    EXPECT_TRUE(Caught<CInternalError>([&] { CGreyAnalyzer a(g, CBinarSettings{}); }));
}

// ---- The line writer -------------------------------------------------------

TEST(BinarizeRows, WritesWholeLinesWhileTheLongestFits)
{
    CGreyAnalyzer a(Geometry(5, 300), CBinarSettings{});
    const uint8_t thresholds[] = {100, 100, 100, 100, 100};
    // Black from the threshold on; a run reaching the last column ends at the width.
    const uint8_t rows[] = {100, 99, 200, 200, 255, /**/ 0, 0, 0, 0, 0, /**/ 255, 0, 255, 0, 255};
    const int longest = RLELineBytes(5) / 4; // 4 words
    TRLEWord out[12];
    // After 3 + 1 words the 3 left cannot hold a line of 4.
    const CBinarizeResult all = a.BinarizeRows(rows, out, 7, 3, thresholds);
    EXPECT_EQ(all.Rows, 2);
    const PipeTesting::TBytes lines(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out + all.Words));
    EXPECT_EQ(lines, PumpRun::Lines({{{0, 1}, {2, 5}}, {}}));
    EXPECT_EQ(a.BinarizeRows(rows, out, longest, 3, thresholds).Rows, 1);
    const CBinarizeResult none = a.BinarizeRows(rows, out, longest - 1, 3, thresholds);
    EXPECT_EQ(none.Rows + none.Words, 0);
}

TEST(WriteLine, RunsAcrossWordsOfSixtyFourPixels)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        const int width = 1 + static_cast<int>(random() % 300);
        // Long runs of either kind, so that runs start and end on word borders too.
        std::vector<uint8_t> pixels(width), thresholds(width);
        bool black = random() % 2;
        for (int x = 0; x < width; ++x) {
            if (random() % (round % 3 == 0 ? 2 : 40) == 0)
                black = !black;
            thresholds[x] = static_cast<uint8_t>(random());
            const int t = thresholds[x];
            pixels[x] = static_cast<uint8_t>(black ? t + static_cast<int>(random() % (256 - t)) : random() % std::max(t, 1));
            if (!black && t == 0)
                pixels[x] = 0, thresholds[x] = 1;
        }
        std::vector<TRLEWord> expected;
        for (int x = 0; x < width;) {
            if (pixels[x] < thresholds[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && pixels[x] >= thresholds[x])
                ++x;
            expected.push_back(MakeStroke(start, x));
        }
        expected.push_back(kRLETerminator);
        std::vector<TRLEWord> line(RLELineBytes(width) / 4);
        TRLEWord* end = WriteLine(pixels.data(), thresholds.data(), width, line.data());
        EXPECT_EQ(std::vector<TRLEWord>(line.data(), end), expected) << "width " << width;
    }
}

// ---- Band joins --------------------------------------------------------------

// Two columns per row: the threshold the row must meet and one below it, so
// each line tells which threshold its row was written with.
std::vector<uint8_t> Probe(std::initializer_list<int> thresholds)
{
    std::vector<uint8_t> rows;
    for (int t : thresholds)
        rows.insert(rows.end(), {uint8_t(t), uint8_t(t - 1)});
    return rows;
}

void ReadyWith(CHistoRow& band, int threshold)
{
    std::fill(band.ThresholdRow.begin(), band.ThresholdRow.end(), static_cast<uint8_t>(threshold));
    band.IsReady = true;
}

void ExpectProbeLines(const TRLEWord* out, const CBinarizeResult& r, int rows)
{
    EXPECT_EQ(r.Rows, rows);
    std::vector<TRLEWord> expected;
    for (int i = 0; i < rows; ++i)
        expected.insert(expected.end(), {MakeStroke(0, 1), kRLETerminator});
    EXPECT_EQ(std::vector<TRLEWord>(out, out + r.Words), expected);
}

TEST(GreyAnalyzer, BandsJoinWithBlendedQuartersAndKeepTheirTailsBack)
{
    // Bands of 8 rows (32 dpi); bands A and B are whole, C has 3 rows.
    CGreyAnalyzer a(ComputeBinarGeometry(2, CImageResolution(rational(32), rational(32)), 1), CBinarSettings{});
    const std::vector<uint8_t> bandA = Probe({100, 100, 100, 100, 100, 100, 125, 125});
    const std::vector<uint8_t> bandB = Probe({175, 175, 200, 200, 200, 200, 160, 160});
    const std::vector<uint8_t> bandC = Probe({40, 40, 40});
    TRLEWord out[64];

    a.AddBand(bandA.data(), 8);
    a.AddBand(bandB.data(), 8);
    ReadyWith(a.Current(), 100);
    // The first band starts with its own thresholds; its last quarter waits.
    CBinarizeResult r = a.BinarizeBand(bandA.data(), out, 64);
    ExpectProbeLines(out, r, 6);
    EXPECT_TRUE(r.BandDone);
    EXPECT_EQ(r.RowsKeptBack, 2);

    a.AddBand(bandC.data(), 3);
    ReadyWith(a.Current(), 200);
    // A's tail: (3 x 100 + 200) / 4; B's head: (3 x 200 + 100) / 4.
    r = a.BinarizePreviousTail(bandA.data() + 12, out, 64);
    ExpectProbeLines(out, r, 2);
    EXPECT_FALSE(r.BandDone);
    r = a.BinarizeBand(bandB.data(), out, 64);
    ExpectProbeLines(out, r, 6);
    EXPECT_EQ(r.RowsKeptBack, 2);

    a.AddBand(nullptr, 0);
    ReadyWith(a.Current(), 40);
    // B's tail with C: (3 x 200 + 40) / 4; C has no quarter to blend and no
    // band below: written to its end with its own thresholds.
    r = a.BinarizePreviousTail(bandB.data() + 12, out, 64);
    ExpectProbeLines(out, r, 2);
    r = a.BinarizeBand(bandC.data(), out, 64);
    ExpectProbeLines(out, r, 3);
    EXPECT_TRUE(r.BandDone);
    EXPECT_EQ(r.RowsKeptBack, 0);
}

TEST(GreyAnalyzer, AHeadWrittenLineByLineKeepsItsBlend)
{
    CGreyAnalyzer a(ComputeBinarGeometry(2, CImageResolution(rational(32), rational(32)), 1), CBinarSettings{});
    const std::vector<uint8_t> bandA = Probe({100, 100, 100, 100, 100, 100, 125, 125});
    const std::vector<uint8_t> bandB = Probe({175, 175, 200, 200, 200, 200, 200, 200});
    TRLEWord out[64];
    a.AddBand(bandA.data(), 8);
    a.AddBand(bandB.data(), 8);
    ReadyWith(a.Current(), 100);
    a.BinarizeBand(bandA.data(), out, 64);
    a.AddBand(nullptr, 0);
    ReadyWith(a.Current(), 200);
    a.BinarizePreviousTail(bandA.data() + 12, out, 64);
    // Room for one line at a time: the head comes in two calls, the body after.
    const int longest = RLELineBytes(2) / 4;
    int written = 0;
    for (int call = 0; call < 8 && written < 8; ++call) {
        const CBinarizeResult r = a.BinarizeBand(bandB.data() + 2 * written, out, longest);
        ExpectProbeLines(out, r, 1);
        written += r.Rows;
        EXPECT_EQ(r.BandDone, written == 8);
    }
    EXPECT_EQ(written, 8);
}

} // namespace
