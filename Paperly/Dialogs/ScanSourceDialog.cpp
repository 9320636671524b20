#include "ScanSourceDialog.h"

#include "DataExchange.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include <QListWidget>

CTwainSourceDialog::CTwainSourceDialog(const NObj::CArray<NObj::CUnicodeString>& sources,
                                       const NObj::CUnicodeString& current, QWidget* parent)
    : CDialogExt(u"IDD_QW_TWAIN_SOURCE", parent), m_sources(sources), m_selected(current)
{
}

bool CTwainSourceDialog::OnInitDialog()
{
    auto* list = ItemAs<QListWidget>(kSources);
    NOBJ_ASSERT(list != nullptr);
    for (const NObj::CUnicodeString& source : m_sources)
        list->addItem(Unsup::ToQt(source));
    return CDialogExt::OnInitDialog();
}

void CTwainSourceDialog::ExchangeData(CDataExchangeExt& dx)
{
    DDX_ListBoxString(dx, kSources, m_selected);
}

void CTwainSourceDialog::UpdateControls()
{
    auto* list = ItemAs<QListWidget>(kSources);
    if (QWidget* ok = Item(IDOK))
        ok->setEnabled(list && !list->selectedItems().isEmpty());
}

bool CTwainSourceDialog::OnCommand(int id, int code, QWidget* control)
{
    if (id == kSources && code == Wnd::lbnDblClk) {
        OnOK();
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}
