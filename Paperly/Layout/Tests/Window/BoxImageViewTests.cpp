// The page view on the offscreen platform: a 2480 by 3508 page at 300 dpi
// with real fields, its zoom, painting, mouse, keyboard and edit commands.

#include "BoxImageView.h"

#include "BoxTestSupport.h"

#include "Wnd/Document.h"
#include "Wnd/SystemMetrics.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace BoxTest;

namespace {

// The cursor and the keys as the tests hold them.
class CHeldInput : public IInputState {
public:
    QPoint CursorPos() const override { return cursor; }
    int KeyModifiers() const override { return keys; }
    bool IsMouseButtonDown() const override { return buttonDown; }
    QPoint cursor;
    int keys = 0;
    bool buttonDown = false;
};

class CPagesDocument : public Wnd::Document, public IBoxViewDocument {
public:
    CRenderSystem* GetRenderSystem() const override { return render; }
    int GetDocumentMode() const override { return mode; }
    bool IsBlockLocked(const IBlock*) const override { return false; }
    bool IsPublished() const override { return false; }
    int GetCurrentPageIndex() const override { return current; }
    int GetPageCount() const override { return pages; }
    void GoToPage(int index) override { current = index; }

    CRenderSystem* render = nullptr;
    int mode = 1;
    int current = 0;
    int pages = 1;
};

class CTestView : public CBoxImageView {
public:
    void ShowContextMenu(int x, int y) override { menus.push_back(QPoint(x, y)); }
    void OnDraw(Wnd::Dc& dc) override
    {
        ++draws;
        CBoxImageView::OnDraw(dc);
    }
    // A paint message arriving now.
    void PaintNow() { paintEvent(nullptr); }
    std::vector<QPoint> menus;
    int draws = 0;
};

class BoxImageView : public BoxTestBase {
protected:
    void SetUp() override
    {
        BoxTestBase::SetUp();
        if (IsSkipped())
            return;
        previousInput = SetInputState(&input);
        page.layout->SetPageSize(NObj::CSize(2480, 3508));
        for (int i = 0; i < 7; ++i)
            Add(BLOCK_TEXT, u"F", CRect(100 + 300 * i, 100, 350 + 300 * i, 200));
        fullImage = new RenderTest::CTestImageDocument(WndTest::WhiteImage(2480, 3508));
        fullSource = new RenderTest::CTestImageSource(fullImage);
        render = std::make_unique<CBoxRender>(nullptr, fullSource, page.layout, &boxView);
        render->CreatePresentations();
        document.render = render.get();
        boxView.SetDocument(&document);
        boxView.resize(600, 500);
        boxView.AddTool(40035, std::make_unique<CBoxMoveTool>(&boxView));
        boxView.AddTool(40030, std::make_unique<CBoxBoundChangeTool>(&boxView, BLOCK_TEXT));
        boxView.show();
        boxView.SelectDefaultTool();
        boxView.UpdateZoom();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            boxView.SetDocument(nullptr);
            render.reset();
            SetInputState(previousInput);
        }
        BoxTestBase::TearDown();
    }
    // Page pixels to the viewport's pixels.
    QPoint Client(CPoint p)
    {
        const CPoint v = boxView.ImageToView(p);
        const CPoint scroll = boxView.GetScrollPosition();
        return QPoint(v.x - scroll.x, v.y - scroll.y);
    }
    CBoxPresentations& ViewBoxes() { return *boxView.GetPresentations(); }
    std::vector<bool> ViewSelection()
    {
        std::vector<bool> flags;
        for (int i = 0; i < ViewBoxes().Size(); ++i)
            flags.push_back(ViewBoxes().GetAt(i)->IsSelected());
        return flags;
    }

    CHeldInput input;
    IInputState* previousInput = nullptr;
    NObj::CPtr<RenderTest::CTestImageDocument> fullImage;
    NObj::CPtr<RenderTest::CTestImageSource> fullSource;
    CTestView boxView;
    std::unique_ptr<CBoxRender> render;
    CPagesDocument document;
};

