#pragma once
// A list view of a dialog template (SysListView32) with columns, items and
// texts of any length, in the control face. Labels are never edited in
// place: taking over a list whose labels are editable is an internal error.

#include "UnicodeString.h"

#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <vector>


// Column formats.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
// What an inserted item carries.
enum : unsigned { LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8 };
enum : unsigned { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2 };

struct CListItem {
    unsigned mask = 0;
    int item = 0; // where it goes; beyond the end is the end
    unsigned state = 0;
    unsigned stateMask = 0;
    NObj::CUnicodeString text;
    int image = 0; // kept by callers; the list shows no images
    std::intptr_t lParam = 0;
};

class CUnicodeListCtrl {
public:
    CUnicodeListCtrl() = default;
    virtual ~CUnicodeListCtrl() = default;

    // False when the dialog has no list view of that id.
    bool SubclassDlgItem(int id, QWidget* parent);
    QTreeWidget* GetSafeHwnd() const { return m_list; }

    // The "ControlFontName" face at the control's size.
    void ApplyControlFont();
    // The face cut to 31 characters; a point size of 0 keeps the height of
    // the control's font.
    void SetControlFont(const NObj::CUnicodeString& faceName, int pointSize);

    // The column's index; width -1 leaves the width to the list. subItem is
    // accepted for the callers that pass it: a column shows its own texts.
    int InsertColumn(int column, const NObj::CUnicodeString& heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    int GetColumnCount() const;
    // The new item's index.
    int InsertItem(unsigned mask, int item, const NObj::CUnicodeString& text, unsigned state, unsigned stateMask,
                   int image, std::intptr_t lParam);
    int InsertItem(const CListItem& item);
    // False for an item or column that does not exist.
    bool SetItemText(int item, int subItem, const NObj::CUnicodeString& text);
    NObj::CUnicodeString GetItemText(int item, int subItem) const;
    std::intptr_t GetItemData(int item) const;
    int GetItemCount() const;
    bool DeleteAllItems();

private:
    QTreeWidget* List() const;
    void Align(int item, int column);

    QPointer<QTreeWidget> m_list;
    std::vector<int> m_formats; // per column
};
