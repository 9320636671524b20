/*
 * Implements the dialog base class, the context its exchange passes run in, and helpers for owners
 * and window positions. At opening the members are written into the controls, and OK validates
 * before it reads them back; a refused control throws out of ExchangeData, and the pass turns that
 * into false. The counter m_inUpdate holds back UpdateControls while the dialog is being filled or
 * torn down and while a refresh after a message is running.
 */
#include "DialogExt.h"

#include "HelpSupport.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "NimboObjects.h"
#include "WindowSystem.h"

#include "Wnd/MessageBox.h"


// ---- the exchange context -------------------------------------------------------

CDataExchangeExt::CDataExchangeExt(QWidget* dialog, int mode) : m_mode(mode), m_dialog(dialog)
{
    NOBJ_ASSERT(dialog);
}

QWidget* CDataExchangeExt::PrepareCtrl(int id, bool isEdit)
{
    NOBJ_ASSERT(id > 0);
    // Recorded before the lookup, so Fail refers to the control prepared last; a helper that
    // prepares two must refuse the first before it turns to the second.
    m_failingId = id;
    m_isEdit = isEdit;
    QWidget* control = Wnd::FindItem(m_dialog, id);
    NOBJ_ASSERT(control);
    return control;
}

void CDataExchangeExt::Fail()
{
    NOBJ_ASSERT(m_mode == modeValidate && m_failingId > 0);
    // Looked up again by id, since a check may have shown a message in between; if the control is
    // gone, only the focus is skipped and the pass still fails.
    if (QWidget* control = Wnd::FindItem(m_dialog, m_failingId)) {
        control->setFocus(Qt::OtherFocusReason);
        if (m_isEdit)
            Wnd::SelectAllText(control);
    }
    // Leaves ExchangeData at once, so the helpers after the failing one do not run and the user
    // meets one refusal at a time.
    NObj::ThrowUserException();
}

// ---- the dialog ---------------------------------------------------------------------

CDialogExt::CDialogExt(NObj::CResourceId templateName, QWidget* parent)
    : Wnd::Dialog(parent), m_templateName(templateName)
{
}

// The derived part is already destroyed here, so virtual calls made during this teardown reach the
// versions of this class and its bases.
CDialogExt::~CDialogExt()
{
    DestroyWindow();
}

bool CDialogExt::LoadTemplate(Wnd::DialogTemplate& dialogTemplate)
{
    return NOBJ_ASSERT(Unsup::LoadDialogTemplate(m_templateName, dialogTemplate));
}

QPixmap CDialogExt::LoadIcon(int id)
{
    // The qualifier is needed: a plain LoadIcon would find this member and call itself.
    return Unsup::LoadIcon(id).pixmap(32, 32);
}

bool CDialogExt::UpdateDialogData(bool save)
{
    // The window layer has no exchange of its own: the pass of ours is all.
    return ExchangeDialogData(save);
}

bool CDialogExt::ValidateData()
{
    // Runs the validate pass alone, so a derived ExchangeData that does work of its own must look
    // at the mode before it changes members.
    return ValidatePass(this, [this](CDataExchangeExt& dx) { ExchangeData(dx); });
}

bool CDialogExt::ExchangeDialogData(bool save)
{
    return ExchangePasses(this, save, [this](CDataExchangeExt& dx) { ExchangeData(dx); });
}

bool CDialogExt::OnInitDialog()
{
    // Writing values can make controls send notifications, and with the guard set
    // RefreshAfterMessage ignores them, so UpdateControls does not see a half-filled dialog.
    m_inUpdate = 1;
    Wnd::Dialog::OnInitDialog();
    ExchangeDialogData(false);
    NObj::CRect saved;
    if (GetSavedWindowRect(saved))
        MoveWindowToRect(this, saved);
    m_inUpdate = 0;
    UpdateControls();
    if (m_contextHelp)
        SetContextHelpButton(true);
    return true;
}

void CDialogExt::OnOK()
{
    // When a check fails the base is not called and the dialog stays open with the refused control
    // focused.
    if (UpdateDialogData(true))
        Wnd::Dialog::OnOK();
}

void CDialogExt::RefreshAfterMessage()
{
    // The handler may have destroyed the window; an UpdateControls that
    // changes a control comes back here and must not run again.
    if (HasWindow())
        RunGuardedUpdate(m_inUpdate, [this] { UpdateControls(); });
}

bool CDialogExt::OnCommand(int id, int code, QWidget* control)
{
    // The base dispatches the command first, so UpdateControls sees its effects. The handler may
    // destroy the window but not this object, which is still used afterwards.
    const bool handled = Wnd::Dialog::OnCommand(id, code, control);
    RefreshAfterMessage();
    return handled;
}

bool CDialogExt::OnNotify(int id, int code, QWidget* control)
{
    const bool handled = Wnd::Dialog::OnNotify(id, code, control);
    RefreshAfterMessage();
    return handled;
}

int CDialogExt::DoModal()
{
    // The window library disables the parent itself.
    CTopLevelOwnerDisabler owner(parentWidget(), true);
    return Wnd::Dialog::DoModal();
}

void CDialogExt::OnSysCommand(int id, intptr_t)
{
    // The caption's help button opens the topic at once; there is no
    // what's-this mode.
    if (id == Wnd::scContextHelp)
        OnCommandHelp();
}