TEST_F(BoxImageView, OneHundredPercentIsThePhysicalSizeAndTheLimitsHold)
{
    ASSERT_EQ(boxView.logicalDpiX(), 96);
    boxView.SetScale(skPercent, 100);
    EXPECT_EQ(boxView.GetZoom().GetScaledPageRect().Width(), 794);
    boxView.SetScale(skPixelToPixel, 0);
    EXPECT_EQ(boxView.GetScale(), NObj::rational(1));
    boxView.SetScale(skPercent, 800);
    const NObj::rational maximum = boxView.GetZoom().GetMaxScale();
    boxView.Zoom(CZoomModel::zsIn);
    EXPECT_EQ(boxView.GetZoom().GetScale(), maximum);
    boxView.SetScale(skPercent, 1);
    boxView.Zoom(CZoomModel::zsOut);
    boxView.Zoom(CZoomModel::zsOut);
    const NObj::rational minimum = boxView.GetZoom().GetScale();
    EXPECT_EQ(minimum, boxView.GetZoom().GetMinScale());
    boxView.Zoom(CZoomModel::zsOut);
    EXPECT_EQ(boxView.GetZoom().GetScale(), minimum);
}

TEST_F(BoxImageView, AResizeWithTheButtonHeldWaitsForTheRelease)
{
    boxView.SetScale(skImageWidth, 0);
    const NObj::rational before = boxView.GetZoom().GetScale();
    input.buttonDown = true;
    boxView.resize(400, 500);
    EXPECT_EQ(boxView.GetZoom().GetScale(), before);
    boxView.OnRefitTick();
    EXPECT_EQ(boxView.GetZoom().GetScale(), before);
    input.buttonDown = false;
    boxView.OnRefitTick();
    EXPECT_NE(boxView.GetZoom().GetScale(), before);
}

TEST_F(BoxImageView, ThreeViewPixelsStartADragAndEscEndsIt)
{
    boxView.SetScale(skPixelToPixel, 0);
    QWidget* port = boxView.viewport();
    // Within 2 pixels: a click, which selects the box.
    QTest::mousePress(port, Qt::LeftButton, {}, Client(CPoint(200, 150)));
    QTest::mouseMove(port, Client(CPoint(202, 152)));
    EXPECT_EQ(boxView.GetMouseState(), CBoxImageView::msClickPending);
    QTest::mouseRelease(port, Qt::LeftButton, {}, Client(CPoint(202, 152)));
    EXPECT_EQ(ViewSelection()[0], true);

    // 3 pixels with Alt: a move drag; Esc leaves the box where it was.
    input.keys = kAltHeld;
    QTest::mousePress(port, Qt::LeftButton, {}, Client(CPoint(200, 150)));
    QTest::mouseMove(port, Client(CPoint(203, 150)));
    EXPECT_EQ(boxView.GetMouseState(), CBoxImageView::msDragging);
    QTest::mouseMove(port, Client(CPoint(260, 170)));
    input.cursor = port->mapToGlobal(Client(CPoint(260, 170)));
    ASSERT_EQ(boxView.GetCurrentTool()->GetState(), CBoxEditorTool::stDragging);
    QTest::keyClick(&boxView, Qt::Key_Escape);
    EXPECT_EQ(boxView.GetMouseState(), CBoxImageView::msIdle);
    EXPECT_EQ(boxView.GetCurrentTool()->GetState(), CBoxEditorTool::stIdle);
    EXPECT_EQ(boxView.GetCurrentToolId(), 40035);
    EXPECT_EQ(page.Blocks()->GetAt(0)->GetBoundRect(), CRect(100, 100, 350, 200));
    QTest::mouseRelease(port, Qt::LeftButton, {}, Client(CPoint(260, 170)));
    EXPECT_EQ(page.Blocks()->GetAt(0)->GetBoundRect(), CRect(100, 100, 350, 200));
}

TEST_F(BoxImageView, ADragSevenPixelsBelowScrollsAFifthPerTickFromTheFifth)
{
    boxView.SetScale(skPixelToPixel, 0);
    // The scroll bars take their room.
    QCoreApplication::processEvents();
    QWidget* port = boxView.viewport();
    const int height = port->height();
    for (int below : {6, 7}) {
        boxView.ScrollTo(CPoint(0, 0));
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(20, 400));
        QTest::mouseMove(port, QPoint(30, 420));
        ASSERT_EQ(boxView.GetMouseState(), CBoxImageView::msDragging);
        // The client area ends at height; "below" more than that.
        input.cursor = port->mapToGlobal(QPoint(30, height + below));
        for (int tick = 1; tick <= 4; ++tick)
            boxView.OnAutoScrollTick();
        EXPECT_EQ(boxView.GetScrollPosition().y, 0);
        boxView.OnAutoScrollTick();
        EXPECT_EQ(boxView.GetScrollPosition().y, below == 7 ? height / 5 : 0) << below;
        boxView.OnAutoScrollTick();
        EXPECT_EQ(boxView.GetScrollPosition().y, below == 7 ? 2 * (height / 5) : 0) << below;
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(30, 420));
        EXPECT_FALSE(boxView.IsAutoScrolling());
    }
    // Another window taking over stops it and frees the mouse.
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(20, 400));
    EXPECT_TRUE(boxView.IsAutoScrolling());
    EXPECT_TRUE(boxView.HoldsMouse());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&boxView, &deactivate);
    EXPECT_FALSE(boxView.IsAutoScrolling());
    EXPECT_FALSE(boxView.HoldsMouse());
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(20, 400));
}

