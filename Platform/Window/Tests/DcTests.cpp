// The painter wrapper on real images, PDF writers and widgets: text anchors
// and metrics of DejaVu Sans at 96 dpi, background modes, clipping and the
// viewport origin, pens, mix modes and the exclusive-or drawing that undoes
// itself.

#include "PixelTestSupport.h"

#include "Wnd/Dc.h"
#include "Wnd/SystemMetrics.h"

#include <QBuffer>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QWidget>
#include <QFile>

#include <gtest/gtest.h>

using namespace Wnd;
using namespace WndTest;

namespace {

LogFont DejaVu(int height, bool italic = false)
{
    LogFont font;
    font.height = height;
    font.faceName = QStringLiteral("DejaVu Sans");
    font.italic = italic;
    return font;
}

class DcTest : public ::testing::Test {
protected:
    void SetUp() override { LoadDejaVu(); }
};

TEST_F(DcTest, TextAnchors)
{
    struct {
        int align;
        QPoint at;
    } const cases[] = {
        {TA_CENTER | TA_BASELINE, QPoint(50, 40)},
        {TA_RIGHT | TA_TOP, QPoint(50, 40)},
        {TA_LEFT | TA_BOTTOM, QPoint(50, 40)},
    };
    for (const auto& c : cases) {
        QImage image = WhiteImage(100, 80);
        {
            Dc dc(&image);
            EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
            dc.SelectFont(DejaVu(-16));
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextAlign(c.align);
            dc.ExtTextOut(c.at.x(), c.at.y(), 0, nullptr, QStringLiteral("H"));
        }
        const QRect ink = InkBox(image);
        ASSERT_FALSE(ink.isEmpty()) << c.align;
        switch (c.align) {
        case TA_CENTER | TA_BASELINE:
            EXPECT_EQ(ink.bottom(), 39);
            EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 50, 1);
            break;
        case TA_RIGHT | TA_TOP:
            EXPECT_LE(ink.right(), 49);
            EXPECT_GE(ink.top(), 40);
            break;
        default: // the cell's bottom, the descent below the baseline
            EXPECT_GE(ink.left(), 50);
            EXPECT_LE(ink.bottom(), 39 - 3);
        }
    }
}

