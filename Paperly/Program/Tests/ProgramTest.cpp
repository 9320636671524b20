/*
 * Turns a test's sequential steps into work on the program's GUI thread. RunProgram gives the
 * steps a driver thread and keeps its own thread for StartPaperly. RunOnGui queues a call and
 * blocks until it has run, Post queues one and returns, and WaitFor polls a condition from a timer
 * on the GUI thread; the menu, toolbar, key and dialog helpers are built from these. Post is used
 * where an action may start a modal loop, since a blocking call would not come back from it.
 * m_ended, set when StartPaperly has returned, keeps waits and clean-up from expecting more of the
 * program.
 */
#include "ProgramTest.h"

#include "ContainerView.h"
#include "FormFile.h"
#include "MainFrame.h"
#include "NimboApp.h"
#include "PaperlyApp.h"
#include "PaperlyView.h"
#include "ProgramStart.h"

#include "Wnd/Application.h"
#include "Wnd/Commands.h"
#include "Wnd/Menus.h"
#include "Wnd/Printing.h"
#include "Wnd/ToolBar.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace ProgramTesting {

namespace {

using Clock = std::chrono::steady_clock;

bool OnGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// A menu text as the user reads it: no access-key marks, no shortcut.
QString Plain(QString text)
{
    // A menu text carries its shortcut after a tab: "&Save\tCtrl+S" is cut to "&Save" here and
    // ends as "Save".
    text = text.section(u'\t', 0, 0);
    // Every ampersand goes, a doubled literal one too; FindAmong treats both of its texts this
    // way, so they still compare equal.
    text.remove(u'&');
    return text.trimmed();
}

// The menu path for failure messages: {"&File", "Pr&int..."} gives "File > Print...".
std::string Joined(const std::vector<QString>& texts)
{
    QString path;
    for (const QString& text : texts)
        path += (path.isEmpty() ? "" : " > ") + Plain(text);
    return path.toStdString();
}

// The first match in menu order wins. Both texts go through Plain, so a caller may pass them with
// or without access-key marks.
QAction* FindAmong(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (!action->isSeparator() && Plain(action->text()) == Plain(text))
            return action;
    return nullptr;
}

void CloseMenus()
{
    // Each pass closes the innermost open popup, so submenus go before their parents. The bound
    // keeps a popup that stays open from holding the GUI thread forever.
    for (int i = 0; i < 10; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

// Searches depth first, with path as a stack: on success it holds the texts down to the item, on
// failure it is back to what the caller passed in.
bool PathTo(QMenu& menu, int command, std::vector<QString>& path)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        path.push_back(action->text());
        // An item with a submenu is only searched through; its own command number is not compared.
        if (action->menu() ? PathTo(*action->menu(), command, path) : Wnd::CommandId(action) == command)
            return true;
        path.pop_back();
    }
    return false;
}

// The pointer is only compared with the widgets that exist, not followed, so a dialog already
// deleted can be asked about.
bool IsLive(QWidget* widget)
{
    return widget && QApplication::allWidgets().contains(widget);
}

// The menus along texts opened, the last item current in its menu:
// 0 an item is missing, 1 the last one is disabled, 2 it is enabled.
int OpenMenus(const std::vector<QString>& texts)
{
    CMainFrame* frame = MainFrame();
    // A top-level title alone counts as missing, as there would be no item to choose. Menus opened
    // on the way stay open whatever the result, so the caller closes them.
    if (!frame || texts.size() < 2)
        return 0;
    QMenuBar* bar = frame->menuBar();
    QAction* top = FindAmong(bar->actions(), texts.front());
    if (!top || !top->menu())
        return 0;
    bar->setActiveAction(top);
    QMenu* menu = top->menu();
    // Each text before the last must lead to a submenu. With {"&File", "&Save Data..."} the loop
    // runs once: i = 1 is already the last text and decides between 1 and 2.
    for (size_t i = 1; i < texts.size(); ++i) {
        QAction* item = FindAmong(menu->actions(), texts[i]);
        if (!item)
            return 0;
        if (i + 1 < texts.size()) {
            if (!item->menu())
                return 0;
            menu->setActiveAction(item);
            menu = item->menu();
            continue;
        }
        // Read only after the menu was opened above, because opening is what brings the items'
        // state up to date.
        if (!item->isEnabled())
            return 1;
        menu->setActiveAction(item);
        return 2;
    }
    return 0;
}

} // namespace