TEST_F(BoxImageView, PageKeysTurnThePagesAtThePagesEdgesAndAlwaysWithTheWholePageInSight)
{
    document.pages = 3;
    boxView.SetScale(skWholePage, 0);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        int current;
    };
    // The whole page in sight: each of the four keys turns the pages.
    for (const Step& step : std::vector<Step>{{Qt::Key_PageDown, {}, 1},
                                              {Qt::Key_PageDown, {}, 2},
                                              {Qt::Key_PageDown, {}, 2},
                                              {Qt::Key_PageUp, Qt::ControlModifier, 1},
                                              {Qt::Key_Home, {}, 0},
                                              {Qt::Key_PageUp, {}, 0},
                                              {Qt::Key_End, {}, 2}}) {
        input.keys = step.held & Qt::ControlModifier ? kCtrlHeld : 0;
        QTest::keyClick(&boxView, step.key, step.held);
        EXPECT_EQ(document.current, step.current) << QTest::toString(step.key);
    }

    // A part of the page in sight: the area moves, and turns the page at its edge.
    document.current = 0;
    boxView.SetScale(skPercent, 200);
    // The scroll bars come with the layout that follows.
    QApplication::processEvents();
    boxView.ScrollToPosition(QPoint(0, 0));
    auto scrolled = [&] {
        const CPoint at = boxView.GetScrollPosition();
        return QPoint(at.x, at.y);
    };
    const int right = boxView.horizontalScrollBar()->maximum();
    const int bottom = boxView.verticalScrollBar()->maximum();
    const int height = boxView.GetClientDocRect().Height();
    ASSERT_GT(bottom, 2 * height);
    ASSERT_GT(right, 0);
    enum { kStart = -1, kEnd = -2 };
    struct Move {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers held;
        int current;
        int x;
        int y;
    };
    const std::vector<Move> moves = {
        {"at the first page's top", Qt::Key_PageUp, {}, 0, kStart, kStart},
        {"one screen down", Qt::Key_PageDown, {}, 0, kStart, height},
        {"two screens down", Qt::Key_PageDown, {}, 0, kStart, 2 * height},
        {"to the page's end", Qt::Key_End, Qt::ControlModifier, 2, kEnd, kEnd},
        {"at the last page's end", Qt::Key_PageDown, {}, 2, kEnd, kEnd},
        {"to the first page", Qt::Key_Home, Qt::ControlModifier, 0, kStart, kStart},
        {"to the right edge", Qt::Key_End, {}, 0, kEnd, kStart},
        {"to the left edge", Qt::Key_Home, {}, 0, kStart, kStart},
        {"one screen right", Qt::Key_PageDown, Qt::ControlModifier, 0, boxView.GetClientDocRect().Width(), kStart},
        {"back left", Qt::Key_PageUp, Qt::ControlModifier, 0, kStart, kStart},
        {"to the last page", Qt::Key_End, Qt::ControlModifier, 2, kEnd, kEnd},
        {"back to the page's top", Qt::Key_Home, Qt::ControlModifier, 0, kStart, kStart},
    };
    auto expected = [](int value, int end) { return value == kStart ? 0 : value == kEnd ? end : std::min(value, end); };
    for (const Move& move : moves) {
        input.keys = move.held & Qt::ControlModifier ? kCtrlHeld : 0;
        QTest::keyClick(&boxView, move.key, move.held);
        EXPECT_EQ(document.current, move.current) << move.what;
        EXPECT_EQ(scrolled(), QPoint(expected(move.x, right), expected(move.y, bottom))) << move.what;
    }

    // Down to the page's end, one more Page Down shows the next page from its top;
    // Page Up there shows the previous one from its end.
    input.keys = 0;
    int presses = 0;
    while (scrolled().y() < bottom && presses < 20) {
        QTest::keyClick(&boxView, Qt::Key_PageDown);
        ++presses;
    }
    EXPECT_EQ(presses, (bottom + height - 1) / height);
    EXPECT_EQ(document.current, 0);
    QTest::keyClick(&boxView, Qt::Key_PageDown);
    EXPECT_EQ(document.current, 1);
    EXPECT_EQ(scrolled(), QPoint(0, 0));
    QTest::keyClick(&boxView, Qt::Key_PageUp);
    EXPECT_EQ(document.current, 0);
    EXPECT_EQ(scrolled(), QPoint(0, bottom));
    input.keys = 0;

    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), boxView.mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(&boxView, &keyboard);
    ASSERT_EQ(boxView.menus.size(), 1u);
    EXPECT_EQ(boxView.menus[0], boxView.mapToGlobal(QPoint(0, 0)) + QPoint(10, 10));
}

