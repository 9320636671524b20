#pragma once
// The generated letter table: one record per letter number, the names in one
// block of windows-1251 texts, the name index sorted by bytes, and the table
// from UTF-16 values to letters.

#include "TwoLevelTable.h"

#include <cstdint>

namespace GlyphbaseTables {

struct CLetterInfo {
    uint32_t name;        // offset in LetterNames; 0 for an empty slot
    uint16_t unicode;
    uint8_t letterCase;   // LetterCase
    uint8_t bidiCategory; // TBidirectionalCategory
    int16_t mirror;       // the mirrored partner, 0 for an empty slot
};

struct CLetterNameEntry {
    uint32_t name; // offset in LetterNames
    int16_t letter;
};

extern const char LetterNames[];
extern const CLetterInfo LetterInfo[7700];
extern const int LetterNameIndexSize;
extern const CLetterNameEntry LetterNameIndex[];
extern const CTwoLevelTable LetterFromUnicode;

} // namespace GlyphbaseTables
