/*
 * Fills a list with the names of a layout's blocks and returns the chosen block as a pointer. The
 * pointer travels as item data, set when the window opens, and ExchangeData uses it both to
 * preselect the current field and to read the choice. OK is available only with a selection, and a
 * double-click on an item confirms too.
 */
#include "GotoFieldDialog.h"

#include "FormBlockBase.h"
#include "Layout.h"

#include "ERRORS.h"

#include "Wnd/Controls.h"

#include <QListWidget>

CGotoDialog::CGotoDialog(ILayout* layout, IBlock* field, QWidget* parent)
    : CDialogExt(u"IDD_QW_GOTO", parent), m_layout(layout), m_field(field)
{
    NOBJ_ASSERT(layout != nullptr);
}

bool CGotoDialog::OnInitDialog()
{
    const bool taken = m_list.SubclassDlgItem(kFields, this);
    NOBJ_ASSERT(taken);
    IBlocks* blocks = m_layout->GetBlocks();
    for (int i = 0; i < blocks->Size(); i++)
        m_list.strings.Add(blocks->GetAt(i)->GetName());
    m_list.UpdateItemCount();
    // A second pass, since the items exist only after UpdateItemCount. It relies on row i of the
    // list being block i.
    for (int i = 0; i < blocks->Size(); i++)
        Wnd::SetItemData(m_list.GetSafeHwnd(), i, reinterpret_cast<std::intptr_t>(blocks->GetAt(i)));
    return CDialogExt::OnInitDialog();
}

// The items' data are the fields: one item per field even where names repeat.
void CGotoDialog::ExchangeData(CDataExchangeExt& dx)
{
    QListWidget* list = m_list.GetSafeHwnd();
    dx.PrepareCtrl(kFields, false);
    const int selected = Wnd::CurSel(list);
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        // With a null field the loop does not run and -1 leaves nothing selected.
        int index = -1;
        for (int i = 0; i < list->count() && m_field; i++) {
            if (Wnd::ItemData(list, i) == reinterpret_cast<std::intptr_t>(m_field))
                index = i;
        }
        Wnd::SetCurSel(list, index);
    } else if (dx.Mode() == CDataExchangeExt::modeValidate) {
        if (selected < 0)
            dx.Fail();
    } else {
        // Reading does not check the selection itself; it relies on the validate pass having
        // refused -1.
        m_field = reinterpret_cast<IBlock*>(Wnd::ItemData(list, selected));
    }
}

void CGotoDialog::UpdateControls()
{
    // The list can still be null here, in which case OK is disabled.
    QListWidget* list = m_list.GetSafeHwnd();
    if (QWidget* ok = Item(IDOK))
        ok->setEnabled(list && Wnd::CurSel(list) >= 0);
}

bool CGotoDialog::OnCommand(int id, int code, QWidget* control)
{
    if (id == kFields && code == Wnd::lbnDblClk && Wnd::CurSel(m_list.GetSafeHwnd()) >= 0) {
        OnOK();
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}