TEST_F(BoxImageView, DeleteSelectsTheBoxAfterTheDeletedOnesAndUndoBringsThemBack)
{
    for (int i : {2, 3, 4})
        ViewBoxes().GetAt(i)->SetSelected(true);
    IBlock* following = page.Blocks()->GetAt(5);
    Wnd::RecordingCmdUI state(CBoxImageView::kCmdDelete);
    boxView.OnCmdMsg(CBoxImageView::kCmdDelete, Wnd::cmdUpdate, &state);
    EXPECT_EQ(state.enabled, true);
    EXPECT_TRUE(boxView.SendCommand(CBoxImageView::kCmdDelete));
    ASSERT_EQ(page.Blocks()->Size(), 4);
    EXPECT_EQ(ViewSelection(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(page.Blocks()->GetAt(2), following);
    EXPECT_TRUE(boxView.SendCommand(CBoxImageView::kCmdUndo));
    EXPECT_EQ(page.Blocks()->Size(), 7);
    EXPECT_EQ(boxView.GetSelectedCount(), 0);
    EXPECT_TRUE(boxView.SendCommand(CBoxImageView::kCmdSelectAll));
    EXPECT_EQ(boxView.GetSelectedCount(), 7);
}

TEST_F(BoxImageView, TheTooltipStaysForAnEqualCommentAndGoesOverEmptyPage)
{
    boxView.SetScale(skPixelToPixel, 0);
    page.Blocks()->GetAt(0)->SetComment(NObj::CUnicodeString(u"Your name"));
    page.Blocks()->GetAt(1)->SetComment(NObj::CUnicodeString(u"Your name"));
    QWidget* port = boxView.viewport();
    QTest::mouseMove(port, Client(CPoint(200, 150)));
    QWidget* tip = boxView.GetTooltipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->maximumWidth(), 300);
    QTest::mouseMove(port, Client(CPoint(500, 150)));
    EXPECT_EQ(boxView.GetTooltipWindow(), tip);
    QTest::mouseMove(port, Client(CPoint(500, 400)));
    EXPECT_EQ(boxView.GetTooltipWindow(), nullptr);
}

// A tip goes as tooltips go and stays gone over its box; it shows all of
// its text inside its border.
TEST_F(BoxImageView, TheTooltipGoesWithThePointerAKeyOrAnotherWindowAndFitsItsText)
{
    boxView.SetScale(skPixelToPixel, 0);
    const char16_t* comment = u"The name as written in the passport, first names before the family name\r\nLatin letters";
    page.Blocks()->GetAt(0)->SetComment(NObj::CUnicodeString(comment));
    QWidget* port = boxView.viewport();
    QWidget other;
    const struct {
        const char* what;
        std::function<void()> away;
    } ways[] = {
        {"the pointer left", [port] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(port, &leave);
         }},
        {"a key", [port] { QTest::keyClick(port, Qt::Key_A); }},
        {"a click", [this, port] { QTest::mouseClick(port, Qt::LeftButton, {}, Client(CPoint(500, 400))); }},
        {"another window", [&other] {
             QEvent activate(QEvent::WindowActivate);
             QApplication::sendEvent(&other, &activate);
         }},
    };
    for (const auto& w : ways) {
        QTest::mouseMove(port, Client(CPoint(500, 400)));
        QTest::mouseMove(port, Client(CPoint(200, 150)));
        auto* tip = qobject_cast<QLabel*>(boxView.GetTooltipWindow());
        ASSERT_NE(tip, nullptr) << w.what;
        ASSERT_TRUE(tip->isVisible()) << w.what;
        w.away();
        EXPECT_FALSE(tip->isVisible()) << w.what;
        QTest::mouseMove(port, Client(CPoint(210, 150)));
        EXPECT_FALSE(boxView.GetTooltipWindow()->isVisible()) << w.what;
    }
    // Over a page switch it goes too.
    QTest::mouseMove(port, Client(CPoint(500, 400)));
    QTest::mouseMove(port, Client(CPoint(200, 150)));
    boxView.OnPageReset();
    EXPECT_EQ(boxView.GetTooltipWindow(), nullptr);

    // Three lines within 300 pixels, each shown whole, inside a border.
    QTest::mouseMove(port, Client(CPoint(220, 150)));
    auto* tip = qobject_cast<QLabel*>(boxView.GetTooltipWindow());
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), 300);
    EXPECT_NE(tip->frameShape(), QFrame::NoFrame);
    EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()));
    EXPECT_GE(tip->height(), 3 * tip->fontMetrics().lineSpacing());
    const QImage shown = tip->grab().toImage();
    WndTest::SaveShot(shown, "FieldTooltip");
    const QRgb border = shown.pixel(0, shown.height() / 2);
    EXPECT_NE(border, shown.pixel(shown.width() / 2, 1));
    EXPECT_EQ(shown.pixel(0, 0), shown.pixel(shown.width() - 1, shown.height() - 1));
}

