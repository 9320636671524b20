// The library's globals that are built while it loads, in the order they
// must be built: the display names of the code pages, the letter sets named
// by letters, the derived code-page records, the display names of the
// languages, the languages' letter sets and the case classes, the display
// names of the scripts. One source, so that the order is its text's order.

#include "CodePageDerived.h"
#include "DisplayNames.h"
#include "Glyphbase.h"

namespace GlyphbaseTables {

const NObj::CMessage CodePageDisplayNames[53] = {
#include "CodePagesDisplayNames.inc"
};

} // namespace GlyphbaseTables

int Glyphbase::LettersNamesCodePage = Glyphbase::GetCodePage("Cyrillic");

namespace GlyphbaseTables {

CCodePageDerivedArray CodePageDerivedInfo;

const NObj::CMessage LanguageDisplayNames[293] = {
#include "LanguagesDisplayNames.inc"
};

const NObj::CMessage ScriptDisplayNames[83] = {
#include "ScriptsDisplayNames.inc"
};

} // namespace GlyphbaseTables
