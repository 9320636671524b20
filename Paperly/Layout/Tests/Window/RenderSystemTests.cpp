// The render system over a page image served from a QImage through the
// image library's bitmap requests, on screen images and on images drawn as
// printed pages, with a view whose client area the tests move.

#include "RenderTestSupport.h"

#include "DibPicture.h"
#include "PictureMemory.h"

#include "AdapterTestSupport.h"
#include "BlockTestSupport.h"
#include "EmfWriter.h"
#include "PixelTestSupport.h"
#include "Reports.h"

#include "LongOperation.h"
#include "ShellSettings.h"

#include "MessageHandlers.h"

#include "Wnd/SystemMetrics.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace RenderTest;
using namespace WndTest;
using NObj::CRect;
using NObj::rational;

namespace {

// Each page pixel tells where it is: red = x, green = y (both below 256).
QImage Page(int width = 300, int height = 200)
{
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return page;
}

uint64_t g_memoryBytes = 0;
uint64_t TestMemory()
{
    return g_memoryBytes;
}

class CWaitCursors : public ILongOperationSink {
public:
    void BeginWaitCursor() override { ++shown; }
    void EndWaitCursor() override {}
    void ShowMessage(const NObj::CUnicodeString& message) override { messages.push_back(NObj::Testing::Text(message)); }
    void ShowIdleMessage() override {}
    int shown = 0;
    std::vector<std::u16string> messages;
};

QRgb ButtonFace()
{
    return Wnd::GetSysColor(Wnd::COLOR_BTNFACE).rgb();
}

class RenderSystem : public UnsupTest::AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        if (classes.taken)
            GTEST_SKIP() << "the image library's classes are registered in this process";
        switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&handler);
        previousSink = SetLongOperationSink(&cursors);
        previousMemory = SetPhysicalMemoryQuery(&TestMemory);
        g_memoryBytes = uint64_t(1) << 33;
        ShellSettings& settings = GetShellSettings();
        saved = {settings.PrintMode, settings.UseDropOut, settings.DropOutIntensity};
        settings.UseDropOut = 1;
        settings.DropOutIntensity = 178;
        page.layout->SetPageSize(NObj::CSize(300, 200));
        page.layout->SetResolution(300);
    }
    void TearDown() override
    {
        if (classes.taken) {
            AdapterTest::TearDown();
            return;
        }
        ShellSettings& settings = GetShellSettings();
        settings.PrintMode = saved.printMode;
        settings.UseDropOut = saved.useDropOut;
        settings.DropOutIntensity = saved.intensity;
        SetPhysicalMemoryQuery(previousMemory);
        SetLongOperationSink(previousSink);
        switcher.reset();
        AdapterTest::TearDown();
    }
    CTestImage& Image() { return *document->image; }

    CTestClasses classes;
    NObj::Testing::CRecordingHandler handler;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> switcher;
    CWaitCursors cursors;
    ILongOperationSink* previousSink = nullptr;
    TPhysicalMemoryQuery previousMemory = nullptr;
    struct {
        int printMode, useDropOut;
        uint8_t intensity;
    } saved{};
    FormTesting::CTestPage page;
    NObj::CPtr<CTestImageDocument> document = new CTestImageDocument(Page());
    NObj::CPtr<CTestImageSource> source = new CTestImageSource(document);
    CTestView view;
};

