// Command routing through frame, views, document and application, the
// update rule, blocking, accelerators, pop-ups and the exception boundary.

#include "WindowTestSupport.h"

#include "Wnd/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <stdexcept>

using namespace Wnd;
using namespace WndTest;

namespace {

class Routing : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        document = std::make_unique<LoggingDocument>(log);
        frame = new TestFrame;
        outer = new LoggingView("outer", log);
        inner = new LoggingView("inner", log);
        outer->forward = inner;
        inner->setParent(outer);
        frame->SetView(outer);
        outer->SetDocument(document.get());
        inner->SetDocument(document.get());
        app->SetMainWindow(frame);

        auto logs = [this](const char* who) { return [this, who] { log.push_back(who); }; };
        inner->On(1001, logs("inner"));
        document->On(1001, logs("document"));
        document->On(1002, logs("document"));
        app->On(1003, logs("application"));
        outer->OnUpdate(1005, [](CmdUI& ui) { ui.Enable(false); });
        inner->On(1005, logs("inner"));
        frame->blocked.insert(1006);
        inner->On(1006, logs("inner"));
        document->OnRange(1008, 1010, [this](int id) { log.push_back("document " + std::to_string(id)); });
        outer->On(1011, logs("outer"));
        frame->On(1012, logs("frame"));
        outer->OnUpdate(1013, [](CmdUI& ui) { ui.SetCheck(1); });
        inner->On(1013, logs("inner"));
    }
    void TearDown() override
    {
        delete frame;
        document.reset();
        WindowTest::TearDown();
    }

    std::vector<std::string> log;
    std::unique_ptr<LoggingDocument> document;
    TestFrame* frame = nullptr;
    LoggingView* outer = nullptr;
    LoggingView* inner = nullptr;
};

TEST_F(Routing, TheFirstTargetWithAHandlerDecidesAndTheUpdateRuleFollows)
{
    struct Case {
        int id;
        std::vector<std::string> ran;
        bool enabled;
        std::optional<int> check;
    } cases[] = {
        {1001, {"inner"}, true, {}},               // the view's handler hides the document's
        {1002, {"document"}, true, {}},            // a command handler alone enables
        {1003, {"application"}, true, {}},
        {1004, {}, false, {}},                     // no handler disables
        {1005, {}, false, {}},                     // an update handler decides
        {1006, {}, false, {}},                     // blocked: disabled and swallowed
        {1009, {"document 1009"}, true, {}},
        {1011, {"outer"}, true, {}},
        {1012, {"frame"}, true, {}},
        {1013, {"inner"}, true, 1},                // an update that only checks leaves enabling to the handler
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        RecordingCmdUI ui(c.id);
        ui.DoUpdate(*frame, true);
        EXPECT_EQ(ui.enabled, c.enabled);
        EXPECT_EQ(ui.check, c.check);
        frame->ExecuteCommand(c.id);
        EXPECT_EQ(log, c.ran);
    }
}

TEST_F(Routing, ABlockedCommandIsTakenWithoutRunningItsHandler)
{
    EXPECT_TRUE(frame->OnCmdMsg(1006, cmdCommand, nullptr));
    EXPECT_TRUE(log.empty());
    frame->blocked.clear();
    EXPECT_TRUE(frame->ExecuteCommand(1006));
    EXPECT_EQ(log, std::vector<std::string>{"inner"});
}

TEST_F(Routing, APopupIsUpdatedWhenItOpensAndShowsTheTextHooksTabPart)
{
    frame->shortcutTexts[1001] = "Ctrl+O";
    frame->SetMenu({{MenuItem::Popup, 0, "&File", false,
                     {{MenuItem::Command, 1001, "&Open\tOld", false, {}},
                      {MenuItem::Separator, 0, {}, false, {}},
                      {MenuItem::Command, 1004, "&Nothing", false, {}}}}});
    QMenu* file = frame->menuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    frame->Action(1001)->setEnabled(false);
    frame->show();
    file->popup(QPoint(10, 10));
    EXPECT_TRUE(frame->IsTrackingMenu());
    EXPECT_TRUE(frame->Action(1001)->isEnabled());
    EXPECT_EQ(frame->Action(1001)->text(), "&Open\tCtrl+O");
    EXPECT_FALSE(frame->Action(1004)->isEnabled());
    file->grab().save(QString(TEST_OUTPUT_DIR) + "/FileMenu.png");
    file->hide();
    EXPECT_FALSE(frame->IsTrackingMenu());
}

TEST_F(Routing, AKeyTwiceInTheTableRunsItsFirstEntry)
{
    document->On(57607, [this] { log.push_back("print"); });
    document->On(57608, [this] { log.push_back("print setup"); });
    frame->SetAccelerators({{Qt::Key_P, keyCtrl, 57607}, {Qt::Key_P, keyCtrl, 57608}, {Qt::Key_Plus, keyCtrl | keyShift | keyKeypad, 1002}});
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"print", "document"}));
}

TEST_F(Routing, AnExceptionInAHandlerIsReportedAndTheLoopGoesOn)
{
    inner->On(1201, [] { throw std::runtime_error("broken"); });
    frame->SetMenu({{MenuItem::Command, 1201, "&Break", false, {}}});
    bool after = false;
    QTimer::singleShot(0, frame->Action(1201), &QAction::trigger);
    QTimer::singleShot(0, [&] { after = true; });
    EXPECT_TRUE(WaitUntil([&] { return after; }, "the step after the broken handler"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(reported[0]), std::runtime_error);
}

TEST_F(Routing, APopupMenuSendsTheChoiceToItsOwnerAndCanBeRightAligned)
{
    PopupMenu menu({{MenuItem::Command, 1002, "&Second", false, {}}, {MenuItem::Command, 1004, "&None", false, {}}});
    QRect shown;
    bool disabledNone = false;
    QTimer::singleShot(0, [&] {
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        shown = open->geometry();
        disabledNone = !open->actions()[1]->isEnabled();
        open->setActiveAction(open->actions()[0]);
        QTest::keyClick(open, Qt::Key_Return);
    });
    EXPECT_EQ(menu.Track(QPoint(400, 300), frame, true), 1002);
    EXPECT_EQ(shown.right() + 1, 400);
    EXPECT_EQ(shown.top(), 300);
    EXPECT_TRUE(disabledNone);
    EXPECT_EQ(log, std::vector<std::string>{"document"});
}

} // namespace
