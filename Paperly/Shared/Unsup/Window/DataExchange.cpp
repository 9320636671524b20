/*
 * Carries values between dialog controls and program variables, one function serving all the
 * passes and branching on the mode of the exchange context. A function reads the mode first and in
 * most cases fetches its control through PrepareCtrl, which also records it for Fail, so nothing
 * can be refused before a control is prepared. Several reads assert what the validate pass
 * refuses, hence a read has to follow a successful validation. Selection by item data runs through
 * shared templates in which -1 stands for no selection.
 */
#include "DataExchange.h"

#include "UnicodeRichEdit.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/Controls.h"
#include "Wnd/MessageBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

NObj::CMessage MSG_INT_OUT_OF_RANGE(u"MSG_INT_OUT_OF_RANGE", 2);
NObj::CMessage MSG_VBSCRIPT_FUNCTION_COLUMN(u"MSG_VBSCRIPT_FUNCTION_COLUMN", 0);
NObj::CMessage MSG_STRING_INCORRECT_LENGTH(u"MSG_STRING_INCORRECT_LENGTH", 2);

namespace {

using Unsup::FromQt;
using Unsup::ToQt;

// The range test relies on read, validate and write being 0, 1 and 2 without a gap. After it, a
// final else in a caller can only mean the one mode not tested yet.
int Mode(const CDataExchangeExt& dx)
{
    const int mode = dx.Mode();
    NOBJ_ASSERT(mode >= CDataExchangeExt::modeRead && mode <= CDataExchangeExt::modeWrite);
    return mode;
}

// The cast gives null for a control of another class, so an id that names the wrong kind of
// control is caught here and not at its first use.
template <class T>
T* Prepared(CDataExchangeExt& dx, int id, bool isEdit)
{
    T* control = qobject_cast<T*>(dx.PrepareCtrl(id, isEdit));
    NOBJ_ASSERT(control);
    return control;
}

// Goes through GetDialogItem and not PrepareCtrl, so it needs no exchange context and records
// nothing for Fail.
QAbstractButton* RadioButton(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(GetDialogItem(dialog, id));
    NOBJ_ASSERT(button);
    return button;
}

// Stops at the first checked button and leaves value untouched when none is checked;
// GetCheckedRadioValue relies on that for its preset -1.
bool FindCheckedRadio(QWidget* dialog, const CRadioValue* table, int& value)
{
    NOBJ_ASSERT(table);
    // Only a pair with both fields 0 ends the table, so {1001, 0} is an ordinary entry for the
    // value 0.
    for (const CRadioValue* pair = table; pair->id != 0 || pair->value != 0; ++pair)
        if (RadioButton(dialog, pair->id)->isChecked()) {
            value = pair->value;
            return true;
        }
    return false;
}

// The end pair itself is not compared: in the table {1001, 5}, {0, 0} the value 0 is not found.
bool InTable(const CRadioValue* table, int value)
{
    for (const CRadioValue* pair = table; pair->id != 0 || pair->value != 0; ++pair)
        if (pair->value == value)
            return true;
    return false;
}

void NeedDropDownList(const QComboBox* combo)
{
    NOBJ_ASSERT(combo && !combo->isEditable());
}

int ParseDecimal(const QString& text)
{
    int value = 0;
    // The parse runs inside the assertion, so the macro has to evaluate its argument in every
    // build; otherwise each text would give 0.
    NOBJ_ASSERT(FromQt(text).Value(value, 10));
    return value;
}

// A list box and a combo box select by item data alike.
template <class T>
bool SelectByData(T* control, int data)
{
    // The search is skipped for -1, which goes straight to clearing the selection. With item data
    // 10, 20, 20 a request for 20 selects index 1, the first match; 30 clears the selection and
    // returns false.
    if (data != -1)
        for (int i = 0; i < control->count(); ++i)
            if (Wnd::ItemData(control, i) == data) {
                Wnd::SetCurSel(control, i);
                return true;
            }
    Wnd::SetCurSel(control, -1);
    return data == -1;
}

template <class T>
int SelectedData(T* control)
{
    const int selected = Wnd::CurSel(control);
    // An item whose own data is -1 would look the same as no selection, so -1 must not be used as
    // item data.
    return selected < 0 ? -1 : static_cast<int>(Wnd::ItemData(control, selected));
}

// Redrawing off while the items change, as one repaint afterwards.
class CNoRedraw {
public:
    explicit CNoRedraw(QWidget* widget) : m_widget(widget) { m_widget->setUpdatesEnabled(false); }
    // Updates are switched on whatever their state was before, so two of these objects for one
    // widget must not overlap: the inner one would end the quiet of the outer.
    ~CNoRedraw()
    {
        m_widget->setUpdatesEnabled(true);
        m_widget->update();
    }

private:
    // Not owned; the widget must outlive this object.
    QWidget* m_widget;
};

// Serves both record types, which need the fields item, checked and label. The first write with
// records creates the items and stores each position in its record; from then on a record finds
// its check box by that position, so callers must keep item unchanged between passes.
template <class R>
void ExchangeCheckList(CDataExchangeExt& dx, int id, NObj::CArray<R>& records, bool labels)
{
    const int mode = Mode(dx);
    auto* list = Prepared<QTreeWidget>(dx, id, true);
    if (mode == CDataExchangeExt::modeValidate)
        return;
    // The property on the widget marks the list as filled, so a second write does not add the
    // items again. An empty array sets no mark, and a later write with records can still fill the
    // list.
    if (mode == CDataExchangeExt::modeWrite && !list->property("wndCheckBoxes").toBool() && records.Size() > 0) {
        CNoRedraw quiet(list);
        list->setColumnCount(1);
        list->setHeaderLabels({ToQt(MSG_VBSCRIPT_FUNCTION_COLUMN.UnicodeStr())});
        list->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        list->header()->resizeSection(0, list->maximumViewportSize().width());
        for (R& record : records) {
            auto* item = new QTreeWidgetItem(list, {ToQt(record.label)});
            // The position is asked of the list after the insertion and is what the loop below and
            // later passes look up.
            record.item = list->indexOfTopLevelItem(item);
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        list->setProperty("wndCheckBoxes", true);
    }
    // With 3 items and 4 records neither side is changed, since positions and records could no
    // longer be matched.
    if (records.Size() < 1 || records.Size() != list->topLevelItemCount())
        return;
    // The object of the filling block is already gone here, so the two do not overlap.
    CNoRedraw quiet(list);
    for (R& record : records) {
        QTreeWidgetItem* item = list->topLevelItem(record.item);
        NOBJ_ASSERT(item);
        if (mode == CDataExchangeExt::modeWrite) {
            item->setCheckState(0, record.checked ? Qt::Checked : Qt::Unchecked);
            if (labels)
                item->setText(0, ToQt(record.label));
        } else {
            // Only a full check counts as true; a partly checked box reads as false.
            record.checked = item->checkState(0) == Qt::Checked;
            if (labels)
                record.label = FromQt(item->text(0));
        }
    }
}

} // namespace

// The check sees the text as it stands in the control, while value keeps its old content until the
// read pass. Without a check any text is accepted.
void DDX_UnicodeText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, TCheckFunction check)
{
    const int mode = Mode(dx);
    QWidget* control = dx.PrepareCtrl(id, true);
    if (mode == CDataExchangeExt::modeRead)
        value = FromQt(Wnd::WindowText(control));
    else if (mode == CDataExchangeExt::modeValidate) {
        if (check && !check(FromQt(Wnd::WindowText(control))))
            dx.Fail();
    } else
        Wnd::SetWindowText(control, ToQt(value));
}

