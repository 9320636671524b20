#pragma once
// The base of the form properties and user settings sheets: they open on the
// page left last ("LastFormPropertyPage"), keep OK disabled until a page
// reports a change, and tell their pages, before those go, that OK closed
// the sheet.

#include "PropertySheetExt.h"

#include "UnicodeString.h"

#include <initializer_list>

class CUnicodeListCtrl;
class QWidget;

class CListChangeSheet : public CPropertySheetExt {
public:
    CListChangeSheet(const NObj::CUnicodeString& caption, QWidget* parent);
    int DoModal() override;
    // A page changed something worth confirming: OK becomes enabled.
    void OnListChange();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    // The sheet closes with OK; its pages' windows still exist.
    virtual void OnConfirmed() {}
};

// Tells the page's sheet of a change; nothing for a page outside such a sheet.
void NotifyListChange(QWidget* page);

// ---- the lists of both sheets, whose column widths are kept in percent

// The list's inside, without its frame.
int ListClientWidth(const CUnicodeListCtrl& list);
// Columns 0, 1, ... take the stored percentages of the client width.
void SetColumnPercents(CUnicodeListCtrl& list, std::initializer_list<int> percents);
// Each column's percentage into its setting; none while the list has no width.
void StoreColumnPercents(const CUnicodeListCtrl& list, std::initializer_list<int*> settings);
// From now on a resized column is a change for the page's sheet. Qt tells
// no end of a drag, so each step of one counts.
void NotifyOnColumnResize(CUnicodeListCtrl& list, QWidget* page);
