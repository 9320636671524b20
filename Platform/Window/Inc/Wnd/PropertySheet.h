#pragma once
// Property sheets: pages built from their templates under tabs, or one
// after another as a wizard with Back, Next, Finish, Cancel and Help.
//
// A page's window (its controls, then OnInitDialog) is built when the page
// is first shown; leaving a page asks OnKillActive, showing one tells
// OnSetActive. OK and Apply ask the shown page's OnKillActive and then
// every built page's OnApply (a refusal shows that page and stops); Cancel
// asks the shown page's OnQueryCancel and tells every built page OnReset.
// A modal sheet ends there; a modeless one has no current page afterwards
// (CurrentPage is null) and is hidden until its owner destroys it. Apply is
// hidden by default and enabled while a page is modified. Wizard buttons are
// set through a queued call, so they change after the current event.
//
// Everything the sheet does in answer to a button, a tab, a key or a queued
// call is one message: AfterOutermostMessage runs when the outermost one
// ends, OnOutermostException when an exception leaves it.

#include "Wnd/Controls.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QFrame;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace Wnd {

class PropertySheet;

class PropertyPage : public QWidget, public ControlHost {
public:
    // pageId names the page in the answers of OnWizardBack and OnWizardNext.
    explicit PropertyPage(std::intptr_t pageId);
    ~PropertyPage() override;

    std::intptr_t PageId() const { return m_id; }
    PropertySheet* Sheet() const { return m_sheet; }
    bool HasWindow() const { return m_hasWindow; }
    // The template's caption (the tab's text) and client size in pixels.
    QString Caption();
    QSize PageSize();
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }

protected:
    virtual bool OnInitDialog() { return true; }
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    virtual bool OnApply()
    {
        OnOK();
        return true;
    }
    virtual void OnOK() {}
    virtual void OnCancel() {}
    virtual void OnReset() { OnCancel(); }
    virtual bool OnQueryCancel() { return true; }
    // The page to show: 0 the one before (after) this page in the sheet,
    // -1 none (stay), else the page with that id.
    virtual std::intptr_t OnWizardBack() { return 0; }
    virtual std::intptr_t OnWizardNext() { return 0; }
    // True closes the sheet.
    virtual bool OnWizardFinish() { return true; }
    // The handlers registered for the command first; then 57670.
    bool OnCommand(int id, int code, QWidget* control) override;
    // The sheet's Help button and a help command of the page.
    virtual bool OnHelpCommand() { return false; }
    virtual bool OnHelpKey(Qt::KeyboardModifiers) { return false; }
    virtual void OnDestroy() {}

private:
    friend class PropertySheet;
    bool BuildWindow();
    void DestroyWindow();

    std::intptr_t m_id;
    PropertySheet* m_sheet = nullptr;
    bool m_hasWindow = false;
    bool m_modified = false;
};

class PropertySheet : public QDialog {
public:
    // Button ids, as the window system numbers them.
    enum : int { idApplyNow = 0x3021, idWizBack = 0x3023, idWizNext = 0x3024, idWizFinish = 0x3025, idHelp = 9 };
    // Wizard button flags.
    enum : int { wizBack = 0x1, wizNext = 0x2, wizFinish = 0x4, wizDisabledFinish = 0x8 };

    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);
    ~PropertySheet() override;

    // Before the window is built.
    void SetWizardMode(bool wizard) { m_wizard = wizard; }
    bool IsWizardMode() const { return m_wizard; }

    // Pages in order; the sheet does not own them.
    virtual void AddPage(PropertyPage* page);
    virtual void RemovePage(PropertyPage* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* Page(int index) const;
    int PageIndex(const PropertyPage* page) const;
    PropertyPage* ActivePage() const { return Page(m_active); }
    int ActiveIndex() const { return m_active; }
    // The page on screen; null without a window and once OK or Cancel
    // closed a modeless sheet.
    PropertyPage* CurrentPage() const;
    // Without a window: the page to start with.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage* page) { return SetActivePage(PageIndex(page)); }

    void SetWizardButtons(int flags);
    int AppliedWizardButtons() const { return m_wizardButtons; }
    void ShowApplyButton(bool shown);
    void ShowHelpButton(bool shown);
    bool IsHelpButtonShown() const { return m_helpShown; }
    void SetContextHelpButton(bool shown);
    void SetButtonText(int id, const QString& text);
    // The button of that id while the window exists, else null.
    QPushButton* Button(int id) const;
    // As a click on the button.
    void PressButton(int id);

    virtual int DoModal();
    bool Create();
    bool HasWindow() const { return m_hasWindow; }
    void DestroyWindow();
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }

protected:
    // The base shows the start page.
    virtual bool OnInitDialog();
    virtual void OnDestroy() {}
    virtual void OnNcDestroy() {}
    virtual void PostNcDestroy() {}
    // F1; the base asks the shown page.
    virtual bool OnHelpKey(Qt::KeyboardModifiers modifiers);
    virtual void OnSysCommand(int) {}
    // The queued wizard buttons, before they change.
    virtual void OnWizardButtons(int) {}
    virtual void AfterOutermostMessage() {}
    virtual void OnOutermostException() {}
    void Dispatch(const std::function<void()>& body);

    void done(int result) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class PropertyPage;
    bool BuildWindow();
    void Detach(PropertyPage* page, bool showAnother);
    void OnButton(int id);
    bool ApplyPages();
    void Finish(int result);
    void GoTo(std::intptr_t answer, int step);
    void ShowIndex(int index);
    void UpdateApply();
    void ApplyWizardButtons(int flags);
    QSize PageArea();

    QString m_caption;
    std::vector<PropertyPage*> m_pages;
    int m_start;
    int m_active = -1;
    bool m_wizard = false;
    bool m_hasWindow = false;
    bool m_finished = false;
    bool m_ended = false;
    bool m_modal = false;
    bool m_applyShown = false;
    bool m_helpShown = false;
    bool m_switching = false;
    int m_result = 0;
    int m_depth = 0;
    int m_wizardButtons = wizBack | wizNext;
    std::map<int, QString> m_texts;
    std::map<int, QPushButton*> m_buttons;
    QWidget* m_frame = nullptr;
    QTabWidget* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
};

} // namespace Wnd
