/*
 * Moves one property at a time between a dialog control and the caller's value, with the uniform
 * mask deciding what a control shows. The same call serves all passes: a write puts an agreed
 * value into the control, and a read takes the control's value back and adds the property's bit.
 * Bits are added to the mask here and never cleared, so a read can turn a disagreement into an
 * agreed value but not the reverse. Except for the spin routine, which checks its text against the
 * range, the validate pass changes nothing.
 */
#include "FormatExchange.h"

#include "FieldEditRules.h"

#include "UnicodeListBox.h"
#include "UnicodeRichEdit.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Controls.h"
#include "Wnd/MessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

// DDX_FormatSpin fills in the low and the high end of the control's range, in that order.
NObj::CMessage MSG_QW_VALUE_OUT_OF_RANGE(u"MSG_QW_VALUE_OUT_OF_RANGE", 2);

namespace {

int Mode(const CDataExchangeExt& dx)
{
    const int mode = dx.Mode();
    NOBJ_ASSERT(mode >= CDataExchangeExt::modeRead && mode <= CDataExchangeExt::modeWrite);
    return mode;
}

// One shared bit is enough, so callers pass the mask of a single property.
bool Agreed(const CPropertyMask& uniform, const CPropertyMask& bit)
{
    return !(uniform & bit).IsEmpty();
}

// The cast gives null for a control of another class as well as for a missing one, so the
// assertion covers both.
template <class T>
T* Control(QWidget* control)
{
    auto* typed = qobject_cast<T*>(control);
    NOBJ_ASSERT(typed);
    return typed;
}

} // namespace

void DDX_FormatCheck(CDataExchangeExt& dx, int id, int& value, CPropertyMask& uniform, const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    auto* button = Control<QAbstractButton>(GetDialogItem(dx.Dialog(), id));
    if (mode == CDataExchangeExt::modeRead) {
        const int state = Wnd::CheckState(button);
        if (state == 2)
            return;
        // The stored value may be any nonzero number for "on". Brought to 1 it can be compared
        // with the state: 4 under a checked box becomes 1 and counts as unchanged.
        value = value ? 1 : 0;
        // Equal values are not enough to stop here. A property not yet agreed may hold 0 while the
        // user has just cleared the box, and that choice must still set the bit.
        if (value == state && Agreed(uniform, bit))
            return;
        value = state;
        uniform |= bit;
    } else if (mode == CDataExchangeExt::modeWrite) {
        if (Agreed(uniform, bit)) {
            Wnd::SetCheckState(button, value != 0);
        } else {
            if (auto* box = qobject_cast<QCheckBox*>(button))
                box->setTristate(true);
            // The read pass returns at state 2, so a box nobody touches leaves the fields'
            // differing values alone.
            Wnd::SetCheckState(button, 2);
        }
    }
}

void DDX_FormatSpin(CDataExchangeExt& dx, int id, int& value, CPropertyMask& uniform, const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    QWidget* control = GetDialogItem(dx.Dialog(), id);
    auto* upDown = dynamic_cast<Wnd::UpDown*>(control);
    NOBJ_ASSERT(upDown && upDown->Buddy());
    QWidget* buddy = upDown->Buddy();
    const CUnicodeString text = FromQt(Wnd::WindowText(buddy));
    if (mode == CDataExchangeExt::modeRead) {
        if (text.IsEmpty())
            return;
        // The position is taken without a range check; that is the work of the validate pass,
        // which has to come before the read.
        value = upDown->Pos();
        uniform |= bit;
    } else if (mode == CDataExchangeExt::modeValidate) {
        if (text.IsEmpty())
            return;
        const auto [lo, hi] = upDown->Range();
        int pos = 0;
        // A text that is no number is out of every range.
        if (!text.Value(pos, 10) || pos < lo || pos > hi) {
            NObj::MessageBoxW(MSG_QW_VALUE_OUT_OF_RANGE.SubstParam(NObj::UnicodeStr(lo), NObj::UnicodeStr(hi)).Ptr(),
                              Wnd::mbIconStop);
            // The buddy is named here, not the up-down control, because the edit holds the text to
            // be corrected.
            dx.PrepareCtrl(Wnd::ControlId(buddy), true);
            dx.Fail();
        }
    } else if (Agreed(uniform, bit)) {
        // The control gets the low 16 bits as a signed number, so values from -32768 to 32767
        // arrive unchanged.
        upDown->SetPos(static_cast<int16_t>(value & 0xFFFF));
    } else {
        // An empty buddy is the mark for "not agreed": the validate and read passes both skip it.
        Wnd::SetWindowText(buddy, QString());
    }
}