// Stands in for the user's desktop: what it is asked to open is noted, and
// nothing starts.
class CDesktop : public QObject {
    Q_OBJECT
public:
    CDesktop()
    {
        // URL handlers hold for the whole process, and the slot is found by its name, so renaming
        // open() means changing this string too.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~CDesktop() override
    {
        // Without this the handlers would outlive the object they point to.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<QString> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url.toString()); }
};

// Notes every text the main frame's message pane paints.
class CMessagePane : public QObject {
public:
    explicit CMessagePane(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter runs before the label handles the event, so the text noted is the one about
        // to be painted. Returning false lets the label paint as usual.
        if (watched == m_label && event->type() == QEvent::Paint) {
            // The override cursor is null while none is set, which counts as no wait cursor.
            const QCursor* cursor = QGuiApplication::overrideCursor();
            painted.push_back({m_label->text(), cursor && cursor->shape() == Qt::WaitCursor});
        }
        return false;
    }
    // One entry for each paint event, so a repaint repeats the same text.
    std::vector<CPaintedMessage> painted;

private:
    // Becomes null when the label is destroyed; RunProgram keeps this object until after the
    // program, and its window, are gone.
    QPointer<QLabel> m_label;
};

std::string ProgramFolder()
{
    return PROGRAM_DIR;
}

// The constructor and destructor are defined here because the header only forward-declares
// CDesktop and CMessagePane, and deleting them through unique_ptr needs the complete types.
CProgramTest::CProgramTest() = default;

CProgramTest::~CProgramTest() = default;

void CProgramTest::SetUp()
{
    CShellFolder::SetUp();
    env.Set("PAPERLY_COMMON_APPDATA", ProgramFolder() + "/Samples/Common");
    // The first start would remind of the update check over the window.
    for (const char16_t* name : {u"NextUpdate", u"NextNotify"})
        Store(kInstallationKey, name, u"2958465", NObj::stMachine);
}

void CProgramTest::TearDown()
{
    // The server works in a folder inside the scratch folder, so it stops before the base class
    // tears that down.
    m_server.reset();
    CShellFolder::TearDown();
}

// Null until the application and its main window exist, which lets a WaitFor condition ask from
// the very start.
CMainFrame* MainFrame()
{
    Wnd::Application* app = Wnd::Application::Instance();
    return app ? dynamic_cast<CMainFrame*>(app->MainWindow()) : nullptr;
}

CPaperlyView* FormView()
{
    CPaperlyApp* app = GetPaperlyApp();
    return app && MainFrame() ? app->GetFormView() : nullptr;
}

CContainerView* Container()
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->findChild<CContainerView*>() : nullptr;
}

bool FormShown()
{
    CPaperlyView* view = FormView();
    return view && view->GetDocumentMode() == CFormFile::modeFilling;
}

QAction* FindMenuItem(const std::vector<QString>& texts)
{
    CMainFrame* frame = MainFrame();
    if (!frame || texts.empty())
        return nullptr;
    QAction* action = FindAmong(frame->menuBar()->actions(), texts.front());
    // Ends with null as soon as a text is not found or an item has no submenu. Nothing is opened,
    // so an item's enabled state may be older than the one IsMenuItemEnabled reports.
    for (size_t i = 1; action && i < texts.size(); ++i)
        action = action->menu() ? FindAmong(action->menu()->actions(), texts[i]) : nullptr;
    return action;
}

void CSampleProgramTest::SetUp()
{
    CProgramTest::SetUp();
    UseLanguage(GetParam());
    // The tests work on a copy, so saving leaves the bundled sample as it is.
    std::filesystem::copy_file(ProgramFolder() + "/Samples/Sample.mptd", Path("Card.mptd"));
    env.Set(Wnd::kPrinterVariable, "pdf:" + Path("Card.pdf"));
}

void CSampleProgramTest::RunOnSample(const std::function<void()>& steps)
{
    RunProgram({Path("Card.mptd")}, [&] {
        // When the form never shows, WaitFor has already recorded the failure; the steps are
        // skipped and the program still ends in order.
        if (WaitFor("the sample form shown", FormShown))
            steps();
    });
}

std::vector<QString> MenuPath(int command)
{
    std::vector<QString> path;
    CMainFrame* frame = MainFrame();
    if (!frame)
        return path;
    for (QAction* top : frame->menuBar()->actions()) {
        // Starts anew for each top-level menu. The texts keep their "&", and the result can be
        // passed to ChooseMenu as it is.
        path = {top->text()};
        if (top->menu() && PathTo(*top->menu(), command, path))
            return path;
    }
    return {};
}

int CProgramTest::RunProgram(const std::vector<std::string>& arguments, const std::function<void()>& steps)
{
    // All words are in place before their addresses are taken below, since a growing vector would
    // move them. One argument gives a count of 2 and three argv entries, the last one null.
    std::vector<std::string> words{ProgramFolder() + "/Paperly"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Cleared before the driver starts; a value left by an earlier run would make its first wait
    // give up at once.
    m_ended = false;
    m_desktop = std::make_unique<CDesktop>();
    std::atomic<bool> done{false};
    std::thread driver([&] {
        const bool ready = WaitFor("the main window, shown and active", [this] {
            CMainFrame* frame = MainFrame();
            // A visible window is not enough: one idle pass shows that the program's loop is
            // running.
            if (!frame || !frame->isVisible() || Wnd::Application::Instance()->IdlePasses() == 0)
                return false;
            if (!frame->isActiveWindow()) {
                // What the desktop's window manager does for a new window.
                frame->activateWindow();
                return false;
            }
            // Attached inside the condition because that runs on the GUI thread, where the label
            // lives. Texts painted before this moment are not noted, and without a status bar
            // PaintedMessages stays empty.
            if (!m_pane)
                if (Wnd::StatusBar* bar = frame->GetStatusBar())
                    m_pane = std::make_unique<CMessagePane>(bar->PaneLabel(0));
            return true;
        });
        if (ready) {
            // An exception leaving the thread function would terminate the whole test process;
            // caught here, it becomes a failure and the program is still ended.
            try {
                steps();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "a step threw: " << e.what();
            }
        }
        // Runs even when the window never came, as StartPaperly would otherwise go on running.
        EndProgram();
        done = true;
        // An empty call that only wakes the loop at the end of RunProgram. It comes after done is
        // set, or that loop could go back to sleep with no further event due.
        QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
    });
    int code = -1;
    {
        // The inner scope destroys the application object before m_ended says that the program has
        // ended.
        CPaperlyApp app;
        code = StartPaperly(app, static_cast<int>(words.size()), argv.data());
    }
    {
        // Set under the mutex so that WaitForProgramEnd cannot check the flag, miss the
        // notification and then sleep on.
        std::lock_guard lock(m_endMutex);
        m_ended = true;
    }
    m_endChanged.notify_all();
    // The driver's last calls are answered until it is done.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    driver.join();
    // Only after the join, because the driver's queued calls read both objects. Their records can
    // therefore be fetched only from within the steps.
    m_pane.reset();
    m_desktop.reset();
    return code;
}

void CProgramTest::EndProgram()
{
    // Dialogs go first, so that the code waiting in their modal loops returns before the main loop
    // is told to exit.
    CloseDialogs();
    if (!m_ended)
        Post([] { QCoreApplication::exit(0); });
}

void CProgramTest::CloseDialogs()
{
    // Each round cancels the active modal dialog, and a question raised by that cancel is met in
    // the next round. The bound stops a dialog that keeps coming back.
    for (int round = 0; round < 20 && !m_ended; ++round) {
        QWidget* closing = Gui([]() -> QWidget* {
            CloseMenus();
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else if (modal)
                modal->close();
            return modal;
        });
        if (!closing)
            break;
        WaitFor("a dialog left open to close", [closing] {
            // Another dialog taking its place is enough to go on, since the next round deals with
            // that one.
            return !IsLive(closing) || QApplication::activeModalWidget() != closing;
        });
    }
}

void CProgramTest::RunOnGui(const std::function<void()>& fn)
{
    // Queueing the call from the GUI thread and waiting for it would block the very thread that
    // has to run it.
    if (OnGuiThread()) {
        fn();
        return;
    }
    // Shared with the queued call, so the promise stays alive until set_value has returned even if
    // the waiting side leaves first.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> future = finished->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [&fn, finished] {
            try {
                fn();
            } catch (...) {
                ADD_FAILURE() << "a step on the GUI thread threw";
            }
            // Reached after an exception too, so the waiting thread is released and not held until
            // the time bound.
            finished->set_value();
        },
        Qt::QueuedConnection);
    if (future.wait_for(std::chrono::seconds(kWaitSeconds)) != std::future_status::ready) {
        // The call still waits in the queue and refers to this frame: nothing
        // sound can follow.
        std::fprintf(stderr, "The GUI thread did not answer within %d s.\n", kWaitSeconds);
        std::abort();
    }
}

