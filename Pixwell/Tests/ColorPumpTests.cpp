// Text and background colours of regions beside the black-and-white copy,
// and the recolouring of pixels near text or background, checked against a
// brute-force reference.

#include "ColorDetectionPump.h"
#include "PointRecolorPumps.h"

#include "ImageLogTestSupport.h"
#include "PictureTestSupport.h"

#include "PipeLine.h"
#include "TestPumps.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>

using NObj::CRect;
using PictureTesting::CPicture;
using PictureTesting::Region;
using PictureTesting::RunLengthLines;
using PictureTesting::TBytes;

namespace {

// The pump between an image source at input 0 and, when given, a mask
// source at input 1; what it writes at output 0.
TBytes Through(CPump* pump, const TBytes& image, const TBytes* mask, bool hasOutput)
{
    // Builds the whole line before running it: image source, pump under test and optional sink in
    // one chain, the optional mask source in a second one. Callers pass a pump fresh from new and
    // never delete it themselves.
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump(17);
    CPipe* pipe = line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(image, 29))->Attach(pump);
    // A sink that joins no pipe has to be deleted by hand, and its pointer must not be used after
    // that.
    if (hasOutput)
        pipe->Attach(sink);
    else
        delete sink;
    // Input 1 gets a pipe of its own, joined to the same pump before the line runs. Without a mask
    // that input stays unconnected.
    if (mask)
        line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(*mask, 12))->AttachReader(1, pump);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    // The sink is read only when it was attached, because the other branch above has deleted it.
    // The result is built while the line is still in scope.
    return hasOutput ? sink->received : TBytes();
}

// The defaulted comparison lets one EXPECT_EQ check both colours of a region together.
struct CColors {
    TColor text, background;
    friend bool operator==(const CColors&, const CColors&) = default;
};

std::vector<CColors> Detect(const CPicture& image, const CPicture& blackWhite, const std::vector<Rgn::CRegion>& regions,
                            const std::vector<int>& keys)
{
    // The raw pointer is kept because the colours are asked of the pump itself after the run. They
    // have to be fetched before the line goes out of scope.
    auto* pump = new CTextBackgroundColorPump(regions, keys, image.width, image.samples);
    CPipeLine line;
    const TBytes mask = RunLengthLines(blackWhite);
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(image.bytes, 37))->Attach(pump);
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(mask, 8))->AttachReader(1, pump);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    std::vector<CColors> colors(regions.size());
    // Colours come back by the index of the region in the caller's list, whatever the place of the
    // region on the page.
    for (std::size_t i = 0; i < regions.size(); ++i)
        pump->GetColors(static_cast<int>(i), colors[i].text, colors[i].background);
    return colors;
}

CPicture Filled(int width, int height, int samples, std::initializer_list<uint8_t> pixel)
{
    CPicture p{width, height, samples, {}};
    // The pixel is appended as it stands, so it must hold exactly as many bytes as there are
    // samples; nothing checks this.
    for (int i = 0; i < width * height; ++i)
        p.bytes.insert(p.bytes.end(), pixel.begin(), pixel.end());
    return p;
}

void Fill(CPicture& p, const CRect& rect, std::initializer_list<uint8_t> pixel)
{
    // The rectangle is half-open and is not clipped, so it must lie inside the picture. In a
    // picture 16 wide with 3 samples, pixel (4, 1) starts at byte (1 * 16 + 4) * 3 = 60.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            std::copy(pixel.begin(), pixel.end(), p.bytes.begin() + (static_cast<std::ptrdiff_t>(y) * p.width + x) * p.samples);
}

constexpr TColor kNone = CTextBackgroundColorPump::kNoColor;

} // namespace

// Mask value 1 stands for text under key 0, and key 1 swaps the two roles. A darkness d is
// expected back as the grey 255 - d in all three bytes, so 200 becomes 0x373737 and 30 becomes
// 0xE1E1E1.
TEST(TextBackgroundColors, AreTheLargestBinsOfTextAndBackground)
{
    // Grey darkness: white paper, a dark box of text 200 on background 30 in
    // the middle, white text on black at the right.
    CPicture grey = Filled(40, 12, 1, {0});
    CPicture blackWhite = Filled(40, 12, 1, {0});
    Fill(grey, CRect(10, 2, 20, 10), {30});
    Fill(grey, CRect(12, 4, 16, 8), {200});
    Fill(blackWhite, CRect(12, 4, 16, 8), {1});
    Fill(grey, CRect(25, 0, 40, 12), {250});
    Fill(grey, CRect(28, 3, 31, 9), {5});
    Fill(blackWhite, CRect(25, 0, 40, 12), {1});
    Fill(blackWhite, CRect(28, 3, 31, 9), {0});
    const Rgn::CRegion paper = Region({CRect(0, 0, 8, 12)});
    const Rgn::CRegion box = Region({CRect(10, 2, 20, 10)});
    const Rgn::CRegion inverse = Region({CRect(26, 1, 39, 11)});
    // The regions are neither sorted from left to right nor distinct. The inverse region occurs
    // with both keys, so its two results must be each other's swap, and the paper has no text
    // pixel, which leaves its text colour at kNone.
    const std::vector<CColors> found =
        Detect(grey, blackWhite, {box, paper, inverse, box, inverse}, {0, 0, 1, 0, 0});
    EXPECT_EQ(found[0], (CColors{(255 - 200) * 0x010101u, (255 - 30) * 0x010101u}));
    EXPECT_EQ(found[1], (CColors{kNone, 0xFFFFFFu}));
    // Inverse text: the white letters are the text.
    EXPECT_EQ(found[2], (CColors{(255 - 5) * 0x010101u, (255 - 250) * 0x010101u}));
    // Equal regions and keys, equal colours.
    EXPECT_EQ(found[3], found[0]);
    EXPECT_EQ(found[4], (CColors{(255 - 250) * 0x010101u, (255 - 5) * 0x010101u}));
}

