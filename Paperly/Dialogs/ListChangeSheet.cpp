/*
 * Provides a property sheet whose OK button stays disabled until a page reports a change, and
 * which reopens on the page last active. Pages report through NotifyListChange, directly or by a
 * column resize. The column helpers convert between stored percentages and pixels of the list's
 * current width, so the list needs its window before they are called.
 */
#include "ListChangeSheet.h"

#include "FormPropertiesLogic.h"
#include "PageClassNames.h"

#include "UnicodeListCtrl.h"

#include "ShellSettings.h"

#include <QHeaderView>
#include <QPushButton>

CListChangeSheet::CListChangeSheet(const NObj::CUnicodeString& caption, QWidget* parent)
    : CPropertySheetExt(caption, parent)
{
    ShowHelpButton(false);
}

int CListChangeSheet::DoModal()
{
    // Chosen before the window exists, so no other page is opened on the way.
    ActivatePageByClassName(*this, GetShellSettings().LastFormPropertyPage);
    return CPropertySheetExt::DoModal();
}

bool CListChangeSheet::OnInitDialog()
{
    const bool result = CPropertySheetExt::OnInitDialog();
    SetContextHelpButton(false);
    if (QPushButton* ok = Button(IDOK))
        ok->setEnabled(false);
    return result;
}

void CListChangeSheet::OnListChange()
{
    if (QPushButton* ok = Button(IDOK))
        ok->setEnabled(true);
}

void CListChangeSheet::OnDestroy()
{
    // The active page is remembered after Cancel as well. Both this and OnConfirmed come before
    // the base class's OnDestroy, so that derived sheets can still flag their pages.
    GetShellSettings().LastFormPropertyPage = GetActivePageClassName(*this);
    if (result() == IDOK)
        OnConfirmed();
    CPropertySheetExt::OnDestroy();
}

void NotifyListChange(QWidget* page)
{
    // A widget that is no property page, or whose sheet is of another kind, is ignored.
    auto* own = dynamic_cast<Wnd::PropertyPage*>(page);
    if (auto* sheet = own ? dynamic_cast<CListChangeSheet*>(own->Sheet()) : nullptr)
        sheet->OnListChange();
}

int ListClientWidth(const CUnicodeListCtrl& list)
{
    return list.GetSafeHwnd()->contentsRect().width();
}

void SetColumnPercents(CUnicodeListCtrl& list, std::initializer_list<int> percents)
{
    // The widths are the stored ones: no column takes the rest by itself,
    // and a column may be hidden at width 0.
    QHeaderView* header = list.GetSafeHwnd()->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    const int client = ListClientWidth(list);
    int column = 0;
    for (int percent : percents)
        list.GetSafeHwnd()->header()->resizeSection(column++, ColumnWidthOfPercent(percent, client));
}

void StoreColumnPercents(const CUnicodeListCtrl& list, std::initializer_list<int*> settings)
{
    const int client = ListClientWidth(list);
    int column = 0;
    // Without a list width the old setting stays, yet the column still advances because the
    // increment is part of the condition.
    for (int* setting : settings)
        if (const auto percent = PercentOfColumnWidth(list.GetSafeHwnd()->header()->sectionSize(column++), client))
            *setting = *percent;
}

void NotifyOnColumnResize(CUnicodeListCtrl& list, QWidget* page)
{
    // The page is the context object, so Qt drops the connection when the page is destroyed and
    // the lambda cannot run with a dead pointer. Resizing by code raises the notice just as
    // dragging does.
    QObject::connect(list.GetSafeHwnd()->header(), &QHeaderView::sectionResized, page,
                     [page] { NotifyListChange(page); });
}
