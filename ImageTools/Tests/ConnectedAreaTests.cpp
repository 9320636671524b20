// Connected black areas against a brute-force labelling, and what is built
// on them: the dust histogram and garbage area, black squares and separators.

#include "BlackSquareSkewCalculator.h"
#include "CalcDustAreaPump.h"
#include "SeparatorSkewCalculator.h"

#include "ImageLogTestSupport.h"
#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "PipeLineHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

using namespace PictureTesting;
using PumpRun::TBytes;

namespace {

// Rectangle, pixels, strokes and overlap with the line above.
using TAreaFacts = std::tuple<int, int, int, int, int, int, int>;

// The field order matters: tuples are sorted and compared field by field, and the dust page test
// reads the pixel count as element 4. Right and bottom are exclusive, as in Label.
TAreaFacts Facts(const CConnectedArea& a)
{
    return {a.left, a.top, a.right, a.bottom, a.pixels, a.strokes, a.overlap};
}

// Records every finished area and, at the end, those still open.
class CAreaRecorder : public CConnectedAreasCalcPump<CCalcDustCA> {
public:
    explicit CAreaRecorder(int width) : CConnectedAreasCalcPump<CCalcDustCA>(width, true)
    {
        // Pairs with the Detach in the destructor, so each recorder holds one attachment for its
        // whole life.
        CalcDustCABlockAllocator::Attach();
    }
    ~CAreaRecorder() override
    {
        // Must come before Detach. The base class destructor runs only after this body, when the
        // allocator is already detached, so the open areas cannot be left to it.
        ReleaseAreas();
        CalcDustCABlockAllocator::Detach();
    }
    // Call it after the run but before the pipeline goes, since the pipeline owns the recorder.
    // The result is sorted so that it compares directly with the sorted lists from Label.
    std::vector<TAreaFacts> OpenAreas()
    {
        std::vector<TAreaFacts> open;
        ForEachArea([&](const CCalcDustCA& a) { open.push_back(Facts(a)); });
        std::sort(open.begin(), open.end());
        return open;
    }
    // Filled in the order in which areas close, which differs from the order of Label; sort it
    // before comparing.
    std::vector<TAreaFacts> finished;

protected:
    // Keeps a copy of the numbers and no reference, so the record does not depend on how long the
    // area lives.
    bool OnAreaFinished(CCalcDustCA& area) override
    {
        finished.push_back(Facts(area));
        return false;
    }
};

// 8-connected components of the picture, one flood at a time.
struct CComponents {
    std::vector<TAreaFacts> finished; // not reaching the last line
    // An area with a pixel on the last line could still grow if another line came, so the pump
    // cannot call it finished.
    std::vector<TAreaFacts> open;
};

// Scans for black pixels without a label, floods the component from each one, then measures
// strokes and overlap in a second pass over its rectangle. It shares no code with the pump, which
// makes it usable as the reference.
CComponents Label(const CPicture& p)
{
    const int w = p.width, h = p.height;
    // -1 marks a pixel not reached yet; real labels count up from 0.
    std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
    // Coordinates are tested before the pixel is read, so the flood may ask about neighbours
    // outside the picture and gets white for them.
    auto black = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && *p.At(x, y); };
    CComponents out;
    int next = 0;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (!black(x0, y0) || label[y0 * w + x0] >= 0)
                continue;
            const int id = next++;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            // A pixel is labelled when it is pushed, not when it is popped. Otherwise several
            // neighbours could push it and it would be counted more than once.
            label[y0 * w + x0] = id;
            // Right and bottom start one past the seed: a lone pixel at (3, 2) gives the rectangle
            // 3, 2, 4, 3.
            int left = x0, top = y0, right = x0 + 1, bottom = y0 + 1, pixels = 0;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++pixels;
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
                // All eight neighbours are tried, so pixels touching at a corner join. The centre
                // is visited too but already has its label.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (black(x + dx, y + dy) && label[(y + dy) * w + x + dx] < 0) {
                            label[(y + dy) * w + x + dx] = id;
                            stack.push_back({x + dx, y + dy});
                        }
            }
            // Strokes: runs of the area; overlap: their common columns with the line above.
            int strokes = 0, overlap = 0;
            // The rectangle can also enclose pixels of other areas, hence the label test on each
            // pixel.
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    if (label[y * w + x] != id)
                        continue;
                    // A stroke begins where the left neighbour is not in this area. At x == 0 the
                    // left neighbour must not be looked up, because that index is the last pixel
                    // of the line above.
                    strokes += x == 0 || label[y * w + x - 1] != id;
                    // A black pixel straight above always belongs to the same area, so its label
                    // need not be checked. Columns 0 to 2 over columns 1 to 3 give an overlap of
                    // 2.
                    overlap += y > 0 && black(x, y - 1);
                }
            (bottom == h ? out.open : out.finished).push_back({left, top, right, bottom, pixels, strokes, overlap});
        }
    std::sort(out.finished.begin(), out.finished.end());
    std::sort(out.open.begin(), out.open.end());
    return out;
}

