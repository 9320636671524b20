#pragma once
// String and text-file helpers shared by the form model and the dialogs.

#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>

// A globally unique identifier in the Windows layout.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// The registry text of a GUID: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, hex in
// capitals.
NObj::CUnicodeString GuidToString(const GUID& guid);
// A new random identifier (version 4).
GUID NewGuid();

// Empties pieces and appends the parts of text between the occurrences of
// separator, left to right; empty parts only with keepEmpty. Returns the
// number of separators found. An empty separator is an internal error.
int SplitString(NObj::CArray<NObj::CUnicodeString>& pieces, const NObj::CUnicodeString& text,
                const NObj::CUnicodeString& separator, bool keepEmpty);

// Writes text as a whole file: UTF-16LE after its byte-order mark, or 8-bit
// in the ANSI code page without one. The file is opened for exclusive writing
// and replaced only once it is complete; failures are file exceptions.
void WriteUnicodeTextFile(const NObj::CUnicodeString& path, const NObj::CUnicodeString& text);
void WriteAnsiTextFile(const NObj::CUnicodeString& path, const NObj::CUnicodeString& text);

// Exchanges two strings.
void SwapStrings(NObj::CUnicodeString& a, NObj::CUnicodeString& b);

// compare answers below, equal to or above 0 as a sorts before, with or after b.
using TStringCompare = int (*)(const NObj::CUnicodeString& a, const NObj::CUnicodeString& b);

// Sorts items in place without recursion: a part of more than 8 items is
// split around its middle item, the larger side kept on a stack of its own,
// and a part of 8 or fewer is sorted by moving its largest item to the end
// again and again. Items move only through SwapStrings; equal items may
// change order.
void QuickSort(NObj::CUnicodeString* items, int count, TStringCompare compare);
