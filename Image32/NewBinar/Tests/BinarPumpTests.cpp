// The binarization pump in pipelines: its windows, the predefined and
// corrected thresholds on grey and colour input, the band schedule, pass-
// through, independence from pipe sizes and arrival, its settings and the
// resolutions it refuses.

#include "BinarSettingsScope.h"
#include "BinarTestSupport.h"

#include "BinarPump.h"
#include "BinarizationPump.h"
#include "ImageMessages.h"
#include "PixelFormat.h"
#include "Pipe.h"
#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

using namespace BinarTesting;
using namespace PumpRun;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::rational;
using PipeTesting::Caught;

namespace {

CImageResolution Dpi(int64_t x, int64_t y)
{
    return CImageResolution(rational(x), rational(y));
}

const CImageResolution k300 = Dpi(300, 300);
// Strips of 8 columns and bands of 8 rows: many joins in a small image.
const CImageResolution k32 = Dpi(32, 32);

// Input rows in a pixel format and their grey (darkness) per pixel.
struct CInput {
    int format;
    int width;
    int height;
    int alignment;
    // Includes the padding at the row ends; grey holds the real pixels only.
    TBytes bytes;
    CGrey grey;
};

CInput RandomInput(int format, int width, int height, int alignment, std::mt19937& random)
{
    CInput in{format, width, height, alignment, {}, CGrey(width, height)};
    // Rounds up to the alignment: 37 pixels in rows of 4 become 40. Padding is added one byte per
    // column, which fits one-byte pixels; the colour inputs here use alignment 1 and get none.
    const int padded = (width + alignment - 1) / alignment * alignment;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Three values are drawn even for grey, each cut to its low 8 bits. Separate
            // declarators are evaluated in order, so a seed reproduces the same image.
            const uint8_t a = random(), b = random(), c = random();
            if (format == PF_Gray8) {
                in.bytes.push_back(a);
                in.grey.at(x, y) = a;
            } else {
                in.bytes.insert(in.bytes.end(), {a, b, c});
                // For pure red, 77 * 255 >> 8 is 76, which gives 179. In the other colour format
                // only the first byte counts.
                in.grey.at(x, y) = format == PF_RGB ? 255 - ((77 * a + 150 * b + 29 * c) >> 8) : 255 - a;
            }
        }
        for (int x = width; x < padded; ++x)
            in.bytes.push_back(static_cast<uint8_t>(random())); // padding says nothing
    }
    return in;
}

// The lines of the pixels whose grey is at least the threshold.
TBytes ThresholdLines(const CGrey& g, int threshold)
{
    TBytes out;
    // Appends the word's bytes as they lie in memory, so the result can be compared directly with
    // what the pump wrote.
    const auto put = [&out](TRLEWord w) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
        out.insert(out.end(), p, p + 4);
    };
    for (int y = 0; y < g.height; ++y) {
        // The loop has no step of its own: either a white pixel or a whole run moves x on.
        for (int x = 0; x < g.width;) {
            if (g.at(x, y) < threshold) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < g.width && g.at(x, y) >= threshold)
                ++x;
            // The end is exclusive: black pixels 2 and 3 give the stroke 2, 4.
            put(MakeStroke(start, x));
        }
        // Written for a blank row too, so the number of terminators equals the number of rows.
        put(kRLETerminator);
    }
    return out;
}

int LineCount(const TBytes& lines)
{
    int n = 0;
    // Stops before an incomplete word at the end, so a line cut short is not counted.
    for (std::size_t i = 0; i + 4 <= lines.size(); i += 4) {
        TRLEWord w;
        // Copied because the byte buffer promises no alignment for a word.
        std::memcpy(&w, lines.data() + i, 4);
        n += w == kRLETerminator;
    }
    return n;
}

// ---- Windows and refused arguments ------------------------------------------

class CWindowProbe : public CBinarPump {
public:
    using CBinarPump::CBinarPump;
    using CPump::inputSize;
    using CPump::outputAlignment;
    using CPump::outputSize;
    using CPump::sharesBuffer;
};

TEST(BinarPump, WindowsHoldTwoBandsAndAQuarterAndTheLongestLine)
{
    // 300 dpi: H = 75, floor(75 / 4) + 150 = 168 rows.
    CWindowProbe grey(2481, k300, PF_Gray8, false, 4);
    // The row of 2481 pixels is counted with its padding, 2484 bytes.
    EXPECT_EQ(grey.inputSize[0], 168 * 2484);
    // The longest line alternates black and white: 1241 strokes for 2481 pixels plus the
    // terminator, four bytes each.
    EXPECT_EQ(grey.outputSize[0], ((2481 + 1) / 2 + 1) * 4);
    EXPECT_EQ(grey.outputAlignment[0], 4);
    EXPECT_FALSE(grey.sharesBuffer);

    CWindowProbe colour(2480, k300, PF_RGB, true, 1);
    EXPECT_EQ(colour.inputSize[0], 168 * 2480 * 3);
    // With pass-through the first output carries the rows and needs the same window as the input;
    // the lines move to the second output.
    EXPECT_EQ(colour.outputSize[0], colour.inputSize[0]);
    EXPECT_EQ(colour.outputSize[1], 1241 * 4);
    EXPECT_TRUE(colour.sharesBuffer);

    // 200 dpi: H = 50, 12 + 100 rows.
    EXPECT_EQ(CWindowProbe(1700, Dpi(200, 200), PF_YCC, false, 1).inputSize[0], 112 * 1700 * 3);
}