void CProgramTest::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        qApp,
        [fn = std::move(fn)] {
            // Nobody waits for a posted call, so an exception is recorded as a failure here and
            // kept from passing through Qt's event loop.
            try {
                fn();
            } catch (...) {
                ADD_FAILURE() << "a posted step threw";
            }
        },
        Qt::QueuedConnection);
}

// Not for use on the GUI thread: the caller blocks, and the looks that could satisfy it would
// never run.
bool CProgramTest::WaitFor(const std::string& what, const std::function<bool()>& condition)
{
    // The GUI thread looks on a timer, also inside a modal dialog's loop.
    struct CState {
        std::mutex mutex;
        std::condition_variable changed;
        std::function<bool()> condition;
        // met: the condition held; ended: the program finished first; abandoned: the caller
        // stopped waiting.
        bool met = false, ended = false, abandoned = false;
    };
    auto state = std::make_shared<CState>();
    state->condition = condition;
    const auto look = [this, state] {
        std::lock_guard lock(state->mutex);
        // Tested before the condition is called, because after a timeout the condition may refer
        // to variables of a caller that has already returned.
        if (state->abandoned || state->met || state->ended)
            return true;
        // Runs under the lock, so the caller cannot time out and return in the middle of it. It
        // comes before the m_ended test, so a condition that the program's end itself fulfils
        // still counts as met.
        if (state->condition())
            state->met = true;
        else if (m_ended)
            state->ended = true;
        else
            return false;
        state->changed.notify_all();
        return true;
    };
    // The first look is made at once. Only if it fails is a timer created, on the GUI thread
    // because timers need that thread's event loop.
    Post([look] {
        if (look())
            return;
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [look, timer] {
            if (look())
                timer->deleteLater();
        });
        timer->start(10);
    });
    std::unique_lock lock(state->mutex);
    // A fixed deadline, so early wake-ups do not lengthen the wait.
    state->changed.wait_until(lock, Clock::now() + std::chrono::seconds(kWaitSeconds),
                              [&] { return state->met || state->ended; });
    if (state->met)
        return true;
    // Still under the lock: from here on no look calls the condition again.
    state->abandoned = true;
    if (state->ended)
        ADD_FAILURE() << "The program ended before " << what << ".";
    else
        ADD_FAILURE() << what << " never came (waited " << kWaitSeconds << " s).";
    return false;
}

