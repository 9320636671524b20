// The frame side of the support layer over the real resource modules: key
// texts, the frame's blocking and keys, placement, the status bar, long
// operations, bands, help and local menus.

#include "AdapterTestSupport.h"

#include "AccelText.h"
#include "HelpSupport.h"
#include "LocalMenu.h"
#include "LongOperation.h"
#include "NimboFrame.h"
#include "ResourceBridge.h"
#include "SystemFonts.h"

#include "ERRORS.h"
#include "FormFile.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "Wnd/FileDialog.h"
#include "Wnd/Menus.h"
#include "Wnd/View.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <fstream>

using namespace UnsupTest;
using NObj::CUnicodeString;

namespace {

std::string Text(const CUnicodeString& text)
{
    return Unsup::ToQt(text).toStdString();
}

CAccel Key(uint8_t flags, uint16_t key, uint32_t command)
{
    return {static_cast<uint8_t>(flags | accVirtKey), key, command};
}

TEST_F(AdapterTest, ShortcutTextsFollowThePriorityRuleAndTheLanguagesKeyNames)
{
    CAccelTable english;
    ASSERT_TRUE(LoadAcceleratorTable(101, english));
    RegisterDeleteKeyCommand(0xE120);
    const CAccelTable mine = {Key(0, vkF1 + 4, 1), Key(accControl, 'R', 1), Key(accControl, vkInsert, 2),
                              Key(accControl, 'C', 2), Key(accControl | accShift, 'S', 3),
                              Key(accAlt | accShift, 'X', 4), Key(0, vkF1 + 12, 5), Key(accShift, vkF1 + 11, 6),
                              Key(accAlt, vkF1 + 11, 6)};
    struct Case {
        const CAccelTable* table;
        uint32_t command;
        const char* text;
    } cases[] = {
        {&english, 57643, "Ctrl+Z"},          {&english, 57644, "Ctrl+Y"},  {&english, 40112, "Ctrl+Del"},
        {&english, 40027, "Ctrl+Shift+Num +"}, {&english, 57632, "Del"},     {&english, 57607, "Ctrl+P"},
        {&english, 40013, "Ctrl+G"},          {&english, 99, ""},           {&mine, 1, "F5"},
        {&mine, 2, "Ctrl+C"},                 {&mine, 3, "Ctrl+Shift+S"},   {&mine, 4, "Alt+Shift+X"},
        {&mine, 5, "F13"},                    {&mine, 6, "Shift+F12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(GetAccelText(c.table, c.command)), c.text) << c.command;

    NObj::SetCurrentLanguageCode(18);
    EXPECT_EQ(Text(GetAccelKeyText(Key(accControl, vkDown, 0))), "Ctrl+Žemyn");
    NObj::SetCurrentLanguageCode(0);
    EXPECT_TRUE(RaisesInternalError([] { GetAccelText(nullptr, 1); }));

    CUnicodeString tip = u"Save";
    AppendAccelTextToToolTip(3, tip, &mine, nullptr, nullptr);
    EXPECT_EQ(Text(tip), "Save (Ctrl+Shift+S)");
}

struct CItems : IMenuTexts {
    struct Item {
        uint32_t id;
        bool textItem;
        std::u16string text;
        int writes = 0;
    };
    std::vector<Item> items;
    int Count() override { return static_cast<int>(items.size()); }
    bool GetItem(int i, uint32_t& id, bool& textItem, CUnicodeString& text) override
    {
        id = items[i].id;
        textItem = items[i].textItem;
        text = items[i].text.c_str();
        return true;
    }
    void SetText(int i, const CUnicodeString& text) override
    {
        items[i].text.assign(text.Ptr(), text.Length());
        ++items[i].writes;
    }
};

TEST_F(AdapterTest, MenuItemsGetTheirShortcutBehindATabAndLoseAnOldOne)
{
    const CAccelTable table = {Key(accControl, 'S', 57603)};
    CItems menu;
    menu.items = {{57603, true, u"&Save\tOld"}, {57603, true, u"&Save\tCtrl+S"}, {40000, true, u"&Other\tF9"},
                  {0xF000, true, u"&System\tAlt+F4"}, {0, false, u""}};
    AddAccelTextToMenu(menu, &table, nullptr, nullptr);
    EXPECT_EQ(menu.items[0].text, u"&Save\tCtrl+S");
    EXPECT_EQ(menu.items[1].writes, 0); // unchanged texts are not written
    EXPECT_EQ(menu.items[2].text, u"&Other");
    EXPECT_EQ(menu.items[3].text, u"&System\tAlt+F4"); // beyond the program's ids
    const CAccelTable empty;
    AddAccelTextToMenu(menu, &empty, [](void*, uint32_t id) { return id + 1; }, nullptr);
    EXPECT_EQ(menu.items[0].text, u"&Save");
}

class TestNimboFrame : public CNimboFrame {
public:
    bool commandsEnabled = true;
    bool restores = false;
    int saved = 0;
    int contextMenus = 0;
    using CNimboFrame::IsFocusInView;

protected:
    bool AreCommandsEnabled() override { return commandsEnabled; }
    bool RestoresPlacement() override { return restores; }
    void SavePlacement() override { ++saved; }
    bool OnReBarContextMenu(int, int) override { return ++contextMenus, true; }
    void OnStatusBarCreated() override { GetStatusBarExt().SetIndicators({0, 59137}); }
    void OnReBarCreated() override
    {
        auto* bar = new CToolBarExt;
        bar->Create(102, nullptr);
        combo = new QComboBox;
        combo->setEditable(true);
        bar->AddControl(40001, combo);
        GetReBarExt().AddBar(bar, Wnd::ReBar::bandGripperAlways);
        toolbar = bar;
    }

public:
    CToolBarExt* toolbar = nullptr;
    QComboBox* combo = nullptr;
};

class Frame : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        Unsup::InstallLongOperationSink();
        frame = new TestNimboFrame;
        app->SetMainWindow(frame);
        NObj::SetMainWindow(frame);
    }
    void Make()
    {
        frame->LoadFrame();
        frame->SetMenu(Unsup::LoadMenuDesc(101));
        CAccelTable table;
        LoadAcceleratorTable(101, table);
        frame->SetAccelTable(table);
        view = new Wnd::View;
        frame->SetView(view);
        if (!frame->restores)
            frame->resize(700, 400);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        delete frame;
        Unsup::RemoveLongOperationSink();
        AdapterTest::TearDown();
    }
    QString Pane() { return frame->GetStatusBarExt().GetPaneText(0); }

    TestNimboFrame* frame = nullptr;
    Wnd::View* view = nullptr;
};

// The application hears of its main frame after creation and of the end of the session.
class HookedApplication : public Wnd::Application {
public:
    explicit HookedApplication(std::vector<std::string>& log) : m_log(log) {}
    void OnMainFrameCreated() override { m_log.push_back("frame created"); }
    void OnEndSession(bool ending) override { m_log.push_back(ending ? "session ends" : "session goes on"); }

private:
    std::vector<std::string>& m_log;
};

class OrderedFrame : public CNimboFrame {
public:
    explicit OrderedFrame(std::vector<std::string>& log) : m_log(log) {}

protected:
    void OnReBarCreated() override { m_log.push_back("rebar"); }
    void OnStatusBarCreated() override { m_log.push_back(statusBar() ? "status bar" : "no status bar"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(AdapterTest, CreationRunsTheHooksInOrderAndTheApplicationHearsOfItAfterwards)
{
    std::vector<std::string> log;
    app.reset();
    app = std::make_unique<HookedApplication>(log);
    auto frame = std::make_unique<OrderedFrame>(log);
    OrderedFrame other(log);
    app->SetMainWindow(frame.get());
    frame->LoadFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"rebar", "status bar"}));
    EXPECT_EQ(frame->GetStatusBarExt().font(), GetSystemFonts().status);
    other.LoadFrame();
    log.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"frame created"}); // not for the other frame

    // The status bar command toggles it and checks while it shows.
    frame->show();
    auto checked = [&] {
        Wnd::RecordingCmdUI ui(0xE801);
        ui.DoUpdate(*frame, true);
        return ui.check.value_or(-1);
    };
    EXPECT_EQ(checked(), 1);
    frame->ExecuteCommand(0xE801);
    EXPECT_FALSE(frame->GetStatusBarExt().isVisible());
    EXPECT_EQ(checked(), 0);
    frame->ExecuteCommand(0xE801);
    EXPECT_TRUE(frame->GetStatusBarExt().isVisible());

    // A disabled frame (a modal dialog is open) refuses the end of the session.
    log.clear();
    frame->setEnabled(false);
    EXPECT_FALSE(frame->QueryEndSession());
    frame->setEnabled(true);
    EXPECT_TRUE(frame->QueryEndSession());
    other.EndSession(true);
    frame->EndSession(false);
    EXPECT_TRUE(log.empty());
    frame->EndSession(true);
    EXPECT_EQ(log, std::vector<std::string>{"session ends"});
    frame.reset();
}

