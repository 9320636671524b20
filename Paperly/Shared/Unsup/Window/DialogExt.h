#pragma once
// The base of the program's dialogs, built from a template of the current
// language's resources by its name or number (a missing one is an internal
// error), and the exchange pass they share with property pages.
//
// A dialog moves its values in ExchangeData, one helper of DataExchange.h
// per control, in three passes: write (members into controls, at opening),
// validate (a failing helper focuses its control and ends the pass), read
// (controls into members, only after validation passed). UpdateControls is
// the one place where a dialog enables and refreshes its controls: after
// the opening and after every command and notification, never inside
// itself. Help is the page named after the template; the window rectangle
// can be restored at opening and is handed back when the window goes.
//
//   class CGoto : public CDialogExt {
//       CGoto(QWidget* parent) : CDialogExt(u"IDD_QW_GOTO", parent) {}
//       void ExchangeData(CDataExchangeExt& dx) override { DDX_ListBoxString(dx, 1040, m_field); }
//       void UpdateControls() override { EnableItem(1, ...); }
//   };

#include "Geometry.h"
#include "ResourceInfo.h"
#include "UnicodeString.h"

#include "Wnd/Dialog.h"

#include <QPointer>

// What DoModal answers for OK and Cancel.
enum : int { IDOK = 1, IDCANCEL = 2 };

class CDataExchangeExt {
public:
    enum TMode : int { modeRead = 0, modeValidate = 1, modeWrite = 2 };

    // A null dialog is an internal error.
    CDataExchangeExt(QWidget* dialog, int mode);

    int Mode() const { return m_mode; }
    QWidget* Dialog() const { return m_dialog; }
    int FailingId() const { return m_failingId; }
    bool IsEdit() const { return m_isEdit; }

    // Records the control for Fail and returns it; an id of 0 or less or a
    // missing control is an internal error.
    QWidget* PrepareCtrl(int id, bool isEdit);
    // Validate mode with a prepared control only: focuses it, selects an
    // edit's whole text and throws the silent user exception.
    [[noreturn]] void Fail();

private:
    int m_mode;
    QWidget* m_dialog;
    int m_failingId = 0;
    bool m_isEdit = false;
};

// The passes of a dialog's or page's exchange, whose ExchangeData is
// exchange: with save validate and then read, else write. False when a
// check ended a pass.
template <class F>
bool ExchangePasses(QWidget* dialog, bool save, F exchange);
template <class F>
bool ValidatePass(QWidget* dialog, F exchange);
// Runs update unless the guard is set, with the guard set meanwhile: an
// update that changes a control is not run again inside itself.
template <class F>
void RunGuardedUpdate(int& inUpdate, F update);

class CDialogExt : public Wnd::Dialog {
public:
    CDialogExt(NObj::CResourceId templateName, QWidget* parent);
    ~CDialogExt() override;

    const NObj::CResourceId& GetTemplateName() const { return m_templateName; }

    // The exchange: UpdateDialogData(true) validates and then reads;
    // (false) writes. False when a check failed.
    bool UpdateDialogData(bool save);
    bool ValidateData();
    bool ExchangeDialogData(bool save);

    // The owner's top-level owner is disabled while the dialog runs and
    // enabled again on every way out.
    int DoModal() override;

protected:
    virtual void OnSysCommand(int id, intptr_t param);
    virtual void ExchangeData(CDataExchangeExt&) {}
    virtual void UpdateControls() {}
    // Screen coordinates of the window with its frame.
    virtual void SaveWindowRect(const NObj::CRect&) {}
    virtual bool GetSavedWindowRect(NObj::CRect&) { return false; }

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    bool OnNotify(int id, int code, QWidget* control) override;
    bool OnHelpCommand() override { return OnCommandHelp(); }
    bool OnHelpKey(Qt::KeyboardModifiers modifiers) override { return OnHelpInfo(modifiers); }
    void OnSysCommand(int id) override { OnSysCommand(id, 0); }
    void OnDestroy() override;

    bool OnCommandHelp();
    bool OnHelpInfo(Qt::KeyboardModifiers modifiers);

    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override;
    QPixmap LoadIcon(int id) override;

    // Cleared by a derived dialog before the base OnInitDialog: no caption
    // help button, and F1 gets the default handling.
    int m_contextHelp = 1;
    int m_inUpdate = 1;

private:
    void RefreshAfterMessage();

    NObj::CResourceId m_templateName;
};

// ---- free functions; a null window or a missing control is an internal error

QWidget* GetDialogItem(QWidget* dialog, int id);
NObj::CUnicodeString GetDlgItemUnicodeText(QWidget* dialog, int id);
void SetDlgItemUnicodeText(QWidget* dialog, int id, const NObj::CUnicodeString& text);
NObj::CUnicodeString GetWindowUnicodeText(QWidget* window);
// "EDIT", "BUTTON", "COMBOBOX", "LISTBOX", ... (Wnd::WindowClassName).
NObj::CUnicodeString GetWindowClassName(QWidget* window);
// From window (null: the main window's last active pop-up) up through
// parents and owners while the next one is enabled.
QWidget* GetTopLevelOwner(QWidget* window);
// While it lives, the top-level owner of parent is disabled when it was
// enabled (and, with exceptParent, is not parent itself); it is enabled
// again on every way out.
class CTopLevelOwnerDisabler {
public:
    CTopLevelOwnerDisabler(QWidget* parent, bool exceptParent);
    ~CTopLevelOwnerDisabler();
    CTopLevelOwnerDisabler(const CTopLevelOwnerDisabler&) = delete;
    CTopLevelOwnerDisabler& operator=(const CTopLevelOwnerDisabler&) = delete;

private:
    QPointer<QWidget> m_owner;
};
// Takes the rectangle's top-left corner with the window's own size, kept
// inside the work area; an empty rectangle is ignored.
void MoveWindowToRect(QWidget* window, const NObj::CRect& rect);
// Moves the rectangle into the work area: up, then down to its top, left,
// then right to its left edge; unchanged without a screen.
void ClampRectToWorkArea(NObj::CRect& rect);

NObj::CRect ToCRect(const QRect& rect);
QRect ToQRect(const NObj::CRect& rect);

// ---- implementation

#include "Exceptions.h"
#include "UserException.h"

template <class F>
bool RunExchange(QWidget* dialog, int mode, F exchange)
{
    CDataExchangeExt dx(dialog, mode);
    try {
        exchange(dx);
    } catch (NObj::CUserException* e) {
        e->Delete();
        return false;
    }
    return true;
}

template <class F>
void RunGuardedUpdate(int& inUpdate, F update)
{
    if (inUpdate)
        return;
    inUpdate = 1;
    try {
        update();
    } catch (...) {
        inUpdate = 0;
        throw;
    }
    inUpdate = 0;
}

template <class F>
bool ValidatePass(QWidget* dialog, F exchange)
{
    return RunExchange(dialog, CDataExchangeExt::modeValidate, exchange);
}

template <class F>
bool ExchangePasses(QWidget* dialog, bool save, F exchange)
{
    if (save && !ValidatePass(dialog, exchange))
        return false;
    return RunExchange(dialog, save ? CDataExchangeExt::modeRead : CDataExchangeExt::modeWrite, exchange);
}
