#pragma once
// The exchange helpers a dialog or page calls from ExchangeData, one per
// control, and small operations on radio groups, drop-down lists and list
// boxes. Each helper does what its pass asks: read copies the control into
// the member, validate checks the control and fails the pass through
// dx.Fail() (only the number check shows a message itself), write puts the
// member into the control. A bad mode, a missing control or a broken
// precondition named below is an internal error.

#include "DialogExt.h"

#include "Messages.h"
#include "PointerArray.h"
#include "UnicodeString.h"

class QComboBox;
class QListWidget;

extern NObj::CMessage MSG_INT_OUT_OF_RANGE;
extern NObj::CMessage MSG_VBSCRIPT_FUNCTION_COLUMN;
extern NObj::CMessage MSG_STRING_INCORRECT_LENGTH;

// Refuses a text with a message of its own; false fails the pass.
using TCheckFunction = bool (*)(const NObj::CUnicodeString& text);

// One radio button and the value it stands for; a table ends with {0, 0}.
struct CRadioValue {
    int id;
    int value;
};

// One item of a check list; item is set when the helper fills the list.
struct CCheckListRecord {
    int item = 0;
    bool checked = false;
    NObj::CUnicodeString label;
};
// The labelled variant carries a second text the helpers leave alone.
struct CCheckListLabelRecord : CCheckListRecord {
    NObj::CUnicodeString text;
};

void DDX_UnicodeText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, TCheckFunction check = nullptr);
// The text of a rich edit of ours (CUnicodeRichEdit; another control is an
// internal error), refused with MSG_STRING_INCORRECT_LENGTH when its length
// with CR LF line ends lies outside [minLength, maxLength].
void DDX_RichEditTextLength(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, int minLength, int maxLength);
// Refuses a text that is not a decimal number in [min, max] with MSG_INT_OUT_OF_RANGE.
void DDX_IntInRange(CDataExchangeExt& dx, int id, int& value, int min, int max);
void DDX_IntInRange(CDataExchangeExt& dx, int id, int& value, int min, int max, const NObj::CUnicodeString& message);
// 0 unchecked, 1 checked, 2 indeterminate.
void DDX_CheckBox(CDataExchangeExt& dx, int id, int& value);
// Read needs a checked button, write a value of the table.
void DDX_RadioValues(CDataExchangeExt& dx, const CRadioValue* table, int& value);
// Read needs a selection; write selects the item of exactly that text, or
// leaves the selection.
void DDX_ListBoxString(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value);
void DDX_ListBoxData(CDataExchangeExt& dx, int id, int& data);
void DDX_ComboText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, TCheckFunction check = nullptr);
void DDX_ComboInt(CDataExchangeExt& dx, int id, int& value);
void DDX_ComboIndex(CDataExchangeExt& dx, int id, int& index);
// A list of check boxes (SysListView32): the first write fills it, later
// passes set or read the boxes; records of another count than the list's
// items are neither read nor written.
void DDX_CheckList(CDataExchangeExt& dx, int id, NObj::CArray<CCheckListRecord>& records);
// The same with the items' texts read back into the labels.
void DDX_CheckListWithLabels(CDataExchangeExt& dx, int id, NObj::CArray<CCheckListLabelRecord>& records);

// The value of the first checked button of the table, -1 when none is.
int GetCheckedRadioValue(QWidget* dialog, const CRadioValue* table);
// Unchecks the buttons of other values and checks the last one of value;
// false (nothing checked) when no pair carries it.
bool CheckRadioByValue(QWidget* dialog, int value, const CRadioValue* table);
// A drop-down list only; data neither -1 nor carried by another item.
void AddComboItem(QComboBox* combo, int data, const NObj::CUnicodeString& text);
// data -1 clears the selection and answers true; a data no item carries
// clears it and answers false.
bool SelectComboItemByData(QComboBox* combo, int data);
int GetSelectedComboItemData(QComboBox* combo);
// A drop-down list selects the item of exactly that text, or none; a combo
// box with an edit field takes the text.
void SelectComboText(QComboBox* combo, const NObj::CUnicodeString& text);
bool SelectListItemByData(QListWidget* list, int data);
int GetSelectedListItemData(QListWidget* list);
