#include "PropertySheetExt.h"

#include "HelpSupport.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include "Wnd/MessageBox.h"


NObj::CMessage MSG_BUTTON_OK(u"MSG_BUTTON_OK", 0);
NObj::CMessage MSG_BUTTON_CANCEL(u"MSG_BUTTON_CANCEL", 0);
NObj::CMessage MSG_BUTTON_APPLY(u"MSG_BUTTON_APPLY", 0);
NObj::CMessage MSG_BUTTON_HELP(u"MSG_BUTTON_HELP", 0);
NObj::CMessage MSG_BUTTON_BACK(u"MSG_BUTTON_BACK", 0);
NObj::CMessage MSG_BUTTON_NEXT(u"MSG_BUTTON_NEXT", 0);
NObj::CMessage MSG_BUTTON_FINISH(u"MSG_BUTTON_FINISH", 0);

namespace {

TWizardPageId IdOf(const NObj::CResourceId& name)
{
    return name.IsNumber() ? TWizardPageId(name.Number()) : reinterpret_cast<TWizardPageId>(name.Name());
}

template <class F>
void ShowingExceptions(F body)
{
    try {
        body();
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
    }
}

// Whether a command changes what the page shows, by the class of the
// control that sent it. A rich edit is an edit: its focus codes change nothing.
bool IsChange(int code, QWidget* control)
{
    if (!control)
        return false;
    const QString name = Wnd::WindowClassName(control);
    if (name == u"EDIT" || name == u"RichEdit20W")
        return code == Wnd::enChange;
    if (name == u"BUTTON")
        return code == Wnd::bnClicked;
    if (name == u"COMBOBOX")
        return code == Wnd::cbnSelChange || code == Wnd::cbnEditChange;
    if (name == u"LISTBOX")
        return code == Wnd::lbnSelChange;
    return true;
}

} // namespace

// ---- the page ----------------------------------------------------------------------

CPropertyPageExt::CPropertyPageExt(NObj::CResourceId templateName)
    : Wnd::PropertyPage(IdOf(templateName)), m_templateName(templateName)
{
}

CPropertyPageExt::~CPropertyPageExt()
{
    // Leaving the sheet of ours quietly: a page still on its path is the
    // sheet's fault, reported when the sheet's window goes.
    if (CPropertySheetExt* sheet = SheetExt())
        if (sheet->m_path.FindPageIndex(GetPageId()) >= 0 && sheet->m_path.GetState(this) == 0 &&
            sheet->m_path.GetTopPage() != this && !sheet->m_path.GetBelowPage(this))
            sheet->m_path.RemovePage(this);
}

CPropertySheetExt* CPropertyPageExt::SheetExt() const
{
    return dynamic_cast<CPropertySheetExt*>(Sheet());
}

Wnd::PropertySheet* CPropertyPageExt::GetParentSheet() const
{
    NOBJ_ASSERT(Sheet());
    return Sheet();
}

CPropertySheetExt* CPropertyPageExt::GetParentSheetExt() const
{
    CPropertySheetExt* sheet = SheetExt();
    NOBJ_ASSERT(sheet);
    return sheet;
}

bool CPropertyPageExt::IsWizard() const
{
    return Sheet() && Sheet()->IsWizardMode();
}

bool CPropertyPageExt::IsActivePage() const
{
    Wnd::PropertySheet* sheet = Sheet();
    if (!HasWindow() || !sheet || !sheet->HasWindow())
        return false;
    if (IsWizard()) {
        CPropertySheetExt* ext = SheetExt();
        return ext && ext->m_path.GetTopPage() == this;
    }
    return sheet->ActivePage() == this;
}

TWizardPageId CPropertyPageExt::GetPageId() const
{
    return IdOf(m_templateName);
}

bool CPropertyPageExt::InUpdate() const
{
    CPropertySheetExt* sheet = SheetExt();
    return sheet ? sheet->m_path.IsInUpdate(this) : m_inUpdate;
}

void CPropertyPageExt::SetInUpdate(bool inUpdate)
{
    if (CPropertySheetExt* sheet = SheetExt())
        sheet->m_path.SetInUpdate(this, inUpdate);
    else
        m_inUpdate = inUpdate;
}

bool CPropertyPageExt::LoadTemplate(Wnd::DialogTemplate& dialogTemplate)
{
    return NOBJ_ASSERT(Unsup::LoadDialogTemplate(m_templateName, dialogTemplate));
}

QPixmap CPropertyPageExt::LoadIcon(int id)
{
    return Unsup::LoadIcon(id).pixmap(32, 32);
}

bool CPropertyPageExt::ValidateData()
{
    return ValidatePass(this, [this](CDataExchangeExt& dx) { ExchangeData(dx); });
}

bool CPropertyPageExt::ExchangeDialogData(bool save)
{
    auto exchange = [this](CDataExchangeExt& dx) { ExchangeData(dx); };
    if (save)
        return ExchangePasses(this, true, exchange);
    // Values put into the controls are no edits of the user's.
    const bool was = InUpdate();
    SetInUpdate(true);
    const bool done = ExchangePasses(this, false, exchange);
    SetInUpdate(was);
    return done;
}

