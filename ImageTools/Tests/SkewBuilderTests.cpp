// Skew correction by the builders: growing then cropping gives the image
// back, for a whole image and for an image placed in a larger frame; the
// record made from a skew measurement.

#include "SkewBuilders.h"

#include "ImageLogTestSupport.h"
#include "PictureTestSupport.h"
#include "PumpRun.h"
#include "SyntheticPage.h"

#include "ImageFile.h"
#include "PipeLineHelpers.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CInternalError;
using NObj::CRect;
using PipeTesting::Caught;

namespace {

// Random pictures go through pumps made by the skew correction builders, first the growing one and
// then the cropping one, and must come back byte for byte. The size arguments are in and out: a
// builder reads the input size from them and leaves the output size there, so the sizes left by
// the growing call feed the cropping call. Other tests pin the arguments that give no pump or an
// internal error, and the arithmetic of the shift runs. The fixture at the end measures a
// synthetic page in a pipeline that must run to completion before its pump is turned into the
// parameters record.
struct CSkew {
    int num, den;
};

// Both signs, a steep slope, a shallow one and 1999/2000, the last step below the slope of 1 that
// the builders refuse further down.
const CSkew kSkews[] = {{1, 3}, {-1, 3}, {7, 2000}, {-199, 2000}, {1999, 2000}};

// The picture through a built pump; no pump leaves it as it is.
CPicture Through(CPump* pump, int format, const CPicture& in, int width, int height, int pipe)
{
    return pump ? RunPicture({pump}, format, format, in, width, height, pipe) : in;
}

TEST(SkewBuilders, GrowingThenCroppingGivesTheImageBack)
{
    std::mt19937 random(102);
    int round = 0;
    for (const int format : {1, 9, 11, 12})
        for (const CSkew s : kSkews) {
            ++round;
            // The extra 150 columns let a shallow slope show. At 7/2000 a width of 70 drifts by
            // only 0.245 pixel, while 151 to 220 columns drift by 0.53 to 0.77.
            const int w = std::uniform_int_distribution<int>(1, 70)(random) + (s.den == 2000 ? 150 : 0);
            const int h = std::uniform_int_distribution<int>(1, 50)(random);
            SCOPED_TRACE("format " + std::to_string(format) + " skew " + std::to_string(s.num) + "/" +
                         std::to_string(s.den) + ", " + std::to_string(w) + " x " + std::to_string(h));
            const CPicture in = RandomPicture(random, w, h, SamplesOf(format), format == 1);
            // Five skews per format is an odd number, so the parity of the round flips from one
            // format to the next and each skew meets both pipe sizes: 1/3 has rounds 1, 6, 11 and
            // 16.
            const int pipe = round % 2 ? 0x80000 : 700;

            int gw = w, gh = h;
            CPump* grow = CreateSkewCorrectionPump(format, s.num, s.den, gw, gh, true);
            // The order of the two extents matters. The vertical one depends on the input width,
            // the horizontal one on the height already grown by it, h + sv, because the horizontal
            // shear works on the taller picture.
            const int sv = GetVerticalSkewExtent(s.num, s.den, w);
            EXPECT_EQ(gh, h + sv);
            EXPECT_EQ(gw, w + GetHorizontalSkewExtent(s.num, s.den, h + sv));
            const CPicture grown = Through(grow, format, in, gw, gh, pipe);

            int cw = gw, ch = gh;
            CPump* crop = CreateSkewCorrectionPumpCrop(format, s.num, s.den, cw, ch, true);
            ASSERT_EQ(cw, w);
            ASSERT_EQ(ch, h);
            ASSERT_TRUE(Through(crop, format, grown, cw, ch, pipe).bytes == in.bytes);
        }
}

TEST(SkewBuilders, AnImageInsideAFrameComesBack)
{
    // The image at B in a frame A follows the frame's staircase; in the grown
    // frame it starts at the line where the growing correction placed it and
    // at the column where the cropping one looks for it.
    std::mt19937 random(103);
    for (const int format : {1, 9, 11, 12})
        for (const CSkew s : kSkews) {
            // The frame is 260 x 80 and does not start at 0, so mixing up absolute and
            // frame-relative coordinates would show. Images of at most 200 x 60 keep the upper
            // bounds of the two position distributions at 60 and 20 or more.
            const CRect frame(-5, 3, 255, 83);
            const int w = std::uniform_int_distribution<int>(1, 200)(random);
            const int h = std::uniform_int_distribution<int>(1, 60)(random);
            const int left = frame.left + std::uniform_int_distribution<int>(0, frame.Width() - w)(random);
            const int top = frame.top + std::uniform_int_distribution<int>(0, frame.Height() - h)(random);
            const CRect image(left, top, left + w, top + h);
            SCOPED_TRACE("format " + std::to_string(format) + " skew " + std::to_string(s.num) + "/" +
                         std::to_string(s.den) + ", image " + NObj::Testing::Narrow(UnicodeStr(image).Ptr()));
            const CPicture in = RandomPicture(random, w, h, SamplesOf(format), format == 1);

            // The sizes start as those of the image, not of the frame; the frame only decides
            // which part of the staircase applies.
            int gw = w, gh = h;
            CPump* grow = CreateSkewCorrectionPumpEx(format, s.num, s.den, frame, image, gw, gh, true);
            const CPicture grown = Through(grow, format, in, gw, gh, 0x80000);

            const int fw = frame.Width(), fh = frame.Height();
            const int sv = GetVerticalSkewExtent(s.num, s.den, fw);
            const CRect grownFrame(0, 0, fw + GetHorizontalSkewExtent(s.num, s.den, fh + sv), fh + sv);
            const int x = image.left - frame.left, y = image.top - frame.top;
            // The staircase runs in one direction across the image, so its smallest shift lies at
            // the first or the last column, whichever way the page leans. Taking the smaller of
            // the two covers both signs of the skew.
            const int t = y + std::min(GetVerticalSkewShiftAtColumn(s.num, s.den, fw, x),
                                       GetVerticalSkewShiftAtColumn(s.num, s.den, fw, x + w - 1));
            const int f = grownFrame.Width() - fw;
            // Here the offset is the full horizontal spread less the shift at a line, again the
            // smaller of the two ends. With a spread of 26 and end shifts of 4 and 9, the
            // candidates are 22 and 17, and o is 17. The last line is t + gh - 1, counted with the
            // grown height.
            const int o = std::min(f - GetHorizontalSkewShiftAtLine(s.num, s.den, grownFrame.Height(), t),
                                   f - GetHorizontalSkewShiftAtLine(s.num, s.den, grownFrame.Height(), t + gh - 1));
            const CRect placed(x + o, t, x + o + gw, t + gh);

            int cw = gw, ch = gh;
            CPump* crop = CreateSkewCorrectionPumpCropEx(format, s.num, s.den, grownFrame, placed, cw, ch, true);
            ASSERT_EQ(cw, w);
            ASSERT_EQ(ch, h);
            ASSERT_TRUE(Through(crop, format, grown, cw, ch, 0x80000).bytes == in.bytes);
        }
}

TEST(SkewBuilders, NoSkewIsNoPumpAndBrokenArgumentsAreRefused)
{
    int w = 100, h = 50;
    EXPECT_EQ(CreateSkewCorrectionPump(1, 0, 1, w, h, true), nullptr);
    EXPECT_EQ(CreateSkewCorrectionPumpCrop(12, 0, 2000, w, h, true), nullptr);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    // A tiny skew on a narrow image moves nothing.
    int nw = 3, nh = 3;
    EXPECT_EQ(CreateSkewCorrectionPump(9, 1, 2000, nw, nh, true), nullptr);
    // The lambdas share w and h by reference, so their order counts. The fifth leaves h at
    // kUnknownHeight and the sixth sets it back to 50 for itself and those after it; a case put
    // between them would run with an unknown height. The sixth image is wider than its frame, and
    // the seventh rectangle is 99 wide while w says 100.
    const std::function<CPump*()> refused[] = {
        [&] { return CreateSkewCorrectionPump(1, 2000, 2000, w, h, true); },
        [&] { return CreateSkewCorrectionPump(1, -3, 2, w, h, true); },
        [&] { return CreateSkewCorrectionPump(1, 1, 0, w, h, true); },
        [&] { return CreateSkewCorrectionPump(2, 1, 3, w, h, true); },
        [&] { return CreateSkewCorrectionPump(9, 1, 3, w, h = kUnknownHeight, true); },
        [&] { return CreateSkewCorrectionPumpEx(9, 1, 3, CRect(0, 0, 50, 50), CRect(0, 0, 100, 50), w, h = 50, true); },
        [&] { return CreateSkewCorrectionPumpEx(9, 1, 3, CRect(0, 0, 200, 50), CRect(1, 0, 100, 50), w, h, true); },
        [&] { return CreateVerticalShearCorrectionPump(9, 1, 3, 100, 0, 90, w, h); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        // Only w is restored for each case; h is handled inside the lambdas.
        w = 100;
        // Stays null when the builder throws, which makes the delete below harmless; a pump that
        // was built after all is freed.
        CPump* made = nullptr;
        EXPECT_TRUE(Caught<CInternalError>([&] { made = refused[i](); })) << "case " << i;
        delete made;
    }
}

TEST(SkewBuilders, NormalizedRunsStartAtZeroWithTheSmallerEndShift)
{
    CShiftRuns runs;
    for (const CShiftRun r : {CShiftRun{0, 4, 3}, CShiftRun{4, 9, 2}, CShiftRun{9, 12, 1}, CShiftRun{12, 20, 0}})
        runs.Add(r);
    CShiftRuns cut = runs;
    // Columns 5 to 9 are cut out and renumbered from 0: four with shift 2 and one with shift 1.
    // Subtracting the smaller end shift, 1, leaves 1 and 0, and the spread of 1 is returned.
    EXPECT_EQ(NormalizeShiftRuns(cut, 5, 10, false), 1);
    ASSERT_EQ(cut.Size(), 2);
    EXPECT_EQ(cut[0], (CShiftRun{0, 4, 1}));
    EXPECT_EQ(cut[1], (CShiftRun{4, 5, 0}));
    CShiftRuns negated = runs;
    // The smaller end shift is taken off before the sign is turned, so 3 becomes -3 and 0 stays 0.
    // The returned spread remains positive.
    EXPECT_EQ(NormalizeShiftRuns(negated, 0, 20, true), 3);
    EXPECT_EQ(negated[0], (CShiftRun{0, 4, -3}));
    EXPECT_EQ(negated[3], (CShiftRun{12, 20, 0}));
    // The runs end at 20, so a range up to 21 is not covered.
    EXPECT_TRUE(Caught<CInternalError>([&] { NormalizeShiftRuns(runs, 3, 21, false); }));
}

// ---- the image parameters record ------------------------------------------

class SkewParams : public ImageToolsSettings {
protected:
    // A synthetic page at 1 degree, or a blank one, measured by the skew pump.
    CCalculateSkewPump* Measure(CPipeLine& line, bool text = true)
    {
        CSyntheticPageOptions options;
        options.width = 1200;
        options.height = 1600;
        options.angle = 1;
        options.text = text;
        const CSyntheticPage page(options);
        TBytes words(4 * page.RunLengthLines().size());
        std::memcpy(words.data(), page.RunLengthLines().data(), words.size());
        // Width and height must repeat those of the page options, since the source delivers only
        // run-length data without a size.
        CCalculateSkewPump* pump = CreateCalculateSkewPump(1, 1200, 1600, CImageResolution(300, 300), 3);
        AddPipe(line)->Attach(new PipeTesting::CSourcePump(words, 1 << 20))->Attach(pump);
        RunPipeLineToCompletion(line);
        // The pump is attached to the caller's line, so callers keep that line alive while they
        // read the result.
        return pump;
    }
};

TEST_F(SkewParams, TheRecordHoldsTheSkewAndTheSourceText)
{
    Switch(u"ImageFileLog").Set(true);
    FixClock();
    // The text given here is what the record carries as its source, so this has to come before the
    // record is made.
    InitializeImageTools(u"Pixwell", NObj::CString("Paperly 2.5 build 7"));
    CPipeLine line;
    CCalculateSkewPump* pump = Measure(line);
    const std::unique_ptr<CNimboImageParams> params = CreateImageParamsFromSkew(*pump, 3);
    // Three words, 64 bytes of text from offset 12 to 75, then three more words from 76: 12 + 64 +
    // 12 = 88.
    uint8_t bytes[88];
    params->Encode(bytes);
    // Puts the bytes together lowest first, so the check fixes the byte order of the record
    // whatever the machine's own is.
    const auto word = [&](int at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    EXPECT_EQ(word(0), 700);
    EXPECT_EQ(word(4), 88);
    EXPECT_EQ(word(8), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 12), "Paperly 2.5 build 7");
    EXPECT_EQ(word(76), pump->IsNotDependable() ? 0 : 1);
    EXPECT_EQ(word(80), pump->GetSkew().num);
    EXPECT_EQ(word(84), pump->GetSkew().den);
    // Text lines descending by 1 degree.
    EXPECT_EQ(word(76), 1);
    // 0.01745 is the tangent of 1 degree. The cast comes before the division, as dividing the
    // integers would give 0.
    EXPECT_NEAR(double(word(80)) / word(84), 0.01745, 0.001);
    CNimboImageParams back;
    back.Decode(bytes);
    EXPECT_EQ(back, *params);

    // Nothing to measure on a blank page: no skew, and not reliable.
    CPipeLine blank;
    const std::unique_ptr<CNimboImageParams> none = CreateImageParamsFromSkew(*Measure(blank, false), 1);
    EXPECT_EQ(none->reliable, 0);
    // No skew is written as 0/1, which keeps the denominator usable for a division.
    EXPECT_EQ(none->skew, (CSkewFraction{0, 1}));
}

TEST_F(SkewParams, ALongSourceTextIsCutAndLogged)
{
    Switch(u"ImageFileLog").Set(true);
    FixClock();
    const std::string text(70, 'x');
    InitializeImageTools(u"Pixwell", NObj::CString(text.c_str()));
    CPipeLine line;
    const std::unique_ptr<CNimboImageParams> params = CreateImageParamsFromSkew(*Measure(line), 1);
    // 63 characters and the terminating zero fill the 64 bytes of the text field.
    EXPECT_EQ(std::string(params->sourceInformation), std::string(63, 'x'));
    ShutdownImageTools();
    const std::u16string log = LogText("ImageLog.txt");
    const std::u16string warning = u"WARNING: ImageTools: SourceInformation of CNimboImageParams too long. "
                                   u"Truncated to '63' characters.\r\n";
    EXPECT_NE(log.find(warning), std::u16string::npos);
}

} // namespace