bool CProgramTest::ChooseMenu(const std::vector<QString>& texts)
{
    const int state = Gui([&] { return OpenMenus(texts); });
    if (state != 2) {
        // A failed search can leave menus open, and an open popup would take the next step's
        // input.
        Gui(CloseMenus);
        ADD_FAILURE() << Joined(texts) << (state == 1 ? " is disabled" : " is not in the menus");
        return false;
    }
    // Enter on the current item, as the user chooses it.
    Post([] {
        // The innermost popup is the one whose current item OpenMenus set. The command has not run
        // when ChooseMenu returns, so the caller waits for its effect.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            QTest::keyClick(menu, Qt::Key_Return);
    });
    return true;
}

QWidget* ToolbarButton(int command)
{
    // Needs a main frame. A button on a hidden bar is not visible and is passed over.
    for (Wnd::ToolBar* bar : MainFrame()->findChildren<Wnd::ToolBar*>())
        if (QWidget* button = bar->ButtonWidget(command); button && button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

bool CProgramTest::ClickToolbarButton(int command)
{
    // The bars' own command that shows the standard toolbar.
    constexpr int kStandardBar = 40015;
    if (!Gui([command] { return ToolbarButton(command); }))
        Post([] { MainFrame()->ExecuteCommand(kStandardBar); });
    if (!WaitFor("the toolbar button of command " + std::to_string(command),
                 [command] { return ToolbarButton(command) != nullptr; }))
        return false;
    // Posted: the click may open a modal dialog.
    Post([command] {
        // Looked up again, since the button may have gone or been disabled after the wait saw it.
        if (QWidget* button = ToolbarButton(command))
            QTest::mouseClick(button, Qt::LeftButton);
    });
    return true;
}

bool CProgramTest::IsMenuItemEnabled(const std::vector<QString>& texts)
{
    // Opened, read and closed in one GUI call, so no other step comes between. A disabled item
    // gives false without a failure; only a missing one is recorded.
    const int state = Gui([&] {
        const int opened = OpenMenus(texts);
        CloseMenus();
        return opened;
    });
    if (state == 0)
        ADD_FAILURE() << Joined(texts) << " is not in the menus";
    return state == 2;
}

void CProgramTest::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the active window; with none, the main window becomes it,
    // as the desktop's window manager makes it when a dialog has gone.
    WaitFor("an active window for the key", [] {
        if (QApplication::activeWindow())
            return true;
        if (CMainFrame* frame = MainFrame())
            frame->activateWindow();
        // Not met yet even after asking for activation; a later look finds the window active.
        return false;
    });
    Post([key, modifiers] {
        // Falls back from the focused widget to the active window, then to the main frame.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            target = MainFrame();
        if (target)
            QTest::keyClick(target, key, modifiers);
    });
}

QWidget* CProgramTest::WaitForModal(const std::string& what, const std::function<bool(QWidget*)>& accepts)
{
    QWidget* found = nullptr;
    // The condition may write to found by reference, because WaitFor does not call it again after
    // returning. On a timeout found stays null.
    WaitFor(what, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (accepts && !accepts(modal)))
            return false;
        found = modal;
        return true;
    });
    return found;
}

