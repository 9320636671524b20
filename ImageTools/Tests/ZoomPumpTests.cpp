// Reduction and enlargement by exact fractions: small cases by hand, and
// random pictures of every pair of formats against the averaging and
// repeating rules evaluated pixel by pixel.

#include "ZoomPumps.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// Checks the two scaling pumps, one that reduces by averaging and one that enlarges by repeating.
// A table of tiny streams with results worked out by hand runs through the parameterised fixture,
// and a list of unsuitable factors, formats and widths must be refused with an exception. Random
// pictures are then compared with slow reference functions, which compute each output pixel
// directly from source coordinates and carry nothing over from one row to the next. The last test
// sends one run-length page whole and in single words and expects the same bytes.
class ZoomCase : public CPumpCaseTest {};

TEST_P(ZoomCase, GivesTheExpectedStream)
{
    RunCase();
}

// The pump arguments are source format, target format, source width, then numerator and
// denominator for the columns and again for the rows. Each entry holds a function instead of a
// pump, because it is run more than once and each run needs a new pump.
const CPumpCase kCases[] = {
    // Boundaries 0, 2, 4, 5: the last column averages one source column.
    {"WidthFiveByAHalf", [] { return new CStretchPump(9, 9, 5, 1, 2, 1, 1); }, Bytes({10, 20, 30, 40, 50}),
     Bytes({15, 35, 50})},
    // Boundaries 0, 1, 3, 4, 6: one and two columns in turn.
    {"TwoThirds", [] { return new CStretchPump(9, 9, 6, 2, 3, 1, 1); }, Bytes({10, 20, 30, 40, 50, 60}),
     Bytes({10, 25, 40, 55})},
    {"OneBlackPixelOfFourIsWhite", [] { return new CStretchPump(1, 1, 2, 1, 2, 1, 2); }, Lines({{{0, 1}}, {}}),
     Lines({{}})},
    {"TwoBlackPixelsOfFourAreBlack", [] { return new CStretchPump(1, 1, 2, 1, 2, 1, 2); },
     Lines({{{0, 1}}, {{1, 2}}}), Lines({{{0, 1}}})},
    // Rows 0-1, 2-3 and the lone row 4, averaged over itself.
    {"HeightFiveByAHalf", [] { return new CStretchPump(9, 9, 1, 1, 1, 1, 2); }, Bytes({10, 20, 30, 40, 50}),
     Bytes({15, 35, 50})},
    {"ALonePixelKeepsItsGrey", [] { return new CStretchPump(9, 9, 1, 1, 2, 1, 2); }, Bytes({100}), Bytes({100})},
    {"RedStaysRedInRGB", [] { return new CStretchPump(11, 11, 1, 1, 2, 1, 2); }, Bytes({255, 0, 0}),
     Bytes({255, 0, 0})},
    {"RedInYCC", [] { return new CStretchPump(11, 12, 1, 1, 2, 1, 2); }, Bytes({255, 0, 0}),
     Bytes({76, 0x100 - 43, 127})},
    // Column starts 0, 2, 3.
    {"WidthTwoByThreeHalves", [] { return new CZoomPump(9, 9, 2, 3, 2, 1, 1); }, Bytes({7, 9}), Bytes({7, 7, 9})},
    {"TwiceInYRepeatsEveryLine", [] { return new CZoomPump(9, 9, 2, 1, 1, 2, 1); }, Bytes({1, 2, 3, 4}),
     Bytes({1, 2, 1, 2, 3, 4, 3, 4})},
    // Darkness 64 and above is black, 63 and below white.
    {"GreyEnlargedToBlackAndWhite", [] { return new CZoomPump(9, 1, 4, 2, 1, 1, 1); }, Bytes({100, 64, 63, 200}),
     Lines({{{0, 4}, {6, 8}}})},
    {"RunLengthStrokesEnlarged", [] { return new CZoomPump(1, 1, 5, 3, 2, 3, 2); }, Lines({{{1, 2}, {3, 5}}}),
     Lines({{{2, 3}, {5, 8}}, {{2, 3}, {5, 8}}})},
    // A damaged line: the empty stroke is dropped, the one beyond the width cut at it.
    {"DamagedRunLengthStrokesAreClipped", [] { return new CZoomPump(1, 1, 4, 2, 1, 1, 1); },
     Lines({{{0, 1}, {2, 2}, {3, 9}}}), Lines({{{0, 2}, {6, 8}}})},
};