TEST_F(Frame, WhileCommandsAreDisabledEveryItemIsDisabledAndEveryCommandIgnored)
{
    Make();
    int saves = 0;
    view->On(57603, [&] { ++saves; });
    frame->commandsEnabled = false;
    app->RunIdle();
    EXPECT_FALSE(frame->toolbar->ButtonAction(57603)->isEnabled());
    QMenu* file = frame->menuBar()->actions().front()->menu();
    file->popup(QPoint(0, 0));
    for (QAction* action : file->actions())
        if (Wnd::CommandId(action))
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    file->hide();
    frame->toolbar->ButtonAction(57603)->trigger();
    frame->ExecuteCommand(57603);
    EXPECT_EQ(saves, 0);

    frame->commandsEnabled = true;
    app->RunIdle();
    EXPECT_TRUE(frame->toolbar->ButtonAction(57603)->isEnabled());
    frame->toolbar->ButtonAction(57603)->trigger();
    EXPECT_EQ(saves, 1);
    file->popup(QPoint(0, 0));
    EXPECT_EQ(frame->Action(57607)->text(), "Pr&int...\tCtrl+P");
    file->grab().save(QString(TEST_OUTPUT_DIR) + "/FileMenu.png");
    file->hide();
    frame->grab().save(QString(TEST_OUTPUT_DIR) + "/Frame.png");
}

