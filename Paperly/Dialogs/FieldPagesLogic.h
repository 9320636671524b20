#pragma once
// What the number, list, date and check pages of the field property sheet
// decide without a window: their checks, the value file's text, the edits
// of a value list, the date formats offered and the date edit's keys.

#include "FormBlockBase.h"
#include "FormDateBlock.h"

#include "Messages.h"
#include "Time.h"
#include "UnicodeString.h"

#include <string_view>
#include <vector>

class CPropertyMask;

extern NObj::CMessage MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR;
extern NObj::CMessage MSG_QW_INCORRECT_NUMBER;
extern NObj::CMessage MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND;

// ---------------------------------------------------------------- number

// Null when the typed separator may be taken: one character, or nothing
// while the fields' separators differ, which leaves each as it is.
const NObj::CMessage* NumberSeparatorProblem(const NObj::CUnicodeString& text, bool separatorCommon);

// ---------------------------------------------------------------- list

// The values of a value file: after FF FE UTF-16LE, else 8-bit text in the
// foundation's ANSI code page; the text ends at its first NUL. A value ends
// at a line feed, less a carriage return in front of it; the text after the
// last line feed is a value too, empty after a final line break. An empty
// text has no value.
CStrings ValuesFromFileBytes(std::string_view bytes);
// The file's values; the foundation's file error when it cannot be read.
CStrings ReadValueFile(const NObj::CUnicodeString& path);

// Adds the text unless listed already (exactly); answers the index to
// select, the last one.
int AddListValue(CStrings& values, const NObj::CUnicodeString& text);
// Removes the selected value; answers the index to select: the same one,
// or the new last when the last went.
int DeleteListValue(CStrings& values, int selected);
// Whether Up and Down may move the selected item of count.
bool CanMoveUp(int selected, int count);
bool CanMoveDown(int selected, int count);

// ---------------------------------------------------------------- date

struct CDateFormatItem {
    int order;
    NObj::CUnicodeString pattern;
};
// The four formats offered: day-month-year, month-day-year and
// year-month-day with the digits, year-month always with four.
std::vector<CDateFormatItem> DateFormatItems(const NObj::CUnicodeString& separator, int yearDigits);

// A text typed into the separator list, whose first standardCount items are
// the standard separators after any extra one at the top. Only the first
// character counts: an item beginning with it (any case) is selected, else
// it becomes the top item, replacing an earlier extra one. An empty text
// selects current again and refills nothing.
struct CSeparatorTyped {
    int select;
    bool refill;
};
CSeparatorTyped TypeSeparator(std::vector<NObj::CUnicodeString>& items, const NObj::CUnicodeString& typed,
                              int current, int standardCount);

// ---------------------------------------------------------------- check

enum TCheckPageMode : int { checkRequiredOnly = 0, checkDateRange = 1, checkNumberRange = 2 };
// A range only for exactly one date or number field.
TCheckPageMode CheckPageMode(int kinds, const CPropertyMask& common);

// What refuses a range, and on which edit.
struct CRangeProblem {
    const NObj::CMessage* message = nullptr;
    bool onFrom = true;
};
// An empty end stands for the smallest or largest 64-bit value; the texts
// are read with the field's separator.
CRangeProblem NumberRangeProblem(const NObj::CUnicodeString& from, const NObj::CUnicodeString& to,
                                 const NObj::CUnicodeString& separator);
// A minimum after the maximum; an empty date never fails.
bool DateRangeFails(const NObj::SYSTEMTIME& minimum, const NObj::SYSTEMTIME& maximum);

// What the date edit does with a key: in date mode Delete and Backspace
// empty it and printable characters are dropped; otherwise the edit's own.
enum class TDateEditKey { edit, empty, ignore };
TDateEditKey DateEditKeyAction(bool dateMode, int qtKey, char16_t character);