void DDX_RichEditTextLength(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, int minLength, int maxLength)
{
    const int mode = Mode(dx);
    CUnicodeRichEdit* edit = CUnicodeRichEdit::FromHandle(dx.PrepareCtrl(id, true));
    NOBJ_ASSERT(edit);
    if (mode == CDataExchangeExt::modeRead) {
        value = edit->GetText();
    } else if (mode == CDataExchangeExt::modeValidate) {
        // Both bounds are allowed: with 2 and 5, lengths 2 to 5 pass, while 1 and 6 are refused.
        const int length = edit->GetText().Length();
        if (length < minLength || length > maxLength) {
            NObj::MessageBoxW(MSG_STRING_INCORRECT_LENGTH.SubstParam(NObj::UnicodeStr(minLength), NObj::UnicodeStr(maxLength)).Ptr(), 0);
            dx.Fail();
        }
    } else {
        edit->SetText(value);
    }
}

void DDX_IntInRange(CDataExchangeExt& dx, int id, int& value, int min, int max)
{
    // The message is put together in every pass, though only a refusal in the validate pass shows
    // it.
    DDX_IntInRange(dx, id, value, min, max, MSG_INT_OUT_OF_RANGE.SubstParam(NObj::UnicodeStr(min), NObj::UnicodeStr(max)));
}