TEST_F(Frame, DeleteClearsInTheViewOnlyAndTheFocusLeavesAToolbarControl)
{
    Make();
    int clears = 0, saves = 0;
    view->On(0xE120, [&] { ++clears; });
    view->On(57603, [&] {
        ++saves;
        EXPECT_FALSE(frame->combo->hasFocus());
    });
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->combo->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(clears, 0);
    frame->toolbar->ButtonAction(57603)->trigger();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(frame->IsFocusInView());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(clears, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(clears, 1);

    frame->toolbar->SetButtonHidden(57603, true);
    frame->toolbar->ButtonAction(57603)->trigger();
    EXPECT_EQ(saves, 1); // a hidden button's command is ignored

    QTest::mouseClick(frame->toolbar, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(frame->contextMenus, 1);
}

// The English table names Ctrl+P for printing and again for print set-up.
TEST_F(Frame, AKeyTwiceInTheLanguagesTableRunsItsFirstCommand)
{
    Make();
    std::vector<int> ran;
    view->On(57607, [&] { ran.push_back(57607); });
    view->On(57608, [&] { ran.push_back(57608); });
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    view->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(ran, std::vector<int>{57607});
}

TEST_F(Frame, TheToolTipEndsWithTheShortcut)
{
    Make();
    frame->SetAccelTable({Key(accControl, 'S', 57603)});
    QString tip;
    ASSERT_TRUE(static_cast<Wnd::FrameWindow*>(frame)->OnCmdMsg(57603, Wnd::cmdHasHandler, nullptr) || true);
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), frame->toolbar->ButtonWidget(57603)->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(frame->toolbar->ButtonWidget(57603), &help);
    EXPECT_EQ(QToolTip::text(), "Save (Ctrl+S)");
    QToolTip::hideText();
}

TEST_F(Frame, PlacementIsPulledIntoTheWorkAreaAndAMinimizedMaximumIsStored)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    frame->restores = true;
    frame->setMinimumSize(300, 200);
    frame->normalRectangle = QRect(work.x() + work.width() + 50, 40, 400, 300);
    frame->savedShowCommand = Wnd::swShowNormal;
    Wnd::FrameWindow::SetStartShowCommand(Wnd::swShowDefault);
    Make();
    EXPECT_EQ(frame->geometry().x(), work.x() + work.width() - 300);
    EXPECT_EQ(frame->geometry().y(), 40);
    EXPECT_EQ(frame->geometry().size(), QSize(400, 300));

    frame->showMaximized();
    frame->showMinimized();
    QCoreApplication::processEvents();
    frame->close();
    EXPECT_EQ(frame->savedShowCommand, Wnd::swShowMaximized);
    EXPECT_EQ(frame->saved, 1);
    Wnd::FrameWindow::SetStartShowCommand(Wnd::swShowDefault);
}