// The top halves of 0x12, 0x34 and 0x56 are 1, 3 and 5. The bin holds them in the order first,
// third, second byte, hence 0x153. Decoding doubles each digit and puts the first byte lowest,
// hence 0x553311.
TEST(TextBackgroundColors, ColourBinsKeepTheTopFourBitsOfEachByte)
{
    const uint8_t pixel[3] = {0x12, 0x34, 0x56};
    EXPECT_EQ(CTextBackgroundColorPump::PixelBin(pixel, 3), 0x153);
    EXPECT_EQ(CTextBackgroundColorPump::DecodeBin(0x153, 3), 0x553311u);
    EXPECT_EQ(CTextBackgroundColorPump::DecodeBin(-1, 3), kNone);

    CPicture colour = Filled(16, 6, 3, {0xFF, 0x00, 0x00});
    Fill(colour, CRect(4, 1, 10, 5), {0x12, 0x34, 0x56});
    CPicture blackWhite = Filled(16, 6, 1, {0});
    Fill(blackWhite, CRect(4, 1, 10, 5), {1});
    // A grey pump alive beside the colour one.
    CTextBackgroundColorPump grey({Region({CRect(0, 0, 4, 4)})}, {0}, 16, 1);
    // Of the 96 pixels in the region 24 are text and 72 are background. The background bytes FF,
    // 00, 00 decode to 0x0000FF because the first byte is the lowest one of the colour.
    const std::vector<CColors> found = Detect(colour, blackWhite, {Region({CRect(0, 0, 16, 6)})}, {0});
    EXPECT_EQ(found[0], (CColors{0x553311u, 0x0000FFu}));
}

TEST(TextBackgroundColors, RefuseWhatTheyCannotCount)
{
    const Rgn::CRegion box = Region({CRect(0, 0, 4, 4)});
    // Each case breaks one precondition of the constructor and builds only a temporary, so the
    // error has to come from construction and not from a later run.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"kind 2", [&] { CTextBackgroundColorPump({box}, {0}, 8, 2); }},
        {"no region", [&] { CTextBackgroundColorPump({}, {}, 8, 1); }},
        {"a key missing", [&] { CTextBackgroundColorPump({box, box}, {0}, 8, 1); }},
        {"too wide", [&] { CTextBackgroundColorPump({box}, {0}, 32767, 1); }},
        {"an empty region", [&] { CTextBackgroundColorPump({Rgn::CRegion()}, {0}, 8, 1); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(make));
    }
}

class DetectionLog : public ImageToolsSettings {
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the switch and the clock are set before
        // InitializeImageTools is called. The test asserts that the log is really enabled after
        // this order of steps.
        ImageToolsSettings::SetUp();
        Switch(u"DetectColorHistogramLog").Set(true);
        FixClock();
        InitializeImageTools(u"Pixwell", NObj::CString());
    }
};

// The mask is all 0, so the three pixels count as background: two in bin 0 and one in bin 9. The
// 256 counts of each histogram fill 32 lines, and a tab follows each count, also the eighth of a
// line.
TEST_F(DetectionLog, BreaksItsLinesAfterEveryEighthCount)
{
    ASSERT_TRUE(DetectColorHistogramLog.IsEnabled());
    CPicture grey = Filled(3, 1, 1, {0});
    grey.bytes[2] = 9;
    Detect(grey, Filled(3, 1, 1, {0}), {Region({CRect(0, 0, 3, 1)})}, {0});
    std::u16string text = u"TextHistogram: \r\n";
    for (int i = 0; i < 256; ++i)
        text += i % 8 == 7 ? u"0\t\r\n" : u"0\t";
    text += u"\r\nBackgroundHistogram: \r\n";
    for (int i = 0; i < 256; ++i)
        text += std::u16string(i == 0 ? u"2\t" : i == 9 ? u"1\t" : u"0\t") + (i % 8 == 7 ? u"\r\n" : u"");
    text += u"\r\n";
    // Searching for the block instead of comparing the whole log lets other text stand around it.
    EXPECT_NE(LogText("DetectColorHistogramLog.txt").find(text), std::u16string::npos);
}

// ------------------------------------------------------------ recolouring

