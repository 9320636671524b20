/*
 * Runs a QTreeWidget as a flat report list: top-level items are the rows, and the interface is
 * that of a list view with masks, states and item data. SubclassDlgItem has to succeed first, as
 * the other methods reach the widget through List(), which asserts it. Qt keeps alignment per
 * cell, so the column formats are held in m_formats and Align applies them to each new row or
 * column. Item data live in column 0 under Qt::UserRole, apart from the texts.
 */
#include "UnicodeListCtrl.h"

#include "UnicodeRichEdit.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Controls.h"
#include "Wnd/DeviceFont.h"
#include "Wnd/DialogTemplate.h"

#include <QHeaderView>

#include <algorithm>

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

Qt::Alignment AlignmentOf(int format)
{
    // Only the two low bits choose the alignment; the value 3 falls to the left-aligned default.
    switch (format & 3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

bool CUnicodeListCtrl::SubclassDlgItem(int id, QWidget* parent)
{
    QWidget* control = Wnd::FindItem(parent, id);
    auto* list = qobject_cast<QTreeWidget*>(control);
    if (!list || Wnd::TemplateKind(list) != u"SysListView32")
        return false;
    NOBJ_ASSERT(!(Wnd::ControlStyleOf(list) & Wnd::csEditLabels));
    m_list = list;
    // One entry for each column the template already made, so that indexes into m_formats match
    // the widget's columns.
    m_formats.assign(static_cast<size_t>(list->columnCount()), LVCFMT_LEFT);
    ApplyControlFont();
    return true;
}

QTreeWidget* CUnicodeListCtrl::List() const
{
    NOBJ_ASSERT(m_list);
    return m_list;
}

void CUnicodeListCtrl::ApplyControlFont()
{
    SetControlFont(ControlFontNameSetting().Get(), 0);
}

void CUnicodeListCtrl::SetControlFont(const CUnicodeString& faceName, int pointSize)
{
    QTreeWidget* list = List();
    QFont font = list->font();
    // At 96 dpi a size of 9 points gives 9 * 96 / 72 = 12 pixels. Qt refuses a pixel size of 0 or
    // less, hence the lower bound of 1.
    if (pointSize != 0) {
        // The character height for the size at the control's resolution.
        font.setPixelSize(std::max(1, Wnd::MulDiv(pointSize, list->logicalDpiY(), 72)));
    }
    font.setFamilies({Wnd::FontFamilyOf(ToQt(CutFaceName(faceName)))});
    list->setFont(font);
}

int CUnicodeListCtrl::InsertColumn(int column, const CUnicodeString& heading, int format, int width, int)
{
    QTreeWidget* list = List();
    const int count = list->columnCount();
    // Out-of-range positions go to the nearest end: among three columns 7 becomes 3 and -2 becomes
    // 0.
    const int at = std::clamp(column, 0, count);
    list->setColumnCount(count + 1);
    QTreeWidgetItem* header = list->headerItem();
    // The columns after it move one place to the right with their texts.
    for (int c = count; c > at; --c) {
        // Going down from the last column reads each source before it is overwritten: inserting at
        // 1 among three columns copies 2 to 3, then 1 to 2. Item data stay in column 0, where
        // GetItemData looks for them.
        header->setText(c, header->text(c - 1));
        header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            item->setText(c, item->text(c - 1));
            item->setTextAlignment(c, Qt::Alignment(item->textAlignment(c - 1)));
        }
    }
    // This has to precede the calls of Align below, which look up the new column's format by its
    // index.
    m_formats.insert(m_formats.begin() + at, format);
    header->setText(at, ToQt(heading));
    header->setTextAlignment(at, AlignmentOf(format));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        list->topLevelItem(i)->setText(at, QString());
        Align(i, at);
    }
    if (width != -1)
        list->header()->resizeSection(at, width);
    return at;
}

int CUnicodeListCtrl::GetColumnCount() const
{
    return List()->columnCount();
}

void CUnicodeListCtrl::Align(int item, int column)
{
    if (column >= 0 && column < static_cast<int>(m_formats.size()))
        List()->topLevelItem(item)->setTextAlignment(column, AlignmentOf(m_formats[column]));
}

int CUnicodeListCtrl::InsertItem(unsigned mask, int item, const CUnicodeString& text, unsigned state,
                                 unsigned stateMask, int image, std::intptr_t lParam)
{
    CListItem record;
    record.mask = mask;
    record.item = item;
    record.text = text;
    record.state = state;
    record.stateMask = stateMask;
    record.image = image;
    record.lParam = lParam;
    return InsertItem(record);
}

int CUnicodeListCtrl::InsertItem(const CListItem& record)
{
    QTreeWidget* list = List();
    const int at = std::clamp(record.item, 0, list->topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    list->insertTopLevelItem(at, item);
    // Align finds the row by its index, so the item must already be in the list.
    for (int c = 0; c < list->columnCount(); ++c)
        Align(at, c);
    if (record.mask & LVIF_TEXT)
        item->setText(0, ToQt(record.text));
    if (record.mask & LVIF_PARAM)
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(record.lParam));
    if (record.mask & LVIF_STATE) {
        // stateMask names the bits of state that count: with LVIS_SELECTED in the mask and a state
        // of 0 the row is deselected, without it the selection is left alone.
        if (record.stateMask & LVIS_SELECTED)
            item->setSelected(record.state & LVIS_SELECTED);
        // Focus can be given here but not taken away. NoUpdate moves the current row without
        // changing what is selected.
        if ((record.stateMask & LVIS_FOCUSED) && (record.state & LVIS_FOCUSED))
            list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    return at;
}

bool CUnicodeListCtrl::SetItemText(int item, int subItem, const CUnicodeString& text)
{
    QTreeWidgetItem* row = List()->topLevelItem(item);
    if (!row || subItem < 0 || subItem >= List()->columnCount())
        return false;
    row->setText(subItem, ToQt(text));
    return true;
}

CUnicodeString CUnicodeListCtrl::GetItemText(int item, int subItem) const
{
    const QTreeWidgetItem* row = List()->topLevelItem(item);
    return row ? FromQt(row->text(subItem)) : CUnicodeString();
}

std::intptr_t CUnicodeListCtrl::GetItemData(int item) const
{
    // An index outside the list gives a null row and so 0; a row inserted without LVIF_PARAM also
    // reads as 0.
    const QTreeWidgetItem* row = List()->topLevelItem(item);
    return row ? static_cast<std::intptr_t>(row->data(0, Qt::UserRole).toLongLong()) : 0;
}

int CUnicodeListCtrl::GetItemCount() const
{
    return List()->topLevelItemCount();
}

bool CUnicodeListCtrl::DeleteAllItems()
{
    // clear() removes the rows but leaves the columns, so m_formats stays valid.
    List()->clear();
    return true;
}
