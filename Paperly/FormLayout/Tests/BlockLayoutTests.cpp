// Field text layout over fixed metrics: fonts at a scale, rows and cells,
// the anchor of aligned text, the runs of a field's text, fitting the font.

#include "BlockLayout.h"

#include "FieldFormat.h"

#include "FixedTextMetrics.h"
#include "GeometryPrint.h"
#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;
using UnsupTesting::CFixedDevice;
using UnsupTesting::CFixedMetrics;

namespace {

std::u16string Texts(const TTextRuns& runs)
{
    std::u16string joined;
    for (const CTextRun& run : runs)
        joined += std::u16string(run.text.Ptr()) + u"|";
    return joined;
}

TEST(BlockLayout, FontOfTheFieldAtAScale)
{
    CPtr<CFormTextBlock> field = TextField(0, 0);
    field->SetFontName(CUnicodeString(u'F', 40));
    field->SetFontSize(12);
    CLogFont font = GetBlockLogFont(96, 1, 1, field);
    EXPECT_EQ(font.height, -16);
    EXPECT_EQ(font.weight, 400);
    EXPECT_FALSE(font.italic || font.underline || font.strikeOut);
    EXPECT_EQ(font.faceName, CUnicodeString(u'F', 31));
    EXPECT_EQ(GetBlockLogFont(96, 3, 2, field).height, -24);
    EXPECT_EQ(GetBlockLogFont(300, 1, 1, field).height, -50);

    field->SetAttributes(-1, FORMAT_BOLD | FORMAT_ITALIC | FORMAT_UNDERLINE | FORMAT_STRIKEOUT);
    font = GetBlockLogFont(96, 1, 1, field);
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.italic && font.underline && font.strikeOut);
}

TEST(BlockLayout, CellsAndRowsShareTheirEdges)
{
    const CRect r(10, 20, 110, 50);
    std::vector<int> widths;
    int previous = r.left;
    for (int i = 0; i < 3; ++i) {
        const CRect cell = GetCellRect(r, 3, i);
        EXPECT_EQ(cell.left, previous);
        EXPECT_EQ(cell.top, r.top);
        EXPECT_EQ(cell.bottom, r.bottom);
        widths.push_back(cell.Width());
        previous = cell.right;
    }
    EXPECT_EQ(widths, (std::vector<int>{33, 34, 33}));
    EXPECT_EQ(previous, r.right);
    EXPECT_EQ(GetRowRect(r, 3, 0), CRect(10, 20, 110, 30));
    EXPECT_EQ(GetRowRect(r, 4, 1), CRect(10, 28, 110, 35)); // 7.5 rounds away from zero
    EXPECT_EQ(GetRowRect(r, 4, 3), CRect(10, 43, 110, 50));

    for (const auto& [n, i] : {std::pair{3, 3}, std::pair{3, -1}, std::pair{0, 0}}) {
        EXPECT_TRUE(Caught<CInternalError>([&] { GetCellRect(r, n, i); })) << n << " " << i;
        EXPECT_TRUE(Caught<CInternalError>([&] { GetRowRect(r, n, i); })) << n << " " << i;
    }
}

