// The status bar's panes, the rebar's bands and a toolbar's buttons.

#include "WindowTestSupport.h"

#include "Wnd/Images.h"
#include "Wnd/ReBar.h"
#include "Wnd/ToolBar.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <utility>

using namespace Wnd;
using namespace WndTest;

namespace {

class Bars : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        strings[0xE001] = "Ready";
        strings[5001] = "CAPS";
        strings[57603] = "Saves a form\nSave";
        frame = new TestFrame;
        bar = new StatusBar;
        frame->SetStatusBar(bar);
        bar->SetIndicators({0, 5001});
        frame->resize(500, 300);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        delete frame;
        WindowTest::TearDown();
    }
    // The message pane as the window shows it now, without painting anew.
    QImage OnScreen()
    {
        const QRect pane = bar->GetItemRect(0).translated(bar->mapTo(frame, QPoint(0, 0)));
        return frame->screen()->grabWindow(frame->winId(), pane.x(), pane.y(), pane.width(), pane.height()).toImage();
    }

    TestFrame* frame = nullptr;
    StatusBar* bar = nullptr;
};

TEST_F(Bars, APaneSetWithUpdateIsOnScreenBeforeTheLoopRuns)
{
    QCoreApplication::processEvents();
    const QImage empty = OnScreen();
    frame->SetMessageText(QStringLiteral("Saving the form..."));
    const QImage immediate = OnScreen();
    EXPECT_NE(immediate, empty);
    EXPECT_EQ(bar->GetPaneText(0), "Saving the form...");

    bar->SetPaneText(0, QStringLiteral("Later"), false);
    EXPECT_EQ(OnScreen(), immediate); // not yet painted
    bar->SetPaneText(0, QStringLiteral("Saving the form..."), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(OnScreen(), immediate);
    frame->grab().save(QString(TEST_OUTPUT_DIR) + "/StatusBar.png");
}

TEST_F(Bars, APaneSetWhileTheWindowPaintsIsPaintedAfterThatPaint)
{
    // A view whose paint begins a long operation, which shows its message.
    class CView : public QWidget {
    public:
        explicit CView(TestFrame& frame) : m_frame(frame) {}
        bool beginsOperation = false;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::white);
            if (std::exchange(beginsOperation, false))
                m_frame.SetMessageText(QStringLiteral("Reading the page image..."));
            painter.fillRect(rect().adjusted(10, 10, -10, -10), Qt::darkGray);
        }

    private:
        TestFrame& m_frame;
    };
    QStringList warnings;
    static QStringList* s_warnings;
    s_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains("paint", Qt::CaseInsensitive))
            s_warnings->append(text);
    });
    auto* view = new CView(*frame);
    frame->setCentralWidget(view);
    QCoreApplication::processEvents();
    const QImage before = OnScreen();
    view->beginsOperation = true;
    view->repaint();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(view->beginsOperation);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_EQ(bar->GetPaneText(0), "Reading the page image...");
    // The pane waits for the loop, and then shows the text.
    QCoreApplication::processEvents();
    EXPECT_NE(OnScreen(), before);
}

TEST_F(Bars, IndicatorPanesTakeTheirStringsWidthAndFollowTheirUpdates)
{
    EXPECT_EQ(bar->CommandToIndex(5001), 1);
    EXPECT_EQ(bar->GetPaneText(1), "CAPS");
    int id = 0, style = 0, width = 0;
    bar->GetPaneInfo(1, id, style, width);
    EXPECT_EQ(width, bar->PaneLabel(1)->fontMetrics().horizontalAdvance("CAPS"));
    frame->OnUpdate(5001, [](CmdUI& ui) {
        ui.Enable(false);
        ui.SetText("NUM");
    });
    app->RunIdle();
    bar->GetPaneInfo(1, id, style, width);
    EXPECT_TRUE(style & StatusBar::paneDisabled);
    EXPECT_EQ(bar->GetPaneText(1), "NUM");
    EXPECT_TRUE(bar->PaneLabel(1)->text().isEmpty()); // a disabled pane shows no text
}

