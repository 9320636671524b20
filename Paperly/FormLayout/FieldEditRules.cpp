// The window-free rules of the in-place field editors.

#include "FieldEditRules.h"


#include "ERRORS.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using NObj::CUnicodeString;

namespace {

constexpr char16_t kEnDash = u'\u2013';
// Runs this short are sorted by selection.
constexpr int kShortRun = 8;

int CodeEnd(const CUnicodeString& item)
{
    const int at = item.CharPos(u';');
    return at >= 1 ? at : -1;
}

void SelectionSort(CUnicodeString* s, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        int least = i;
        for (int k = i + 1; k < count; ++k)
            if (s[k] < s[least])
                least = k;
        if (least != i)
            std::swap(s[i], s[least]);
    }
}

} // namespace

bool IsSameScale(int num, int den, int otherNum, int otherDen)
{
    return int64_t(num) * otherDen == int64_t(den) * otherNum;
}

int ScaleFontPoints(int points, int num, int den)
{
    NOBJ_ASSERT(num > 0 && den > 0);
    // floor((2 × points × num + den) / (2 × den)): halves go up; 64 bits hold it.
    const int64_t scaled = (2 * int64_t(points) * num + den) / (2 * int64_t(den));
    return int(std::clamp<int64_t>(scaled, 1, INT32_MAX));
}

uint32_t GetFormatEffects(const IFormatInfo* format)
{
    return uint32_t(format->GetAttributes()) & (FORMAT_BOLD | FORMAT_ITALIC | FORMAT_UNDERLINE | FORMAT_STRIKEOUT);
}

int GetVertAlign(const IFormatInfo* format)
{
    return format->GetHasMultipleRows() ? int(ALIGN_TOP) : format->GetTextVerticalAlignment();
}

int GetTextEditLimit(const IFormatInfo* format)
{
    if (format->GetHasMultipleRows() || format->GetHasCellsMarking() != 1)
        return 0;
    return std::max(format->GetCellsInRowCount(), 0);
}

int GetRefusedCaret(int selectionStart, int previousLength, int refusedLength)
{
    return std::clamp(selectionStart + previousLength - refusedLength, 0, std::max(previousLength, 0));
}

bool EqualStringArrays(const CStrings& a, const CStrings& b)
{
    if (a.Size() != b.Size())
        return false;
    for (int i = 0; i < a.Size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void SortStrings(CUnicodeString* strings, int count)
{
    if (count < 2)
        return;
    // Ranges still to sort, the larger pushed first so the stack stays small.
    std::pair<int, int> stack[64];
    int depth = 0;
    stack[depth++] = {0, count - 1};
    while (depth > 0) {
        auto [low, high] = stack[--depth];
        while (high - low + 1 > kShortRun) {
            const CUnicodeString pivot = strings[low + (high - low) / 2];
            int i = low, k = high;
            while (i <= k) {
                while (strings[i] < pivot)
                    ++i;
                while (pivot < strings[k])
                    --k;
                if (i <= k)
                    std::swap(strings[i++], strings[k--]);
            }
            // [low, k] and [i, high] remain: go on with the smaller one.
            if (k - low < high - i) {
                stack[depth++] = {i, high};
                high = k;
            } else {
                stack[depth++] = {low, k};
                low = i;
            }
        }
        if (high > low)
            SelectionSort(strings + low, high - low + 1);
    }
}

int GetListEditLimit(const IFormatInfo* format)
{
    if (format->GetHasCellsMarking() != 1)
        return 0;
    const int cells = std::max(format->GetCellsInRowCount(), 0);
    return format->GetHasMultipleRows() ? cells * std::max(format->GetRowsCount(), 1) : cells;
}

bool SplitCodedItem(const CUnicodeString& item, CUnicodeString& code, CUnicodeString& description)
{
    const int at = CodeEnd(item);
    if (at < 0)
        return false;
    code = item.Left(at);
    description = item.Mid(at + 1);
    return true;
}

CUnicodeString GetPickedValue(const CUnicodeString& item)
{
    const int at = CodeEnd(item);
    CUnicodeString value = at < 0 ? item : item.Left(at);
    value.Trim();
    return value;
}

CUnicodeString GetListRowText(const CUnicodeString& item, bool dropped)
{
    CUnicodeString code, description;
    if (!SplitCodedItem(item, code, description))
        return item;
    if (!dropped)
        return code;
    return code + u"\t" + CUnicodeString(kEnDash, 1) + u"\t" + description;
}

CListColumns GetListColumns(const CStrings& items, int scrollBarWidth)
{
    int semicolon = 0, longest = 0;
    for (int i = 0; i < items.Size(); ++i) {
        semicolon = std::max(semicolon, items[i].CharPos(u';'));
        longest = std::max(longest, items[i].Length());
    }
    CListColumns columns;
    columns.dropDownWidth = 2 * scrollBarWidth + 10 * semicolon + 12 * longest + 24;
    columns.firstColumnWidth = scrollBarWidth + 10 * semicolon;
    return columns;
}

int FindListItem(const CStrings& items, const CUnicodeString& text)
{
    for (int i = 0; i < items.Size(); ++i)
        if (items[i] == text)
            return i;
    CUnicodeString code, description;
    for (int i = 0; i < items.Size(); ++i)
        if (SplitCodedItem(items[i], code, description) && code == text)
            return i;
    return -1;
}
