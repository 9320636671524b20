#pragma once
// The display-name messages of the code pages, languages and scripts, built
// during the library's static construction (LibraryGlobals.cpp). Their texts
// come from the resource modules; without one the identifier stands in.

#include "Messages.h"

namespace GlyphbaseTables {

extern const NObj::CMessage CodePageDisplayNames[53];
extern const NObj::CMessage LanguageDisplayNames[293];
extern const NObj::CMessage ScriptDisplayNames[83];

} // namespace GlyphbaseTables