TEST_F(DcTest, FontHeightsAndMetrics)
{
    QImage image = WhiteImage(10, 10);
    Dc dc(&image);
    dc.SelectFont(DejaVu(-16));
    EXPECT_EQ(dc.GetDeviceFont().Font().pixelSize(), 16);
    TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(m.internalLeading, m.height - 16);
    EXPECT_EQ(m.overhang, 0);
    EXPECT_EQ(dc.GetItalicAngle(), 0);
    EXPECT_EQ(dc.GetTextExtent(QStringLiteral("HH")), QSize(2 * dc.GetTextExtent(QStringLiteral("H")).width(), m.height));

    for (int cell : {20, 9, 57}) {
        dc.SelectFont(DejaVu(cell));
        EXPECT_NEAR(dc.GetTextMetrics().height, cell, 1) << cell;
    }
    dc.SelectFont(DejaVu(-16, true));
    EXPECT_EQ(QFontInfo(dc.GetDeviceFont().Font()).styleName(), QStringLiteral("Oblique"));
    EXPECT_EQ(dc.GetItalicAngle(), -110);

    // The metric-compatible faces stand in for the Windows ones, once.
    EXPECT_EQ(FontFamilyOf(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(FontFamilyOf(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(FontFamilyOf(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(FontFamilyOf(QStringLiteral("Liberation Sans")), QStringLiteral("Liberation Sans"));
    LogFont arial;
    arial.height = -12;
    arial.faceName = QStringLiteral("Arial") + QString(40, QLatin1Char('x'));
    EXPECT_EQ(DeviceFont(arial, &image).Description().faceName.size(), kMaxFaceName);
    arial.faceName = QStringLiteral("Arial");
    EXPECT_EQ(QFontInfo(DeviceFont(arial, &image).Font()).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(DcTest, OpaqueTextFillsItsCell)
{
    for (int mode : {OPAQUE, TRANSPARENT}) {
        QImage image = WhiteImage(100, 40);
        QSize extent;
        {
            Dc dc(&image);
            dc.SelectFont(DejaVu(-16));
            dc.SetBkColor(Qt::yellow);
            dc.SetTextColor(Qt::blue);
            dc.SetBkMode(mode);
            dc.ExtTextOut(10, 5, 0, nullptr, QStringLiteral("Ab"));
            extent = dc.GetTextExtent(QStringLiteral("Ab"));
        }
        const int yellow = CountPixels(image, QColor(Qt::yellow).rgb(), image.rect());
        if (mode == OPAQUE) {
            EXPECT_EQ(InkBox(image), QRect(QPoint(10, 5), extent));
            EXPECT_GT(yellow, extent.width() * extent.height() / 2);
        } else {
            EXPECT_EQ(yellow, 0);
            EXPECT_TRUE(QRect(QPoint(10, 5), extent).contains(InkBox(image)));
        }
    }
}

TEST_F(DcTest, ClippedAndOpaqueRectangles)
{
    QImage image = WhiteImage(100, 40);
    {
        Dc dc(&image);
        dc.SelectFont(DejaVu(-30));
        dc.SetBkMode(TRANSPARENT);
        const Rect clip(10, 10, 30, 20);
        dc.ExtTextOut(5, 0, ETO_CLIPPED, &clip, QStringLiteral("WWW"));
        const Rect box(60, 10, 90, 30);
        dc.SetBkColor(Qt::green);
        dc.ExtTextOut(0, 0, ETO_OPAQUE, &box, QString());
    }
    const QRect text = InkBox(image.copy(0, 0, 50, 40));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(QRect(10, 10, 20, 10).contains(text));
    EXPECT_EQ(CountPixels(image, QColor(Qt::green).rgb(), image.rect()), 30 * 20);
}

TEST_F(DcTest, EscapementTurnsTheTextCounterClockwise)
{
    QImage image = WhiteImage(80, 120);
    {
        Dc dc(&image);
        LogFont font = DejaVu(-16);
        font.escapement = 900;
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        dc.ExtTextOut(40, 100, 0, nullptr, QStringLiteral("HHHHH"));
    }
    const QRect ink = InkBox(image);
    // Upwards from the anchor; the cell's top, the anchor's side, is on the left.
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_LE(ink.bottom(), 100);
    EXPECT_GE(ink.left(), 40);
}

TEST_F(DcTest, ViewportOriginAndClipping)
{
    QImage image = WhiteImage(100, 100);
    {
        Dc dc(&image);
        EXPECT_EQ(dc.GetClipBox(), Rect(0, 0, 100, 100));
        dc.SetViewportOrg(QPoint(20, 10));
        EXPECT_EQ(dc.GetClipBox(), Rect(-20, -10, 80, 90));
        dc.IntersectClipRect(Rect(0, 0, 30, 30)); // the device's (20, 10, 50, 40)
        dc.SetViewportOrg(QPoint(0, 0));          // which the origin does not move
        EXPECT_EQ(dc.GetClipBox(), Rect(20, 10, 50, 40));
        EXPECT_TRUE(dc.RectVisible(Rect(45, 35, 60, 60)));
        EXPECT_FALSE(dc.RectVisible(Rect(50, 0, 60, 60)));
        dc.FillRect(Rect(0, 0, 100, 100), Qt::red);
        dc.ResetClip();
        dc.SetViewportOrg(QPoint(60, 60));
        dc.FillRect(Rect(0, 0, 10, 10), Qt::blue);
        dc.SelectClipRect(Rect(0, 0, 5, 5));
        dc.FillRect(Rect(-60, -60, 100, 100), Qt::green);
    }
    EXPECT_EQ(CountPixels(image, QColor(Qt::red).rgb(), image.rect()), 30 * 30);
    EXPECT_EQ(CountPixels(image, QColor(Qt::red).rgb(), QRect(20, 10, 30, 30)), 30 * 30);
    EXPECT_EQ(CountPixels(image, QColor(Qt::blue).rgb(), QRect(60, 60, 10, 10)), 100 - 25);
    EXPECT_EQ(CountPixels(image, QColor(Qt::green).rgb(), QRect(60, 60, 5, 5)), 25);
}

TEST_F(DcTest, LinesEndBeforeTheirEndPoint)
{
    const struct {
        std::vector<QPoint> points;
        bool closed;
        int pixels;
    } cases[] = {
        {{QPoint(2, 2), QPoint(12, 2)}, false, 10},
        {{QPoint(12, 2), QPoint(2, 2)}, false, 10},
        {{QPoint(2, 2), QPoint(2, 9)}, false, 7},
        {{QPoint(2, 2), QPoint(9, 9)}, false, 7},
        {{QPoint(2, 2), QPoint(12, 2), QPoint(12, 8)}, false, 16},
        {{QPoint(2, 2), QPoint(12, 2), QPoint(12, 8), QPoint(2, 8)}, true, 32},
    };
    for (const auto& c : cases) {
        QImage image = WhiteImage(20, 20);
        {
            Dc dc(&image);
            dc.Polyline(c.points, c.closed);
        }
        EXPECT_EQ(CountPixels(image, QColor(Qt::black).rgb(), image.rect()), c.pixels) << c.points.size();
        EXPECT_EQ(image.pixel(c.points.back()) == QColor(Qt::black).rgb(), c.closed);
    }
    QImage image = WhiteImage(20, 20);
    {
        Dc dc(&image);
        dc.MoveTo(QPoint(3, 5));
        dc.LineTo(QPoint(8, 5));
        dc.LineTo(QPoint(8, 9));
    }
    EXPECT_EQ(InkBox(image), QRect(QPoint(3, 5), QPoint(8, 8)));
}

TEST_F(DcTest, PensAndBrushes)
{
    const struct {
        const char* name;
        Pen pen;
        Brush brush;
        QRect ink;      // with GDI edges drawn out: right and bottom inside
        int penPixels;  // of the pen's colour
    } cases[] = {
        {"thin", Pen{PS_SOLID, 1, Qt::black}, Brush{BS_HOLLOW, Qt::white}, QRect(10, 10, 20, 20), 4 * 19},
        {"insideFrame", Pen{PS_INSIDEFRAME, 3, Qt::black}, Brush{BS_SOLID, Qt::red}, QRect(10, 10, 20, 20),
         20 * 20 - 14 * 14},
        {"wide", Pen{PS_SOLID, 3, Qt::black}, Brush{BS_HOLLOW, Qt::white}, QRect(9, 9, 22, 22), 22 * 22 - 16 * 16},
        {"dotted", Pen{PS_DOT, 1, Qt::black}, Brush{BS_HOLLOW, Qt::white}, QRect(10, 10, 20, 20), 4 * 19 / 2},
        {"nullPen", Pen{PS_NULL, 1, Qt::black}, Brush{BS_SOLID, Qt::red}, QRect(10, 10, 20, 20), 0},
    };
    for (const auto& c : cases) {
        QImage image = WhiteImage(40, 40);
        {
            Dc dc(&image);
            dc.SelectPen(c.pen);
            dc.SelectBrush(c.brush);
            dc.Rectangle(Rect(10, 10, 30, 30));
        }
        EXPECT_EQ(InkBox(image), c.ink) << c.name;
        EXPECT_EQ(CountPixels(image, QColor(Qt::black).rgb(), image.rect()), c.penPixels) << c.name;
        if (c.brush.style == BS_SOLID) {
            EXPECT_EQ(CountPixels(image, QColor(Qt::red).rgb(), image.rect()), 400 - c.penPixels) << c.name;
        }
        SaveShot(image, (std::string("Rectangle-") + c.name).c_str());
    }
}

// What an exclusive-or mode or the halftone band draws twice is undone, to
// the byte; once, it shows.
TEST_F(DcTest, ExclusiveOrDrawingUndoesItself)
{
    QImage original = WhiteImage(60, 60);
    {
        QPainter painter(&original);
        painter.fillRect(0, 0, 30, 60, QColor(12, 200, 40));
        painter.fillRect(30, 20, 30, 20, QColor(250, 5, 128));
    }
    const std::function<void(Dc&)> drawings[] = {
        [](Dc& dc) {
            dc.SetROP2(R2_XORPEN);
            dc.SelectPen(Pen{PS_DOT, 1, Qt::white});
            dc.SelectBrush(Brush{BS_HOLLOW, Qt::white});
            dc.Rectangle(Rect(5, 5, 50, 45));
        },
        [](Dc& dc) {
            dc.SetROP2(R2_NOTXORPEN);
            dc.SelectPen(Pen{PS_DOT, 1, Qt::black});
            dc.Polyline({QPoint(3, 3), QPoint(40, 10), QPoint(20, 50)}, true);
        },
        [](Dc& dc) {
            dc.SetROP2(R2_NOT);
            dc.SelectPen(Pen{PS_SOLID, 3, Qt::black});
            dc.SelectBrush(Brush{BS_SOLID, Qt::black});
            dc.Rectangle(Rect(8, 8, 30, 52));
        },
        [](Dc& dc) { dc.PatInvertHalftone(Rect(2, 25, 58, 29)); },
        [&original](Dc& dc) { dc.BitBlt(10, 10, 40, 40, original, 5, 0, SRCINVERT); },
    };
    int i = 0;
    for (const auto& draw : drawings) {
        QImage image = original;
        {
            Dc dc(&image);
            dc.SetViewportOrg(QPoint(1, 2));
            draw(dc);
        }
        EXPECT_NE(image, original) << i;
        if (i == 0)
            SaveShot(image, "XorRectangle");
        {
            Dc dc(&image);
            dc.SetViewportOrg(QPoint(1, 2));
            draw(dc);
        }
        EXPECT_EQ(image, original) << i;
        ++i;
    }
}

TEST_F(DcTest, SunkenEdgeAndSystemValues)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CYEDGE), 2);
    EXPECT_TRUE(GetSysColor(COLOR_BTNFACE).isValid());
    EXPECT_FALSE(GetSysColor(0).isValid());
    EXPECT_EQ(ColorFromRef(0x00804020), QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(RefFromColor(QColor(0x20, 0x40, 0x80)), 0x00804020u);

    QImage image = WhiteImage(30, 30);
    image.fill(Qt::magenta);
    {
        Dc dc(&image);
        dc.DrawSunkenEdge(Rect(5, 5, 25, 25));
    }
    EXPECT_EQ(image.pixel(5, 5), GetSysColor(COLOR_BTNSHADOW).rgb());
    EXPECT_EQ(image.pixel(6, 6), GetSysColor(COLOR_3DDKSHADOW).rgb());
    EXPECT_EQ(image.pixel(24, 24), GetSysColor(COLOR_BTNHIGHLIGHT).rgb());
    EXPECT_EQ(image.pixel(23, 23), GetSysColor(COLOR_3DLIGHT).rgb());
    // Two pixels of edge, nothing inside or outside.
    EXPECT_EQ(CountPixels(image, QColor(Qt::magenta).rgb(), QRect(7, 7, 16, 16)), 16 * 16);
    EXPECT_EQ(CountPixels(image, QColor(Qt::magenta).rgb(), image.rect()), 900 - (20 * 20 - 16 * 16));
}

TEST_F(DcTest, PrintingDevicesAndBorrowedPainters)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        Dc dc(&writer);
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 300);
        EXPECT_GT(dc.GetDeviceCaps(HORZRES), 2000);
        dc.SelectFont(DejaVu(-50));
        dc.ExtTextOut(100, 100, 0, nullptr, QStringLiteral("PDF"));
        // An exclusive-or band has nothing to invert on paper.
        dc.PatInvertHalftone(Rect(0, 0, 100, 100));
    }
    EXPECT_TRUE(pdf.startsWith("%PDF"));

    QImage image = WhiteImage(50, 50);
    {
        Dc dc(&image);
        EXPECT_FALSE(dc.IsPrinting());
        dc.SetPrinting(true);
        EXPECT_TRUE(dc.IsPrinting());
    }

    // A moved painter brings its origin; its own state comes back after.
    QImage target = WhiteImage(60, 40);
    QPainter painter(&target);
    painter.translate(-10, -5);
    painter.setClipRect(QRect(10, 5, 30, 30));
    painter.setPen(Qt::red);
    {
        Dc dc(painter);
        EXPECT_EQ(dc.GetViewportOrg(), QPoint(-10, -5));
        EXPECT_EQ(dc.GetClipBox(), Rect(10, 5, 40, 35));
        dc.FillRect(Rect(0, 0, 100, 100), Qt::blue);
        dc.SetViewportOrg(QPoint(0, 0));
    }
    EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(-10, -5));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    painter.end();
    EXPECT_EQ(InkBox(target), QRect(0, 0, 30, 30));
}

class PaintedWidget : public QWidget {
public:
    Rect clipBox;
    int dpi = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        Dc dc(this);
        clipBox = dc.GetClipBox();
        dpi = dc.GetDeviceCaps(LOGPIXELSY);
        dc.SetViewportOrg(QPoint(10, 10));
        dc.FillRect(Rect(0, 0, 20, 20), Qt::blue);
    }
};

TEST_F(DcTest, WidgetsAndPrinters)
{
    PaintedWidget widget;
    widget.resize(60, 40);
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(widget.clipBox, Rect(0, 0, 60, 40));
    EXPECT_EQ(widget.dpi, 96);
    EXPECT_EQ(CountPixels(shown, QColor(Qt::blue).rgb(), shown.rect()), 400);
    EXPECT_EQ(shown.pixel(10, 10), QColor(Qt::blue).rgb());

    const QString file = QString(TEST_OUTPUT_DIR) + "/Printed.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageMargins(QMarginsF(10, 20, 10, 10), QPageLayout::Millimeter);
    {
        Dc dc(&printer);
        EXPECT_TRUE(dc.IsPrinting());
        const int dpi = dc.GetDeviceCaps(LOGPIXELSX);
        EXPECT_EQ(dpi, printer.resolution());
        // The margins, as near as the printer keeps them (half a millimetre).
        EXPECT_NEAR(dc.GetDeviceCaps(PHYSICALOFFSETX), 10 / 25.4 * dpi, dpi / 50);
        EXPECT_NEAR(dc.GetDeviceCaps(PHYSICALOFFSETY), 20 / 25.4 * dpi, dpi / 50);
        dc.SelectFont(DejaVu(-100));
        dc.ExtTextOut(0, 0, 0, nullptr, QStringLiteral("Printed"));
    }
    QFile printed(file);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(4) == "%PDF");
}

} // namespace