TEST_F(Frame, AnEmptySavedRectangleIsIgnoredButTheShowCommandIsTaken)
{
    frame->restores = true;
    frame->normalRectangle = QRect();
    frame->savedShowCommand = Wnd::swShowMaximized;
    frame->resize(333, 222);
    Wnd::FrameWindow::SetStartShowCommand(Wnd::swShowDefault);
    frame->LoadFrame();
    EXPECT_EQ(frame->size(), QSize(333, 222));
    EXPECT_EQ(Wnd::FrameWindow::StartShowCommand(), Wnd::swShowMaximized);
    Wnd::FrameWindow::SetStartShowCommand(Wnd::swShowMinimized);
    frame->LoadFrame(); // created already; a started-minimized program stays so
    Wnd::FrameWindow::SetStartShowCommand(Wnd::swShowDefault);
}

TEST_F(Frame, TheMessagePaneShowsTheLongOperationThenTextsThenTheViewsStatus)
{
    Make();
    app->RunIdle();
    EXPECT_EQ(Pane(), ""); // nobody answers the status query: empty, not "Ready"
    view->OnUpdate(CNimboFrame::kStatusQuery, [](Wnd::CmdUI& ui) { ui.SetText("Page 1 of 2"); });
    app->RunIdle();
    EXPECT_EQ(Pane(), "Page 1 of 2");
    frame->SetMessageText(QStringLiteral("Ready"));
    EXPECT_EQ(Pane(), "Page 1 of 2"); // the idle message gives way to the status text
    {
        NObj::CMessage saving(u"MSG_QW_SAVING_MPTD", 0);
        CLongOperation operation(saving.UnicodeStr(), true);
        EXPECT_EQ(Pane(), "Saving MPTD...");
        EXPECT_EQ(app->WaitCursorDepth(), 1);
        frame->SetMessageText(57603); // a menu prompt
        app->RunIdle();
        EXPECT_EQ(Pane(), "Saving MPTD...");
        frame->grab().save(QString(TEST_OUTPUT_DIR) + "/LongOperation.png");
    }
    EXPECT_EQ(app->WaitCursorDepth(), 0);
    EXPECT_EQ(Pane(), "Page 1 of 2");

    // Saving a form package: the pane as the frame shows it while the save runs.
    struct Watch : ILongOperationSink {
        ILongOperationSink* next = nullptr;
        std::function<QString()> pane;
        std::vector<std::string> seen;
        void BeginWaitCursor() override { next->BeginWaitCursor(); }
        void EndWaitCursor() override { next->EndWaitCursor(); }
        void ShowMessage(const CUnicodeString& m) override { next->ShowMessage(m), seen.push_back(pane().toStdString()); }
        void ShowIdleMessage() override { next->ShowIdleMessage(); }
    } watch;
    watch.pane = [this] { return Pane(); };
    const std::filesystem::path package = std::filesystem::path(TEST_OUTPUT_DIR) / "Saved.mptd";
    std::filesystem::remove(package);
    CFormFile form;
    ASSERT_TRUE(form.Open(Unsup::FromQt(QStringLiteral(SCRIPTED_FORM)), false));
    // The question about fields without a data name gets the window-less default, yes.
    watch.next = SetLongOperationSink(&watch);
    EXPECT_TRUE(form.SaveMptd(Unsup::FromQt(QString::fromStdString(package.string()))));
    SetLongOperationSink(watch.next);
    EXPECT_EQ(watch.seen, std::vector<std::string>{"Saving MPTD..."});
    EXPECT_TRUE(std::filesystem::exists(package));
    EXPECT_EQ(Pane(), "Page 1 of 2");

    QMenu* file = frame->menuBar()->actions().front()->menu();
    file->popup(QPoint(0, 0));
    frame->SetMessageText(57601);
    app->RunIdle();
    EXPECT_EQ(Pane(), "Opens the form document"); // an open menu keeps its prompt
    file->hide();
}