bool CPropertyPageExt::UpdateDialogData(bool save)
{
    return ExchangeDialogData(save);
}

TWizardPageId CPropertyPageExt::GetNextPageId() const
{
    return GetParentSheetExt()->m_path.GetNextPageId(this);
}

TWizardPageId CPropertyPageExt::GetPrevPageId() const
{
    return GetParentSheetExt()->m_path.GetPrevPageId(this);
}

bool CPropertyPageExt::Advance()
{
    return GetParentSheetExt()->m_path.Advance(this);
}

void CPropertyPageExt::Retreat()
{
    GetParentSheetExt()->m_path.Retreat(this);
}

int CPropertyPageExt::GetWizardState() const
{
    return GetParentSheetExt()->m_path.GetState(this);
}

void CPropertyPageExt::SetNextPage(TWizardPageId pageId)
{
    GetParentSheetExt()->m_path.SetNextPage(this, pageId);
}

void CPropertyPageExt::UpdateWizardButtons()
{
    GetParentSheetExt()->m_path.UpdateWizardButtons(this);
}

bool CPropertyPageExt::OnInitDialog()
{
    SetInUpdate(true);
    if (IsWizard())
        GetParentSheetExt()->m_path.PageCreated(this);
    Wnd::PropertyPage::OnInitDialog();
    if (!IsWizard())
        ExchangeDialogData(false);
    SetInUpdate(false);
    return true;
}

bool CPropertyPageExt::OnSetActive()
{
    bool active = true;
    ShowingExceptions([&] {
        if (IsWizard())
            UpdateWizardButtons();
        else if (!Wnd::PropertyPage::OnSetActive()) {
            active = false;
            return;
        }
        if (!InUpdate())
            UpdateControls();
    });
    return active;
}

void CPropertyPageExt::RefreshControls()
{
    ShowingExceptions([&] {
        if (!InUpdate())
            UpdateControls();
    });
}

bool CPropertyPageExt::OnKillActive()
{
    if (IsWizard())
        return true; // the data move with the wizard's steps
    return ValidateData();
}

bool CPropertyPageExt::OnApply()
{
    return ValidateData() && Wnd::PropertyPage::OnApply();
}

void CPropertyPageExt::OnOK()
{
    // Validated when the page was left.
    NOBJ_ASSERT(ExchangeDialogData(true));
    SetModified(false);
    OnApplied();
    Wnd::PropertyPage::OnOK();
}

bool CPropertyPageExt::OnQueryCancel()
{
    if (IsWizard() && !GetParentSheetExt()->m_path.CanCancel())
        return false;
    return Wnd::PropertyPage::OnQueryCancel();
}

std::intptr_t CPropertyPageExt::OnWizardNext()
{
    return GetParentSheetExt()->m_path.WizardNext(this);
}

std::intptr_t CPropertyPageExt::OnWizardBack()
{
    return GetParentSheetExt()->m_path.WizardBack(this);
}

bool CPropertyPageExt::OnWizardFinish()
{
    return GetParentSheetExt()->m_path.WizardFinish(this);
}

void CPropertyPageExt::AfterMessage(bool isChange, bool refresh)
{
    if (InUpdate() || !HasWindow())
        return;
    SetInUpdate(true);
    try {
        if (refresh)
            UpdateControls();
        if (m_autoModify && IsActivePage() && isChange)
            SetModified(true);
    } catch (...) {
        SetInUpdate(false);
        throw;
    }
    SetInUpdate(false);
}

bool CPropertyPageExt::OnCommand(int id, int code, QWidget* control)
{
    const bool handled = Wnd::PropertyPage::OnCommand(id, code, control);
    AfterMessage(IsChange(code, control), true);
    return handled;
}

bool CPropertyPageExt::OnNotify(int id, int code, QWidget* control)
{
    const bool handled = Wnd::PropertyPage::OnNotify(id, code, control);
    const bool refresh = IsActivePage() && (!IsWizard() || GetWizardState() == 3);
    AfterMessage(control && id != 0 && code != Wnd::nmKillFocus && code != Wnd::nmSetFocus, refresh);
    return handled;
}

bool CPropertyPageExt::OnHelpCommand()
{
    return ShowDialogHelp(this, GetHelpTemplate());
}

bool CPropertyPageExt::OnHelpKey(Qt::KeyboardModifiers modifiers)
{
    if (SheetExt() && ShowHelpInfo(this, GetHelpTemplate(), modifiers))
        return true;
    return Wnd::PropertyPage::OnHelpKey(modifiers);
}

void CPropertyPageExt::OnDestroy()
{
    SetInUpdate(true);
    if (CPropertySheetExt* sheet = SheetExt(); sheet && sheet->IsWizardMode())
        NOBJ_ASSERT(sheet->m_path.GetState(this) == 0);
    Wnd::PropertyPage::OnDestroy();
}

// ---- the sheet ---------------------------------------------------------------------

