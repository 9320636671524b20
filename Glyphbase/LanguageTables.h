#pragma once
// The generated language table, its name index (names and aliases) and its
// locale index. The records point to the languages' letter sets, which the
// library builds from their letter-name texts while it loads
// (LibraryGlobals.cpp); languages that write alike share one set.

#include <cstdint>

class CLetterSet;

namespace NObj {
class CMessage;
}

namespace GlyphbaseTables {

enum TLanguageSetRole {
    lsAlphabet,
    lsPrefixes,
    lsSuffixes,
    lsInterwordPunctuators,
    lsIgnorableLetters,
    lsDigits,
    lsDigitsPrefixes,
    lsDigitsSuffixes,
    lsDigitsSeparators,
    kLanguageSetRoles
};

struct CLanguageInfo {
    const char* name; // null for an empty slot
    uint32_t lcid;    // 0xFFFFFFFF for none
    const NObj::CMessage* displayName;
    int16_t primaryLanguage;
    uint32_t properties;
    int32_t codePages[5]; // by CodePageType; 0 for none
    const CLetterSet* sets[kLanguageSetRoles];
};

struct CLanguageNameEntry {
    const char* name;
    int16_t language;
};

struct CLocaleEntry {
    uint32_t lcid;
    int16_t language;
};

extern const CLanguageInfo LanguageInfo[296];
extern const int LanguageNameIndexSize;
extern const CLanguageNameEntry LanguageNameIndex[];
extern const int LocaleIndexSize;
extern const CLocaleEntry LocaleIndex[];
// The distinct letter sets of the languages.
extern const CLetterSet LanguageLetterSets[];

} // namespace GlyphbaseTables