namespace {

// Every pixel of the entry's region within Chebyshev distance r of a mask
// pixel of the entry's kind, entries by bottom, later over earlier.
CPicture ReferenceRecolor(const CPicture& image, const CPicture& mask, std::vector<CPointEntry> entries)
{
    // A stable sort keeps the given order among entries with equal bottoms, which decides whose
    // colour wins where they overlap. The vector is taken by value, so the caller's order is
    // untouched.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CPointEntry& a, const CPointEntry& b) { return a.bounds.bottom < b.bounds.bottom; });
    // Colours are written to a copy while nearness is judged by the mask alone, so painting one
    // entry cannot change what the next one finds.
    CPicture out = image;
    for (int y = 0; y < image.height; ++y)
        for (const CPointEntry& e : entries)
            for (int x = 0; x < image.width; ++x) {
                if (!e.region.ContainsPoint(x, y))
                    continue;
                bool near = false;
                for (int dy = -e.radius; dy <= e.radius && !near; ++dy)
                    for (int dx = -e.radius; dx <= e.radius && !near; ++dx) {
                        // Neighbours outside the mask count neither as text nor as background.
                        // With radius 1 at pixel (0, 0) only 4 of the 9 places are looked at.
                        const int mx = x + dx, my = y + dy;
                        if (mx >= 0 && my >= 0 && mx < mask.width && my < mask.height)
                            near = (*mask.At(mx, my) != 0) == (e.flag == 1);
                    }
                if (near)
                    PaintPixel(out.bytes.data() + static_cast<std::size_t>(y) * image.width * image.samples, x,
                               image.samples, e.color);
            }
    return out;
}

} // namespace

// By bottom the entries are painted as fifth, second, third, first, fourth. The first and the
// fourth both end at 29, so their given order decides. Radii from 0 to 3 and a region of two
// rectangles are covered, and the fixed seed repeats the same pictures.
TEST(PointRecolor, ChangesExactlyThePixelsNearTextOrBackground)
{
    std::mt19937 random(21);
    for (int samples : {1, 3}) {
        const CPicture image = PictureTesting::RandomPicture(random, 37, 29, samples, false);
        const CPicture mask = PictureTesting::RandomPicture(random, 37, 29, 1, true);
        const std::vector<CPointEntry> entries = {
            MakePointEntry(Region({CRect(0, 0, 37, 29)}), 1, samples == 1 ? 0x202020 : 0x123456, 0),
            MakePointEntry(Region({CRect(3, 2, 20, 14), CRect(10, 14, 30, 20)}), 1, 0x404040, 1),
            MakePointEntry(Region({CRect(15, 5, 36, 27)}), 0, 0x606060, 2),
            MakePointEntry(Region({CRect(0, 20, 12, 29)}), 0, samples == 1 ? 0x808080 : 0x00FFFF, 3),
            MakePointEntry(Region({CRect(20, 0, 37, 3)}), 1, 0xA0A0A0, 3),
        };
        SCOPED_TRACE(samples);
        const TBytes lines = RunLengthLines(mask);
        EXPECT_EQ(Through(new CChangeColorPointPump(entries, 37, samples), image.bytes, &lines, true),
                  ReferenceRecolor(image, mask, entries).bytes);
    }
}

TEST(PointRecolor, WithoutAMaskJudgesThePixelsThemselves)
{
    // Darkness 126 is bright, 127 is not.
    const CPicture grey{4, 1, 1, {0, 126, 127, 255}};
    // The colour 0x101010 is stored as darkness 255 - 0x10 = 0xEF, and the background colour
    // 0xF0F0F0 below as 0x0F. That background region starts at x = 1, so the bright pixel 0 keeps
    // its value.
    const std::vector<CPointEntry> text = {MakePointEntry(Region({CRect(0, 0, 4, 1)}), 1, 0x101010, 0)};
    EXPECT_EQ(Through(new CChangeBWPointsPump(text, 4, 1), grey.bytes, nullptr, true), (TBytes{0, 126, 0xEF, 0xEF}));
    const std::vector<CPointEntry> background = {MakePointEntry(Region({CRect(1, 0, 4, 1)}), 0, 0xF0F0F0, 0)};
    EXPECT_EQ(Through(new CChangeBWPointsPump(background, 4, 1), grey.bytes, nullptr, true), (TBytes{0, 0x0F, 127, 255}));
    // Colour: bright by the top bit of the first byte.
    const TBytes colour = {0x80, 0, 0, 0x7F, 9, 9};
    // With three bytes a pixel the colour is written as it is, without turning it into darkness.
    // The region is four pixels wide and reaches past the row of two.
    EXPECT_EQ(Through(new CChangeBWPointsPump(text, 2, 3), colour, nullptr, true), (TBytes{0x80, 0, 0, 0x10, 0x10, 0x10}));
    // One byte a pixel takes grey colours only.
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(
        [] { CChangeBWPointsPump({MakePointEntry(Region({CRect(0, 0, 1, 1)}), 1, 0x102030, 0)}, 4, 1); }));
}
