#pragma once
// The folder chooser and the calendar chooser of the dialogs.
//
// CFolderDialog runs the folder browser and answers the chosen folder as a
// normalized path; anything but an existing folder answers false. Its
// callbacks follow the browser: initialized (the initial folder is
// preselected), selection changed, and a typed name that is not a folder.
//
// CMonthCalWnd pops up a bare month calendar sized to the calendar: a click
// on a day (or Enter) ends it with IDOK and that day in the caller's date;
// Escape ends it with IDCANCEL and leaves the date as it was.

#include "DialogExt.h"

#include "Time.h"
#include "UnicodeString.h"

#include "Wnd/Dialog.h"

#include <QPointer>

#include <cstdint>

class QCalendarWidget;
class QFileDialog;

class CFolderDialog {
public:
    // The browser's callback messages.
    enum : unsigned { BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2, BFFM_VALIDATEFAILED = 4 };

    // Without a parent the dialog is owned by the main window's last active
    // pop-up. The initial folder is normalized; empty preselects nothing.
    CFolderDialog(const NObj::CUnicodeString& initialFolder, const NObj::CUnicodeString& title, QWidget* parent);
    virtual ~CFolderDialog() = default;

    virtual bool DoModal();
    // The chosen folder; the initial one until a folder is chosen.
    const NObj::CUnicodeString& GetFolder() const { return m_chosen; }
    const NObj::CUnicodeString& GetInitialFolder() const { return m_initial; }

protected:
    // Every callback: param is the new folder's path (const char16_t*, null
    // when the selection is not a folder) for BFFM_SELCHANGED and the typed
    // text for BFFM_VALIDATEFAILED. For the latter, non-zero keeps the
    // browser open; 0 ends it without a folder.
    virtual int OnBrowseCallback(QFileDialog* browser, unsigned message, std::intptr_t param);
    // Preselects the initial folder.
    virtual void OnInitialized(QFileDialog* browser);
    virtual void OnSelectionChanged(QFileDialog*, const char16_t*) {}
    // True ends the browser without a folder, false keeps it open.
    virtual bool OnValidateFailed(QFileDialog*, const char16_t*) { return true; }

private:
    QPointer<QWidget> m_parent;
    NObj::CUnicodeString m_title;
    NObj::CUnicodeString m_initial;
    NObj::CUnicodeString m_chosen;
};

// Selects the folder in a running browser.
void SetBrowserSelection(QFileDialog* browser, const NObj::CUnicodeString& folder);
// On success folder becomes the chosen one; otherwise it stays.
bool BrowseForFolder(NObj::CUnicodeString& folder, const NObj::CUnicodeString& title, QWidget* parent);

class CMonthCalWnd : public Wnd::Dialog {
public:
    CMonthCalWnd(NObj::SYSTEMTIME* date, QWidget* parent);
    // The calendar, control id 0, while the window lives.
    QCalendarWidget* GetMonthCalCtrl() const { return m_calendar; }

protected:
    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override;
    bool OnInitDialog() override;

private:
    void Pick(const class QDate& date);

    NObj::SYSTEMTIME* m_date;
    QCalendarWidget* m_calendar = nullptr;
};