// A picture of black pixels at the density, in runs so that strokes touch
// in every way.
CPicture RandomBitmap(std::mt19937& random, int w, int h, int percent)
{
    CPicture p{w, h, 1, TBytes(static_cast<std::size_t>(w) * h, 0)};
    std::uniform_int_distribution<int> d(0, 99), run(1, 4);
    // Runs ignore line ends and may continue on the next line. Only the end of the picture cuts
    // one short.
    for (std::size_t i = 0; i < p.bytes.size();) {
        const int n = run(random);
        // Colour is drawn per run and independently of its length, so the percentage holds for
        // pixels on average. Neighbouring runs of one colour merge into longer strokes.
        const uint8_t v = d(random) < percent ? 1 : 0;
        for (int k = 0; k < n && i < p.bytes.size(); ++k)
            p.bytes[i++] = v;
    }
    return p;
}

// inspect runs while the pipeline, which owns the pump, still exists.
void RunLines(CPump* pump, const TBytes& lines, const std::function<void()>& inspect)
{
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump;
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(lines, 13))->Attach(pump)->Attach(sink);
    // A failed ASSERT leaves only this function: inspect is then skipped, but the calling test
    // goes on.
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    // The lines pass on unchanged.
    EXPECT_TRUE(sink->received == lines);
    inspect();
}

// Finished areas, open areas and the total count are each compared with Label, on pages of random
// size and density.
TEST(ConnectedAreas, EqualABruteForceLabelling)
{
    std::mt19937 random(119);
    for (int round = 0; round < 14; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 300)(random);
        const int h = std::uniform_int_distribution<int>(1, 200)(random);
        const int density = std::uniform_int_distribution<int>(5, 60)(random);
        const CPicture p = RandomBitmap(random, w, h, density);
        const CComponents expected = Label(p);
        auto* recorder = new CAreaRecorder(w);
        std::vector<TAreaFacts> open;
        int count = 0;
        {
            CPipeLine line;
            // Odd rounds use the small pipe and even rounds the large one, so the result must not
            // depend on how the lines are cut up.
            line.AddPipe(round % 2 ? 4096 : 0x80000)
                ->Attach(new PipeTesting::CSourcePump(RunLengthLines(p), 64))
                ->Attach(recorder)
                ->Attach(new PipeTesting::CSinkPump);
            ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
            // Open areas and the count are copied out here because the recorder dies with the
            // pipeline at the end of this block.
            open = recorder->OpenAreas();
            count = recorder->GetAreaCount();
            std::sort(recorder->finished.begin(), recorder->finished.end());
            EXPECT_TRUE(recorder->finished == expected.finished) << w << " x " << h << " at " << density << "%";
        }
        EXPECT_TRUE(open == expected.open) << w << " x " << h << " at " << density << "%";
        // The pump's count covers both kinds, finished and still open.
        EXPECT_EQ(count, static_cast<int>(expected.finished.size() + expected.open.size()));
    }
}

