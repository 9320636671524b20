// Field text and checkmark symbols painted on images at 96 dpi, in DejaVu
// Sans from Debian's font files.

#include "BlockPaint.h"
#include "CheckmarkSymbol.h"

#include "DcText.h"
#include "FieldFormat.h"
#include "FormCheckmarkBlock.h"
#include "Scaling.h"

#include "PixelTestSupport.h"
#include "Reports.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace NObj;
using namespace NObj::Testing;
using namespace WndTest;

namespace {

CPtr<CFormTextBlock> Field(int cells, int rows, int16_t h, int16_t v, int points = 10)
{
    CPtr<CFormTextBlock> field = TextField(cells, rows, h, v);
    field->SetFontName(u"DejaVu Sans");
    field->SetFontSize(points);
    return field;
}

// The field drawn into an image of the box's size, black on white.
QImage Drawn(const IFormatInfo* format, const CRect& box, const CUnicodeString& text, int insetX = 0,
             int insetY = 0, bool transparent = true)
{
    QImage image = WhiteImage(box.right + 10, box.bottom + 10);
    Wnd::Dc dc(&image);
    dc.SetBkColor(Qt::yellow);
    DrawBlockText(dc, 1, 1, format, box, text, insetX, insetY, transparent);
    return image;
}

class BlockPaint : public ::testing::Test {
protected:
    void SetUp() override { LoadDejaVu(); }
};

TEST_F(BlockPaint, CellsTakeTheirCellsByTheAlignment)
{
    const CRect box(0, 0, 100, 20);
    const struct {
        int16_t align;
        const char16_t* text;
        int firstCell, lastCell;
    } cases[] = {
        {ALIGN_RIGHT, u"ABC", 7, 9},
        {ALIGN_LEFT, u"ABC", 0, 2},
        {ALIGN_CENTER, u"ABC", 3, 5},
        {ALIGN_RIGHT, u"ABCDEFGHIJKL", 0, 9}, // the first ten
    };
    for (const auto& c : cases) {
        CPtr<CFormTextBlock> field = Field(10, 0, c.align, ALIGN_BASELINE);
        const QImage image = Drawn(field, box, c.text);
        const QRect ink = InkBox(image);
        EXPECT_GE(ink.left(), 10 * c.firstCell) << c.align;
        EXPECT_LT(ink.right(), 10 * (c.lastCell + 1)) << c.align;
        // Something in the first and the last cell taken.
        EXPECT_FALSE(InkBox(image.copy(10 * c.firstCell, 0, 10, 20)).isEmpty()) << c.align;
        EXPECT_FALSE(InkBox(image.copy(10 * c.lastCell, 0, 10, 20)).isEmpty()) << c.align;
    }
}

TEST_F(BlockPaint, RowsAndClipping)
{
    // Three lines in a two-row field: two rows inked, the third line nowhere.
    CPtr<CFormTextBlock> rows = Field(0, 2, ALIGN_LEFT, ALIGN_BASELINE);
    const QImage two = Drawn(rows, CRect(0, 0, 120, 40), u"Aa\r\nBb\r\nCc");
    EXPECT_FALSE(InkBox(two.copy(0, 0, 120, 20)).isEmpty());
    EXPECT_FALSE(InkBox(two.copy(0, 20, 120, 20)).isEmpty());
    EXPECT_TRUE(InkBox(two.copy(0, 40, 130, 10)).isEmpty());
    // The rows' texts are centred in their rows.
    const QRect first = InkBox(two.copy(0, 0, 120, 20));
    EXPECT_NEAR(first.center().y(), 10, 2);

    // A long free text stops at its row; a big font too.
    CPtr<CFormTextBlock> free = Field(0, 0, ALIGN_LEFT, ALIGN_TOP, 30);
    const CRect row(10, 10, 90, 30);
    const QImage clipped = Drawn(free, row, u"A long free text that never ends", 4, 2);
    const QRect ink = InkBox(clipped);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(10, 10, 80, 20).contains(ink));
    EXPECT_GE(ink.left(), 14); // the inset
    SaveShot(clipped, "LongFreeText");
}

TEST_F(BlockPaint, OpaqueCellsFillTheirCellsFreeTextNever)
{
    CPtr<CFormTextBlock> cells = Field(5, 0, ALIGN_LEFT, ALIGN_BASELINE);
    const QRgb yellow = QColor(Qt::yellow).rgb();
    EXPECT_GT(CountPixels(Drawn(cells, CRect(0, 0, 50, 20), u"12", 0, 0, false), yellow, QRect(0, 0, 60, 30)), 0);
    EXPECT_EQ(CountPixels(Drawn(cells, CRect(0, 0, 50, 20), u"12", 0, 0, true), yellow, QRect(0, 0, 60, 30)), 0);
    CPtr<CFormTextBlock> free = Field(0, 0, ALIGN_LEFT, ALIGN_BASELINE);
    EXPECT_EQ(CountPixels(Drawn(free, CRect(0, 0, 50, 20), u"12", 0, 0, false), yellow, QRect(0, 0, 60, 30)), 0);
}