bool CProgramTest::CloseModal(QWidget* dialog)
{
    const bool live = Gui([dialog] {
        // A null or deleted dialog gives false without a failure, so the result of a failed
        // WaitForModal can be passed straight in.
        if (!IsLive(dialog))
            return false;
        if (auto* modal = qobject_cast<QDialog*>(dialog))
            modal->reject();
        else
            dialog->close();
        return true;
    });
    return live && WaitFor("the dialog to close", [dialog] { return !IsLive(dialog) || !dialog->isVisible(); });
}

bool CProgramTest::ChooseFile(QWidget* dialog, const std::string& path)
{
    const bool live = Gui([dialog, &path] {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files || !IsLive(dialog))
            return false;
        // Typed into the name field: a file in another folder than the
        // dialog's is not taken from selectFile alone before the folder loads.
        files->selectFile(QString::fromStdString(path));
        if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(path));
        // QFileDialog makes accept protected, so it is called through QDialog; being virtual, the
        // file dialog's own version runs. Gui waits for it to return, so this suits a dialog that
        // asks no further question.
        static_cast<QDialog*>(files)->accept();
        return true;
    });
    if (!live)
        ADD_FAILURE() << "no file dialog to choose " << path << " in";
    return live && WaitFor("the file dialog to close", [dialog] { return !IsLive(dialog) || !dialog->isVisible(); });
}