void DDX_FormatRadio(CDataExchangeExt& dx, const CRadioValue* table, int& value, CPropertyMask& uniform,
                     const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    if (mode == CDataExchangeExt::modeRead) {
        // Nothing checked leaves the value too: it may still be agreed.
        const int checked = GetCheckedRadioValue(dx.Dialog(), table);
        if (checked == -1)
            return;
        value = checked;
        uniform |= bit;
    } else if (mode == CDataExchangeExt::modeWrite && Agreed(uniform, bit)) {
        CheckRadioByValue(dx.Dialog(), value, table);
    }
}

void DDX_FormatText(CDataExchangeExt& dx, int id, CUnicodeString& value, CPropertyMask& uniform,
                    const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    QWidget* control = dx.PrepareCtrl(id, false);
    if (mode == CDataExchangeExt::modeRead) {
        const CUnicodeString text = FromQt(Wnd::WindowText(control));
        // An empty text means two things. For an agreed property it is a real value, so clearing
        // "Total" stores the empty text; for one not agreed it means the user entered nothing, and
        // the bit stays off.
        if (Agreed(uniform, bit)) {
            if (text != value)
                value = text;
        } else if (!text.IsEmpty()) {
            value = text;
            uniform |= bit;
        }
    } else if (mode == CDataExchangeExt::modeWrite && Agreed(uniform, bit)) {
        Wnd::SetWindowText(control, ToQt(value));
    }
}

void DDX_FormatRichText(CDataExchangeExt& dx, int id, CUnicodeString& value, CPropertyMask& uniform,
                        const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    CUnicodeRichEdit* edit = CUnicodeRichEdit::FromHandle(dx.PrepareCtrl(id, false));
    NOBJ_ASSERT(edit);
    if (mode == CDataExchangeExt::modeRead) {
        const CUnicodeString text = edit->GetText();
        // The difference from the stored value decides here, agreed or not: an empty box over an
        // empty value adds no bit, while an empty box over "A" stores the empty text and sets it.
        if (text != value) {
            value = text;
            uniform |= bit;
        }
    } else if (mode == CDataExchangeExt::modeWrite && Agreed(uniform, bit)) {
        edit->SetText(value);
    }
}

void DDX_FormatCBIndex(CDataExchangeExt& dx, int id, int& value, CPropertyMask& uniform, const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    auto* combo = Control<QComboBox>(dx.PrepareCtrl(id, false));
    if (mode == CDataExchangeExt::modeRead) {
        // As -1 stands for no selection, an item whose data is -1 could not be read back.
        const int data = GetSelectedComboItemData(combo);
        if (data == -1)
            return;
        value = data;
        uniform |= bit;
    } else if (mode == CDataExchangeExt::modeWrite) {
        // Qt selects the first item a list gets: nothing is shown of a
        // property the fields disagree on.
        if (Agreed(uniform, bit))
            SelectComboItemByData(combo, value);
        else
            SelectComboItemByData(combo, -1);
    }
}

void DDX_FormatCBIndexShort(CDataExchangeExt& dx, int id, int16_t& value, CPropertyMask& uniform,
                            const CPropertyMask& bit)
{
    // The detour through an int keeps the sign, so an alignment of -1 survives a pass that leaves
    // it alone. Item data of such a list must fit 16 bits.
    int wide = value;
    DDX_FormatCBIndex(dx, id, wide, uniform, bit);
    value = static_cast<int16_t>(wide);
}

void DDX_FormatListBox(CDataExchangeExt& dx, int id, CStrings& value, CPropertyMask& uniform, const CPropertyMask& bit)
{
    const int mode = Mode(dx);
    CUnicodeListBox* box = CUnicodeListBox::FromHandle(dx.PrepareCtrl(id, true));
    NOBJ_ASSERT(box);
    if (mode == CDataExchangeExt::modeRead) {
        if (!EqualStringArrays(box->strings, value)) {
            value = box->strings;
            uniform |= bit;
        }
    } else if (mode == CDataExchangeExt::modeWrite && Agreed(uniform, bit)) {
        QListWidget* list = box->GetSafeHwnd();
        list->clear();
        // The texts live in box->strings, and the widget gets an empty row for each. Both are
        // emptied and refilled together, or row n would no longer belong to string n.
        box->strings.DeleteAll();
        for (const CUnicodeString& text : value) {
            box->strings.Add(text);
            Wnd::AddString(list, QString());
        }
    }
}