TEST_F(BoxImageView, AtOneHundredPercentThePageAndItsFramesArePainted)
{
    boxView.resize(1000, 500);
    boxView.SetScale(skPercent, 100);
    ViewBoxes().GetAt(0)->SetSelected(true);
    const QImage shot = boxView.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    WndTest::SaveShot(shot, "BoxImageView");
    const QRgb face = Wnd::GetSysColor(Wnd::COLOR_BTNFACE).rgb();
    EXPECT_EQ(shot.pixel(5, 300), qRgb(255, 255, 255));
    const CRect page = boxView.GetZoom().GetScaledPageRect();
    ASSERT_LT(page.right, shot.width());
    EXPECT_EQ(shot.pixel(page.right + 2, 10), face);
    const CRect box = boxView.ImageToView(CRect(400, 100, 650, 200));
    EXPECT_EQ(shot.pixel(box.left + 10, box.top), Rgb(NObj::RGB(0, 192, 0)));

    // A paint that arrives while the picture loads draws nothing.
    boxView.draws = 0;
    fullImage->image->onFetch = [this] { boxView.PaintNow(); };
    boxView.Zoom(CZoomModel::zsIn);
    boxView.viewport()->grab();
    EXPECT_EQ(boxView.draws, 1);
    fullImage->image->onFetch = nullptr;
}

TEST_F(BoxImageView, AToolCommandMarksTheCurrentToolAndARefusedToolIsDisabled)
{
    EXPECT_TRUE(boxView.SendCommand(40030));
    EXPECT_EQ(boxView.GetCurrentToolId(), 40030);
    for (int id : {40030, 40035}) {
        Wnd::RecordingCmdUI state(id);
        EXPECT_TRUE(boxView.OnCmdMsg(id, Wnd::cmdUpdate, &state));
        EXPECT_EQ(state.enabled, true);
        EXPECT_EQ(state.radio, id == 40030);
    }
    // Without boxes the selection tool refuses.
    while (page.Blocks()->Size() > 0)
        page.Blocks()->Delete(0);
    Wnd::RecordingCmdUI state(40035);
    boxView.OnCmdMsg(40035, Wnd::cmdUpdate, &state);
    EXPECT_EQ(state.enabled, false);
    EXPECT_EQ(state.radio, false);
}

} // namespace

namespace {

TEST_F(BoxImageView, ThePageImageTellsTheViewAndNoOtherImageMay)
{
    ASSERT_EQ(fullImage->sinks, std::vector<IImageDocumentNotification*>{&boxView});
    boxView.SetScale(skPercent, 100);
    boxView.GetZoom().SetZoomMode(skWholePage);
    const NObj::rational before = boxView.GetZoom().GetScale();
    fullImage->sinks[0]->OnModified(fullImage);
    EXPECT_NE(boxView.GetZoom().GetScale(), before) << "relaid out in its zoom mode";
    NObj::CPtr<RenderTest::CTestImageDocument> other = new RenderTest::CTestImageDocument(WndTest::WhiteImage(10, 10));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { boxView.OnTransformed(other, 0, 0); }));

    // Undo and redo are offered only when the page's stack has a step.
    Wnd::RecordingCmdUI redo(CBoxImageView::kCmdRedo);
    boxView.OnCmdMsg(CBoxImageView::kCmdRedo, Wnd::cmdUpdate, &redo);
    EXPECT_EQ(redo.enabled, false);
    page.Blocks()->Delete(0);
    page.stack->Undo();
    boxView.OnCmdMsg(CBoxImageView::kCmdRedo, Wnd::cmdUpdate, &redo);
    EXPECT_EQ(redo.enabled, true);
}

} // namespace
