// The extra width of italic text and the rich edit's placement of its text.

#include "RichEditFormat.h"
#include "TextMetrics.h"

#include "FixedTextMetrics.h"
#include "GeometryPrint.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NObj;
using namespace NObj::Testing;
using UnsupTesting::CFixedMetrics;

namespace {

TEST(ExtraWidth, SlantOverTheCharacterHeightRoundedAwayFromZero)
{
    const struct {
        int angle, characterHeight, overhang, extra;
    } cases[] = {
        {0, 20, 0, 2},     // upright
        {0, 20, 3, 5},     // the overhang counts in full
        {-120, 20, 0, 6},  // tan 12 degrees * 20 = 4.25 pixels
        {120, 20, 0, -2},  // leaning left narrows
        {-110, 15, 0, 5},  // 2.915...: the tenths truncate to 29, which rounds to 3
        {-43, 20, 0, 4},   // 1.50...: 15 tenths round away from zero to 2
        {43, 20, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtraWidth(c.angle, c.characterHeight, c.overhang), c.extra) << c.angle << " " << c.characterHeight;

    CFixedMetrics italic;
    italic.italicAngle = -120;
    italic.ascent = 24;
    italic.internalLeading = 4;
    EXPECT_EQ(ExtraWidth(italic), 6);
    // The extent adds it to the advance, and the external leading to the cell.
    italic.externalLeading = 2;
    CSize size;
    EXPECT_EQ(TextExtentWithOverhang(italic, u"abc", size), 6);
    EXPECT_EQ(size, CSize(15 + 6, 16 + 2));
    EXPECT_EQ(TextExtentWithOverhang(CFixedMetrics(), u"", size), 2);
    EXPECT_EQ(size.cx, 2);
}

TEST(FontDescription, FaceNamesAreCutTo31Characters)
{
    const CUnicodeString forty(u'x', 40);
    EXPECT_EQ(CutFaceName(forty).Length(), 31);
    EXPECT_EQ(CutFaceName(u"Arial"), CUnicodeString(u"Arial"));
}

TEST(RichEditFormat, TwipsToPointsHalvesAwayFromZero)
{
    const std::pair<int, int> cases[] = {{210, 11}, {208, 10}, {200, 10}, {10, 1}, {9, 0}, {-210, -11}, {0, 0}};
    for (const auto& [twips, points] : cases)
        EXPECT_EQ(TwipsToPoints(twips), points) << twips;
}

TEST(RichEditFormat, TextWidthByTheWidestLineOrAsOneString)
{
    const CFixedMetrics m; // 5 pixels a character, extra width 2
    const struct {
        const char16_t* text;
        bool multiLine;
        int width;
    } cases[] = {
        {u"a\r\nbbbbbb\r\ncc", true, 6 * 5 + 2},
        {u"a\r\nbbbbbb\r\ncc", false, 13 * 5 + 2},
        {u"bbbbbb\r\n", true, 6 * 5 + 2},
        {u"\r\n\r\n", true, 2}, // empty lines still have the extra width
        {u"", true, 0},         // no line at all
        {u"", false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextWidth(m, c.text, c.multiLine), c.width) << Narrow(c.text) << " " << c.multiLine;
}

// A control that keeps what it is given less a fixed inset, recording each call.
struct CInsettingControl {
    explicit CInsettingControl(int inset_ = 0) : inset(inset_) {}

    int inset;
    std::vector<CRect> set;
    std::vector<bool> redrawn;

    TApplyFormattingRect Apply()
    {
        return [this](const CRect& r, bool redraw) {
            set.push_back(r);
            redrawn.push_back(redraw);
            return CRect(r.left + inset, r.top + inset, r.right - inset, r.bottom - inset);
        };
    }
};

TEST(RichEditFormat, FormattingRectCorrectsTheControlsInsetOnce)
{
    CInsettingControl insetting(2);
    EXPECT_EQ(SetFormattingRect(CRect(10, 10, 100, 50), insetting.Apply()), CRect(10, 10, 100, 50));
    EXPECT_EQ(insetting.set, (std::vector<CRect>{CRect(10, 10, 100, 50), CRect(8, 8, 102, 52)}));
    EXPECT_EQ(insetting.redrawn, (std::vector<bool>{false, true}));

    CInsettingControl exact;
    SetFormattingRect(CRect(10, 10, 100, 50), exact.Apply());
    EXPECT_EQ(exact.set.size(), 1u);

    // A control that grows what it is given would need an inverted rectangle.
    CInsettingControl growing(-30);
    EXPECT_EQ(SetFormattingRect(CRect(10, 10, 40, 50), growing.Apply()), CRect(-20, -20, 70, 80));
    EXPECT_EQ(growing.set.size(), 1u);
}

struct PlaceCase {
    const char* name;
    CRect client;
    int textWidth, lines, h, v;
    CRect placed; // of an exact control; the bottom is the current rectangle's
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormattingRectPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FormattingRectPlacement, PlacesTheTextByTheAlignments)
{
    const PlaceCase& c = GetParam();
    CFormattingInput in;
    in.client = c.client;
    in.current = CRect(c.client.left + 1, c.client.top + 1, c.client.right - 1, c.client.bottom - 1);
    in.textWidth = c.textWidth;
    in.lineCount = c.lines;
    in.textHeight = 10;
    in.externalLeading = 2;
    CInsettingControl exact;
    EXPECT_EQ(CalcFormattingRect(in, c.h, c.v, exact.Apply()), c.placed);
    // The horizontal placement reached the control, the vertical one did not.
    ASSERT_EQ(exact.set.size(), 1u);
    EXPECT_EQ(exact.set[0].left, c.placed.left);
    EXPECT_EQ(exact.set[0].right, c.placed.right);
    EXPECT_EQ(exact.set[0].top, in.current.top);
}

INSTANTIATE_TEST_SUITE_P(
    RichEditFormat, FormattingRectPlacement,
    ::testing::Values(
        PlaceCase{"Left", CRect(0, 0, 100, 30), 20, 1, TA_LEFT, TA_TOP, CRect(1, 1, 21, 29)},
        PlaceCase{"LeftTooWide", CRect(0, 0, 100, 30), 200, 1, TA_LEFT, TA_TOP, CRect(1, 1, 99, 29)},
        PlaceCase{"Right", CRect(0, 0, 100, 30), 20, 1, TA_RIGHT, TA_TOP, CRect(79, 1, 99, 29)},
        PlaceCase{"RightTooWide", CRect(0, 0, 100, 30), 200, 1, TA_RIGHT, TA_TOP, CRect(1, 1, 99, 29)},
        PlaceCase{"Centred", CRect(0, 0, 100, 30), 20, 1, TA_CENTER, TA_TOP, CRect(40, 1, 60, 29)},
        PlaceCase{"CentredTooWide", CRect(10, 0, 110, 30), 150, 1, TA_CENTER, TA_TOP, CRect(11, 1, 109, 29)},
        PlaceCase{"EmptyTextIsOnePixel", CRect(0, 0, 100, 30), 0, 1, TA_LEFT, TA_TOP, CRect(1, 1, 2, 29)},
        PlaceCase{"Bottom", CRect(0, 0, 100, 30), 20, 1, TA_LEFT, TA_BOTTOM, CRect(1, 19, 21, 29)},
        PlaceCase{"BottomTooManyLines", CRect(0, 10, 100, 40), 20, 5, TA_LEFT, TA_BOTTOM, CRect(1, 11, 21, 39)},
        PlaceCase{"Centre", CRect(0, 0, 100, 30), 20, 1, TA_LEFT, TA_BASELINE, CRect(1, 10, 21, 29)},
        PlaceCase{"CentreTwoLines", CRect(0, 0, 100, 30), 20, 2, TA_LEFT, TA_BASELINE, CRect(1, 4, 21, 29)},
        PlaceCase{"CentreTooManyLines", CRect(0, 0, 100, 30), 20, 3, TA_LEFT, TA_BASELINE, CRect(1, 1, 21, 29)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEditFormat, UnknownAlignmentIsAnInternalError)
{
    CFormattingInput in;
    in.client = CRect(0, 0, 100, 30);
    CInsettingControl exact;
    EXPECT_TRUE(Caught<CInternalError>([&] { CalcFormattingRect(in, 1, TA_TOP, exact.Apply()); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { CalcFormattingRect(in, TA_LEFT, 4, exact.Apply()); }));
}

} // namespace
