/*
 * Lists the subforms that CSubformInsertion offers and inserts the selected one. Each change of
 * selection goes through UpdateInfo, which refreshes the info text and the permission that
 * InsertSelected checks later. A list row is used directly as the index into the subforms, so both
 * must keep the same order.
 */
#include "InsertPagesDialog.h"

#include "ERRORS.h"

#include "Wnd/Controls.h"
#include "Wnd/RichEdit.h"

#include <QListWidget>

CInsertPagesDlg::CInsertPagesDlg(CFormFile& form, CPageTreeModel& tree, QWidget* parent)
    : CDialogExt(u"IDD_QW_ADD_PAGE", parent), m_insertion(form, tree)
{
}

bool CInsertPagesDlg::OnInitDialog()
{
    const bool taken = m_list.SubclassDlgItem(kSubforms, this);
    NOBJ_ASSERT(taken);
    m_info.ReplaceDlgItem(kInfo, this);
    m_info.SetReadOnly(true);
    for (const CItem* subform : m_insertion.Subforms())
        m_list.strings.Add(subform->GetName());
    m_list.UpdateItemCount();
    if (m_list.strings.Size() > 0)
        Wnd::SetCurSel(m_list.GetSafeHwnd(), 0);
    // Called directly so that text and button are right from the start, also with an empty list,
    // where nothing is selected and Insert is disabled.
    UpdateInfo();
    return CDialogExt::OnInitDialog();
}

void CInsertPagesDlg::UpdateInfo()
{
    const int selected = Wnd::CurSel(m_list.GetSafeHwnd());
    m_insertAllowed = selected >= 0 && m_insertion.CanInsert(selected);
    m_info.GetSafeHwnd()->setEnabled(selected >= 0);
    m_info.SetText(selected >= 0 ? m_insertion.InfoText(selected) : NObj::CUnicodeString());
    Item(kInsert)->setEnabled(m_insertAllowed);
}

void CInsertPagesDlg::InsertSelected()
{
    const int selected = Wnd::CurSel(m_list.GetSafeHwnd());
    // A double-click arrives here even while the Insert button is disabled, so the permission is
    // checked again.
    if (!m_insertAllowed || selected < 0)
        return;
    m_insertion.Insert(selected);
    EndDialog(IDOK);
}

bool CInsertPagesDlg::OnCommand(int id, int code, QWidget* control)
{
    if (id == kSubforms && code == Wnd::lbnSelChange)
        UpdateInfo();
    else if (id == kInsert || (id == kSubforms && code == Wnd::lbnDblClk)) {
        InsertSelected();
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}