TEST_F(BlockPaint, FitFontToBoxOnTheDevice)
{
    QImage image = WhiteImage(10, 10);
    Wnd::Dc dc(&image);
    CPtr<CFormTextBlock> field = Field(0, 2, ALIGN_LEFT, ALIGN_BASELINE, 40);
    FitFontToBox(dc, CRect(0, 0, 100, 40), field);
    // A 20-pixel cell of DejaVu Sans holds 17 pixels of character: 13 points.
    EXPECT_EQ(field->GetFontSize(), 13);
    const Wnd::LogFont previous = SelectBlockFont(dc, 1, 1, field);
    EXPECT_EQ(dc.GetFont().height, -17);
    EXPECT_LE(dc.GetTextMetrics().height, 20);
    EXPECT_EQ(dc.SelectFont(previous).faceName, QStringLiteral("DejaVu Sans"));
}

// Dark pixels: the text and the marks, not the green lines drawn under them.
QRect DarkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 128 && c.green() < 128 && c.blue() < 128)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// A filled form row as the view paints it: cells with their lines, a bold
// two-row free text with a line too many, a checkmark. Each piece stays in
// its box and the lines under the text are kept.
TEST_F(BlockPaint, AFilledFormRowKeepsEachFieldInItsBox)
{
    const QColor green(0, 160, 0);
    const CRect cellsBox(10, 10, 210, 34);
    const CRect freeBox(10, 44, 320, 100);
    const CRect markBox(230, 10, 254, 34);
    const CUnicodeString freeText(u"Vardenis Pavardenis\r\nGedimino pr. 1, Vilnius\r\nlost");
    const auto paint = [&](bool bold) {
        QImage image = WhiteImage(330, 110);
        Wnd::Dc dc(&image);
        dc.SelectPen(Wnd::Pen{Wnd::PS_SOLID, 1, green});
        dc.SelectBrush(Wnd::Brush{Wnd::BS_HOLLOW, Qt::white});
        dc.Rectangle(Unsup::ToWnd(cellsBox));
        for (int k = 1; k < 10; ++k) {
            const int x = cellsBox.left + MulDiv(cellsBox.Width(), k, 10);
            dc.MoveTo(QPoint(x, cellsBox.top));
            dc.LineTo(QPoint(x, cellsBox.bottom));
        }
        CPtr<CFormTextBlock> cells = Field(10, 0, ALIGN_RIGHT, ALIGN_BASELINE, 12);
        DrawBlockText(dc, 1, 1, cells, cellsBox, u"ŠĖŲ42", 0, 2, true);
        dc.Rectangle(Unsup::ToWnd(freeBox));
        CPtr<CFormTextBlock> free = Field(0, 2, ALIGN_CENTER, ALIGN_BASELINE, 14);
        if (bold)
            free->SetAttributes(-1, FORMAT_BOLD);
        DrawBlockText(dc, 1, 1, free, freeBox, freeText, 2, 0, true);
        CPtr<CFormCheckmarkBlock> mark = new CFormCheckmarkBlock;
        mark->SetChecked(1);
        dc.Rectangle(Unsup::ToWnd(markBox));
        DrawCheckmark(mark, dc, markBox);
        return image;
    };
    const QImage image = paint(true);
    const QRect whole = image.rect();

    // Five characters right-aligned in ten cells: the last five inked, the
    // accents of Š, Ė and Ų inside the box.
    const QRect cellsInk = DarkBox(image, ToQRect(cellsBox));
    ASSERT_FALSE(cellsInk.isEmpty());
    EXPECT_GT(cellsInk.top(), cellsBox.top);
    EXPECT_LT(cellsInk.bottom(), cellsBox.bottom);
    for (int k = 0; k < 10; ++k) {
        const QRect cell(cellsBox.left + 20 * k + 2, cellsBox.top + 1, 16, cellsBox.Height() - 2);
        EXPECT_EQ(DarkBox(image, cell).isEmpty(), k < 5) << "cell " << k;
    }
    // Transparent text leaves the cell lines whole: green, or ink over green,
    // from top to bottom, never the paper's white.
    for (int k = 1; k < 10; ++k) {
        const int x = cellsBox.left + 20 * k;
        for (int y = cellsBox.top; y < cellsBox.bottom; ++y) {
            const QColor c = image.pixelColor(x, y);
            EXPECT_TRUE(c.red() < 128 && c.blue() < 128) << "line " << k << " at " << y;
        }
    }

    // Two centred rows inked, the third line nowhere: nothing dark below the box.
    const QRect freeInk = DarkBox(image, ToQRect(freeBox).adjusted(1, 1, -1, -1));
    ASSERT_FALSE(freeInk.isEmpty());
    EXPECT_NEAR(freeInk.center().x(), ToQRect(freeBox).center().x(), 3);
    const int middle = freeBox.top + freeBox.Height() / 2;
    EXPECT_FALSE(DarkBox(image, QRect(freeBox.left + 1, freeBox.top + 1, freeBox.Width() - 2, middle - freeBox.top - 1))
                     .isEmpty());
    EXPECT_FALSE(DarkBox(image, QRect(freeBox.left + 1, middle, freeBox.Width() - 2, freeBox.bottom - middle - 1))
                     .isEmpty());
    EXPECT_TRUE(DarkBox(image, QRect(0, freeBox.bottom, whole.width(), whole.height() - freeBox.bottom)).isEmpty());
    // Bold strokes ink more than the regular ones.
    const QImage regular = paint(false);
    EXPECT_GT(CountPixels(image, QColor(Qt::black).rgb(), ToQRect(freeBox)),
              CountPixels(regular, QColor(Qt::black).rgb(), ToQRect(freeBox)));

    // The checkmark inside its box, nothing dark between the fields.
    const QRect markInk = DarkBox(image, ToQRect(markBox).adjusted(1, 1, -1, -1));
    ASSERT_FALSE(markInk.isEmpty());
    EXPECT_TRUE(ToQRect(markBox).contains(markInk));
    EXPECT_TRUE(DarkBox(image, QRect(cellsBox.right + 1, 0, markBox.left - cellsBox.right - 1, freeBox.top)).isEmpty());
    EXPECT_TRUE(DarkBox(image, QRect(markBox.right + 1, 0, whole.width() - markBox.right - 1, freeBox.top)).isEmpty());
    SaveShot(image, "FilledFormRow");
}