TEST_F(RenderSystem, ADrawInsideAFetchDrawsNothingAndAFailedFetchIsShownOnce)
{
    CRenderSystem render(nullptr, source, page.layout, &view);
    QImage other = WhiteImage(50, 50);
    Wnd::Dc otherDc(&other);
    Image().onFetch = [&] { render.Draw(otherDc, 1, 1); };
    QImage screen = WhiteImage(200, 150);
    Wnd::Dc dc(&screen);
    render.Draw(dc, 1, 1);
    EXPECT_EQ(Image().seen.size(), 1u);
    EXPECT_TRUE(InkBox(other).isEmpty());
    EXPECT_EQ(screen.pixel(10, 20), qRgb(10, 20, 128));
    EXPECT_EQ(view.feedbacks, 1);

    Image().onFetch = [] { NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE); };
    render.Draw(dc, 1, 2);
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(screen.pixel(10, 20), ButtonFace());
    // The failed picture is not asked for again at that scale: no second warning.
    Image().onFetch = nullptr;
    render.Draw(dc, 1, 2);
    EXPECT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(Image().seen.size(), 2u);
    // The flag is clear: the next paint at a new scale draws the picture.
    render.Draw(dc, 2, 2 * 2);
    EXPECT_EQ(Image().seen.size(), 2u) << "1/2 again";
    render.Draw(dc, 1, 1);
    EXPECT_EQ(Image().seen.size(), 3u);
    EXPECT_EQ(screen.pixel(10, 20), qRgb(10, 20, 128));
    EXPECT_EQ(handler.texts.size(), 1u);
}

TEST_F(RenderSystem, OneFetchPerScaleAndTheButtonFaceAroundThePage)
{
    CRenderSystem render(nullptr, source, page.layout, &view);
    QImage screen = WhiteImage(200, 150);
    Wnd::Dc dc(&screen);
    render.Draw(dc, 1, 1);
    render.Draw(dc, 1, 1);
    ASSERT_EQ(Image().seen.size(), 1u);
    EXPECT_EQ(view.editorsClosed, 1);
    const CRequestSeen& first = Image().seen[0];
    EXPECT_EQ(first.area, CRect(0, 0, 300, 200));
    EXPECT_EQ(first.flags, BF_SmoothReduced);
    EXPECT_TRUE(first.callback);
    EXPECT_EQ(cursors.messages, std::vector<std::u16string>{NObj::Testing::Text(MSG_SH_LOADING_IMAGE.UnicodeStr())});

    render.Draw(dc, 1, 2);
    ASSERT_EQ(Image().seen.size(), 2u);
    EXPECT_EQ(Image().seen[1].scale, rational(1, 2));
    EXPECT_EQ(render.GetScale(), rational(1, 2));
    SaveShot(screen, "RenderHalfScale");
    // The page is 150 x 100 now; the rest of the client area is button face.
    EXPECT_EQ(qBlue(screen.pixel(140, 90)), 128);
    EXPECT_EQ(InkBox(screen, ButtonFace()), QRect(0, 0, 150, 100));
    EXPECT_EQ(screen.pixel(150, 10), ButtonFace());
    EXPECT_EQ(screen.pixel(10, 100), ButtonFace());
}

TEST_F(RenderSystem, LargePicturesAreKeptForTheVisiblePartOnly)
{
    EXPECT_EQ(WholePictureThresholdKB(32768), 6144);
    EXPECT_EQ(WholePictureThresholdKB(32769), 9216);
    EXPECT_EQ(WholePictureThresholdKB(65536), 9216);
    EXPECT_EQ(WholePictureThresholdKB(131072), 18432);
    EXPECT_EQ(WholePictureThresholdKB(131073), 36864);

    const struct {
        int64_t neededKB;
        CRect area;
        bool whole;
    } cases[] = {
        {9216, CRect(0, 0, 300, 200), true},
        {9217, CRect(50, 40, 150, 120), false},
    };
    g_memoryBytes = uint64_t(64) << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.neededKB);
        Image().seen.clear();
        Image().bitmapSize = c.neededKB * 1024 + 1023;
        cursors.shown = 0;
        view.client = CRect(50, 40, 150, 120);
        CRenderSystem render(nullptr, source, page.layout, &view);
        QImage screen = WhiteImage(100, 80);
        Wnd::Dc dc(&screen);
        dc.SetViewportOrg(QPoint(-50, -40));
        render.Draw(dc, 1, 1);
        ASSERT_EQ(Image().seen.size(), 1u);
        EXPECT_EQ(Image().seen[0].area, c.area);
        EXPECT_EQ(Image().seen[0].callback, c.whole);
        EXPECT_EQ(cursors.shown, c.whole ? 1 : 0);
        // Either way the screen shows the page where it is.
        EXPECT_EQ(screen.pixel(0, 0), qRgb(50, 40, 128));
        EXPECT_EQ(screen.pixel(99, 79), qRgb(149, 119, 128));
        // Scrolling fetches the visible part again, the whole page never.
        view.client = CRect(60, 40, 160, 120);
        dc.SetViewportOrg(QPoint(-60, -40));
        render.Draw(dc, 1, 1);
        EXPECT_EQ(Image().seen.size(), c.whole ? 1u : 2u);
        EXPECT_EQ(screen.pixel(0, 0), qRgb(60, 40, 128));
    }
}

