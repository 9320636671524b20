#include "PageDialogs.h"

#include "DataExchange.h"

#include "ShellSettings.h"

#include "ERRORS.h"

#include "Wnd/Controls.h"

#include <QListWidget>

namespace {

const CRadioValue kSourceChoices[] = {
    {CPageSourceDlg::kScanning, CPageSourceDlg::kScanCommand},
    {CPageSourceDlg::kFile, CPageSourceDlg::kFileCommand},
    {0, 0},
};

} // namespace

int RememberedImageSource()
{
    const int stored = GetShellSettings().LastNewCommand;
    return stored == CPageSourceDlg::kFileCommand ? stored : CPageSourceDlg::kScanCommand;
}

CPageSourceDlg::CPageSourceDlg(QWidget* parent)
    : CDialogExt(u"IDD_QW_PAGE_SOURCE_DLG", parent), m_choice(RememberedImageSource())
{
}

void CPageSourceDlg::ExchangeData(CDataExchangeExt& dx)
{
    DDX_RadioValues(dx, kSourceChoices, m_choice);
    if (dx.Mode() == CDataExchangeExt::modeRead)
        GetShellSettings().LastNewCommand = m_choice;
}

CPageListDlg::CPageListDlg(NObj::CResourceId templateName, const NObj::CArray<NObj::CUnicodeString>& titles,
                           int current, QWidget* parent)
    : CDialogExt(std::move(templateName), parent), m_titles(titles), m_page(current)
{
}

bool CPageListDlg::OnInitDialog()
{
    // The template's list must be a list box: only one draws Unicode names.
    const bool taken = m_list.SubclassDlgItem(kPages, this);
    NOBJ_ASSERT(taken);
    m_list.strings = m_titles;
    m_list.UpdateItemCount();
    for (int i = 0; i < m_titles.Size(); i++)
        Wnd::SetItemData(List(), i, i);
    if (m_page >= 0 && m_page < m_titles.Size())
        Wnd::SetCurSel(List(), m_page);
    return CDialogExt::OnInitDialog();
}

bool CPageListDlg::OnCommand(int id, int code, QWidget* control)
{
    if (id == kPages && code == Wnd::lbnDblClk && HasSelection()) {
        OnOK();
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}

bool CPageListDlg::HasSelection() const
{
    return List() && Wnd::CurSel(List()) >= 0;
}

CGotoPageDlg::CGotoPageDlg(const NObj::CArray<NObj::CUnicodeString>& titles, int current, QWidget* parent)
    : CPageListDlg(u"IDD_QW_GOTO_PAGE", titles, current, parent)
{
}

void CGotoPageDlg::ExchangeData(CDataExchangeExt& dx)
{
    if (dx.Mode() != CDataExchangeExt::modeWrite)
        DDX_ListBoxData(dx, kPages, m_page);
}

void CGotoPageDlg::UpdateControls()
{
    if (QWidget* ok = Item(IDOK))
        ok->setEnabled(List() && List()->count() > 0);
}

CMovePagesDlg::CMovePagesDlg(const NObj::CArray<NObj::CUnicodeString>& titles, int current, bool locked,
                             QWidget* parent)
    : CPageListDlg(u"IDD_QW_MOVE_PAGES", titles, current, parent), m_locked(locked)
{
}

void CMovePagesDlg::ExchangeData(CDataExchangeExt& dx)
{
    if (dx.Mode() != CDataExchangeExt::modeRead)
        return;
    m_order.DeleteAll();
    for (int i = 0; i < List()->count(); i++)
        m_order.Add(static_cast<int>(Wnd::ItemData(List(), i)));
}

void CMovePagesDlg::UpdateControls()
{
    const int count = List() ? List()->count() : 0;
    const int selected = List() ? Wnd::CurSel(List()) : -1;
    const bool movable = count > 1 && !m_locked;
    if (QWidget* up = Item(kUp))
        up->setEnabled(movable && selected > 0);
    if (QWidget* down = Item(kDown))
        down->setEnabled(movable && selected >= 0 && selected < count - 1);
}

bool CMovePagesDlg::OnCommand(int id, int code, QWidget* control)
{
    // The buttons may be clicked only while enabled; the checks keep a
    // command sent by hand from moving past the ends.
    if (!List())
        return CPageListDlg::OnCommand(id, code, control);
    const int count = List()->count();
    const int selected = Wnd::CurSel(List());
    if (id == kUp && !m_locked && selected > 0) {
        m_list.MoveSelectionUp();
    } else if (id == kDown && !m_locked && selected >= 0 && selected < count - 1) {
        m_list.MoveSelectionDown();
    }
    return CPageListDlg::OnCommand(id, code, control);
}
