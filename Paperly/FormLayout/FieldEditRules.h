#pragma once
// The rules of the in-place field editors that need no window: the scale of
// their fonts, what a text field lets the user type and where the caret goes
// back after a refused edit, and the list editor's items and drop-down
// columns. Positions and lengths count a line break as one character, as the
// window layer's editors do.

#include "FormatInfo.h"

#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>

using CStrings = NObj::CArray<NObj::CUnicodeString>;

// ---- scale

// Whether num / den and otherNum / otherDen are one ratio: the cross products
// are compared in 64 bits, so 2/4 is 1/2.
bool IsSameScale(int num, int den, int otherNum, int otherDen);
// points × num / den to the nearest whole point, halves upwards (12 at 3/2 is
// 18, 10 at 1/3 is 3). Never below 1: a font of no size cannot be shown.
int ScaleFontPoints(int points, int num, int den);

// ---- text fields

// Bold, italic, underline and strike-out of the format, in the bits the rich
// edit's effects use (the same values).
uint32_t GetFormatEffects(const IFormatInfo* format);
// A field of several rows is edited from its top whatever its own vertical
// alignment; another keeps it.
int GetVertAlign(const IFormatInfo* format);
// What the text editor lets the user type: the cells of a single-row cell
// field, else 0 (no limit of its own).
int GetTextEditLimit(const IFormatInfo* format);
// The caret after a refused edit: where the refused change was made, from the
// selection after it and the lengths before and after it; within the
// previous text.
int GetRefusedCaret(int selectionStart, int previousLength, int refusedLength);

// ---- list fields

// Exact, in order.
bool EqualStringArrays(const CStrings& a, const CStrings& b);
// Ascending by UTF-16 code units, in place: a quicksort without recursion
// that takes the middle element as pivot and leaves runs of 8 or fewer to a
// selection sort.
void SortStrings(NObj::CUnicodeString* strings, int count);
inline void SortStrings(CStrings& strings)
{
    if (strings.Size() > 1)
        SortStrings(&strings[0], strings.Size());
}

// What a list editor lets the user type: the cells of a cell field (times
// its rows when it has several), else 0 (no limit).
int GetListEditLimit(const IFormatInfo* format);
// An item "code;description" split at its first ";" when that is not its
// first character; false for an item without a description.
bool SplitCodedItem(const NObj::CUnicodeString& item, NObj::CUnicodeString& code,
                    NObj::CUnicodeString& description);
// What a pick stores: the code of a coded item, trimmed of blanks; another
// item trimmed.
NObj::CUnicodeString GetPickedValue(const NObj::CUnicodeString& item);
// A row of the open list: "code\t–\tdescription" for a coded item; the item
// itself otherwise. The closed box shows the code alone.
NObj::CUnicodeString GetListRowText(const NObj::CUnicodeString& item, bool dropped);

// The open list's width and where its description column starts, from the
// last ";" position and the longest item: 10 pixels for each character
// before the ";", 12 for each of the longest item, and room for the scroll
// bar.
struct CListColumns {
    int dropDownWidth = 0;
    int firstColumnWidth = 0;
};
CListColumns GetListColumns(const CStrings& items, int scrollBarWidth);

// The item a field's text selects: the first one equal to it, else the first
// coded item whose code equals it; -1 for none.
int FindListItem(const CStrings& items, const NObj::CUnicodeString& text);