TEST(BinarPump, BadArgumentsAreInternalErrors)
{
    // The cases are an alignment of 3, a 16-bit grey format, colour with alignment 4 and a width
    // of 0. Deleting the new object keeps a constructor that fails to throw from leaking.
    EXPECT_TRUE(Caught<CInternalError>([] { delete new CBinarPump(4, k300, PF_Gray8, false, 3); }));
    EXPECT_TRUE(Caught<CInternalError>([] { delete new CBinarPump(4, k300, PF_Gray16, false, 1); }));
    EXPECT_TRUE(Caught<CInternalError>([] { delete new CBinarPump(4, k300, PF_RGB, false, 4); }));
    EXPECT_TRUE(Caught<CInternalError>([] { delete new CBinarPump(0, k300, PF_Gray8, false, 1); }));
    EXPECT_TRUE(Caught<CInternalError>([] { delete new CBinarizationPump(4, k300, 9, false, 1); }));
}

TEST(BinarPump, ResolutionsOutsideOneTo9600NeedCorrection)
{
    for (int64_t bad : {int64_t{0}, int64_t{-300}, int64_t{9601}, int64_t{INT32_MAX}})
        for (bool onX : {true, false}) {
            const CImageResolution r = onX ? Dpi(bad, 300) : Dpi(300, bad);
            const auto e = Caught<CCheckException>([&] { delete new CBinarPump(100, r, PF_Gray8, false, 1); });
            ASSERT_TRUE(e) << bad << (onX ? " across" : " down");
            // Compares addresses: the exception must refer to this very error object, not to one
            // with a similar text.
            EXPECT_EQ(&e->Error(), &ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION);
        }
    // A half dot per inch is below one as well; the bounds themselves are fine.
    EXPECT_TRUE(Caught<CCheckException>(
        [] { delete new CBinarPump(100, CImageResolution(rational(1, 2), rational(300)), PF_Gray8, false, 1); }));
    for (int64_t good : {int64_t{1}, int64_t{9600}}) {
        CBinarPump pump(100, Dpi(good, good), PF_Gray8, false, 1);
        // At 1 dpi the 100 columns make 13 strips, which is 100 / 8 rounded up; at 9600 dpi one
        // strip covers them all.
        EXPECT_EQ(pump.Geometry().StripCount, good == 1 ? 13 : 1);
    }
}

// ---- Predefined and corrected thresholds ---------------------------------------

struct FormatCase {
    // Becomes the suffix of the test name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    int format;
    int alignment;
};

class PredefinedThreshold : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PredefinedThreshold, IsADirectThresholdOnEveryBandAndJoin)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined(128));
    // Every run draws a new image; the trace prints the seed, so a failing one can be repeated by
    // putting that number here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const FormatCase& c = GetParam();
    for (const CImageResolution& r : {k32, k300})
        for (int height : {61, 64, 160})
            for (bool ownPipe : {false, true}) {
                const CInput in = RandomInput(c.format, 37, height, c.alignment, random);
                // Chunks of 97 bytes divide none of the row lengths used here (37, 38, 40 and
                // 111), so rows arrive cut at changing places.
                const CResult out = RunPump(new CBinarPump(in.width, r, c.format, false, c.alignment), in.bytes, ownPipe,
                                            97, 4096);
                EXPECT_EQ(out.run, CPipeLine::rrFinished);
                EXPECT_EQ(out.output, ThresholdLines(in.grey, 128))
                    << "height " << height << " at " << r.y.ToDouble() << (ownPipe ? " own pipe" : " in chain");
            }
}

