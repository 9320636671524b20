// String and text-file helpers.

#include "StringHelpers.h"

#include "ERRORS.h"
#include "File.h"

#include <random>

using NObj::CUnicodeString;

CUnicodeString GuidToString(const GUID& g)
{
    return CUnicodeString::Sprintf(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                                   g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                                   g.Data4[5], g.Data4[6], g.Data4[7]);
}

GUID NewGuid()
{
    std::random_device random;
    GUID g{};
    g.Data1 = random();
    g.Data2 = uint16_t(random());
    g.Data3 = uint16_t((random() & 0x0FFF) | 0x4000);
    const uint32_t a = random(), b = random();
    for (int i = 0; i < 4; ++i) {
        g.Data4[i] = uint8_t(a >> (8 * i));
        g.Data4[4 + i] = uint8_t(b >> (8 * i));
    }
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

int SplitString(NObj::CArray<CUnicodeString>& pieces, const CUnicodeString& text, const CUnicodeString& separator,
                bool keepEmpty)
{
    pieces.DeleteAll();
    if (!NOBJ_ASSERT(!separator.IsEmpty()))
        return 0;
    int separators = 0;
    int from = 0;
    for (;;) {
        const int at = text.Find(separator, from);
        const int end = at < 0 ? text.Length() : at;
        if (keepEmpty || end > from)
            pieces.Add(text.Mid(from, end - from));
        if (at < 0)
            return separators;
        ++separators;
        from = at + separator.Length();
    }
}

namespace {

void WriteTextFile(const CUnicodeString& path, const CUnicodeString& text, NObj::CTextStream::TFormat format)
{
    NObj::CFile file(path, NObj::ofCreate | NObj::ofWrite | NObj::ofShareExclusive);
    NObj::CTextStream stream(&file, format);
    stream << text;
    stream.Flush();
    file.Close();
}

} // namespace

void WriteUnicodeTextFile(const CUnicodeString& path, const CUnicodeString& text)
{
    WriteTextFile(path, text, NObj::CTextStream::unicode);
}

void WriteAnsiTextFile(const CUnicodeString& path, const CUnicodeString& text)
{
    WriteTextFile(path, text, NObj::CTextStream::ansi);
}

void SwapStrings(CUnicodeString& a, CUnicodeString& b)
{
    const CUnicodeString t(a); // shares the body: no text is copied
    a = b;
    b = t;
}

namespace {

// Parts of this size or smaller are sorted by selection.
constexpr int smallPart = 8;

void SelectionSort(CUnicodeString* items, int lo, int hi, TStringCompare compare)
{
    for (int end = hi; end > lo; --end) {
        int largest = lo;
        for (int i = lo + 1; i <= end; ++i)
            if (compare(items[i], items[largest]) > 0)
                largest = i;
        if (largest != end)
            SwapStrings(items[largest], items[end]);
    }
}

// Splits items[lo..hi] around its middle item and answers where that item
// ends: everything before it compares at or below it, everything after at
// or above. Scans stop on equal items, so runs of equal keys split evenly.
int Partition(CUnicodeString* items, int lo, int hi, TStringCompare compare)
{
    SwapStrings(items[lo], items[lo + (hi - lo + 1) / 2]);
    const CUnicodeString& pivot = items[lo];
    int i = lo + 1, j = hi;
    for (;;) {
        while (i <= j && compare(items[i], pivot) < 0)
            ++i;
        while (i <= j && compare(items[j], pivot) > 0)
            --j;
        if (i >= j)
            break;
        SwapStrings(items[i++], items[j--]);
    }
    if (j != lo)
        SwapStrings(items[lo], items[j]);
    return j;
}

} // namespace

void QuickSort(CUnicodeString* items, int count, TStringCompare compare)
{
    if (count < 2)
        return;
    // Only the larger side is pushed and the smaller one is sorted first, so
    // the stack never holds more than log2(count) parts.
    struct CPart {
        int lo, hi;
    };
    CPart stack[32];
    int depth = 0;
    int lo = 0, hi = count - 1;
    for (;;) {
        if (hi - lo + 1 <= smallPart) {
            SelectionSort(items, lo, hi, compare);
            if (depth == 0)
                return;
            --depth;
            lo = stack[depth].lo;
            hi = stack[depth].hi;
            continue;
        }
        const int p = Partition(items, lo, hi, compare);
        if (p - lo > hi - p) {
            stack[depth++] = {lo, p - 1};
            lo = p + 1;
        } else {
            stack[depth++] = {p + 1, hi};
            hi = p - 1;
        }
    }
}