TEST_F(Bars, BandsKeepTheirOrderWidthsRowsAndVisibility)
{
    auto* rebar = new ReBar;
    frame->SetReBar(rebar);
    std::vector<QWidget*> children;
    for (int i = 0; i < 3; ++i) {
        auto* child = new QWidget;
        child->setFixedSize(100 + 20 * i, 24);
        children.push_back(child);
        rebar->AddBand(child, 200 + i, ReBar::bandGripperAlways);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(rebar->IdToIndex(201), 1);
    EXPECT_EQ(rebar->IdToIndex(299), -1);
    EXPECT_EQ(rebar->BandRect(0).top(), rebar->BandRect(2).top()); // one row

    ASSERT_TRUE(rebar->MoveBand(2, 0));
    EXPECT_EQ(rebar->IdToIndex(202), 0);
    EXPECT_LT(rebar->BandRect(0).left(), rebar->BandRect(1).left());

    rebar->SetBand(1, ReBar::bandBreak, 150, 100);
    EXPECT_GT(rebar->BandRect(1).top(), rebar->BandRect(0).top());
    EXPECT_EQ(rebar->BandRect(1).left(), 0);
    rebar->SetBand(0, 0, 300, 0);
    EXPECT_EQ(rebar->BandRect(0).width(), rebar->width()); // alone in its row: the whole row

    rebar->ShowBand(0, false);
    EXPECT_TRUE(rebar->BandRect(0).isEmpty());
    EXPECT_FALSE(children[2]->isVisible());
    EXPECT_EQ(rebar->BandRect(1).top(), 0);
    frame->grab().save(QString(TEST_OUTPUT_DIR) + "/ReBar.png");
}

TEST_F(Bars, AButtonsTipIsAskedOfTheFrameWhenShown)
{
    auto* rebar = new ReBar;
    frame->SetReBar(rebar);
    auto* toolbar = new ToolBar(102);
    QPixmap strip(32, 16);
    strip.fill(Qt::red);
    toolbar->Load({{57603, 0, 57604}, QSize(16, 16), strip});
    rebar->AddBand(toolbar, 102, ReBar::bandGripperAlways);
    QCoreApplication::processEvents();
    frame->On(57603, [] {});

    app->RunIdle();
    EXPECT_TRUE(toolbar->ButtonAction(57603)->isEnabled());
    EXPECT_FALSE(toolbar->ButtonAction(57604)->isEnabled());

    QWidget* button = toolbar->ButtonWidget(57603);
    ASSERT_NE(button, nullptr);
    const QPoint inside(4, 4);
    QHelpEvent help(QEvent::ToolTip, inside, button->mapToGlobal(inside));
    QCoreApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text(), "Save");
    QToolTip::hideText();
}

// Assistive tools read a button or a control on a bar by its command's
// string: the tip as its name, the prompt as its description, both anew
// when the interface language changes; a box's edit and list read the same.
TEST_F(Bars, ButtonsAndControlsReadTheirCommandsTipAndPromptInTheCurrentLanguage)
{
    strings[57604] = "Opens a form\n Open (Ctrl+O) ";
    strings[40060] = "Zooms the page\nZoom";
    strings[40061] = "Without a tip";
    auto* toolbar = new ToolBar(102, frame);
    QPixmap strip(48, 16);
    strip.fill(Qt::red);
    toolbar->Load({{57603, 57604, 0, 40060, 40061}, QSize(16, 16), strip});
    auto* zoom = new QComboBox;
    zoom->setEditable(true);
    ASSERT_TRUE(toolbar->PlaceControl(40060, zoom));

    const auto read = [](QWidget* widget) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        return node->text(QAccessible::Name) + " | " + node->text(QAccessible::Description);
    };
    EXPECT_EQ(read(toolbar->ButtonWidget(57603)), "Save | Saves a form");
    EXPECT_EQ(read(toolbar->ButtonWidget(57604)), "Open (Ctrl+O) | Opens a form"); // the blanks go
    EXPECT_EQ(read(toolbar->ButtonWidget(40061)), " | Without a tip");
    EXPECT_EQ(read(zoom), "Zoom | Zooms the page");
    EXPECT_EQ(read(zoom->lineEdit()), "Zoom | Zooms the page");
    EXPECT_EQ(read(zoom->view()), "Zoom | Zooms the page");

    strings[57603] = "Įrašo formą\nĮrašyti";
    strings[40060] = "Keičia mastelį\nMastelis";
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(toolbar, &change);
    EXPECT_EQ(read(toolbar->ButtonWidget(57603)), "Įrašyti | Įrašo formą");
    EXPECT_EQ(read(zoom), "Mastelis | Keičia mastelį");
}

TEST(Images, SvgAndPngBytesBecomePixmapsCursorsAndCells)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='16'>"
                           "<rect x='16' width='16' height='16' fill='#0000ff'/></svg>";
    const QPixmap drawn = PixmapFromBytes("svg", reinterpret_cast<const unsigned char*>(svg.data()), svg.size());
    ASSERT_EQ(drawn.size(), QSize(32, 16));
    const std::vector<QIcon> cells = ToolBarCells(drawn, QSize(16, 16), 3);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 255));
    EXPECT_EQ(cells[0].pixmap(16, 16).toImage().pixelColor(8, 8).alpha(), 0);
    EXPECT_TRUE(cells[2].isNull());

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawn.toImage().save(&buffer, "PNG");
    const QCursor cursor = CursorFromBytes("png", reinterpret_cast<const unsigned char*>(png.data()), png.size(), 5, 7);
    EXPECT_EQ(cursor.hotSpot(), QPoint(5, 7));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 16));
    const unsigned char junk[] = {1, 2, 3};
    EXPECT_TRUE(PixmapFromBytes("png", junk, sizeof junk).isNull());
}

} // namespace
