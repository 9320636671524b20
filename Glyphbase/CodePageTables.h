#pragma once
// The generated code-page table: one record per slot with the page's four
// routines, the page's conversion tables, and the indexes by name and by
// Windows number.

#include "TwoLevelTable.h"

#include <cstdint>

namespace NObj {
class CMessage;
}

namespace GlyphbaseTables {

// A page's tables. Single-byte pages decode through a direct array of 256
// values; double-byte pages through the lead-byte index and a two-level
// table over the compact code: a single byte b is b, a lead byte L and a
// trail byte T are 0x100 + leadIndex[L] + T * leadCount. The encoders'
// values are a byte, or lead | trail << 8; 0 is none.
struct CCodePageTables {
    const uint16_t* singleDecode;
    const uint8_t* leadIndex; // 0xFF for no lead byte
    CTwoLevelTable decode;
    CTwoLevelTable exact;
    CTwoLevelTable nearest;
    uint8_t leadCount;
};

using TNextChar = void (*)(char* buffer);
using TCharToUnicode = char16_t (*)(const char*& cursor, const char* end);
using TUnicodeToChar = int (*)(char16_t u, char* out, const char* end);

struct CCodePageInfo {
    const char* name; // null for an empty slot
    uint32_t ansiId;
    uint8_t charSet;
    uint8_t types; // bit n: of CodePageType n
    char defaultChar;
    const NObj::CMessage* displayName;
    uint8_t bytesPerChar;
    TNextChar nextChar;
    TUnicodeToChar unicodeToChar;
    TUnicodeToChar unicodeToNearestChar;
    TCharToUnicode charToUnicode;
    const CCodePageTables* tables;
};

struct CCodePageNameEntry {
    const char* name;
    int16_t page;
};

struct CCodePageAnsiEntry {
    uint32_t ansiId;
    int16_t page;
};

extern const CCodePageInfo CodePageInfo[55];
// The decode tables of the single-byte pages, row n for slot n (0 for the
// others); callers outside reach them through Glyphbase's row addresses.
extern const uint16_t CodePageSingleByteDecode[55][256] __attribute__((visibility("hidden")));
extern const int CodePageNameIndexSize;
extern const CCodePageNameEntry CodePageNameIndex[];
extern const int CodePageAnsiIndexSize;
extern const CCodePageAnsiEntry CodePageAnsiIndex[];

} // namespace GlyphbaseTables
