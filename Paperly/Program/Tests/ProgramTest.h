#pragma once
// The program tests' harness: the real program, started in this process
// through the entry main calls (nothing is installed by the test), driven by
// its menus and keys as a user drives it. A test's steps run on a thread of
// their own while the program runs its loop on the main thread, so a step
// may wait while a modal dialog runs. Widgets are touched only inside Gui();
// the helpers below do so themselves. Every wait has one bound and names
// what never came. Run one test per process, as ctest does.

#include "ShellTestSupport.h"
#include "TestServer.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

class CContainerView;
class CMainFrame;
class CPaperlyView;
class QAccessibleInterface;
class QAction;

namespace ProgramTesting {

// The bound of every wait, in seconds: generous, as the machine is shared.
constexpr int kWaitSeconds = 60;

// An interface language as the user chooses it, through the locale.
struct CLanguage {
    const char* name;
    const char* locale;
    // The language's code, as resource modules and help files are numbered.
    int code;
};
inline void PrintTo(const CLanguage& language, std::ostream* out)
{
    *out << language.name;
}
inline const CLanguage kLanguages[] = {
    {"English", "en_US.UTF-8", 0},
    {"Lithuanian", "lt_LT.UTF-8", 18},
};

class CDesktop;
class CMessagePane;

// A text the message pane painted, and whether the wait cursor showed then.
struct CPaintedMessage {
    QString text;
    bool waitCursor = false;
};

class CProgramTest : public ShellTesting::CShellFolder {
protected:
    CProgramTest();
    ~CProgramTest() override;
    // A scratch folder for the registry, the XDG folders and HOME; English,
    // the sample's common data, no update reminder at start.
    void SetUp() override;
    void TearDown() override;

    // The interface language through the locale, before RunProgram.
    void UseLocale(const char* locale) { env.Set("LANG", locale); }
    void UseLanguage(const CLanguage& language) { UseLocale(language.locale); }
    // Starts the program with these arguments, waits for its main window,
    // runs steps and then closes every dialog and ends the program, also
    // when a step failed. The program's exit code.
    int RunProgram(const std::vector<std::string>& arguments, const std::function<void()>& steps);

    // Runs fn on the GUI thread and waits for its result.
    template <class F>
    auto Gui(F fn) -> decltype(fn())
    {
        if constexpr (std::is_void_v<decltype(fn())>) {
            RunOnGui(std::function<void()>(std::move(fn)));
        } else {
            std::optional<decltype(fn())> result;
            RunOnGui([&] { result.emplace(fn()); });
            return std::move(*result);
        }
    }
    // Runs fn on the GUI thread later, without waiting: for what may open a
    // modal dialog.
    void Post(std::function<void()> fn);
    // Waits until condition, checked on the GUI thread, holds; false and a
    // failure naming what when it never does.
    bool WaitFor(const std::string& what, const std::function<bool()>& condition);

    // Opens the menus along texts as the user does (their items are updated
    // then) and chooses the last item; a failure when it is missing or disabled.
    bool ChooseMenu(const std::vector<QString>& texts);
    // The item's enabled state once its menu opened; the menus close again.
    bool IsMenuItemEnabled(const std::vector<QString>& texts);
    // Clicks the button of command on a toolbar as the user does; the
    // standard bar is shown first by its command when no shown bar holds an
    // enabled one. A failure when none comes.
    bool ClickToolbarButton(int command);
    // A key with modifiers to the focused widget of the active window.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The active modal dialog once one shows that accepts (any when none is
    // given); null and a failure naming what when none does.
    QWidget* WaitForModal(const std::string& what, const std::function<bool(QWidget*)>& accepts = nullptr);
    // The dialog's cancel, and the wait until it has gone.
    bool CloseModal(QWidget* dialog);
    // Every dialog still open goes by its cancel, innermost first, and the
    // menus close: after a step that may have failed halfway.
    void CloseDialogs();
    // A file dialog's name field set to path and accepted, as the user does,
    // and the wait until it has gone.
    bool ChooseFile(QWidget* dialog, const std::string& path);
    // Clicks the dialog's button with that control number, as the user does.
    bool ClickButton(QWidget* dialog, int id);
    // A message box answered with its button, and the wait until it has gone.
    bool Answer(QWidget* box, QMessageBox::StandardButton button);
    // Waits until the program has ended by itself (its main window closed).
    bool WaitForProgramEnd();

    // The addresses the desktop was asked to open (help pages, links).
    std::vector<QString> OpenedUrls();
    // The texts the main frame's message pane painted, in order.
    std::vector<CPaintedMessage> PaintedMessages();

    // A server on 127.0.0.1, started on first use; the installation's update
    // address can name it.
    HttpTesting::CTestServer& Server();
    void SetUpdateAddress(const std::string& url);

private:
    void RunOnGui(const std::function<void()>& fn);
    void EndProgram();

    std::atomic<bool> m_ended{false};
    std::mutex m_endMutex;
    std::condition_variable m_endChanged;
    std::unique_ptr<CDesktop> m_desktop;
    std::unique_ptr<CMessagePane> m_pane;
    std::unique_ptr<HttpTesting::CTestServer> m_server;
};

// A program test in each interface language on a copy of the bundled
// sample, "Card.mptd" in the scratch folder, printing to "Card.pdf" there.
class CSampleProgramTest : public CProgramTest, public testing::WithParamInterface<CLanguage> {
protected:
    void SetUp() override;
    // The sample open in the main window, then steps.
    void RunOnSample(const std::function<void()>& steps);
};

// The program folder, where the resource modules and the help file lie.
std::string ProgramFolder();
// The main frame; GUI thread only.
CMainFrame* MainFrame();
// The form view, and the container view around it with the panes; null
// without a main window. GUI thread only.
CPaperlyView* FormView();
CContainerView* Container();
// A form is shown for filling. GUI thread only.
bool FormShown();
// The text of a message box; empty for another window. GUI thread only.
QString BoxText(QWidget* box);
// The button of command on a shown toolbar while it can be clicked; null
// without one. GUI thread only.
QWidget* ToolbarButton(int command);
// The texts along the menu bar to the item of command, as the current
// language shows them; empty when no menu holds it. GUI thread only.
std::vector<QString> MenuPath(int command);
// The item under the menu bar by its texts, top level first, compared
// without "&" and the shortcut; null when there is none. GUI thread only.
QAction* FindMenuItem(const std::vector<QString>& texts);
// Every accessible interface from root's own down, depth first, as a
// screen reader walks them. GUI thread only.
void WalkAccessible(QObject* root, const std::function<void(QAccessibleInterface*)>& visit);
// The controls below root a user works with (buttons, boxes, edits, lists,
// trees, and own controls that take the focus) that assistive tools find no
// name for, each as its class, object name and role; a combo box's list and
// edit count as the box. GUI thread only.
QStringList UnnamedControls(QObject* root);

} // namespace ProgramTesting
