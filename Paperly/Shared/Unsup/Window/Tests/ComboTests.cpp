#include "AdapterTestSupport.h"

#include "BarsExt.h"
#include "NimboFrame.h"
#include "ScaleComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

using NObj::CArray;
using NObj::CUnicodeString;
using namespace UnsupTest;

namespace {

constexpr int kZoomCommand = 40060;

// A view that answers the zoom box as the form view does.
class ScaleView : public Wnd::View, public IComboTarget, public IScaleTarget {
public:
    void QueryComboTarget(int controlId, bool& enable) override
    {
        queried = controlId;
        enable = enabled;
    }
    void GetScaleList(CArray<CScaleEntry>& entries) override
    {
        for (int percent : {200, 150, 100, 75, 50})
            entries.Add({skPercent, percent});
        for (int kind : {skImageWidth, skImageHeight, skWholePage, skPixelToPixel})
            entries.Add({kind, 0});
    }
    void ScaleChanged(const CScaleEntry& entry) override
    {
        changes.push_back(entry);
        focusAtChange = hasFocus();
    }
    bool enabled = true;
    int queried = 0;
    std::vector<CScaleEntry> changes;
    bool focusAtChange = false;
};

class ComboFrame : public CNimboFrame {
protected:
    void OnReBarCreated() override
    {
        bar = new CToolBarExt;
        bar->Create(106, nullptr);
        GetReBarExt().AddBar(bar, Wnd::ReBar::bandGripperAlways);
    }

public:
    CToolBarExt* bar = nullptr;
};

class Combo : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        frame = new ComboFrame;
        app->SetMainWindow(frame);
        frame->LoadFrame();
        view = new ScaleView;
        frame->SetView(view);
        zoom = new CScaleComboBox;
        zoom->SetTarget(frame);
        ASSERT_TRUE(zoom->PlaceOnToolBar(frame->bar, kZoomCommand, u"999%", -1));
        frame->resize(800, 400);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        app->RunIdle();
    }
    void TearDown() override
    {
        delete frame;
        AdapterTest::TearDown();
    }
    void FocusZoom()
    {
        // A closed list may leave the window inactive on the offscreen platform.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        zoom->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(zoom->hasFocus() || (zoom->lineEdit() && zoom->lineEdit()->hasFocus()));
    }
    void Type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Lets the queued focus move and what follows from it happen.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    ComboFrame* frame = nullptr;
    ScaleView* view = nullptr;
    CScaleComboBox* zoom = nullptr;
};

} // namespace

TEST_F(Combo, TypedScaleAppliesOnceAfterTheFocusIsBackAndEscapeAppliesNothing)
{
    EXPECT_TRUE(zoom->isEnabled());
    EXPECT_EQ(view->queried, kZoomCommand);
    FocusZoom();
    EXPECT_EQ(zoom->count(), 9);
    zoom->lineEdit()->selectAll();
    Type("150");
    Key(Qt::Key_Return);
    EXPECT_TRUE(view->changes.empty()); // not before the focus has left
    Settle();
    ASSERT_EQ(view->changes.size(), 1u);
    EXPECT_EQ(view->changes[0], (CScaleEntry{skPercent, 150}));
    EXPECT_TRUE(view->focusAtChange);
    EXPECT_EQ(zoom->currentText(), "150");

    FocusZoom();
    zoom->lineEdit()->selectAll();
    Type("75");
    Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(view->changes.size(), 1u);
    EXPECT_EQ(zoom->currentText(), "150");
    EXPECT_EQ(frame->focusWidget(), view);

    FocusZoom();
    zoom->lineEdit()->selectAll();
    Type("125%");
    Key(Qt::Key_Enter);
    Settle();
    ASSERT_EQ(view->changes.size(), 2u);
    EXPECT_EQ(view->changes[1], (CScaleEntry{skPercent, 125}));
    frame->grab().save(QString(TEST_OUTPUT_DIR) + "/ZoomBox.png");
}

TEST_F(Combo, APickAppliesOnceTheFocusHasReturned)
{
    FocusZoom();
    zoom->showPopup();
    ASSERT_TRUE(zoom->IsDropped());
    QAbstractItemView* list = zoom->view();
    const QRect whole = list->visualRect(list->model()->index(7, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, whole.center());
    Settle();
    ASSERT_EQ(view->changes.size(), 1u);
    EXPECT_EQ(view->changes[0], (CScaleEntry{skWholePage, 0}));
    EXPECT_EQ(frame->focusWidget(), view);
}

TEST_F(Combo, LeavingAfterTheActiveViewChangedAppliesNothing)
{
    FocusZoom();
    zoom->lineEdit()->selectAll();
    Type("300");
    auto* other = new ScaleView;
    frame->SetView(other);
    other->setFocus();
    Settle();
    EXPECT_TRUE(view->changes.empty());
    EXPECT_TRUE(other->changes.empty());
}

TEST_F(Combo, AViewThatSaysNoDisablesAndEmptiesTheBoxAndUnknownButtonsChangeNothing)
{
    zoom->setEditText("100%");
    view->enabled = false;
    app->RunIdle();
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_EQ(zoom->currentText(), "");

    const int actions = frame->bar->actions().size();
    CScaleComboBox stray;
    EXPECT_FALSE(stray.PlaceOnToolBar(frame->bar, 4242, u"999%", -1));
    EXPECT_EQ(frame->bar->actions().size(), actions);
    EXPECT_EQ(stray.parentWidget(), nullptr);
}
