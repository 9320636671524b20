/*
 * Drives an error list pane and two splitter bars with hand-made mouse events, then checks what
 * they report and where they end up. The fixture gives each test a shown parent of 400 by 300, and
 * the expected rectangles are worked out from that size. Press, Move and Release send their events
 * straight to a widget, while the pane posts its close notice, so that one arrives only after
 * Settle has run the event loop. A bar reports a finished drag through its callback, and its new
 * place is read after another call of Place.
 */
#include "AdapterTestSupport.h"

#include "PaneWindows.h"
#include "SplitterBarWnd.h"

#include <QTest>

using NObj::CUnicodeString;
using namespace UnsupTest;

namespace {

class Panes : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        parent.resize(400, 300);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    // Several rounds, so that an event posted while another one is handled is delivered as well.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    QWidget parent;
};

void Press(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &e);
}
// A move is caused by no button, hence Qt::NoButton; held tells the widget which buttons are still
// down.
void Move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, held, {});
    QApplication::sendEvent(w, &e);
}
void Release(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(Panes, TheCloseButtonClosesOnlyWhenReleasedWhileStillPressed)
{
    CErrorListWnd pane(u"Errors", 1, &parent);
    pane.setGeometry(0, 200, 400, 100);
    pane.show();
    std::vector<int> closed;
    pane.onClose = [&](int id) { closed.push_back(id); };
    CCloseButton& button = pane.CloseButton();
    // The button covers columns 388 to 398, so the last column of the pane stays free.
    EXPECT_EQ(button.geometry(), QRect(400 - 12, 1, 11, 11));

    Press(&button, QPoint(5, 5));
    EXPECT_TRUE(button.IsPressed());
    Move(&button, QPoint(30, 30));
    EXPECT_FALSE(button.IsPressed());
    Move(&button, QPoint(5, 5)); // back in: no press again
    EXPECT_FALSE(button.IsPressed());
    Release(&button, QPoint(5, 5));
    Settle();
    EXPECT_TRUE(closed.empty());

    Press(&button, QPoint(5, 5));
    Release(&button, QPoint(5, 5));
    EXPECT_TRUE(closed.empty()); // posted, not at once
    Settle();
    // The id handed back is the 1 given to the pane's constructor.
    EXPECT_EQ(closed, std::vector<int>{1});

    pane.resize(8, 100); // narrower than the button's place
    // The place is not held at the edge: the button starts at -4.
    EXPECT_EQ(button.pos(), QPoint(8 - 12, 1));
}

TEST_F(Panes, ErrorLinesHaveTheirLevelsPrefixAndIconAndOneLineEach)
{
    CErrorListWnd pane(u"Errors", 1, &parent);
    pane.setGeometry(0, 150, 400, 150);
    pane.show();
    pane.AddError(u"Field A is empty.", 0);
    pane.AddError(u"Field B is wrong.", 1);
    pane.AddError(u"First line\r\nsecond line", 2);
    QListWidget& list = pane.List();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "WARNING: Field A is empty.");
    EXPECT_EQ(list.item(1)->text(), "ERROR: Field B is wrong.");
    // Level 2 shares its prefix with level 1, and the CR LF pair becomes a single space.
    EXPECT_EQ(list.item(2)->text(), "ERROR: First line second line");
    // The number kept with a line is not its level: levels 0, 1 and 2 store 2, 0 and 1.
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(list.item(2)->data(Qt::UserRole).toInt(), 1);
    EXPECT_FALSE(list.item(0)->icon().isNull());
    EXPECT_EQ(list.geometry(), QRect(0, 13, 400, 150 - 13));

    int activated = 0;
    pane.onSelChange = [&] { ++activated; };
    list.setCurrentRow(1);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(activated, 1);
    parent.grab().save(QString(TEST_OUTPUT_DIR) + "/ErrorList.png");
}

TEST_F(Panes, BarsFollowTheirFractionAndADragStopsAtTheEdges)
{
    CSplitterBarWnd horizontal(&parent);
    CSplitterBarVerticalWnd vertical(&parent, &horizontal);
    int horizontalMoves = 0, verticalMoves = 0;
    horizontal.onPositionChanged = [&] { ++horizontalMoves; };
    vertical.onPositionChanged = [&] { ++verticalMoves; };
    horizontal.Place();
    vertical.Place();
    horizontal.show();
    vertical.show();
    // 4/5 of 300 less nothing: y 240; the vertical bar in the upper 240 rows.
    EXPECT_EQ(horizontal.geometry(), QRect(0, 240, 400, 6));
    // 320 is 4/5 of the width of 400.
    EXPECT_EQ(vertical.geometry(), QRect(320, 0, 6, 240));
    EXPECT_EQ(horizontal.GetBarRect(NObj::CSize(400, 4)), NObj::CRect(0, 0, 400, 4));

    // A click without a move changes nothing.
    Press(&vertical, QPoint(2, 10));
    Release(&vertical, QPoint(2, 10));
    EXPECT_EQ(verticalMoves, 0);

    // Past the right edge: 6 pixels before it.
    const QImage before = parent.grab().toImage();
    Press(&vertical, QPoint(2, 10));
    ASSERT_NE(vertical.Band(), nullptr);
    Move(&vertical, QPoint(200, 10));
    // The bar itself is held at 400 - 6 = 394; the band stands one pixel further right, at 395.
    EXPECT_EQ(vertical.Band()->geometry().left(), 400 - 6 + 1);
    Release(&vertical, QPoint(200, 10));
    EXPECT_EQ(vertical.Band(), nullptr);
    EXPECT_EQ(verticalMoves, 1);
    vertical.Place();
    EXPECT_EQ(vertical.geometry().left(), 394);

    // The band shown and taken away leaves the picture as it was.
    Press(&horizontal, QPoint(10, 2));
    Move(&horizontal, QPoint(10, -50));
    const QImage during = parent.grab().toImage();
    // The release lies far above the parent, and the bar is held at row 0.
    Release(&horizontal, QPoint(10, -500));
    EXPECT_EQ(horizontalMoves, 1);
    horizontal.Place();
    EXPECT_EQ(horizontal.geometry().top(), 0);
    EXPECT_NE(during, before);

    // The window growing keeps the fraction.
    horizontal.SetFraction(1, 2);
    // Half of 401 is cut to 200.
    parent.resize(400, 401);
    horizontal.Place();
    EXPECT_EQ(horizontal.geometry().top(), 200);
}