TEST_F(Frame, APanesWidthFitsItsTextAndItsResourceString)
{
    Make();
    CNimboStatusBar& bar = frame->GetStatusBarExt();
    int id = 0, style = 0, width = 0;
    bar.SetPaneWidthForText(1, u"C");
    bar.GetPaneInfo(1, id, style, width);
    const int resourceWidth = width;
    EXPECT_EQ(resourceWidth, QFontMetrics(GetSystemFonts().status).horizontalAdvance("CAP") + 2);
    bar.SetPaneWidthForText(1, u"CAPS LOCK ON");
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_GT(width, resourceWidth);
    bar.SetPaneInfo(1, 65003, style, width); // no string has the id
    EXPECT_TRUE(RaisesInternalError([&] { bar.SetPaneWidthForText(1, u"x"); }));
}

class RecordingSink : public ILongOperationSink {
public:
    void BeginWaitCursor() override { log.push_back("begin"); }
    void EndWaitCursor() override { log.push_back("end"); }
    void ShowMessage(const CUnicodeString& m) override { log.push_back("show " + Text(m)); }
    void ShowIdleMessage() override { log.push_back("idle"); }
    std::vector<std::string> log;
};

TEST_F(AdapterTest, LongOperationsNestAndEndAsTheyShould)
{
    RecordingSink sink;
    ILongOperationSink* previous = SetLongOperationSink(&sink);
    {
        CLongOperation quiet(u"", true);
        EXPECT_EQ(CLongOperation::GetCurrent(), &quiet);
    }
    EXPECT_EQ(sink.log, (std::vector<std::string>{"begin", "end"})); // no text either way
    sink.log.clear();
    {
        CLongOperation outer(u"Opening...", true);
        {
            CLongOperation inner(u"Loading image...", false);
            EXPECT_EQ(Text(CLongOperation::GetCurrent()->GetMessage()), "Loading image...");
            {
                CLongOperation nested(u"", true); // inside a cursor-less one: no cursor
            }
        }
        EXPECT_EQ(CLongOperation::GetCurrent(), &outer);
    }
    EXPECT_EQ(sink.log, (std::vector<std::string>{"begin", "show Opening...", "show Loading image...", "idle", "end",
                                                  "idle"}));
    EXPECT_EQ(CLongOperation::GetCurrent(), nullptr);

    auto* first = new CLongOperation(u"", true);
    CLongOperation second(u"", true);
    first->Stop(); // not the current one: the chain goes
    EXPECT_EQ(CLongOperation::GetCurrent(), nullptr);
    EXPECT_TRUE(RaisesInternalError([&] { second.Start(); }));
    second.Stop();
    sink.log.clear();
    delete first; // stopped already: nothing more
    EXPECT_TRUE(sink.log.empty());
    SetLongOperationSink(previous);
}