void DDX_IntInRange(CDataExchangeExt& dx, int id, int& value, int min, int max, const NObj::CUnicodeString& message)
{
    const int mode = Mode(dx);
    QWidget* control = dx.PrepareCtrl(id, true);
    if (mode == CDataExchangeExt::modeRead) {
        // The validate pass refused every text that does not read.
        value = ParseDecimal(Wnd::WindowText(control));
    } else if (mode == CDataExchangeExt::modeValidate) {
        int entered = 0;
        // The order matters: entered is compared only once the text has parsed. With the range 1
        // to 10, the texts 0, 11 and x are refused, 1 and 10 pass.
        if (!FromQt(Wnd::WindowText(control)).Value(entered, 10) || entered < min || entered > max) {
            // The message has to come before Fail, which throws and does not return.
            Wnd::ShowMessage(ToQt(message), Wnd::mbOk);
            dx.Fail();
        }
    } else
        Wnd::SetWindowText(control, QString::number(value));
}

// The validate pass only makes sure that the control exists, as no state of the button is refused.
void DDX_CheckBox(CDataExchangeExt& dx, int id, int& value)
{
    const int mode = Mode(dx);
    auto* button = Prepared<QAbstractButton>(dx, id, false);
    if (mode == CDataExchangeExt::modeRead)
        value = Wnd::CheckState(button);
    else if (mode == CDataExchangeExt::modeWrite)
        Wnd::SetCheckState(button, value);
}

void DDX_RadioValues(CDataExchangeExt& dx, const CRadioValue* table, int& value)
{
    const int mode = Mode(dx);
    if (mode == CDataExchangeExt::modeRead)
        NOBJ_ASSERT(FindCheckedRadio(dx.Dialog(), table, value));
    else if (mode == CDataExchangeExt::modeWrite) {
        // Tested beforehand because CheckRadioByValue unchecks the buttons of other values before
        // it knows whether any pair matches.
        NOBJ_ASSERT(table && InTable(table, value));
        CheckRadioByValue(dx.Dialog(), value, table);
    }
}

void DDX_ListBoxString(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value)
{
    const int mode = Mode(dx);
    auto* list = Prepared<QListWidget>(dx, id, false);
    const int selected = Wnd::CurSel(list);
    if (mode == CDataExchangeExt::modeRead) {
        // The validate pass has refused a list without a selection, so item() gets a valid row
        // here.
        NOBJ_ASSERT(selected >= 0);
        value = FromQt(list->item(selected)->text());
    } else if (mode == CDataExchangeExt::modeValidate) {
        if (selected < 0)
            dx.Fail();
    } else if (const int found = Wnd::FindStringExact(list, ToQt(value)); found >= 0)
        Wnd::SetCurSel(list, found);
}

// Validation looks at the selection and the read at its data, so items of such a list need data
// other than -1 to get through both.
void DDX_ListBoxData(CDataExchangeExt& dx, int id, int& data)
{
    const int mode = Mode(dx);
    auto* list = Prepared<QListWidget>(dx, id, false);
    if (mode == CDataExchangeExt::modeRead) {
        const int selected = GetSelectedListItemData(list);
        NOBJ_ASSERT(selected != -1);
        data = selected;
    } else if (mode == CDataExchangeExt::modeValidate) {
        if (Wnd::CurSel(list) < 0)
            dx.Fail();
    } else
        SelectListItemByData(list, data);
}

// The control is prepared as no edit, so a refusal moves the focus to the combo box without
// selecting its text.
void DDX_ComboText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, TCheckFunction check)
{
    const int mode = Mode(dx);
    auto* combo = Prepared<QComboBox>(dx, id, false);
    if (mode == CDataExchangeExt::modeRead)
        value = FromQt(Wnd::WindowText(combo));
    else if (mode == CDataExchangeExt::modeValidate) {
        if (check && !check(FromQt(Wnd::WindowText(combo))))
            dx.Fail();
    } else
        SelectComboText(combo, value);
}