TEST(ConnectedAreas, DiagonalNeighboursAreOneArea)
{
    // Two strokes meeting only at a corner, then a third that joins two areas.
    auto* recorder = new CAreaRecorder(8);
    // The empty fourth line closes the area; without it the area would still be open at the end
    // and finished would be empty.
    RunLines(recorder, PumpRun::Lines({{{0, 2}, {5, 6}}, {{2, 3}, {6, 7}}, {{3, 6}}, {}}), [&] {
        ASSERT_EQ(recorder->finished.size(), 1u);
        // Pixels are 2 + 1 + 1 + 1 + 3 = 8 in five strokes. The overlap is 0 because the strokes
        // meet only at corners and share no column.
        EXPECT_EQ(recorder->finished[0], (TAreaFacts{0, 0, 7, 3, 8, 5, 0}));
    });
}

// ---- dust ----------------------------------------------------------------------

CDustHistogram Histogram(int bins, std::initializer_list<std::pair<int, int>> counts)
{
    // Bins not listed stay as Reset leaves them. A listed bin must be below the bin count, since
    // the index is not checked.
    CDustHistogram h;
    h.Reset(bins);
    for (auto [bin, count] : counts)
        h.bins[bin] = count;
    return h;
}

class DustMeasurement : public ImageLogsOn {};

TEST_F(DustMeasurement, GarbageAreasOfHistograms)
{
    // These two counts are the ones the cases below use for 300 and 200 dots per inch; a histogram
    // has to match its resolution.
    EXPECT_EQ(CDustHistogram::BinCount(CImageResolution(300, 300)), 105);
    EXPECT_EQ(CDustHistogram::BinCount(CImageResolution(200, 200)), 49);
    // Bins 1 to 14 hold 1 to 14 areas, 105 in all, which is the total given in the last case. The
    // counts only climb, so there is no valley after a peak.
    std::vector<int> rising(49, 0);
    for (int i = 1; i <= 14; ++i)
        rising[i] = i;
    // The areas field is the sum of the bins, for example 50 + 30 + 10 + 5 = 95. A garbage value
    // of 0 goes with the "not found" line in the log.
    struct CCase {
        const char* name;
        CDustHistogram histogram;
        int areas;
        int dpi;
        int garbage;
        int scale;
    };
    // Not const, because CalculateGarbage works on the histogram itself and leaves its scale
    // there. In the third case bin 3 is the first empty one after the peak at 1, and the answer is
    // 3 at scale 1.
    CCase cases[] = {
        {"Blank", Histogram(105, {}), 0, 300, 0, 8},
        // Only even sizes: halved, then 2.25 / 2 rounds to 1; the valley at 4.
        {"UpscaledByTwo", Histogram(105, {{2, 50}, {4, 30}, {6, 10}, {20, 5}}), 95, 300, 9, 2},
        {"FallingToZeroAfterThePeak", Histogram(49, {{1, 40}, {2, 20}, {30, 3}}), 63, 200, 3, 1},
        {"RisingUpToTheLimit", CDustHistogram(), 105, 200, 0, 1},
    };
    // Tied to the position of the last row; a row inserted before it needs a new index here.
    cases[3].histogram.bins = rising;
    for (CCase& c : cases) {
        EXPECT_EQ(CalculateGarbage(c.histogram, c.areas, CImageResolution(c.dpi, c.dpi)), c.garbage) << c.name;
        EXPECT_EQ(c.histogram.scale, c.scale) << c.name;
    }
    // One line for each case, in table order, so reordering the rows means reordering this text.
    EXPECT_EQ(Written("ImageLog.txt"), u"CalculateGarbage: Garbage area not found.\r\n"
                                       u"CalculateGarbage: Garbage area = 9\r\n"
                                       u"CalculateGarbage: Garbage area = 3\r\n"
                                       u"CalculateGarbage: Garbage area not found.\r\n");
}