TEST_F(RenderSystem, ScrolledBeyondThePageOnlyTheButtonFaceIsDrawn)
{
    Image().bitmapSize = int64_t(1) << 40;
    view.client = CRect(400, 300, 500, 380);
    CRenderSystem render(nullptr, source, page.layout, &view);
    QImage screen = WhiteImage(100, 80);
    Wnd::Dc dc(&screen);
    dc.SetViewportOrg(QPoint(-400, -300));
    render.Draw(dc, 1, 1);
    EXPECT_TRUE(Image().seen.empty());
    EXPECT_TRUE(InkBox(screen, ButtonFace()).isEmpty());
    // The empty part left the cache invalid: back on the page it is fetched.
    view.client = CRect(0, 0, 100, 80);
    dc.SetViewportOrg(QPoint(0, 0));
    render.Draw(dc, 1, 1);
    ASSERT_EQ(Image().seen.size(), 1u);
    EXPECT_EQ(Image().seen[0].area, CRect(0, 0, 100, 80));
    EXPECT_EQ(screen.pixel(5, 6), qRgb(5, 6, 128));
}

// A printed page: an image marked printing.
QImage Printed(CRenderSystem& render, QSize size = QSize(300, 200))
{
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::black);
    Wnd::Dc dc(&paper);
    dc.SetPrinting(true);
    render.Draw(dc, 1, 1);
    return paper;
}

TEST_F(RenderSystem, PrintingDropsPaleColoursOfThePage)
{
    QImage indexed(300, 200, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(177, 177, 177), qRgb(178, 0, 0)});
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            indexed.setPixel(x, y, x < 150 ? 0 : 1);
    Image().picture = indexed;
    const struct {
        int useDropOut;
        QRgb right;
    } cases[] = {{1, qRgb(255, 255, 255)}, {0, qRgb(178, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.useDropOut);
        GetShellSettings().UseDropOut = c.useDropOut;
        Image().seen.clear();
        CRenderSystem render(nullptr, source, page.layout, nullptr);
        const QImage paper = Printed(render);
        // The whole page at once, in no pieces.
        ASSERT_EQ(Image().seen.size(), 1u);
        EXPECT_EQ(Image().seen[0].flags, 0);
        EXPECT_FALSE(Image().seen[0].callback);
        EXPECT_EQ(Image().seen[0].area, CRect(0, 0, 300, 200));
        EXPECT_EQ(Image().seen[0].scale, rational(1));
        EXPECT_EQ(Image().pieces, 0);
        EXPECT_EQ(CountPixels(paper, qRgb(177, 177, 177), QRect(0, 0, 150, 200)), 150 * 200);
        EXPECT_EQ(CountPixels(paper, c.right, QRect(150, 0, 150, 200)), 150 * 200);
    }
    EXPECT_TRUE(handler.texts.empty());

    // The table is rewritten in place, its reserved bytes kept.
    uint8_t table[] = {177, 177, 177, 9, 0, 0, 178, 7, 200, 10, 10, 0};
    DropOutColourTable(table, 3, 178);
    const uint8_t expected[] = {177, 177, 177, 9, 255, 255, 255, 7, 255, 255, 255, 0};
    EXPECT_TRUE(std::equal(std::begin(table), std::end(table), std::begin(expected)));
    EXPECT_EQ(DropOutColour(0x00B1B1B1, 178), 0x00B1B1B1u);
    EXPECT_EQ(DropOutColour(0x000000B2, 178), 0x00FFFFFFu);
}

