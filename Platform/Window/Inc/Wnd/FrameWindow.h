#pragma once
// The frame window: menu bar, accelerators, rebar, status bar and the active
// view around which commands are routed; its bars and panes are updated on
// every idle pass. Program-specific behaviour goes into the virtual hooks.

#include "Wnd/Application.h"
#include "Wnd/Commands.h"
#include "Wnd/Descriptions.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <map>
#include <vector>

class QMenu;
class QShortcut;
class QVBoxLayout;

namespace Wnd {

class Document;
class ReBar;
class SingleDocTemplate;
class StatusBar;
class View;

// Show commands, numbered as the stored settings keep them.
enum : int {
    swHide = 0,
    swShowNormal = 1,
    swShowMinimized = 2,
    swShowMaximized = 3,
    swShowNoActivate = 4,
    swShow = 5,
    swMinimize = 6,
    swShowMinNoActive = 7,
    swShowNA = 8,
    swRestore = 9,
    swShowDefault = 10,
};

struct Placement {
    int showCommand = swShowNormal;
    QRect normal;                    // the restored rectangle, in screen coordinates
    bool restoreToMaximized = false; // a minimized window that was maximized before
};

class FrameWindow : public QMainWindow, public CommandTarget, public IdleClient {
public:
    explicit FrameWindow(QWidget* parent = nullptr);
    ~FrameWindow() override;

    // Builds the frame's bars through OnCreate; once.
    void Create();
    bool IsCreated() const { return m_created; }

    // Menus, accelerators and bars.
    void SetMenu(const std::vector<MenuItem>& menu);
    // One shortcut per distinct key, bound to its first entry in table order.
    void SetAccelerators(const std::vector<Accel>& table);
    const std::vector<Accel>& Accelerators() const { return m_accelerators; }
    // The frame's action of a command, made on first use.
    QAction* Action(int id);
    void SetReBar(ReBar* rebar);
    ReBar* GetReBar() const { return m_rebar; }
    void SetStatusBar(StatusBar* bar);
    StatusBar* GetStatusBar() const { return m_statusBar; }

    // The view below the bars; it becomes the active view.
    void SetView(View* view);
    View* GetActiveView() const;
    void SetActiveView(View* view);
    // The keys go to the active view, not to the first bar control.
    void FocusActiveView();
    Document* GetActiveDocument() const;
    void ForgetView(View* view);
    // A window shown in the view's place (the print preview), the view kept
    // hidden as it is; the frame owns it until RestoreViewPlace hands it
    // back and shows the view again.
    void ShowInViewPlace(QWidget* widget);
    QWidget* RestoreViewPlace();
    QWidget* ViewPlaceWidget() const { return m_placeWidget; }

    // Routing: the blocking hook, the active view, the frame, the application.
    bool OnCmdMsg(int id, int code, CmdUI* ui) override;
    // A command from a menu, an accelerator or a button, inside the exception boundary.
    bool ExecuteCommand(int id);

    // The status bar's message pane.
    void SetMessageText(const QString& text);
    // The prompt (the part before "\n") of the command's string.
    void SetMessageText(int id);
    bool IsTrackingMenu() const { return m_menusOpen > 0; }

    // Placement and showing.
    Placement GetPlacement() const;
    void SetPlacement(const Placement& placement);
    void ShowWindow(int showCommand);
    // The show command the program was started with; Linux gives swShowDefault.
    static int StartShowCommand();
    static void SetStartShowCommand(int command);

    // Files dropped onto the frame come to OnDropFiles.
    void DragAcceptFiles(bool accept = true);
    // The session's end: the query (false refuses) and the end itself.
    bool QueryEndSession();
    void EndSession(bool ending);

    // OnDestroy, once: before the frame is closed or deleted.
    void DestroyWindow();

    void SetDocTemplate(SingleDocTemplate* docTemplate) { m_template = docTemplate; }
    SingleDocTemplate* GetDocTemplate() const { return m_template; }
    // Views get their first update and the frame is shown.
    virtual void InitialUpdateFrame(Document* document, bool makeVisible);
    virtual void OnUpdateFrameTitle();

    // The pop-up update: the frame hook, the items through the router, the text hook.
    void OnInitMenuPopup(QMenu* popup) override;
    void OnIdleUpdate() override;

protected:
    // Hooks, in the order a frame's life calls them.
    virtual void OnCreate() {}
    // True blocks the command: its items are disabled and it is swallowed.
    virtual bool BlocksCommand(int) { return false; }
    virtual void OnBeforeInitMenuPopup(QMenu*) {}
    // Writes shortcut texts into the items after their update.
    virtual void OnMenuTexts(QMenu*) {}
    // The tip of a toolbar button; false shows none. The base takes the part
    // after "\n" of the command's string.
    virtual bool GetToolTipText(int id, QString& text);
    // Whether an accelerator may run now.
    virtual bool AcceleratorAllowed() { return true; }
    // Events for any widget of the frame before it gets them; true consumes.
    virtual bool PreTranslateEvent(QWidget*, QEvent*) { return false; }
    // The base opens the first file through the template.
    virtual void OnDropFiles(const QStringList& paths);
    // The base asks the document to save (false keeps the session going).
    virtual bool OnQueryEndSession();
    virtual void OnEndSession(bool ending);
    // Before the frame goes; the placement is still readable.
    virtual void OnDestroy() {}
    // The base closes when the document's SaveModified allows it.
    virtual bool CanClose();

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    friend class ToolBar;

private:
    void WatchMenu(QMenu* menu);

    bool m_created = false;
    bool m_destroyed = false;
    std::map<int, QAction*> m_actions;
    std::vector<Accel> m_accelerators;
    std::vector<QShortcut*> m_shortcuts;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
    ReBar* m_rebar = nullptr;
    StatusBar* m_statusBar = nullptr;
    QPointer<View> m_activeView;
    QPointer<QWidget> m_viewWidget;
    QPointer<QWidget> m_placeWidget;
    SingleDocTemplate* m_template = nullptr;
    int m_menusOpen = 0;
    bool m_maximizedBeforeMinimize = false;
    bool m_sessionEnding = false;
    int m_lastMouseType = 0;
    ulong m_lastMouseStamp = 0;
};

} // namespace Wnd