TEST_F(DustMeasurement, TheHistogramLog)
{
    // 30 dots per inch: 9 bins, nothing compressed.
    CDustHistogram h = Histogram(9, {{1, 3}, {2, 81}});
    // The total passed in is the sum of the bins, 3 + 81 = 84, and appears in the log's heading.
    EXPECT_EQ(CalculateGarbage(h, 84, CImageResolution(30, 30)), 0);
    std::u16string expected = u"Connected areas histogram:\r\nTotal number of areas = 84\r\nScaled by 1\r\n\r\n"
                              u"    0 :     0 \r\n    1 :     3 ***\r\n    2 :    81 ";
    // A bar stops at 80 stars, and the closing > tells that the count, here 81, is larger.
    expected += std::u16string(80, u'*') + u">\r\n";
    // The bin number is made from a single digit, which works only because the bins end at 8.
    for (int i = 3; i < 9; ++i)
        expected += u"    " + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u" :     0 \r\n";
    expected += u"\r\n";
    EXPECT_EQ(Written("ImageCalcDustLog.txt"), expected);
}

TEST_F(DustMeasurement, PagesGiveTheHistogramOfTheirComponents)
{
    std::mt19937 random(120);
    for (int round = 0; round < 6; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 300)(random);
        const int h = std::uniform_int_distribution<int>(1, 200)(random);
        const CPicture p = RandomBitmap(random, w, h, std::uniform_int_distribution<int>(5, 40)(random));
        const CComponents components = Label(p);
        // 105 is the bin count for 300 dots per inch, the resolution given to the pump below.
        std::vector<int> expected(105, 0);
        // Only finished areas are counted; those reaching the last line are left out. The last bin
        // collects everything larger, so an area of 250 pixels goes to bin 104.
        for (const TAreaFacts& a : components.finished)
            ++expected[std::min(std::get<4>(a), 104)];
        auto* pump = new CCalcDustAreaPump(w, CImageResolution(300, 300));
        RunLines(pump, RunLengthLines(p), [&] { EXPECT_TRUE(pump->GetHistogram().bins == expected) << w << " x " << h; });
    }
}

// ---- black squares and separators -------------------------------------------------

CPicture Page(int w, int h, std::initializer_list<NObj::CRect> boxes)
{
    // Boxes are half-open, right and bottom excluded, and must lie inside the page, as the writes
    // are not checked.
    CPicture p{w, h, 1, TBytes(static_cast<std::size_t>(w) * h, 0)};
    for (const NObj::CRect& r : boxes)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                p.bytes[static_cast<std::size_t>(y) * w + x] = 1;
    return p;
}

class SquaresAndSeparators : public ImageLogsOn {};

