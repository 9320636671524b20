// The drawing and text helpers of the support layer on real images: font
// metrics through the layout seam, text extents with the italic overhang,
// disabled text, and bitmaps lent out as device contexts.

#include "BitmapExt.h"
#include "DcText.h"
#include "GdiTools.h"

#include "LibraryMessages.h"
#include "ObjectChecks.h"
#include "PixelTestSupport.h"
#include "Reports.h"

#include "Wnd/SystemMetrics.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

using namespace NObj;
using namespace NObj::Testing;
using namespace WndTest;

namespace {

// Checks text measuring, embossed text and bitmap drawing against small images held in memory, by
// numbers and by single pixels. The Drawing tests select a DejaVu Sans font into a device context
// over such an image and compare the helpers with the context's own metrics. The BitmapExt tests
// need no font: they follow a bitmap through lending its context, drawing, and release, and then
// through the calls it refuses. Device contexts that draw text or copy a bitmap for a pixel check
// sit in an inner block, so that they end before the pixels are read.
Wnd::LogFont DejaVu(int height, bool italic = false)
{
    Wnd::LogFont font;
    font.height = height;
    font.faceName = QStringLiteral("DejaVu Sans");
    font.italic = italic;
    return font;
}

class Drawing : public ::testing::Test {
protected:
    // Expected numbers such as an overhang of 2 or an angle of -110 hold for this font, so it is
    // loaded before each test.
    void SetUp() override { LoadDejaVu(); }
};

TEST_F(Drawing, ResolutionOfDevicesAndTheScreen)
{
    // Without a device the resolution is the screen's, 96 dots per inch.
    EXPECT_EQ(GetLogPixelsY(nullptr), 96);
    QImage image = WhiteImage(10, 10);
    // 11811 dots per metre times 0.0254 metres per inch is 299.9994, which has to come out as 300.
    image.setDotsPerMeterY(11811); // 300 dpi
    Wnd::Dc dc(&image);
    EXPECT_EQ(GetLogPixelsY(&dc), 300);
    // 12 points at 300 dpi are 12 * 300 / 72 = 50 pixels. The sign turns in each direction, as a
    // negative font height means the character height.
    EXPECT_EQ(PointsToPixels(12, &dc, rational(1)), -50);
    EXPECT_EQ(PixelsToPoints(-50, &dc, rational(1)), 12);
    // At the screen's 96 dpi the same 12 points are 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(PointsToPixels(12, nullptr, rational(1)), -16);
    EXPECT_EQ(PixelsToPoints(16, nullptr, rational(1)), -12);
}

TEST_F(Drawing, MetricsThroughTheLayoutSeam)
{
    QImage image = WhiteImage(10, 10);
    Wnd::Dc dc(&image);
    dc.SelectFont(DejaVu(-16));
    const Unsup::CDcTextMetrics upright(dc);
    const Wnd::TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(upright.Height(), m.height);
    EXPECT_EQ(upright.Ascent(), m.ascent);
    // A height of -16 asks for characters of 16 pixels without the internal leading, so the
    // leading is whatever the full height has beyond 16.
    EXPECT_EQ(upright.InternalLeading(), m.height - 16);
    EXPECT_EQ(upright.ItalicAngle(), 0);
    EXPECT_EQ(upright.DpiY(), 96);
    EXPECT_EQ(upright.TextWidth(u"Ąžuolas"), dc.GetTextExtent(QStringLiteral("Ąžuolas")).width());

    // Another font of the device without selecting it.
    CLogFont oblique;
    oblique.height = -16;
    oblique.italic = true;
    oblique.faceName = u"DejaVu Sans";
    const std::unique_ptr<ITextMetrics> italic = Unsup::CDcTextDevice(dc).MetricsOf(oblique);
    // In tenths of a degree, negative for a slant to the right.
    EXPECT_EQ(italic->ItalicAngle(), -110);
    // Measuring the oblique font must leave the selected upright one in place.
    EXPECT_EQ(dc.GetFont(), DejaVu(-16));
    EXPECT_EQ(Unsup::FromWnd(Unsup::ToWnd(oblique)), oblique);
}

TEST_F(Drawing, ExtentsWithTheOverhang)
{
    QImage image = WhiteImage(10, 10);
    Wnd::Dc dc(&image);
    dc.SelectFont(DejaVu(-16));
    EXPECT_EQ(GetItalicOverhang(dc), 2);
    // The overhang is added even to an empty text.
    EXPECT_EQ(GetTextWidthWithOverhang(&dc, u""), 2);
    CSize size;
    EXPECT_EQ(GetTextExtentWithOverhang(&dc, u"Text", size), 2);
    EXPECT_EQ(size, CSize(dc.GetTextExtent(QStringLiteral("Text")).width() + 2,
                          dc.GetTextMetrics().height + dc.GetTextMetrics().externalLeading));

    // -11 degrees over 13 pixels of character: 2.5 pixels, tenths truncated to 25, rounded to 3.
    dc.SelectFont(DejaVu(-16, true));
    const Wnd::TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(GetItalicOverhang(dc), ExtraWidth(-110, m.ascent - m.internalLeading, 0));
    // The slant must add to the 2 pixels that the upright font already gets.
    EXPECT_GT(GetItalicOverhang(dc), 2);
    // Unlike the resolution helpers, the extent has no screen to fall back on when the context is
    // null.
    EXPECT_TRUE(Caught<CInternalError>([] { GetTextWidthWithOverhang(nullptr, u"x"); }));
}

TEST_F(Drawing, DisabledTextIsEmbossed)
{
    // A highlight of pure red and a grey of pure blue on black tell the two
    // passes apart, whatever the edges blend.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Light, Qt::red);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::blue);
    QApplication::setPalette(palette);
    QImage image = WhiteImage(120, 40);
    image.fill(Qt::black);
    {
        Wnd::Dc dc(&image);
        dc.SelectFont(DejaVu(-16));
        // Green is used by neither pass, so a green pixel would show that the context's own text
        // colour got into the drawing.
        dc.SetTextColor(Qt::green);
        DrawDisabledText(dc, u"Off", CRect(0, 0, 120, 40));
        EXPECT_EQ(dc.GetTextColor(), QColor(Qt::green));
        EXPECT_EQ(dc.GetBkMode(), Wnd::OPAQUE);
        EXPECT_EQ(dc.GetTextAlign(), Wnd::TA_LEFT | Wnd::TA_TOP);
    }
    QApplication::setPalette(saved);
    // Both boxes start empty and grow by each pixel that has any of their colour, so blended edge
    // pixels count too.
    QRect highlight, grey;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red())
                highlight |= QRect(x, y, 1, 1);
            if (c.blue())
                grey |= QRect(x, y, 1, 1);
            EXPECT_EQ(c.green(), 0);
        }
    ASSERT_FALSE(grey.isEmpty());
    // The highlight ends exactly one pixel to the right and below the grey; its left and top edges
    // need only not come before the grey's.
    EXPECT_EQ(highlight.bottomRight(), grey.bottomRight() + QPoint(1, 1));
    EXPECT_GE(highlight.left(), grey.left());
    EXPECT_GE(highlight.top(), grey.top());
    // The text is centred in the 120 by 40 rectangle, give or take the shape of its letters.
    EXPECT_NEAR(grey.center().x(), 60, 2);
    EXPECT_NEAR(grey.center().y(), 20, 3);
    SaveShot(image.scaled(360, 120), "DisabledText");
}