bool CProgramTest::ClickButton(QWidget* dialog, int id)
{
    const bool clicked = Gui([dialog, id] {
        // Buttons carry their control number as object name, so id 7 is looked up as "7".
        auto* button = IsLive(dialog) ? dialog->findChild<QAbstractButton*>(QString::number(id)) : nullptr;
        if (button && button->isEnabled())
            button->click();
        return button && button->isEnabled();
    });
    if (!clicked)
        ADD_FAILURE() << "no enabled button " << id << " to click";
    return clicked;
}

bool CProgramTest::Answer(QWidget* box, QMessageBox::StandardButton button)
{
    const bool clicked = Gui([box, button] {
        auto* message = qobject_cast<QMessageBox*>(box);
        QAbstractButton* chosen = message && IsLive(box) ? message->button(button) : nullptr;
        if (chosen)
            chosen->click();
        return chosen != nullptr;
    });
    if (!clicked)
        ADD_FAILURE() << "no message box with that button to answer";
    return clicked && WaitFor("the message box to close", [box] { return !IsLive(box) || !box->isVisible(); });
}

QString BoxText(QWidget* box)
{
    auto* message = qobject_cast<QMessageBox*>(box);
    return message ? message->text() : QString();
}

bool CProgramTest::WaitForProgramEnd()
{
    std::unique_lock lock(m_endMutex);
    // Returns at once when the program has already ended, as the flag is tested before sleeping.
    if (m_endChanged.wait_for(lock, std::chrono::seconds(kWaitSeconds), [this] { return m_ended.load(); }))
        return true;
    ADD_FAILURE() << "the program never ended (waited " << kWaitSeconds << " s).";
    return false;
}

std::vector<QString> CProgramTest::OpenedUrls()
{
    // Copied on the GUI thread, where the list grows; empty while no program runs.
    return Gui([this] { return m_desktop ? m_desktop->urls : std::vector<QString>(); });
}

std::vector<CPaintedMessage> CProgramTest::PaintedMessages()
{
    return Gui([this] { return m_pane ? m_pane->painted : std::vector<CPaintedMessage>(); });
}

HttpTesting::CTestServer& CProgramTest::Server()
{
    if (!m_server) {
        // The folder is made before the server that is to work in it.
        std::filesystem::create_directories(Path("server"));
        m_server = std::make_unique<HttpTesting::CTestServer>(Path("server"));
    }
    return *m_server;
}

void CProgramTest::SetUpdateAddress(const std::string& url)
{
    Store(kInstallationKey, u"URLUpdateProgramm", NObj::Testing::U(url).Ptr(), NObj::stMachine);
}

namespace {

void Walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit)
{
    // An invalid node is skipped together with everything below it.
    if (!node || !node->isValid())
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), visit);
}

bool IsInteractive(QAccessibleInterface* node)
{
    // A combo box's own list and edit are read as the box; a widget that
    // hands its focus on (a tab widget to its tabs) is no control itself.
    if (QAccessibleInterface* parent = node->parent(); parent && parent->role() == QAccessible::ComboBox)
        return false;
    if (auto* widget = qobject_cast<QWidget*>(node->object()); widget && widget->focusProxy())
        return false;
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTabList:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        // A control of our own that takes the focus and tells no role.
        return node->role() == QAccessible::Client && node->state().focusable;
    }
}

} // namespace

void WalkAccessible(QObject* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    // An object without an accessible interface gives null here, and nothing is visited.
    Walk(QAccessible::queryAccessibleInterface(root), visit);
}

QStringList UnnamedControls(QObject* root)
{
    QStringList unnamed;
    WalkAccessible(root, [&](QAccessibleInterface* node) {
        // A name made of blanks alone counts as no name.
        if (!IsInteractive(node) || !node->text(QAccessible::Name).trimmed().isEmpty())
            return;
        // An interface need not stand for a QObject; such a node is listed as "an item". A push
        // button would read: QPushButton "ok" (role 0x2b).
        QObject* object = node->object();
        unnamed << (QStringLiteral("%1 \"%2\" (role 0x%3)")
                              .arg(object ? QString::fromLatin1(object->metaObject()->className()) : "an item",
                                   object ? object->objectName() : QString())
                              .arg(int(node->role()), 0, 16));
    });
    return unnamed;
}

} // namespace ProgramTesting

#include "ProgramTest.moc"