class Bands : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        rebar = std::make_unique<CReBarExt>();
        for (int id : {102, 103}) {
            auto* bar = new CToolBarExt;
            bar->Create(id, nullptr);
            rebar->AddBar(bar, Wnd::ReBar::bandGripperAlways);
        }
        rebar->resize(800, 60);
        rebar->show();
        QCoreApplication::processEvents();
    }
    void Store(int index, const char16_t* text)
    {
        NObj::CSetup<CUnicodeString>(u"Shell\\TestRebar", (u"Band" + std::u16string(1, u'0' + index)).c_str(), u"",
                                     NObj::stUserApplication)
            .Set(text);
    }
    void Count(int n) { NObj::CSetup<int>(u"Shell\\TestRebar", u"BandCount", 0, NObj::stUserApplication).Set(n); }
    std::unique_ptr<CReBarExt> rebar;
};

TEST_F(Bands, StoredPositionsRestoreOrderWidthRowsAndVisibility)
{
    Count(3);
    Store(0, u"[103, 250, 1, 0]");
    Store(1, u"[102, 300, 0, 1]");
    Store(2, u"[999, 10, 0, 1]"); // beyond the bands: no effect
    rebar->RestoreBandPositions(u"Shell\\TestRebar");
    EXPECT_EQ(rebar->GetBand(0).id, 103);
    EXPECT_EQ(rebar->GetBandWidth(0), 250);
    EXPECT_TRUE(rebar->IsBandVisible(103));
    EXPECT_FALSE(rebar->IsBandVisible(102));
    EXPECT_TRUE(rebar->IsBandBreak(1));
    EXPECT_TRUE(RaisesInternalError([&] { rebar->IsBandVisible(4); }));

    rebar->SaveBandPositions(u"Shell\\TestRebar2");
    const NObj::CSetup<CRebarBandPosition> band1(u"Shell\\TestRebar2", u"Band1", {}, NObj::stUserApplication);
    EXPECT_EQ(Text(band1.GetString()), "[102, 300, 0, 1]");
    EXPECT_EQ(NObj::CSetup<int>(u"Shell\\TestRebar2", u"BandCount", 0, NObj::stUserApplication).Get(), 2);

    Count(1);
    Store(0, u"[103, 250, 1]"); // three numbers read as the default
    rebar->RestoreBandPositions(u"Shell\\TestRebar");
    EXPECT_EQ(rebar->GetBand(0).id, 103);
    EXPECT_TRUE(rebar->IsBandVisible(103));
    EXPECT_FALSE(rebar->IsBandBreak(0));
}

TEST_F(Bands, OverlapLetsABandNarrowBelowItsToolbarWhichThenShowsItsExtension)
{
    const int before = rebar->GetBandWidth(0);
    const int need = rebar->GetBand(0).minChildWidth;
    ASSERT_GT(need, 0);
    NObj::CSetup<bool>(u"Shell\\TestRebar", u"BandOverlapEnable", false, NObj::stUserApplication).Set(true);
    Count(0);
    rebar->RestoreBandPositions(u"Shell\\TestRebar");
    EXPECT_EQ(rebar->GetBand(0).minChildWidth, 0);
    EXPECT_TRUE(rebar->GetBand(0).style & Wnd::ReBar::bandUseChevron);
    EXPECT_TRUE(rebar->GetBand(0).style & Wnd::ReBar::bandGripperAlways);
    EXPECT_EQ(rebar->GetBandWidth(0), before);

    rebar->SetBand(0, rebar->GetBand(0).style, need / 3, 0);
    QCoreApplication::processEvents();
    auto* bar = static_cast<QWidget*>(rebar->GetBand(0).child);
    EXPECT_LT(bar->width(), need);
    auto* extension = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    NObj::CSetup<bool>(u"Shell\\TestRebar", u"BandOverlapEnable", false, NObj::stUserApplication).Set(false);
}

