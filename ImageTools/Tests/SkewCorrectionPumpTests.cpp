// The shears of a skew correction: by hand, against pixels moved one by one,
// and growing then cropping back to the input.

#include "SkewCorrectionPumps.h"
#include "SkewGeometry.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// Streams and random pictures are sent through the shear pumps and compared with results written
// by hand or computed pixel by pixel. A shear is described by shift runs, each giving a range of
// lines or columns and the distance it moves. Growing applies a vertical and then a horizontal
// shear; cropping applies the negated runs in the opposite order and must return the input. The
// remaining tests cover what a vertical shear holds back until its input ends, and the internal
// errors for overflowing lines and broken arguments.
CShiftRuns Runs(std::initializer_list<CShiftRun> runs)
{
    CShiftRuns a;
    for (const CShiftRun& r : runs)
        a.Add(r);
    return a;
}

// Works on its own copy, so the caller's runs can still be used for growing. Ranges stay as they
// are and only the direction turns: shifts of 0 to 2 become 0 to -2, which is the form the
// cropping pumps take.
CShiftRuns Negated(CShiftRuns runs)
{
    for (CShiftRun& r : runs)
        r.shift = -r.shift;
    return runs;
}

class ShearCase : public CPumpCaseTest {};

TEST_P(ShearCase, GivesTheExpectedStream)
{
    RunCase();
}