TEST(CheckmarkGlyph, TheSymbolTable)
{
    const struct {
        int style;
        char16_t character;
    } cases[] = {{0, 0xFC}, {1, 0xFB}, {5, 0x6E}, {6, 0x6C}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetCheckmarkGlyph(c.style).character, c.character);
        EXPECT_EQ(Text(GetCheckmarkGlyph(c.style).fontName), u"Wingdings");
    }
    EXPECT_TRUE(Caught<CInternalError>([] { GetCheckmarkGlyph(2); }));
}

TEST(CheckmarkGlyph, SymbolsInsideTheirBoxCentred)
{
    for (int style : {0, 1, 5, 6}) {
        CPtr<CFormCheckmarkBlock> field = new CFormCheckmarkBlock;
        field->SetSymbol(style);
        field->SetChecked(1);
        QImage image = WhiteImage(40, 40);
        {
            Wnd::Dc dc(&image);
            dc.SetTextColor(Qt::black);
            DrawCheckmark(field, dc, CRect(10, 10, 30, 30));
        }
        const QRect ink = InkBox(image);
        ASSERT_FALSE(ink.isEmpty()) << style;
        EXPECT_TRUE(QRect(11, 11, 18, 18).contains(ink)) << style;
        EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 20, 1) << style;
        EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2.0, 20, 1) << style;
        // The tick leaves its middle free; the cross and the filled ones cover it.
        EXPECT_EQ(image.pixel(20, 20) == QColor(Qt::black).rgb(), style != 0) << style;
        SaveShot(image.scaled(160, 160), ("Checkmark" + std::to_string(style)).c_str());
    }
}

TEST(CheckmarkGlyph, UncheckedOrTooSmallInksNothing)
{
    CPtr<CFormCheckmarkBlock> field = new CFormCheckmarkBlock;
    field->SetSymbol(6);
    QImage image = WhiteImage(40, 40);
    {
        Wnd::Dc dc(&image);
        DrawCheckmark(field, dc, CRect(10, 10, 30, 30));
        field->SetChecked(1);
        DrawCheckmark(field, dc, CRect(10, 10, 12, 12));
        DrawCheckmark(field, dc, CRect(30, 30, 20, 20));
    }
    EXPECT_TRUE(InkBox(image).isEmpty());

    // A wide box keeps the symbol's cell square in its middle; the text
    // colour draws it.
    {
        Wnd::Dc dc(&image);
        dc.SetTextColor(Qt::red);
        DrawCheckmarkGlyph(dc, CRect(0, 10, 40, 30), 0x6E, u"Wingdings");
    }
    const QRect ink = InkBox(image);
    EXPECT_TRUE(QRect(10, 10, 20, 20).contains(ink));
    EXPECT_EQ(image.pixel(20, 20), QColor(Qt::red).rgb());
}

} // namespace