TEST_F(RenderSystem, APageIsFetchedOnceAtItsOwnResolutionAndTheDeviceScalesIt)
{
    // A device of twice the page's pixels: the page at its own, drawn twice as large.
    {
        CRenderSystem render(nullptr, source, page.layout, nullptr);
        QImage paper(600, 400, QImage::Format_RGB32);
        paper.fill(Qt::black);
        Wnd::Dc dc(&paper);
        dc.SetPrinting(true);
        render.Draw(dc, 2, 1);
        ASSERT_EQ(Image().seen.size(), 1u);
        EXPECT_EQ(Image().seen[0].scale, rational(1));
        EXPECT_EQ(Image().seen[0].area, CRect(0, 0, 300, 200));
        EXPECT_EQ(paper.pixel(2 * 5 + 1, 2 * 6 + 1), qRgb(5, 6, 128));
        EXPECT_EQ(paper.pixel(2 * 299, 2 * 199), qRgb(299 % 256, 199, 128));
    }
    // A device of fewer pixels gets the page reduced by the image library.
    Image().seen.clear();
    CRenderSystem render(nullptr, source, page.layout, nullptr);
    const QImage paper = [&] {
        QImage small(150, 100, QImage::Format_RGB32);
        small.fill(Qt::black);
        Wnd::Dc dc(&small);
        dc.SetPrinting(true);
        render.Draw(dc, 1, 2);
        return small;
    }();
    ASSERT_EQ(Image().seen.size(), 1u);
    EXPECT_EQ(Image().seen[0].scale, rational(1, 2));
    const QImage reduced = Page().scaled(150, 100, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(paper.pixel(5, 6), reduced.pixel(5, 6));
    EXPECT_EQ(paper.pixel(149, 99), reduced.pixel(149, 99));
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(RenderSystem, ABlackAndWhitePageIsPrintedAsOneBitAPixel)
{
    QImage mono(300, 200, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int x = 10; x < 40; ++x)
        mono.setPixel(x, 20, 1);
    Image().picture = mono;
    CRenderSystem render(nullptr, source, page.layout, nullptr);
    const QImage paper = Printed(render);
    EXPECT_EQ(CountPixels(paper, qRgb(0, 0, 0), QRect(0, 0, 300, 200)), 30);
    EXPECT_EQ(CountPixels(paper, qRgb(0, 0, 0), QRect(10, 20, 30, 1)), 30);
    EXPECT_TRUE(handler.texts.empty());

    // The picture the device gets: black first and one bit a pixel, as a PDF
    // writer keeps a bilevel image; greys as 8-bit grey; colour as it is.
    const QImage printable = PrintablePicture(mono);
    EXPECT_EQ(printable.format(), QImage::Format_Mono);
    EXPECT_EQ(printable.colorTable(), QList<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    EXPECT_EQ(printable.convertToFormat(QImage::Format_RGB32), mono.convertToFormat(QImage::Format_RGB32));
    QImage blank = mono;
    blank.setColorTable({qRgb(255, 255, 255), qRgb(255, 255, 255)});
    EXPECT_EQ(CountPixels(PrintablePicture(blank).convertToFormat(QImage::Format_RGB32), qRgb(255, 255, 255),
                          QRect(0, 0, 300, 200)),
              300 * 200);
    QImage greys(4, 1, QImage::Format_Indexed8);
    greys.setColorTable({qRgb(0, 0, 0), qRgb(100, 100, 100), qRgb(255, 255, 255)});
    greys.fill(1);
    EXPECT_EQ(PrintablePicture(greys).format(), QImage::Format_Grayscale8);
    EXPECT_EQ(PrintablePicture(greys).pixel(0, 0), qRgb(100, 100, 100));
    QImage colours = greys;
    colours.setColor(2, qRgb(255, 0, 0));
    EXPECT_EQ(PrintablePicture(colours).format(), QImage::Format_Indexed8);
    EXPECT_EQ(PrintablePicture(Page()).format(), QImage::Format_RGB32);
}

TEST_F(RenderSystem, APrintFetchThatReturnsNoBitmapIsAnInternalError)
{
    Image().noBitmap = true;
    CRenderSystem render(nullptr, source, page.layout, nullptr);
    Printed(render);
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_NE(handler.texts[0].find(u"RenderSystem"), std::u16string::npos);
}

TEST_F(RenderSystem, APrinterThatTakesNoMorePicturesEndsThePageSilently)
{
    QImage paper = WhiteImage(300, 200);
    QPainter painter(&paper);
    Wnd::Dc dc(painter);
    dc.SetPrinting(true);
    // The job is over before the page's picture arrives.
    painter.end();
    CRenderSystem render(nullptr, source, page.layout, nullptr);
    render.Draw(dc, 1, 1);
    EXPECT_EQ(Image().seen.size(), 1u);
    // The picture found the printer gone; the user exception shows nothing.
    EXPECT_EQ(Image().pieces, 0);
    EXPECT_TRUE(handler.texts.empty());
}

QByteArray GreyBoxAndNavyText()
{
    CEmfWriter emf(299, 199, 3000, 2000);
    emf.Brush(1, 0x00C8C8C8).Select(1).Select(CEmfWriter::NULL_PEN).Rectangle(10, 10, 150, 100);
    emf.Words(CEmfWriter::EMR_SETTEXTCOLOR, {0x00800000}).Words(CEmfWriter::EMR_SETBKMODE, {1});
    emf.Font(2, 40, QStringLiteral("DejaVu Sans")).Select(2).Text(170, 150, QStringLiteral("Total"));
    return emf.Finish();
}

class CNoPicture : public CRenderSystem {
public:
    using CRenderSystem::CRenderSystem;
    bool IsPictureShown() const override { return false; }
};

TEST_F(RenderSystem, MetafilePages)
{
    LoadDejaVu();
    NObj::CPtr<CTestImageSource> metafile = new CTestImageSource(GreyBoxAndNavyText());
    const QRgb grey = qRgb(200, 200, 200);
    const QRect box(20, 20, 100, 60);

    CRenderSystem printing(nullptr, metafile, page.layout, nullptr);
    const QImage dropped = Printed(printing);
    SaveShot(dropped, "RenderMetafilePrinted");
    EXPECT_EQ(CountPixels(dropped, grey, box), 0);
    EXPECT_EQ(CountPixels(dropped, qRgb(255, 255, 255), box), box.width() * box.height());
    EXPECT_GT(CountPixels(dropped, qRgb(0, 0, 128), QRect(160, 100, 140, 100)), 0);

    GetShellSettings().UseDropOut = 0;
    CRenderSystem kept(nullptr, metafile, page.layout, nullptr);
    EXPECT_EQ(CountPixels(Printed(kept), grey, box), box.width() * box.height());

    CNoPicture blank(nullptr, metafile, page.layout, nullptr);
    const QImage white = Printed(blank);
    EXPECT_EQ(CountPixels(white, qRgb(255, 255, 255), QRect(0, 0, 300, 200)), 300 * 200);

    // On screen the whole metafile on white paper, whatever the view held
    // before, and the button face beside the page.
    view.client = CRect(0, 0, 320, 220);
    CRenderSystem screen(nullptr, metafile, page.layout, &view);
    QImage shown(320, 220, QImage::Format_RGB32);
    shown.fill(Qt::black);
    Wnd::Dc dc(&shown);
    screen.Draw(dc, 1, 1);
    EXPECT_EQ(CountPixels(shown, grey, box), box.width() * box.height());
    EXPECT_EQ(CountPixels(shown, qRgb(255, 255, 255), QRect(200, 0, 100, 50)), 100 * 50);
    EXPECT_EQ(CountPixels(shown, ButtonFace(), QRect(300, 0, 20, 220)), 20 * 220);
    EXPECT_EQ(CountPixels(shown, ButtonFace(), QRect(0, 200, 320, 20)), 320 * 20);
}

class CXorBoxes : public CTestBoxes {
public:
    using CTestBoxes::CTestBoxes;
    void DrawAll(Wnd::Dc& dc) override { modes.push_back(dc.GetROP2()); }
    std::vector<int> modes;
};

class CWithXorBoxes : public CRenderSystem {
public:
    using CRenderSystem::CRenderSystem;
    CXorBoxes* boxes = nullptr;

protected:
    std::unique_ptr<CBoxPresentations> CreatePresentationsImpl() override
    {
        auto made = std::make_unique<CXorBoxes>(*this);
        boxes = made.get();
        return made;
    }
};

TEST_F(RenderSystem, BoxesAreDrawnInCopyModeOnceCreatedAndTheImageTellsTheView)
{
    {
        CWithXorBoxes render(nullptr, source, page.layout, &view);
        EXPECT_EQ(document->sinks, std::vector<IImageDocumentNotification*>{&view.sink});
        EXPECT_EQ(render.GetPresentations(), nullptr);
        ASSERT_NE(render.CreatePresentations(), nullptr);
        EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { render.CreatePresentations(); }));
        QImage screen = WhiteImage(200, 150);
        Wnd::Dc dc(&screen);
        dc.SetROP2(Wnd::R2_XORPEN);
        render.Draw(dc, 1, 1);
        EXPECT_EQ(render.boxes->modes, std::vector<int>{Wnd::R2_COPYPEN});
        EXPECT_EQ(dc.GetROP2(), Wnd::R2_XORPEN);

        // Pieces come only while a fetch runs, and never empty.
        const CRect band(0, 0, 10, 16);
        EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { render.OnPicture(&band, MakeDib(Page(10, 16))); }));
        EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { render.OnPicture(&band, nullptr); }));
    }
    EXPECT_TRUE(document->sinks.empty());
    // Printing has no view to tell.
    CRenderSystem printing(nullptr, source, page.layout, nullptr);
    EXPECT_TRUE(document->sinks.empty());
}