const CPumpCase kCases[] = {
    {"GrowingHorizontalGrey",
     [] { return new CColorSkewHorizontalCorrector(3, 4, 9, Runs({{0, 2, 0}, {2, 4, 1}})); },
     Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Bytes({1, 2, 3, 0, 4, 5, 6, 0, 0, 7, 8, 9, 0, 10, 11, 12})},
    {"CroppingHorizontalGrey",
     [] { return new CColorSkewHorizontalCorrector(4, 3, 9, Runs({{0, 1, 0}, {1, 2, -1}})); },
     Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({1, 2, 3, 6, 7, 8})},
    {"GrowingHorizontalYCCFillsWhite",
     [] { return new CColorSkewHorizontalCorrector(1, 2, 12, Runs({{0, 1, 1}})); }, Bytes({7, 8, 9}),
     Bytes({255, 0, 0, 7, 8, 9})},
    {"EqualSizesPassUnchanged", [] { return new CColorSkewVerticalCorrector(2, 2, 2, 11, Runs({{0, 2, 0}})); },
     Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
    {"GrowingVerticalGreyAddsTheSpread",
     [] { return new CColorSkewVerticalCorrector(2, 2, 4, 9, Runs({{0, 1, 2}, {1, 2, 0}})); }, Bytes({1, 2, 3, 4}),
     Bytes({0, 2, 0, 4, 1, 0, 3, 0})},
    {"CroppingVerticalGreyKeepsTheCoveredLines",
     [] { return new CColorSkewVerticalCorrector(2, 4, 3, 9, Runs({{0, 1, 0}, {1, 2, -1}})); },
     Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({1, 4, 3, 6, 5, 8})},
    {"RunLengthHorizontalClipsToTheWidth",
     [] { return new CRLESkewHorizontalCorrector(5, 6, Runs({{0, 1, 0}, {1, 2, 1}})); },
     Lines({{{0, 2}, {4, 5}}, {{0, 5}}}), Lines({{{0, 2}, {4, 5}}, {{1, 6}}})},
    {"RunLengthCroppingHorizontal",
     [] { return new CRLESkewHorizontalCorrector(6, 4, Runs({{0, 1, 0}, {1, 2, -1}, {2, 3, -2}})); },
     Lines({{{3, 6}}, {{0, 2}, {4, 6}}, {{1, 3}}}), Lines({{{3, 4}}, {{0, 1}, {3, 4}}, {{0, 1}}})},
    // A stroke across the run boundary in two successive lines is one stroke
    // in the line that receives both pieces, built from either end.
    {"RunLengthVerticalAppendJoinsPieces",
     [] { return new CRLESkewVerticalCorrector(6, 2, 3, Runs({{0, 3, 1}, {3, 6, 0}})); }, Lines({{{1, 5}}, {{1, 5}}}),
     Lines({{{3, 5}}, {{1, 5}}, {{1, 3}}})},
    {"RunLengthVerticalPrependJoinsPieces",
     [] { return new CRLESkewVerticalCorrector(6, 2, 3, Runs({{0, 3, 0}, {3, 6, 1}})); }, Lines({{{1, 5}}, {{1, 5}}}),
     Lines({{{1, 3}}, {{1, 5}}, {{3, 5}}})},
    {"RunLengthCroppingVerticalGivesOutputHeight",
     [] { return new CRLESkewVerticalCorrector(3, 4, 2, Runs({{0, 1, 0}, {1, 2, -1}, {2, 3, -2}})); },
     Lines({{{0, 1}}, {{1, 2}}, {{2, 3}}, {{0, 3}}}), Lines({{{0, 3}}, {{2, 3}}})},
};

// Every row runs once with each value of the flag, which is why a row holds a factory and not a
// finished pump.
INSTANTIATE_TEST_SUITE_P(ImageTools, ShearCase, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

// The shift of a position under the runs; beyond the last run, the last one's.
int ShiftAt(const CShiftRuns& runs, int p)
{
    // Looks only at the ends, which is enough when the runs are in order and start at 0. With {0,
    // 2, 0} and {2, 4, 1}, position 1 gives 0 and position 2 gives 1. There must be at least one
    // run, as the fallback reads the last.
    for (const CShiftRun& r : runs)
        if (p < r.end)
            return r.shift;
    return runs[runs.Size() - 1].shift;
}

const uint8_t kBlack[3] = {1, 1, 1};
const uint8_t kWhiteRLE[3] = {0, 0, 0};

// Pixels moved one by one: a horizontal shear moves line y by its shift, a
// vertical shear column x; what nothing reaches gets the fill.
CPicture Sheared(const CPicture& p, bool vertical, int outSize, const CShiftRuns& runs, const uint8_t* fill)
{
    const int w = vertical ? p.width : outSize, h = vertical ? outSize : p.height;
    return Make(w, h, p.samples, [&](int x, int y) {
        // Goes from the output pixel back to its source, hence the minus sign, so each output
        // pixel is set exactly once and gaps show up as sources outside the picture. With a shift
        // of 1, x = 0 asks for column -1 and gets the fill, and x = 1 gets column 0.
        const int sx = vertical ? x : x - ShiftAt(runs, y), sy = vertical ? y - ShiftAt(runs, x) : y;
        return sx >= 0 && sx < p.width && sy >= 0 && sy < p.height ? p.At(sx, sy) : fill;
    });
}

// One shear of the picture through the compound pump of its format.
CPicture Shear(const CPicture& p, int format, bool vertical, int outSize, const CShiftRuns& runs, int pipe, int chunk,
               bool chained)
{
    CPump* pump;
    if (format == 1)
        pump = vertical ? static_cast<CPump*>(new CRLESkewVerticalCorrector(p.width, p.height, outSize, runs))
                        : new CRLESkewHorizontalCorrector(p.width, outSize, runs);
    else
        pump = vertical ? static_cast<CPump*>(new CColorSkewVerticalCorrector(p.width, p.height, outSize, format, runs))
                        : new CColorSkewHorizontalCorrector(p.width, outSize, format, runs);
    // Must follow the same size rule as Sheared, or the two results could not be compared byte by
    // byte.
    const int w = vertical ? p.width : outSize, h = vertical ? outSize : p.height;
    return RunPicture({pump}, format, format, p, w, h, pipe, chunk, chained);
}

const uint8_t* FillOf(int format)
{
    // The arrays are static because a pointer to them is returned. Grey uses 0 for the background
    // where RGB uses 255, in line with the grey comparison below, which turns set pixels into 255.
    static const uint8_t grey[1] = {0}, rgb[3] = {255, 255, 255}, ycc[3] = {255, 0, 0};
    return format == 1 ? kWhiteRLE : format == 9 ? grey : format == 11 ? rgb : ycc;
}

TEST(SkewCorrectionPumps, GrowAndCropBackToTheInput)
{
    struct CSkew {
        int num, den;
    };
    const CSkew skews[] = {{1, 3}, {-1, 3}, {7, 2000}, {-199, 2000}, {1999, 2000}};
    std::mt19937 random(117);
    int round = 0;
    for (const int format : {1, 9, 11, 12})
        for (const CSkew s : skews) {
            ++round;
            // Of the numerators over 2000 only 7 is divisible by 7, so only that skew gets the
            // extra width. At 7/2000, 90 columns drift by 0.315 pixel, but 211 to 300 drift by
            // 0.74 to 1.05.
            const int w = std::uniform_int_distribution<int>(1, 90)(random) + (s.den == 2000 && s.num % 7 == 0 ? 210 : 0);
            const int h = std::uniform_int_distribution<int>(1, 70)(random);
            SCOPED_TRACE("format " + std::to_string(format) + " skew " + std::to_string(s.num) + "/" +
                         std::to_string(s.den) + ", " + std::to_string(w) + " x " + std::to_string(h));
            const CPicture input = RandomPicture(random, w, h, format == 11 || format == 12 ? 3 : 1, format == 1);
            // Small pipes come every third round and chaining every second, so all four
            // combinations turn up within six rounds. The shears of one round also differ in chunk
            // size and flip the chained flag.
            const int pipe = round % 3 == 0 ? 512 : 0x80000;
            const bool chained = round % 2 == 0;

            CShiftRuns columns, lines;
            const int sv = GetVerticalSkewShiftRuns(s.num, s.den, w, columns);
            // The horizontal runs are made for h + sv lines, since that shear receives the picture
            // the vertical one has already made taller.
            const int sh = GetHorizontalSkewShiftRuns(s.num, s.den, h + sv, lines);
            const CPicture tall = Shear(input, format, true, h + sv, columns, pipe, 5, chained);
            // Each growing shear is checked by itself against the reference, so a failure points
            // to one pump and not to the pair.
            ASSERT_TRUE(tall.bytes == Sheared(input, true, h + sv, columns, FillOf(format)).bytes);
            const CPicture grown = Shear(tall, format, false, w + sh, lines, pipe, 7, !chained);
            ASSERT_TRUE(grown.bytes == Sheared(tall, false, w + sh, lines, FillOf(format)).bytes);

            // The horizontal shear has to be undone first: its runs count the lines of the tall
            // picture, and removing the vertical shear earlier would change which line each run
            // refers to. Only fill is cut away, so nothing of the input is lost.
            const CPicture narrow = Shear(grown, format, false, w, Negated(lines), pipe, 3, chained);
            const CPicture back = Shear(narrow, format, true, h, Negated(columns), pipe, 11, !chained);
            ASSERT_EQ(back.width, w);
            ASSERT_EQ(back.height, h);
            ASSERT_TRUE(back.bytes == input.bytes);

            if (format == 1) {
                // The same shears of grey 0 and 255 agree pixel for pixel.
                CPicture grey = input;
                for (uint8_t& b : grey.bytes)
                    b = b ? 255 : 0;
                CPicture greyGrown = Shear(Shear(grey, 9, true, h + sv, columns, pipe, 5, chained), 9, false, w + sh,
                                           lines, pipe, 5, chained);
                for (uint8_t& b : greyGrown.bytes)
                    b = b == 255 ? 1 : 0;
                ASSERT_TRUE(greyGrown.bytes == grown.bytes);
            }
        }
}

TEST(SkewCorrectionPumps, TheLastLinesOfAVerticalShearWaitForTheEndOfTheInput)
{
    // Five lines of a source that never says it has finished: the spread of 2
    // stays queued. From a source that finishes, all seven come out.
    const CShiftRuns runs = Runs({{0, 1, 2}, {1, 2, 1}, {2, 3, 0}});
    // Five lines of three bytes: 1 2 3, then 4 5 6, and so on up to 13 14 15.
    const TBytes image = PipeTesting::Iota(15, 1);
    for (const bool finishing : {false, true}) {
        CPipeLine line;
        CPump* source;
        if (finishing) {
            source = new PipeTesting::CSourcePump(image, 3);
        } else {
            auto* probe = new PipeTesting::CProbePump;
            // Writes the whole image once, as soon as there is room for all 15 bytes, and answers
            // PSR_Wait from then on, so the end of the input is never announced. The flag lives in
            // the lambda itself, which therefore has to be mutable.
            probe->step = [&image, written = false](PipeTesting::CProbePump& self) mutable {
                if (!written && self.GetOutputSpace(0, 15) == 15) {
                    std::memcpy(self.GetOutputBuffer(0), image.data(), 15);
                    self.CommitOutput(0, 15);
                    written = true;
                }
                return PSR_Wait;
            };
            source = probe;
        }
        auto* sink = new PipeTesting::CSinkPump;
        line.AddPipe(4096)->Attach(source)->Attach(new CColorSkewVerticalCorrector(3, 5, 7, 9, runs))->Attach(sink);
        EXPECT_EQ(line.Run(), finishing ? CPipeLine::rrFinished : CPipeLine::rrStuck);
        // 21 bytes are seven lines and 15 are five. Column 2 does not move, so output line n is
        // complete once input line n has arrived. The last two lines hold only shifted pixels and
        // fill, and wait for the end.
        EXPECT_EQ(sink->received.size(), finishing ? 21u : 15u);
        if (finishing) {
            EXPECT_EQ(sink->received, Bytes({0, 0, 3, 0, 2, 6, 1, 5, 9, 4, 8, 12, 7, 11, 15, 10, 14, 0, 13, 0, 0}));
        }
    }
}

// Damaged strokes beyond the width pile up in one output line: an internal
// error, never a line longer than the longest of the width, built from
// either end.
TEST(SkewCorrectionPumps, ARunLengthLineThatWouldOverflowIsAnInternalError)
{
    for (const bool prepend : {false, true}) {
        // The flag must fit the direction of the shifts. Where they rise to the right, the
        // right-hand piece of an output line comes from an earlier input line and is there first,
        // so later pieces go in front of it. Where they fall, the left-hand piece comes first and
        // later ones are appended.
        const CShiftRuns runs = prepend ? Runs({{0, 1, 0}, {1, 2, 1}}) : Runs({{0, 1, 1}, {1, 2, 0}});
        // Both strokes start beyond the width of 2.
        const TBytes input = Lines({{{3, 4}, {5, 6}}});
        EXPECT_TRUE(Caught<CInternalError>([&] { RunPump(new CRLEVerticalCorrector(2, 1, runs, prepend), input, true); }))
            << prepend;
    }
}

TEST(SkewCorrectionPumps, RefuseBrokenArguments)
{
    const CShiftRuns runs = Runs({{0, 2, 0}, {2, 4, 1}});
    // The first three cases pass formats 10, 2 and 1 to colour pumps, the next two a spread of 0
    // and of -1. The run {0, -2, 0} ends before it starts, and the last case has rising shifts
    // together with appending. The lambdas only construct the pumps, so the refusal has to come
    // from the constructor, before any data flows.
    const std::function<void()> broken[] = {
        [&] { CColorHorizontalCorrector(4, 5, 10, runs); },
        [&] { CColorVerticalCorrector(4, 1, 2, runs); },
        [&] { CColorSkewVerticalCorrector(4, 3, 4, 1, runs); },
        [&] { CColorVerticalCorrector(4, 0, 9, Runs({{0, 4, 0}})); },
        [&] { CRLEVerticalCorrector(4, -1, Runs({{0, 4, 0}}), true); },
        // Shifts beyond the spread, runs that do not start at 0 or leave gaps.
        [&] { CColorVerticalCorrector(4, 1, 9, Runs({{0, 2, 0}, {2, 4, 2}})); },
        [&] { CColorHorizontalCorrector(4, 5, 9, Runs({{1, 2, 0}})); },
        [&] { CRLEHorizontalCorrector(4, 5, Runs({{0, 2, 0}, {3, 4, 1}})); },
        [&] { CRLEVerticalCorrector(4, 1, Runs({{0, -2, 0}}), true); },
        [&] { CRLEVerticalCorrector(4, 1, Runs({{0, 3, 0}, {3, 4, 1}}), false); },
    };
    for (std::size_t i = 0; i < std::size(broken); ++i)
        EXPECT_TRUE(Caught<CInternalError>(broken[i])) << i;
}

} // namespace