INSTANTIATE_TEST_SUITE_P(NewBinar, PredefinedThreshold,
                         ::testing::Values(FormatCase{"Grey", PF_Gray8, 1}, FormatCase{"GreyInRowsOf4", PF_Gray8, 4},
                                           FormatCase{"GreyInRowsOf2", PF_Gray8, 2}, FormatCase{"RGB", PF_RGB, 1},
                                           FormatCase{"YCC", PF_YCC, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BinarPump, BlackFromTheThresholdOn)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined(128));
    // Five pixels in rows of 4 take 8 bytes, so the three trailing 99s are padding. 127 stays
    // white and 128 is the first black value.
    const CResult grey = RunPump(new CBinarPump(5, k300, PF_Gray8, false, 4), Bytes({0, 127, 128, 255, 7, 99, 99, 99}), false);
    EXPECT_EQ(grey.output, Lines({{{2, 4}}}));
    // Grey of colour is 255 - ((77 R + 150 G + 29 B) >> 8), and 255 - Y.
    const CResult rgb = RunPump(new CBinarPump(6, k300, PF_RGB, false, 1),
                                Bytes({0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128}), true);
    EXPECT_EQ(rgb.output, Lines({{{0, 1}, {2, 3}, {4, 5}}}));
    // The mirror of the last pixel above: 127 in each channel gives grey 128, just black.
    const CResult rgbMid = RunPump(new CBinarPump(1, k300, PF_RGB, false, 1), Bytes({127, 127, 127}), true);
    EXPECT_EQ(rgbMid.output, Lines({{{0, 1}}}));
    // The greys are 0, 128 and 127. The middle pixel's other two bytes are 5 and must not
    // influence the result.
    const CResult ycc = RunPump(new CBinarPump(3, k300, PF_YCC, false, 1), Bytes({255, 0, 0, 127, 5, 5, 128, 0, 0}), true);
    EXPECT_EQ(ycc.output, Lines({{{1, 2}}}));
}

TEST(BinarPump, ADeltaOfMinus300MakesEveryPixelBlack)
{
    CBinarSettings s;
    s.ShouldCorrectThreshold = true;
    // Larger than the whole grey range, so that even pixels of grey 0 must come out black.
    s.ThresholdDelta = -300;
    const CBinarSettingsScope settings(s);
    std::mt19937 random(7);
    const CInput in = RandomInput(PF_Gray8, 45, 70, 1, random);
    const CResult out = RunPump(new CBinarPump(45, k32, PF_Gray8, false, 1), in.bytes, false, 64, 4096);
    TBytes expected;
    for (int y = 0; y < 70; ++y) {
        // One stroke over all 45 columns: strips of 8 columns must not split a run where they
        // join.
        const TBytes line = Lines({{{0, 45}}});
        expected.insert(expected.end(), line.begin(), line.end());
    }
    EXPECT_EQ(out.output, expected);
}

TEST(BinarPump, SettingsAreReadAtEveryStart)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined(128));
    const TBytes row = Bytes({0, 127, 128, 200, 254, 255});
    // The expected strokes include the pixel equal to the threshold: 128 starts at index 2 and 200
    // at index 3.
    const std::pair<int, TBytes> cases[] = {{128, Lines({{{2, 6}}})},
                                            {200, Lines({{{3, 6}}})},
                                            {300, Lines({{{5, 6}}})}, // taken as 255
                                            {-5, Lines({{{0, 6}}})}}; // taken as 0
    for (const auto& [threshold, expected] : cases) {
        // Replaces the settings between runs, so a pump that kept the values of an earlier run
        // would fail from the second case on.
        CBinarSettingsScope::Store(CBinarSettingsScope::Predefined(threshold));
        EXPECT_EQ(RunPump(new CBinarPump(6, k300, PF_Gray8, false, 1), row, false).output, expected)
            << "threshold " << threshold;
    }
}

// ---- The band schedule ---------------------------------------------------------

// Every row different: row y has black where bit x % 11 of y + 1 is set.
CGrey NumberedRows(int width, int height)
{
    // Shifting binds tighter than the mask. Row 4 holds 5, binary 101, and is black where x % 11
    // is 0 or 2. Eleven bits keep rows distinct up to 2047, provided the width is at least 11; a
    // lost, doubled or swapped row therefore changes the output.
    return CGrey(width, height, [](int x, int y) { return (y + 1) >> (x % 11) & 1 ? 200 : 30; });
}

TEST(BinarPump, EveryRowGivesOneLineInOrder)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined(128));
    // One row, then one below, at and one above both one and two bands of 75; 1000 rows are 13
    // bands and 25 rows over.
    for (int height : {1, 74, 75, 76, 150, 151, 1000}) {
        const CGrey g = NumberedRows(40, height);
        // 333 bytes is not a multiple of the 40-byte row, so chunks end inside rows.
        const CResult out = RunPump(new CBinarPump(40, k300, PF_Gray8, false, 1), g.pixels, true, 333, 8192);
        EXPECT_EQ(out.run, CPipeLine::rrFinished);
        EXPECT_EQ(out.output, ThresholdLines(g, 128)) << "height " << height;
    }
}