TEST_F(RenderSystem, BitmapsOfEveryDepthReadTopRowFirst)
{
    const QImage picture = Page(21, 5);
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        const QImage converted = picture.convertToFormat(QImage::Format_RGB32);
        CDibBitmap bitmap(NObj::CSize(21, 5), depth, 96, 96, depth == 24);
        ImageToDib(converted, bitmap);
        EXPECT_EQ(DibToImage(bitmap).convertToFormat(QImage::Format_RGB32), converted);
    }
    // Grey levels of a 4-bit and a 1-bit table take the nearest entry.
    QImage grey(3, 2, QImage::Format_RGB32);
    grey.fill(Qt::white);
    grey.setPixel(1, 0, qRgb(10, 10, 10));
    grey.setPixel(2, 1, qRgb(120, 120, 120));
    for (int depth : {1, 4}) {
        SCOPED_TRACE(depth);
        CDibBitmap bitmap(NObj::CSize(3, 2), depth, 96, 96, true);
        ImageToDib(grey, bitmap);
        const QImage back = DibToImage(bitmap).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(back.pixel(1, 0), depth == 1 ? qRgb(0, 0, 0) : qRgb(17, 17, 17));
        EXPECT_EQ(back.pixel(2, 1), depth == 1 ? qRgb(0, 0, 0) : qRgb(119, 119, 119));
    }
}

} // namespace
