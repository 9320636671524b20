#pragma once
// The record derived for every code-page slot: the nearest language of a
// Windows page and the letters of a single-byte page's characters.
// Built once, by the library's start-up function or by the first call that
// needs it, whichever comes first.

#include "LetterSet.h"
#include "PointerArray.h"

#include <cstdint>

namespace GlyphbaseTables {

struct CCodePageDerivedInfo {
    int16_t nearestLanguage = 0;
    CLetterSet letters;
};

using CCodePageDerivedArray = NObj::CArray<CCodePageDerivedInfo, NObj::DefaultMemoryManager>;
extern CCodePageDerivedArray CodePageDerivedInfo;

// Builds the records unless they are built; any thread may call it.
void BuildCodePageDerivedInfo();

} // namespace GlyphbaseTables