TEST_F(SquaresAndSeparators, PairsOfBlackSquares)
{
    struct CCase {
        const char* name;
        CPicture page;
        int squares;
        CBlackSquareSkewCalculator::TKind kind;
        CSkewFraction skew;
    };
    // Skew is the drop over the distance. In the first case the right square lies 10 lines lower
    // and 1000 pixels further on: 10 / 1000 = 100 / 10000. With two pairs, 0.010 and 0.012 agree
    // and their mean of 0.011 is given as 110 / 10000.
    const CCase cases[] = {
        {"OnePairTenLinesApart", Page(1400, 300, {{100, 100, 160, 160}, {1100, 110, 1160, 170}}), 2,
         CBlackSquareSkewCalculator::skUncertain, {100, 10000}},
        {"TooCloseForAPair", Page(1400, 300, {{100, 100, 160, 160}, {460, 110, 520, 170}}), 2,
         CBlackSquareSkewCalculator::skNone, {0, 10000}},
        {"OnTheLastLineNeverTested", Page(1400, 300, {{100, 100, 160, 160}, {1100, 240, 1160, 300}}), 1,
         CBlackSquareSkewCalculator::skNone, {0, 10000}},
        {"TwoAgreeingPairsAreCertain",
         Page(1400, 1400, {{100, 100, 160, 160}, {1100, 110, 1160, 170}, {100, 1000, 160, 1060}, {1100, 1012, 1160, 1072}}),
         4, CBlackSquareSkewCalculator::skCertain, {110, 10000}},
        {"ARectangleIsNoSquare", Page(1400, 300, {{100, 100, 200, 160}, {1100, 110, 1200, 170}}), 0,
         CBlackSquareSkewCalculator::skNone, {0, 10000}},
    };
    for (const CCase& c : cases) {
        auto* squares = new CBlackSquareSkewCalculator(c.page.width, CImageResolution(300, 300));
        CPipeLine line;
        // The calculator ends the chain itself, so no sink follows it.
        line.AddPipe(kDefaultPipeSize)->Attach(new PipeTesting::CSourcePump(RunLengthLines(c.page)))->Attach(squares);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
        EXPECT_EQ(squares->GetSquareCount(), c.squares) << c.name;
        CSkewFraction skew;
        EXPECT_EQ(squares->GetResult(skew), c.kind) << c.name;
        EXPECT_EQ(skew, c.skew) << c.name;
    }
    // Only the cases that find a skew write to the log; the three skNone rows add nothing.
    EXPECT_EQ(Written("ImageLog.txt"), u"CalculateSkew: Black squares skew =    0.010(uncertain)\r\n"
                                       u"CalculateSkew : Upper black squares skew =    0.010, lower =    0.012.\r\n"
                                       u"CalculateSkew: Black squares skew =    0.011(certain)\r\n");
}

// A rule of the thickness from (x0, y0) rising by `rise` pixels over its length.
void Rule(CPicture& p, int x0, int y0, int length, int thickness, double slope)
{
    for (int x = x0; x < x0 + length; ++x) {
        const int y = y0 + static_cast<int>(std::lround((x - x0) * slope));
        for (int t = 0; t < thickness; ++t)
            p.bytes[static_cast<std::size_t>(y + t) * p.width + x] = 1;
    }
}

TEST_F(SquaresAndSeparators, SeparatorLines)
{
    struct CCase {
        const char* name;
        int rules;
        double slope;
        CSkewFraction skew;
        bool confirmed;
    };
    const CCase cases[] = {
        // Wide enough to confirm, but alone.
        {"ASingleRuleIsNotEnough", 1, 0.01, {0, 1}, true},
        {"TwoRules", 2, 0.01, {100, 10000}, true},
        {"TooSteep", 2, 0.06, {0, 1}, false},
    };
    for (const CCase& c : cases) {
        CPicture page = Page(2480, 800, {});
        for (int i = 0; i < c.rules; ++i)
            Rule(page, 200, 150 + 300 * i, 2000, 4, c.slope);
        auto* separators = new CBlackSeparatorSkewCalculator(2480, 800, 300, 1);
        CPipeLine line;
        line.AddPipe(kDefaultPipeSize)->Attach(new PipeTesting::CSourcePump(RunLengthLines(page)))->Attach(separators);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
        // Starts as true, so the steep case shows that GetSkew clears it.
        bool confirmed = true;
        const CSkewFraction skew = separators->GetSkew({0, 1}, confirmed);
        EXPECT_EQ(skew.den, c.skew.den) << c.name;
        // Rule rounds each column to a whole line, so the measured numerator may be off by one;
        // the denominator has to match exactly.
        EXPECT_NEAR(skew.num, c.skew.num, 1) << c.name;
        EXPECT_EQ(confirmed, c.confirmed) << c.name;
    }
    // A single line, written by the case with two rules; the other two leave the log alone.
    EXPECT_EQ(Written("ImageLog.txt"), u"CalculateSkew : Black separators skew =    0.010\u00B1   0.001\r\n");
}

} // namespace
