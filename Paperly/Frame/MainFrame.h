#pragma once
// The program's main window: the frame base with the navigation toolbar and
// the three further bars as bands, the document's title in the caption, the
// refusal to close while a scan runs, one dropped file opened, the guard of
// a network form over a system sleep, and the scan manager released when the
// window goes.

#include "NimboFrame.h"
#include "SuspendGuard.h"
#include "Toolbars.h"

#include <QPointer>

#include <memory>

class CSleepWatcher;
class QTimer;

extern NObj::CMessage MSG_QW_SCAN_IS_ACTIVE;
extern NObj::CMessage MSG_QW_TOO_MANY_FILES_DROPPED;
extern NObj::CMessage MSG_QW_SLEEP_DELAY_REASON;

class CMainFrame : public CNimboFrame, private ISuspendHost {
public:
    // The toolbar commands and the resources of their bars.
    enum : int {
        ID_VIEW_NAVIGATION_BAR = 40178,
        ID_VIEW_STANDARD_BAR = 40015,
        ID_VIEW_FORMAT_BAR = 40073,
        ID_VIEW_EDITING_BAR = 40016,
        ID_BLOCK_INFO = 57645,
        ID_RECENT_FILE_FIRST = 57616,
        ID_RECENT_FILE_LAST = 57631,
    };
    static constexpr int kWindowIcon = 101;
    static constexpr int kReBarMenu = 146;

    CMainFrame();
    ~CMainFrame() override;

    // Cleared by the application for the duration of a scan.
    int commandsEnabled = 1;

    CStandardToolbar& NavigationBar() { return *m_navigation; }
    CStandardToolbar& StandardBar() { return *m_standard; }
    CFormatToolbar& FormatBar() { return *m_format; }
    CToolBarExt& EditingBar() { return *m_editing; }

    // The band of the toolbar command; another id is an internal error.
    void ToggleToolbar(int command);
    bool IsToolbarVisible(int command);
    // The first toolbar control with that id takes the focus.
    void FocusControl(int id);

    void OnUpdateFrameTitle() override;
    // The bars' update, then the sleep's delay lock while a network form is shown.
    void OnIdleUpdate() override;

    CSuspendGuard& SuspendGuard() { return *m_suspend; }
    bool IsRefusalTimerActive() const;

protected:
    bool AreCommandsEnabled() override { return commandsEnabled != 0; }
    void OnStatusBarCreated() override;
    void OnReBarCreated() override;
    bool OnReBarContextMenu(int x, int y) override;
    // The recent-file list in place of its placeholder, as it stands now.
    void OnBeforeInitMenuPopup(QMenu* popup) override;
    void OnAltDoubleClick() override;
    bool IsFocusInView() override;
    bool RestoresPlacement() override;
    void SavePlacement() override;
    bool CanClose() override;
    void OnDropFiles(const QStringList& paths) override;
    // The session's end stores what the application keeps on exit.
    void OnEndSession(bool ending) override;
    void OnDestroy() override;
    void changeEvent(QEvent* event) override;
    QWidget* findWindow() const;
    // The scan manager lets the chosen source go and the connection ends.
    virtual void ReleaseScanManager();

private:
    int bandOf(int command) const;

    CPaperlyDoc* SuspendDocument() override;
    bool IsBusy() override;
    CPaperlyDoc* ReopenForm(const NObj::CUnicodeString& path) override;
    void StartRefusalTimer() override;
    void ShowRefusal() override;

    // Owned by the rebar once added.
    CStandardToolbar* m_navigation = nullptr;
    CStandardToolbar* m_standard = nullptr;
    CFormatToolbar* m_format = nullptr;
    CToolBarExt* m_editing = nullptr;
    // The search window hidden while the frame is minimised.
    QPointer<QWidget> m_hiddenFind;
    std::unique_ptr<CSuspendGuard> m_suspend;
    std::unique_ptr<CSleepWatcher> m_sleep;
    // The suspend refusal's message waits for its tick (19417).
    QTimer* m_refusalTimer = nullptr;
    // The placeholder's text, shown while the list is empty.
    QString m_noRecentFiles;
};