void DDX_ComboInt(CDataExchangeExt& dx, int id, int& value)
{
    const int mode = Mode(dx);
    // For a write this is the text to select, so 12 looks for the item "12"; in a read
    // DDX_ComboText replaces it with the text of the control. The null check means that validation
    // refuses nothing.
    NObj::CUnicodeString text = NObj::UnicodeStr(value);
    DDX_ComboText(dx, id, text, nullptr);
    // A list of numbers: a text that does not read is a fault of the program.
    if (mode == CDataExchangeExt::modeRead)
        value = ParseDecimal(ToQt(text));
}

void DDX_ComboIndex(CDataExchangeExt& dx, int id, int& index)
{
    const int mode = Mode(dx);
    auto* combo = Prepared<QComboBox>(dx, id, false);
    // Unlike DDX_ListBoxData this exchanges the position, so the stored number changes its meaning
    // when items are inserted or reordered.
    const int selected = Wnd::CurSel(combo);
    if (mode == CDataExchangeExt::modeRead) {
        NOBJ_ASSERT(selected >= 0);
        index = selected;
    } else if (mode == CDataExchangeExt::modeValidate) {
        if (selected < 0)
            dx.Fail();
    } else
        Wnd::SetCurSel(combo, index);
}

void DDX_CheckList(CDataExchangeExt& dx, int id, NObj::CArray<CCheckListRecord>& records)
{
    ExchangeCheckList(dx, id, records, false);
}

void DDX_CheckListWithLabels(CDataExchangeExt& dx, int id, NObj::CArray<CCheckListLabelRecord>& records)
{
    ExchangeCheckList(dx, id, records, true);
}

// A table that uses -1 as a value cannot be told apart here from a group with nothing checked.
int GetCheckedRadioValue(QWidget* dialog, const CRadioValue* table)
{
    int value = -1;
    return FindCheckedRadio(dialog, table, value) ? value : -1;
}

// The matching button is only remembered in the loop and checked after the others are cleared.
// When no pair matches, those others have been unchecked all the same by the time false is
// returned.
bool CheckRadioByValue(QWidget* dialog, int value, const CRadioValue* table)
{
    NOBJ_ASSERT(table);
    QAbstractButton* chosen = nullptr;
    for (const CRadioValue* pair = table; pair->id != 0 || pair->value != 0; ++pair) {
        QAbstractButton* button = RadioButton(dialog, pair->id);
        if (pair->value != value)
            Wnd::SetCheckState(button, 0);
        else
            chosen = button;
    }
    if (!chosen)
        return false;
    Wnd::SetCheckState(chosen, 1);
    return true;
}

void AddComboItem(QComboBox* combo, int data, const NObj::CUnicodeString& text)
{
    NeedDropDownList(combo);
    NOBJ_ASSERT(data != -1);
    // Unique data keeps the selection unambiguous, as SelectByData takes the first match. The loop
    // makes each insertion walk the whole list.
    for (int i = 0; i < combo->count(); ++i)
        NOBJ_ASSERT(Wnd::ItemData(combo, i) != data);
    // The data goes to the index AddString returns, not to an assumed last position.
    Wnd::SetItemData(combo, Wnd::AddString(combo, ToQt(text)), data);
}

bool SelectComboItemByData(QComboBox* combo, int data)
{
    NeedDropDownList(combo);
    return SelectByData(combo, data);
}

int GetSelectedComboItemData(QComboBox* combo)
{
    NeedDropDownList(combo);
    return SelectedData(combo);
}

void SelectComboText(QComboBox* combo, const NObj::CUnicodeString& text)
{
    NOBJ_ASSERT(combo);
    // The edit field can hold a text that is no item, so no search is made for it and no item is
    // required.
    if (combo->isEditable())
        combo->setEditText(ToQt(text));
    else
        Wnd::SetCurSel(combo, Wnd::FindStringExact(combo, ToQt(text)));
}

bool SelectListItemByData(QListWidget* list, int data)
{
    NOBJ_ASSERT(list);
    return SelectByData(list, data);
}

int GetSelectedListItemData(QListWidget* list)
{
    NOBJ_ASSERT(list);
    return SelectedData(list);
}