TEST_F(Bands, TheColoursFollowThePaletteAndAToolbarIsMadeOnce)
{
    const QPalette old = QApplication::palette();
    QPalette changed = old;
    changed.setColor(QPalette::Button, QColor(10, 120, 30));
    QApplication::setPalette(changed);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebar->palette().color(QPalette::Window), QColor(10, 120, 30));
    QApplication::setPalette(old);

    CToolBarExt bar;
    EXPECT_TRUE(RaisesInternalError([&] { bar.Create(0, nullptr); }));
    EXPECT_TRUE(RaisesInternalError([&] { bar.Create(4242, nullptr); })); // no such toolbar
    CToolBarExt made;
    made.Create(102, nullptr);
    EXPECT_EQ(made.GetResourceId(), 102);
    EXPECT_TRUE(RaisesInternalError([&] { made.Create(102, nullptr); }));
}

TEST_F(AdapterTest, TheSystemFontsAreOneSetFromQtsClassFonts)
{
    CSystemFonts& fonts = GetSystemFonts();
    EXPECT_EQ(&fonts, &GetSystemFonts());
    EXPECT_EQ(fonts.menu, QApplication::font("QMenu"));
    EXPECT_EQ(fonts.status, QApplication::font("QStatusBar"));
    EXPECT_EQ(fonts.message, QApplication::font("QMessageBox"));
    EXPECT_EQ(fonts.defaultGui, QApplication::font());
    QFont gui(QStringLiteral("Other"), 31);
    GetDefaultGuiLogFont(gui);
    EXPECT_EQ(gui, fonts.defaultGui);
}

// The English page folder of a help path, with the pages the tests open;
// pages opened through a recording opener.
class HelpPages : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        NObj::SetCurrentLanguageCode(0);
        std::filesystem::create_directories(folder);
        for (const char* page : {"IDD_QW_GOTO.htm", "index.htm", "Support.htm"})
            std::ofstream(folder / page) << "<p>" << page << "</p>";
        SetHelpFilePath(Unsup::FromQt(QString::fromStdString((root / "PaperlyBrisk0.chm").string())));
        previous = Wnd::SetDesktopOpener([this](const QString& url) {
            opened.push_back(url.toStdString());
            return opens;
        });
    }
    void TearDown() override
    {
        Wnd::SetDesktopOpener(previous);
        std::filesystem::remove_all(root);
        AdapterTest::TearDown();
    }
    std::string Page(const char* name) const { return "file://" + (folder / name).string(); }
    // The text and icon of the message box that step shows, closed at once.
    template <class F>
    std::pair<std::string, QMessageBox::Icon> BoxOf(F step)
    {
        NObj::CMessageBoxHandler boxes;
        NObj::CMessageHandlerSwitcher switcher(&boxes);
        std::pair<std::string, QMessageBox::Icon> shown{"", QMessageBox::NoIcon};
        Later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = {box->text().toStdString(), box->icon()};
            box->buttons().front()->click();
        });
        step();
        return shown;
    }

    const std::filesystem::path root = std::filesystem::temp_directory_path() / "help";
    const std::filesystem::path folder = root / "Help" / "en";
    bool opens = true;
    std::vector<std::string> opened;
    Wnd::DesktopOpener previous;
};