bool CDialogExt::OnCommandHelp()
{
    return ShowDialogHelp(this, m_templateName);
}

bool CDialogExt::OnHelpInfo(Qt::KeyboardModifiers modifiers)
{
    if (m_contextHelp && ShowHelpInfo(this, m_templateName, modifiers))
        return true;
    // Calls the base by its qualified name, because OnHelpKey is overridden to come here and a
    // plain call would recurse without end.
    return Wnd::Dialog::OnHelpKey(modifiers);
}

void CDialogExt::OnDestroy()
{
    // The rectangle has to be taken while the window still exists, hence before the base call; the
    // guard then keeps late messages from refreshing controls that are going away.
    SaveWindowRect(ToCRect(Wnd::WindowRect(this)));
    m_inUpdate = 1;
    Wnd::Dialog::OnDestroy();
}

// ---- free functions ---------------------------------------------------------------

QWidget* GetDialogItem(QWidget* dialog, int id)
{
    NOBJ_ASSERT(dialog);
    QWidget* control = Wnd::FindItem(dialog, id);
    NOBJ_ASSERT(control);
    return control;
}

NObj::CUnicodeString GetDlgItemUnicodeText(QWidget* dialog, int id)
{
    return Unsup::FromQt(Wnd::WindowText(GetDialogItem(dialog, id)));
}

void SetDlgItemUnicodeText(QWidget* dialog, int id, const NObj::CUnicodeString& text)
{
    Wnd::SetWindowText(GetDialogItem(dialog, id), Unsup::ToQt(text));
}

NObj::CUnicodeString GetWindowUnicodeText(QWidget* window)
{
    NOBJ_ASSERT(window);
    return Unsup::FromQt(Wnd::WindowText(window));
}

NObj::CUnicodeString GetWindowClassName(QWidget* window)
{
    NOBJ_ASSERT(window);
    const QString name = Wnd::WindowClassName(window);
    NOBJ_ASSERT(!name.isEmpty() && name.size() < 128);
    return Unsup::FromQt(name);
}

// The climb stops below the first disabled parent: for a page in an enabled dialog whose own
// parent is disabled, the dialog is returned. The result is null when there is no window to start
// from.
QWidget* GetTopLevelOwner(QWidget* window)
{
    if (!window) {
        NObj::IWindowSystem* system = NObj::GetWindowSystem();
        void* main = NObj::GetMainWindow();
        window = system && main ? static_cast<QWidget*>(system->LastActivePopup(main)) : nullptr;
    }
    while (window) {
        QWidget* parent = window->parentWidget();
        if (!parent || !parent->isEnabled())
            break;
        window = parent;
    }
    return window;
}

CTopLevelOwnerDisabler::CTopLevelOwnerDisabler(QWidget* parent, bool exceptParent)
{
    QWidget* owner = GetTopLevelOwner(parent);
    // An owner that is already disabled is not recorded, so with nested objects only the one that
    // disabled the window enables it again.
    if (owner && !(exceptParent && owner == parent) && owner->isEnabled()) {
        m_owner = owner;
        Wnd::EnableWindow(owner, false);
    }
}

CTopLevelOwnerDisabler::~CTopLevelOwnerDisabler()
{
    // The QPointer turns null if the owner was destroyed meanwhile, and then nothing is enabled.
    if (m_owner)
        Wnd::EnableWindow(m_owner, true);
}

NObj::CRect ToCRect(const QRect& rect)
{
    // QRect::right() is left + width - 1, while NObj::CRect keeps the edge just outside, so the
    // edges are computed from the size: position 10, 20 with size 100 by 50 gives 10, 20, 110, 70.
    return NObj::CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

QRect ToQRect(const NObj::CRect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

void MoveWindowToRect(QWidget* window, const NObj::CRect& rect)
{
    NOBJ_ASSERT(window);
    if (rect.IsRectEmpty())
        return;
    const QRect current = Wnd::WindowRect(window);
    // Only the corner of rect is used: a saved 100, 100, 500, 400 and a window of 300 by 200 give
    // 100, 100, 400, 300.
    NObj::CRect moved(rect.left, rect.top, rect.left + current.width(), rect.top + current.height());
    ClampRectToWorkArea(moved);
    Wnd::MoveWindow(window, QPoint(moved.left, moved.top));
}

void ClampRectToWorkArea(NObj::CRect& rect)
{
    const QRect area = Wnd::WorkArea();
    if (area.isEmpty())
        return;
    const NObj::CRect work = ToCRect(area);
    // The bottom goes before the top so that the top wins when the rectangle is too tall. In a
    // work area from 0 to 1000, 100 to 1300 first becomes -200 to 1000 and then 0 to 1200, which
    // keeps the caption in reach. Right and left follow the same order.
    if (rect.bottom > work.bottom)
        rect.OffsetRect(0, work.bottom - rect.bottom);
    if (rect.top < work.top)
        rect.OffsetRect(0, work.top - rect.top);
    if (rect.right > work.right)
        rect.OffsetRect(work.right - rect.right, 0);
    if (rect.left < work.left)
        rect.OffsetRect(work.left - rect.left, 0);
}
