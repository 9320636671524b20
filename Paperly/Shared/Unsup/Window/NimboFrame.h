#pragma once
// The base of the main window: a rebar and a status bar in the system's
// status font, shortcut texts in menus and tooltips, the window placement
// kept through two hooks, commands blocked wholesale, the Delete key as the
// clear command in the view, and the application told of the frame's
// creation and of the session's end.

#include "AccelText.h"
#include "BarsExt.h"
#include "UnicodeString.h"

#include "Wnd/FrameWindow.h"
#include "Wnd/StatusBar.h"

// The main frame's status bar: the running long operation's message first,
// then a text written into the bar, else the active view's status text.
class CNimboStatusBar : public Wnd::StatusBar {
public:
    using StatusBar::StatusBar;
    // The width of the pane for both text and its resource string
    // (extent + overhang + 2); a pane without a string is an internal error.
    void SetPaneWidthForText(int paneIndex, const NObj::CUnicodeString& text);
    void OnUpdateCmdUI(Wnd::FrameWindow* target, bool disableIfNoHandler) override;
    // The status text the views supply under 0xE809.
    static const NObj::CUnicodeString& StatusText();

protected:
    bool OnSetText(const QString* text) override;
};

class CNimboFrame : public Wnd::FrameWindow {
public:
    enum : int {
        kReBarId = 0xE804,
        kStatusBarId = 0xE801,
        kEditClear = 0xE120,
        kStatusQuery = 0xE809,
    };

    CNimboFrame();
    // Placement restored (when the frame asks for it), then created and its
    // bars made; with a resource, the menu and the accelerator table of that
    // number from the current language's module.
    void LoadFrame(int resource = 0);

    CReBarExt& GetReBarExt() { return *m_rebarExt; }
    CNimboStatusBar& GetStatusBarExt() { return *m_statusExt; }
    const CAccelTable& GetAccelTable() const { return m_accelTable; }
    // The table the shortcuts run and the texts show.
    void SetAccelTable(const CAccelTable& table);
    bool accelInToolTip = true;

    int savedShowCommand = Wnd::swShowDefault;
    QRect normalRectangle; // empty until restored or captured

protected:
    // The frame's hooks, with their defaults.
    virtual void SetToolTipFont(QWidget* toolTip);
    friend uint32_t MapAccelThroughFrame(void* frame, uint32_t id);
    virtual uint32_t MapAccelCommand(uint32_t id) { return id; }
    virtual bool IsCommandBlocked(uint32_t) { return false; }
    virtual bool AreCommandsEnabled() { return true; }
    virtual bool FilterToolTipText(uint32_t, NObj::CUnicodeString&) { return true; }
    virtual void OnStatusBarCreated() {}
    virtual void OnReBarCreated() {}
    virtual bool OnReBarContextMenu(int, int) { return false; }
    virtual void OnAltDoubleClick() {}
    virtual bool IsFocusInView();
    virtual bool RestoresPlacement() { return false; }
    virtual void SavePlacement() {}

    // The layer's hooks.
    void OnCreate() override;
    bool BlocksCommand(int id) override;
    void OnMenuTexts(QMenu* popup) override;
    bool GetToolTipText(int id, QString& text) override;
    bool AcceleratorAllowed() override;
    bool PreTranslateEvent(QWidget* target, QEvent* event) override;
    void OnDropFiles(const QStringList& paths) override;
    bool OnQueryEndSession() override;
    void OnDestroy() override;

private:
    void PreCreateWindow();
    bool FocusInReBar() const;

    CReBarExt* m_rebarExt = nullptr;
    CNimboStatusBar* m_statusExt = nullptr;
    CAccelTable m_accelTable;
};