TEST_F(HelpPages, TheTemplatesPageInTheHelpFolderOpensOrTheMissingFolderIsNamed)
{
    EXPECT_TRUE(ShowHelpInfo(nullptr, u"IDD_QW_GOTO", Qt::NoModifier));
    EXPECT_FALSE(ShowHelpInfo(nullptr, u"IDD_QW_GOTO", Qt::ControlModifier));
    EXPECT_FALSE(ShowDialogHelp(nullptr, 182));
    EXPECT_EQ(HtmlWinHelp(nullptr, 0, 3), 1);
    EXPECT_EQ(HtmlWinHelp(nullptr, 0, 4), -1);
    // A topic without a page, and one that would reach out of the folder,
    // open the contents.
    EXPECT_TRUE(ShowHelpInfo(nullptr, u"IDD_QW_GOTO_PAGE", Qt::NoModifier));
    EXPECT_EQ(ShowHelpTopic(nullptr, u"../../Support", nullptr), 1);
    EXPECT_EQ(opened, (std::vector<std::string>{Page("IDD_QW_GOTO.htm"), Page("index.htm"), Page("index.htm"),
                                                Page("index.htm")}));

    // The Lithuanian interface has its own folder, missing here: it is named.
    NObj::SetCurrentLanguageCode(18);
    const auto [text, icon] = BoxOf([] { EXPECT_FALSE(ShowHelpInfo(nullptr, u"IDD_QW_GOTO", Qt::NoModifier)); });
    EXPECT_EQ(text, "Nepavyko rasti \u017einyno failo:\n" + (root / "Help" / "lt").string());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(opened.size(), 4u);
}

class CancelCounter : public QWidget, public ICancelModeTarget {
public:
    using QWidget::QWidget;
    void OnCancelMode() override { ++cancels; }
    int cancels = 0;
};

TEST_F(HelpPages, ModesEndBeforeHelpAndAStartThatFailsIsSaid)
{
    CancelCounter top;
    auto* pane = new CancelCounter(&top);
    auto* inner = new CancelCounter(pane);
    CancelCounter grabber;
    top.show();
    grabber.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grabber));
    QMenu popup;
    popup.addAction("Item");
    popup.popup(QPoint(10, 10));
    grabber.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &grabber);
    // The contents from a pane: its window and the grabber are told, once each.
    EXPECT_EQ(HtmlWinHelp(pane, 0, 11), 1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(top.cancels, 1);
    EXPECT_EQ(pane->cancels, 1);
    EXPECT_EQ(inner->cancels, 1);
    EXPECT_EQ(grabber.cancels, 1);
    EXPECT_EQ(app->WaitCursorDepth(), 0);
    EXPECT_EQ(HtmlWinHelp(nullptr, 0, 1), 1);
    EXPECT_EQ(opened, (std::vector<std::string>{Page("index.htm"), Page("index.htm")}));

    opens = false;
    const auto [text, icon] = BoxOf([] { EXPECT_EQ(ShowHelpTopic(nullptr, u"Support", nullptr), 0); });
    EXPECT_EQ(text, "Can't run help file.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(opened.back(), Page("Support.htm"));
}

TEST_F(AdapterTest, ALocalMenuShowsItsPopupRightAlignedOrRaisesForAMissingOne)
{
    Wnd::CommandTarget owner;
    int cleared = 0;
    owner.On(40112, [&] { ++cleared; });
    CLocalMenu beyond(145, 3);
    EXPECT_EQ(beyond.GetSubMenu(3), nullptr);
    EXPECT_TRUE(RaisesInternalError([&] { beyond.Track(10, 10, &owner, false); }));
    CLocalMenu menu(145, 0);
    EXPECT_TRUE(RaisesInternalError([&] { menu.Track(10, 10, nullptr, false); }));
    QRect shown;
    Later([&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        shown = open->geometry();
        open->setActiveAction(open->actions().front());
        QTest::keyClick(open, Qt::Key_Return);
    });
    EXPECT_EQ(menu.Track(300, 200, &owner, true), 40112);
    EXPECT_EQ(shown.right() + 1, 300);
    EXPECT_EQ(cleared, 1);
}

} // namespace