TEST(BinarPump, PassThroughHandsTheRowsOnBesideTheLines)
{
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined(128));
    std::mt19937 random(11);
    // With bands of 8 rows, 3 is less than one band, 160 is exactly 20, and 90 and 76 leave 2 and
    // 4 rows over.
    for (auto [format, height] : {std::pair{PF_Gray8, 3}, std::pair{PF_Gray8, 160}, std::pair{PF_RGB, 90},
                                  std::pair{PF_YCC, 76}}) {
        const CInput in = RandomInput(format, 33, height, 1, random);
        CPipeLine line;
        auto* binar = new CBinarPump(33, k32, format, true, 1);
        auto* rows = new PipeTesting::CSinkPump(301);
        auto* lines = new PipeTesting::CSinkPump(4);
        // The binarization pump sits in two pipes: here it reads the source and hands the rows on,
        // while its output 1 feeds the lines into the pipe below.
        line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(in.bytes, 55))->Attach(binar)->Attach(rows);
        line.AddPipe(256)->Attach(binar, 1)->Attach(lines);
        EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
        // The rows must come through byte for byte; alignment 1 means there is no padding in them.
        EXPECT_EQ(rows->received, in.bytes) << "format " << format << " height " << height;
        EXPECT_EQ(lines->received, ThresholdLines(in.grey, 128)) << "format " << format << " height " << height;
    }
}

TEST(BinarPump, OutputRoomBelowOneLineConsumesNothing)
{
    // Nobody reads the lines: the pump stops once its pipe cannot take the
    // longest line, having consumed exactly the rows whose lines it wrote.
    const CBinarSettingsScope settings(CBinarSettingsScope::Predefined(128));
    const CGrey g = NumberedRows(40, 300);
    CPipeLine line;
    auto* binar = new CBinarPump(40, k300, PF_Gray8, true, 1);
    auto* rows = new PipeTesting::CSinkPump();
    // The longest line for 40 pixels is 20 strokes and a terminator, 84 bytes, so the requested
    // 200 bytes hold only a few lines.
    CPipe* linePipe = line.AddPipe(200);
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(g.pixels, 1000))->Attach(binar)->Attach(rows);
    linePipe->Attach(binar, 1)->Attach(new PipeTesting::CSinkPump(4, 0));
    // Being stuck is the expected end here, since the line pipe fills up and is not emptied.
    EXPECT_EQ(line.Run(), CPipeLine::rrStuck);
    // The lines nobody read still lie in the pipe's first section and are examined there.
    const CSection* s = linePipe->GetSection(0);
    const TBytes written(s->dataStart, s->dataStart + s->length);
    const int lines = LineCount(written);
    EXPECT_GT(lines, 0);
    // Fewer lines than rows proves that the pump really stopped for lack of room and did not
    // finish.
    EXPECT_LT(lines, 300);
    // The rows handed on show what was consumed: one more or one less than the lines written would
    // mean rows lost or repeated on resuming.
    EXPECT_EQ(rows->received.size(), static_cast<std::size_t>(lines) * 40);
    // Compares with the first rows only; a partly written line at the end would make the bytes
    // differ.
    EXPECT_EQ(written, ThresholdLines(CGrey(40, lines, [&](int x, int y) { return g.at(x, y); }), 128));
}

TEST(BinarPump, LinesDoNotDependOnThePipeOrOnHowTheRowsArrive)
{
    // The adaptive thresholds over text-like strokes on a grey ramp.
    const CBinarSettingsScope settings;
    // Cells of 4 by 9 pixels form diagonal strokes, and 7 of every 30 rows stay free of them.
    // Background greys run from 10 to 104 and strokes from 140 to 234, so nothing overflows a
    // byte.
    const CGrey g(150, 230, [](int x, int y) {
        const bool stroke = (x / 4 + y / 9) % 5 == 0 && y % 30 > 6;
        return (x + y) / 4 + (stroke ? 140 : 10);
    });
    // The runs below are compared with this one, so the test checks that the result is stable, not
    // which thresholds are chosen.
    const TBytes reference = RunPump(new CBinarPump(150, k300, PF_Gray8, false, 1), g.pixels, true).output;
    // Stops the test if the reference itself lacks lines, as every later comparison would rest on
    // it.
    ASSERT_EQ(LineCount(reference), 230);
    // A pipe of 64 bytes is shorter than one 150-byte row, and 1000 is far below the window of 168
    // rows, 25200 bytes; the other two sizes exceed it.
    for (int pipeSize : {64, 1000, 65536, 524288})
        for (int chunk : {1, 150, 7919, INT_MAX})
            for (bool ownPipe : {false, true}) {
                const CResult out = RunPump(new CBinarPump(150, k300, PF_Gray8, false, 1), g.pixels, ownPipe, chunk,
                                            pipeSize);
                EXPECT_EQ(out.run, CPipeLine::rrFinished);
                EXPECT_EQ(out.output, reference)
                    << "pipe " << pipeSize << " chunk " << chunk << (ownPipe ? " own pipe" : " in chain");
            }
}

} // namespace