TEST(BlockLayout, TextOriginByTheAnchors)
{
    CFixedMetrics m; // height 16, ascent 13, extra width 2
    const CRect r(0, 0, 100, 40);
    const struct {
        int h, v;
        CPoint origin;
    } cases[] = {
        {TA_LEFT, TA_TOP, CPoint(0, 0)},
        {TA_RIGHT, TA_TOP, CPoint(98, 0)},
        {TA_CENTER, TA_BOTTOM, CPoint(50, 40)},
        {TA_CENTER, TA_BASELINE, CPoint(50, 25)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextOrigin(m, r, c.h, c.v), c.origin) << c.h << " " << c.v;
    // An italic font's slant moves right-aligned and centred text left.
    m.italicAngle = -120;
    m.ascent = 23; // character height 20: extra width 6
    EXPECT_EQ(GetTextOrigin(m, r, TA_RIGHT, TA_TOP).x, 94);
    EXPECT_EQ(GetTextOrigin(m, r, TA_CENTER, TA_TOP).x, 48);
    // A font leaning left: extra width -2.
    m.italicAngle = 120;
    EXPECT_EQ(GetTextOrigin(m, r, TA_CENTER, TA_TOP).x, 52);

    EXPECT_TRUE(Caught<CInternalError>([&] { GetTextOrigin(m, r, 1, TA_TOP); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { GetTextOrigin(m, r, TA_LEFT, 16); }));
}

struct CellCase {
    const char* name;
    int cells;
    int16_t align;
    const char16_t* line;
    std::vector<int> cellsTaken;
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class CellLines : public ::testing::TestWithParam<CellCase> {};

// Each character is centred in its own cell of the 10-pixel cells.
TEST_P(CellLines, OneCharacterACellByTheAlignment)
{
    const CellCase& c = GetParam();
    CPtr<CFormTextBlock> field = TextField(c.cells, 0, c.align);
    const CRect box(0, 0, 10 * c.cells, 20);
    const CBlockTextLayout layout = LayoutBlockText(CFixedDevice(), 1, 1, field, box, c.line, 0, 0, true);
    std::vector<int> taken;
    std::u16string text;
    for (const CTextRun& run : layout.runs) {
        EXPECT_EQ((run.origin.x - 5) % 10, 0) << run.origin.x;
        taken.push_back(run.origin.x / 10);
        text += run.text.Ptr();
        EXPECT_EQ(run.align, TA_CENTER | TA_BASELINE);
        EXPECT_EQ(run.clip, box);
    }
    EXPECT_EQ(taken, c.cellsTaken);
    EXPECT_EQ(text, std::u16string(c.line).substr(0, c.cellsTaken.size()));
}

INSTANTIATE_TEST_SUITE_P(
    BlockLayout, CellLines,
    ::testing::Values(CellCase{"Left", 10, ALIGN_LEFT, u"abc", {0, 1, 2}},
                      CellCase{"Right", 10, ALIGN_RIGHT, u"abc", {7, 8, 9}},
                      CellCase{"Centred", 10, ALIGN_CENTER, u"abc", {3, 4, 5}},
                      CellCase{"CentredOddRoom", 10, ALIGN_CENTER, u"abcd", {3, 4, 5, 6}},
                      CellCase{"RightTooLong", 3, ALIGN_RIGHT, u"abcde", {0, 1, 2}},
                      CellCase{"CentredTooLong", 3, ALIGN_CENTER, u"abcde", {0, 1, 2}},
                      CellCase{"Empty", 3, ALIGN_LEFT, u"", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockLayout, LinesBeyondTheRowsAreLeftOut)
{
    CPtr<CFormTextBlock> field = TextField(0, 2, ALIGN_LEFT, ALIGN_TOP);
    const CRect box(0, 0, 100, 40);
    const CBlockTextLayout layout =
        LayoutBlockText(CFixedDevice(), 1, 1, field, box, u"one\r\ntwo\r\nthree", 0, 0, false);
    EXPECT_EQ(Texts(layout.runs), u"one|two|");
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_EQ(layout.runs[0].origin, CPoint(0, 0));
    EXPECT_EQ(layout.runs[0].clip, CRect(0, 0, 100, 20));
    EXPECT_EQ(layout.runs[1].origin, CPoint(0, 20));
    EXPECT_EQ(layout.runs[1].clip, CRect(0, 20, 100, 40));
    // Free text is drawn over the page whatever the caller asks.
    EXPECT_TRUE(layout.runs[0].transparent && layout.runs[1].transparent);

    // Without the multiple-rows flag the whole text is the one line.
    field->SetHasMultipleRows(0);
    EXPECT_EQ(Texts(LayoutBlockText(CFixedDevice(), 1, 1, field, box, u"one\r\ntwo", 0, 0, true).runs),
              u"one\r\ntwo|");
}

TEST(BlockLayout, InsetsShrinkFreeTextButCellsOnlyVertically)
{
    const CRect box(0, 0, 100, 40);
    CPtr<CFormTextBlock> free = TextField(0, 0, ALIGN_LEFT, ALIGN_TOP);
    const CTextRun run = LayoutBlockText(CFixedDevice(), 1, 1, free, box, u"x", 7, 3, true).runs.at(0);
    EXPECT_EQ(run.origin, CPoint(7, 3));
    EXPECT_EQ(run.clip, box);
    EXPECT_EQ(GetFreeTextRect(CRect(0, 0, 10, 10), 7, 6), CRect(7, 6, 7, 6));

    CPtr<CFormTextBlock> cells = TextField(10, 0, ALIGN_LEFT, ALIGN_TOP);
    const TTextRuns plain = LayoutBlockText(CFixedDevice(), 1, 1, cells, box, u"ab", 0, 0, false).runs;
    const TTextRuns inset = LayoutBlockText(CFixedDevice(), 1, 1, cells, box, u"ab", 7, 3, false).runs;
    ASSERT_EQ(inset.size(), 2u);
    EXPECT_EQ(inset[0].origin, CPoint(plain[0].origin.x, 3));
    EXPECT_EQ(inset[1].origin, CPoint(plain[1].origin.x, 3));
    EXPECT_FALSE(inset[0].transparent);
}

TEST(BlockLayout, TheFontAskedForIsTheFieldsAtTheScale)
{
    CPtr<CFormTextBlock> field = TextField(0, 0);
    field->SetFontName(u"Arial");
    field->SetFontSize(10);
    CFixedDevice device;
    const CBlockTextLayout layout = LayoutBlockText(device, 2, 1, field, CRect(0, 0, 100, 40), u"x", 0, 0, true);
    ASSERT_EQ(device.asked.size(), 1u);
    EXPECT_EQ(device.asked[0], layout.font);
    EXPECT_EQ(layout.font.height, -27);
    EXPECT_EQ(layout.font.faceName, CUnicodeString(u"Arial"));
}

TEST(BlockLayout, FitFontToBoxFillsOneRow)
{
    CFixedDevice device;
    device.metrics.height = 20;
    device.metrics.internalLeading = 3;
    CPtr<CFormTextBlock> field = TextField(0, 2);
    field->SetFontSize(30);
    field->SetAttributes(-1, FORMAT_BOLD);
    FitFontToBox(device, CRect(0, 0, 100, 40), field);
    ASSERT_EQ(device.asked.size(), 1u);
    EXPECT_EQ(device.asked[0].height, 20); // a cell height
    EXPECT_EQ(device.asked[0].weight, 700);
    EXPECT_EQ(field->GetFontSize(), 13); // 17 pixels at 96 dpi

    // A row lower than a pixel, or a font without room, keeps the size.
    field->SetRowsCount(50);
    FitFontToBox(device, CRect(0, 0, 100, 40), field);
    EXPECT_EQ(device.asked.size(), 1u);
    device.metrics.internalLeading = 20;
    field->SetRowsCount(1);
    FitFontToBox(device, CRect(0, 0, 100, 40), field);
    EXPECT_EQ(device.asked.size(), 2u);
    EXPECT_EQ(field->GetFontSize(), 13);
}

TEST(BlockLayout, SplitBlockTextByTheFieldsFlags)
{
    CPtr<CFormTextBlock> field = TextField(0, 2);
    CArray<CUnicodeString> lines;
    int lineCount = -1;
    EXPECT_EQ(SplitBlockText(field, u"a\r\nb\r\nc", lines, lineCount), CUnicodeString(u"a\r\nb"));
    EXPECT_EQ(lineCount, 3);
    EXPECT_EQ(lines.Size(), 3);
    field->SetHasMultipleRows(0);
    lineCount = -1;
    EXPECT_EQ(SplitBlockText(field, u"a\r\nb\r\nc", lines, lineCount), CUnicodeString(u"a\r\nb\r\nc"));
    EXPECT_EQ(lineCount, -1);
    EXPECT_EQ(GetBlockRows(field), 1);
}

} // namespace