CPropertySheetExt::CPropertySheetExt(const NObj::CUnicodeString& caption, QWidget* parent, int selectPage)
    : Wnd::PropertySheet(Unsup::ToQt(caption), parent, selectPage), m_path(*this)
{
    ShowApplyButton(false);
    ShowHelpButton(true);
    const std::pair<int, const NObj::CMessage*> texts[] = {
        {1, &MSG_BUTTON_OK},           {2, &MSG_BUTTON_CANCEL},        {idApplyNow, &MSG_BUTTON_APPLY},
        {idHelp, &MSG_BUTTON_HELP},    {idWizBack, &MSG_BUTTON_BACK},  {idWizNext, &MSG_BUTTON_NEXT},
        {idWizFinish, &MSG_BUTTON_FINISH}};
    for (const auto& [id, message] : texts)
        SetButtonText(id, Unsup::ToQt(message->UnicodeStr()));
}

CPropertySheetExt::~CPropertySheetExt()
{
    DestroyWindow();
}

void CPropertySheetExt::AddPage(Wnd::PropertyPage* page)
{
    NOBJ_ASSERT(page);
    Wnd::PropertySheet::AddPage(page);
    if (auto* ext = dynamic_cast<CPropertyPageExt*>(page)) {
        m_path.AddPage(ext);
        ext->OnAddToSheet(this);
    }
}

void CPropertySheetExt::RemovePage(Wnd::PropertyPage* page)
{
    if (auto* ext = dynamic_cast<CPropertyPageExt*>(page); ext && PageIndex(page) >= 0) {
        Wnd::PropertySheet::RemovePage(page);
        m_path.RemovePage(ext);
        return;
    }
    Wnd::PropertySheet::RemovePage(page);
}

CPropertyPageExt* CPropertySheetExt::GetPageExt(int index) const
{
    auto* page = dynamic_cast<CPropertyPageExt*>(Page(index));
    NOBJ_ASSERT(page);
    return page;
}

int CPropertySheetExt::FindPageIndex(TWizardPageId pageId) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->PageId() == pageId)
            return i;
    return -1;
}

CPropertyPageExt* CPropertySheetExt::FindPage(TWizardPageId pageId) const
{
    const int index = FindPageIndex(pageId);
    return index < 0 ? nullptr : dynamic_cast<CPropertyPageExt*>(Page(index));
}

void CPropertySheetExt::SetWizardButtons(int flags, bool force)
{
    m_path.SetWizardButtons(flags, force);
}

void CPropertySheetExt::PostWizardButtons(int flags)
{
    Wnd::PropertySheet::SetWizardButtons(flags);
}

bool CPropertySheetExt::ActivatePage(TWizardPageId id)
{
    const int index = FindPageIndex(id);
    return index >= 0 && SetActivePage(index);
}

int CPropertySheetExt::DoModal()
{
    CTopLevelOwnerDisabler owner(parentWidget(), false);
    const int result = Wnd::PropertySheet::DoModal();
    if (IsWizardMode() && (result == idWizFinish || result == idWizNext))
        return Wnd::idOk;
    return result;
}

bool CPropertySheetExt::OnInitDialog()
{
    NOBJ_ASSERT(!m_path.GetTopPage());
    m_path.BeginSheet();
    Wnd::PropertySheet::OnInitDialog();
    NObj::CRect saved;
    if (GetSavedWindowRect(saved))
        MoveWindowToRect(this, saved);
    SetContextHelpButton(true);
    m_initialized = true;
    return true;
}

void CPropertySheetExt::OnSysCommand(int id, intptr_t)
{
    // The caption's help button opens the page's topic at once.
    if (id == Wnd::scContextHelp)
        if (auto* page = dynamic_cast<CPropertyPageExt*>(CurrentPage()))
            ShowDialogHelp(page, page->GetHelpTemplate());
}

bool CPropertySheetExt::OnHelpKey(Qt::KeyboardModifiers modifiers)
{
    if (auto* page = dynamic_cast<CPropertyPageExt*>(CurrentPage()))
        return ShowHelpInfo(page, page->GetHelpTemplate(), modifiers);
    return Wnd::PropertySheet::OnHelpKey(modifiers);
}

void CPropertySheetExt::OnDestroy()
{
    SaveWindowRect(ToCRect(Wnd::WindowRect(this)));
    m_initialized = false;
    if (IsWizardMode())
        m_path.EndSheet();
    Wnd::PropertySheet::OnDestroy();
}

void CPropertySheetExt::OnNcDestroy()
{
    m_initialized = false;
    Wnd::PropertySheet::OnNcDestroy();
}

void CPropertySheetExt::AfterOutermostMessage()
{
    if (!m_initialized || !HasWindow())
        return;
    Wnd::PropertyPage* current = CurrentPage();
    if (!current && !IsModal()) {
        DestroyWindow(); // its last page was closed by OK or Cancel
        return;
    }
    // The page on screen follows the path.
    if (IsWizardMode())
        if (auto* top = dynamic_cast<CPropertyPageExt*>(m_path.GetTopPage()); top && current != top)
            NOBJ_ASSERT(SetActivePage(top));
}

void CPropertySheetExt::OnOutermostException()
{
    if (HasWindow() && !IsModal() && !CurrentPage())
        DestroyWindow();
}