// Combining with Bool runs each table entry twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(ImageTools, ZoomCase, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

TEST(ZoomPumps, LengthsAndFactorsAreChecked)
{
    // A reduced length is rounded up so that a partial group at the end still gets its own pixel:
    // 5 x 1/2 = 2.5 gives 3, and 101 x 1/2 = 50.5 gives 51.
    EXPECT_EQ(GetReducedLength(5, 1, 2), 3);
    EXPECT_EQ(GetReducedLength(3508, 90, 3508), 90);
    EXPECT_EQ(GetReducedLength(101, 1, 2), 51);
    EXPECT_EQ(GetEnlargedLength(2, 3, 2), 3);
    EXPECT_EQ(GetEnlargedLength(32511, 2, 1), 65022);
    // The length calls fail on a reduction above 1 or equal to 0 and on an enlargement below 1.
    // The others construct a temporary pump, so the exception must come from the constructor: for
    // a factor of 1 on both axes, for one that points the wrong way on either axis, for formats it
    // does not take and for a width that is too large.
    const std::function<void()> refused[] = {
        [] { GetReducedLength(10, 3, 2); },
        [] { GetReducedLength(10, 0, 2); },
        [] { GetEnlargedLength(10, 1, 2); },
        [] { CStretchPump(9, 9, 10, 1, 1, 1, 1); },
        [] { CStretchPump(9, 9, 10, 2, 1, 1, 2); },
        [] { CZoomPump(9, 9, 10, 1, 2, 2, 1); },
        [] { CZoomPump(9, 9, 10, 1, 1, 1, 1); },
        [] { CZoomPump(2, 9, 10, 2, 1, 2, 1); },
        [] { CStretchPump(9, 10, 10, 1, 2, 1, 2); },
        [] { CStretchPump(9, 9, 32767, 1, 2, 1, 2); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_TRUE(Caught<CInternalError>(refused[i])) << "case " << i;
}

// ---- the rules, pixel by pixel ----------------------------------------------

struct CFactor {
    // The scale is num / den, output over source: 1/2 halves a length and 3/2 adds half of it.
    int num, den;
};

int Clamp(int v, int low, int high)
{
    return std::max(low, std::min(high, v));
}

// The channels a source pixel adds: brightness, or R G B when both formats
// are RGB, or Y Cb Cr.
void Channels(int format, bool rgbSpace, const uint8_t* p, int c[3])
{
    // Black-and-white and grey sources have no colour, so these two channels stay 0 unless a
    // colour format fills them.
    c[1] = c[2] = 0;
    switch (format) {
    case 1:
        c[0] = p[0] ? 0 : 255;
        break;
    case 9:
        // Grey is stored as darkness, so it is inverted to add up as brightness like the other
        // formats.
        c[0] = 255 - p[0];
        break;
    case 11:
        if (rgbSpace) {
            c[0] = p[0], c[1] = p[1], c[2] = p[2];
        } else {
            c[0] = (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
            // For pure red the brightness is 77 x 255 >> 8 = 76. The blue difference is -76 x 1155
            // >> 11 = -43, as the shift rounds down, and the red one 179 x 1465 >> 11 = 128, which
            // is cut to 127 to fit a signed byte. These are the numbers of the RedInYCC entry.
            c[1] = Clamp(((p[2] - c[0]) * 1155) >> 11, -128, 127);
            c[2] = Clamp(((p[0] - c[0]) * 1465) >> 11, -128, 127);
        }
        break;
    case 12:
        // The colour differences are signed values kept in unsigned bytes: 213 must be read as
        // -43, or sums would come out wrong.
        c[0] = p[0], c[1] = static_cast<int8_t>(p[1]), c[2] = static_cast<int8_t>(p[2]);
        break;
    }
}

void ToRGB(int y, int cb, int cr, uint8_t* out)
{
    const int r = (256 * y + 358 * cr) >> 8, b = (256 * y + 454 * cb) >> 8;
    // Green is derived from the brightness and from red and blue before they are clamped; clamping
    // first would shift it for strong colours. For a neutral pixel r, b and y are equal and the
    // factors leave 65550, just over 65536, so 255 stays 255.
    const int g = (111872 * y - 12673 * b - 33649 * r) >> 16;
    out[0] = static_cast<uint8_t>(Clamp(r, 0, 255));
    out[1] = static_cast<uint8_t>(Clamp(g, 0, 255));
    out[2] = static_cast<uint8_t>(Clamp(b, 0, 255));
}

// Source column of output column x: floor(x * den / num), rows alike.
CPicture ReferenceZoom(const CPicture& in, int from, int to, CFactor x, CFactor y)
{
    // Adding den - 1 before dividing rounds up, as the pumps do: width 5 by 1/2 is (5 + 1) / 2 =
    // 3.
    const int w = (in.width * x.num + x.den - 1) / x.den, h = (in.height * y.num + y.den - 1) / y.den;
    // RGB channels are passed straight through only if both ends are RGB; any other pair goes by
    // way of brightness and colour differences, with their rounding.
    const bool rgb = from == 11 && to == 11;
    // Declared outside the callback because the callback returns its address, which must still be
    // valid after it returns.
    uint8_t pixel[3];
    return Make(w, h, SamplesOf(to), [&](int ox, int oy) -> const uint8_t* {
        int c[3];
        // With 3/2, output columns 0, 1 and 2 read source columns 0, 0 and 1, so 7, 9 becomes 7,
        // 7, 9.
        Channels(from, rgb, in.At(ox * x.den / x.num, oy * y.den / y.num), c);
        // A pixel is black below three quarters of full brightness. Brightness 191 gives 764 < 765
        // and is black, 192 gives 768 and is white; as darkness these are 64 and 63.
        if (to == 1)
            pixel[0] = 4 * c[0] < 3 * 255;
        else if (to == 9)
            pixel[0] = static_cast<uint8_t>(255 - c[0]);
        else if (to == 11 && !rgb)
            ToRGB(c[0] & 0xFF, static_cast<int8_t>(c[1]), static_cast<int8_t>(c[2]), pixel);
        else
            pixel[0] = static_cast<uint8_t>(c[0]), pixel[1] = static_cast<uint8_t>(c[1]),
            pixel[2] = static_cast<uint8_t>(c[2]);
        return pixel;
    });
}

// Output column j averages the source columns floor(j den / num) up to the
// next such boundary, the last boundary the width; rows alike.
CPicture ReferenceStretch(const CPicture& in, int from, int to, CFactor x, CFactor y)
{
    const int w = (in.width * x.num + x.den - 1) / x.den, h = (in.height * y.num + y.den - 1) / y.den;
    const bool rgb = from == 11 && to == 11;
    uint8_t pixel[3];
    return Make(w, h, SamplesOf(to), [&](int ox, int oy) -> const uint8_t* {
        // With 2/3 the boundaries are 0, 1, 3, 4, 6. The cut at the width matters for a partial
        // last group: 5 columns by 1/2 would end at 6, but the last one covers column 4 alone.
        const int x0 = ox * x.den / x.num, x1 = std::min((ox + 1) * x.den / x.num, in.width);
        const int y0 = oy * y.den / y.num, y1 = std::min((oy + 1) * y.den / y.num, in.height);
        long long s[3] = {};
        for (int sy = y0; sy < y1; ++sy)
            for (int sx = x0; sx < x1; ++sx) {
                int c[3];
                Channels(from, rgb, in.At(sx, sy), c);
                for (int k = 0; k < 3; ++k)
                    s[k] += c[k];
            }
        // The divisor counts the pixels really covered, so a short group at the edge is not
        // darkened or lightened. It is at least 1, because a factor of at most 1 moves the
        // boundary by a whole column or more.
        const long long n = static_cast<long long>(x1 - x0) * (y1 - y0);
        // For a black-and-white source s[0] / 255 is the number of white pixels. One black pixel
        // of four gives 4 x 3 < 12, false, so white; two give 4 x 2 < 12, so black.
        if (to == 1)
            pixel[0] = 4 * (s[0] / 255) < 3 * n;
        else if (to == 9)
            pixel[0] = static_cast<uint8_t>(255 - s[0] / n);
        else if (to == 11 && !rgb)
            ToRGB(static_cast<int>(s[0] / n), static_cast<int>(s[1] / n), static_cast<int>(s[2] / n), pixel);
        else
            for (int k = 0; k < 3; ++k)
                pixel[k] = static_cast<uint8_t>(s[k] / n);
        return pixel;
    });
}

TEST(ZoomPumps, EveryPairOfFormatsFollowsTheRules)
{
    // Each entry holds the column factor and then the row factor. The third scales the rows alone,
    // so an untouched axis is covered too.
    const CFactor reductions[][2] = {{{1, 2}, {1, 2}}, {{2, 3}, {2, 3}}, {{1, 1}, {2, 3}}, {{1, 4}, {1, 3}}};
    const CFactor enlargements[][2] = {{{2, 1}, {2, 1}}, {{3, 2}, {3, 2}}, {{1, 1}, {3, 2}}, {{5, 2}, {1, 1}}};
    std::mt19937 random(110);
    int round = 0;
    for (const int from : {1, 9, 11, 12})
        for (const int to : {1, 9, 11, 12})
            for (const bool enlarge : {false, true})
                for (const auto& f : enlarge ? enlargements : reductions) {
                    // Four source formats, four target formats, two directions and four factors
                    // make 128 rounds. The number also drives the choice of chunk size and the
                    // last argument of the run.
                    ++round;
                    // Lengths start at 1, so pictures smaller than one averaging group occur as
                    // well. Width and height are drawn in separate statements, which fixes the
                    // order in which the generator is used.
                    const int w = std::uniform_int_distribution<int>(1, 40)(random);
                    const int h = std::uniform_int_distribution<int>(1, 17)(random);
                    const CPicture in = RandomPicture(random, w, h, SamplesOf(from), from == 1);
                    const CPicture expected =
                        enlarge ? ReferenceZoom(in, from, to, f[0], f[1]) : ReferenceStretch(in, from, to, f[0], f[1]);
                    // Run-length input one word at a time in every other round.
                    const int chunk = from == 1 && round % 2 ? 4 : 1 << 20;
                    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " by " +
                                 std::to_string(f[0].num) + "/" + std::to_string(f[0].den) + " x " +
                                 std::to_string(f[1].num) + "/" + std::to_string(f[1].den) + ", " + std::to_string(w) +
                                 " x " + std::to_string(h) + ", chunk " + std::to_string(chunk));
                    // The cast gives both branches of the conditional a common type; two different
                    // pump pointers would not compile.
                    CPump* pump = enlarge ? static_cast<CPump*>(
                                                new CZoomPump(from, to, w, f[0].num, f[0].den, f[1].num, f[1].den))
                                          : new CStretchPump(from, to, w, f[0].num, f[0].den, f[1].num, f[1].den);
                    const CPicture out =
                        RunPicture({pump}, from, to, in, expected.width, expected.height, 0x80000, chunk, round % 3);
                    ASSERT_TRUE(out.bytes == expected.bytes);
                }
}

TEST(ZoomPumps, RunLengthWordsOneAtATimeGiveWholeLines)
{
    // A page of long lines through a small pipe: the same lines as in one piece.
    std::mt19937 random(7);
    const CPicture in = RandomPicture(random, 700, 40, 1, true);
    for (const bool enlarge : {false, true}) {
        // Makes a new pump for each of the two runs, so no state of the first run can reach the
        // second.
        const auto make = [enlarge] {
            return enlarge ? static_cast<CPump*>(new CZoomPump(1, 1, 700, 3, 2, 3, 2))
                           : new CStretchPump(1, 1, 700, 2, 3, 1, 2);
        };
        const TBytes lines = RunLengthLines(in);
        const CRun whole = RunChain({make()}, lines, 0x80000, 1 << 20, false);
        // The pipe shrinks to 4096 bytes and the input arrives 4 bytes at a time, one run-length
        // word, so lines are split at each possible word boundary.
        const CRun pieces = RunChain({make()}, lines, 4096, 4, true);
        ASSERT_EQ(pieces.result, CPipeLine::rrFinished);
        EXPECT_TRUE(pieces.output == whole.output) << (enlarge ? "enlarged" : "reduced");
        // The sizes follow from 700 by 40: 700 x 3/2 = 1050 and 40 x 3/2 = 60 when enlarged, 700 x
        // 2/3 rounded up to 467 and 40 x 1/2 = 20 when reduced.
        const int width = enlarge ? 1050 : 467, height = enlarge ? 60 : 20;
        // Equal outputs could still be wrong in the same way, so the words are also checked as a
        // run-length image of the expected size.
        EXPECT_TRUE(CheckRLEImage(reinterpret_cast<const TRLEWord*>(whole.output.data()), width, height,
                                  static_cast<long long>(whole.output.size() / 4)));
    }
}

} // namespace