TEST(BitmapExt, DrawsAndLendsItself)
{
    QImage picture = WhiteImage(20, 10);
    picture.fill(Qt::red);
    CBitmapExt bitmap(picture);
    EXPECT_EQ(bitmap.GetSize(), CSize(20, 10));

    // Drawing into it through the lent context.
    Wnd::Dc* memory = bitmap.GetMemoryDC();
    ASSERT_TRUE(memory);
    EXPECT_TRUE(bitmap.IsLent());
    // The rectangle excludes its right and bottom edges, so this makes 5 * 5 = 25 blue pixels, all
    // inside the 8 by 6 part copied below.
    memory->FillRect(Wnd::Rect(0, 0, 5, 5), Qt::blue);
    bitmap.ReleaseMemoryDC();
    EXPECT_FALSE(bitmap.IsLent());

    QImage target = WhiteImage(30, 30);
    {
        Wnd::Dc dc(&target);
        bitmap.Draw(&dc, 10, 20, 0, 0, 8, 6, Wnd::SRCCOPY);
    }
    EXPECT_EQ(InkBox(target), QRect(10, 20, 8, 6));
    EXPECT_EQ(CountPixels(target, QColor(Qt::blue).rgb(), target.rect()), 25);
}

TEST(BitmapExt, EveryMisuseIsAnInternalError)
{
    QImage target = WhiteImage(30, 30);
    Wnd::Dc dc(&target);
    CBitmapExt bitmap(WhiteImage(20, 10));
    // The bitmap is 20 by 10, so the first case reaches column 15 + 6 = 21 and the second row 5 +
    // 6 = 11, each one too far.
    const std::function<void()> misuses[] = {
        [&] { bitmap.Draw(&dc, 0, 0, 15, 0, 6, 10); },  // past the right edge
        [&] { bitmap.Draw(&dc, 0, 0, 0, 5, 20, 6); },   // past the bottom
        [&] { bitmap.Draw(&dc, 0, 0, -1, 0, 5, 5); },   // before the left edge
        [&] { bitmap.Draw(nullptr, 0, 0, 0, 0, 5, 5); },
        [&] { bitmap.ReleaseMemoryDC(); },              // not lent
        [&] { CBitmapExt().GetSize(); },                // no bitmap
        [&] { CBitmapExt().GetMemoryDC(); },
    };
    for (const auto& misuse : misuses)
        EXPECT_TRUE(Caught<CInternalError>(misuse));
    bitmap.Draw(&dc, 0, 0, 0, 0, 20, 10); // the whole bitmap is fine

    // While the context is lent, a second loan, drawing from the bitmap and detaching it are all
    // refused, and the release still works afterwards.
    bitmap.GetMemoryDC();
    EXPECT_TRUE(Caught<CInternalError>([&] { bitmap.GetMemoryDC(); })); // lent twice
    EXPECT_TRUE(Caught<CInternalError>([&] { bitmap.Draw(&dc, 0, 0, 0, 0, 5, 5); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { bitmap.Detach(); }));
    bitmap.ReleaseMemoryDC();

    // A palette image cannot be drawn into.
    CBitmapExt indexed(QImage(8, 8, QImage::Format_Indexed8));
    ExpectCheck(ERR_NO_GDI_RESOURCE, [&] { indexed.GetMemoryDC(); });
    // A failed loan must not leave the bitmap marked as lent, or its later use would be refused.
    EXPECT_FALSE(indexed.IsLent());
}

} // namespace
