// The library's globals that are built while it loads, in the order they
// must be built. One source, so that the order is its text's order:
//  1. the display names of the code pages;
//  2. ValidLetters and DigitLetters, then the page of letter names;
//  3. the derived code-page records (empty until start-up fills them);
//  4. the display names of the languages;
//  5. the languages' letter sets;
//  6. the case classes of letters;
//  7. the display names of the scripts.
// Every set is built from its letter-name text; a text that does not parse
// is an internal error, which makes the load fail. The tables of the UTF-8
// decoder and the rest of the library are constant data, and the module's
// start code comes after all of these (it is linked last).

#include "CodePageDerived.h"
#include "DisplayNames.h"
#include "Glyphbase.h"
#include "LanguageTables.h"
#include "LetterSet.h"
#include "LetterSetTexts.h"

namespace GlyphbaseTables {

const NObj::CMessage CodePageDisplayNames[53] = {
#include "CodePagesDisplayNames.inc"
};

} // namespace GlyphbaseTables

CLetterSet Glyphbase::ValidLetters(GlyphbaseTables::ValidLettersText);
CLetterSet Glyphbase::DigitLetters(GlyphbaseTables::DigitLettersText);
int Glyphbase::LettersNamesCodePage = Glyphbase::GetCodePage("Cyrillic");

namespace GlyphbaseTables {

CCodePageDerivedArray CodePageDerivedInfo;

const NObj::CMessage LanguageDisplayNames[293] = {
#include "LanguagesDisplayNames.inc"
};

const CLetterSet LanguageLetterSets[LanguageLetterSetCount] = {
#include "LanguageLetterSets.inc"
};

} // namespace GlyphbaseTables

const CLetterSet Glyphbase::LinguisticCapitalLetters(GlyphbaseTables::LinguisticCapitalLettersText);
const CLetterSet Glyphbase::LinguisticSmallLetters(GlyphbaseTables::LinguisticSmallLettersText);
const CLetterSet Glyphbase::LinguisticTitleLetters(GlyphbaseTables::LinguisticTitleLettersText);
const CLetterSet Glyphbase::LinguisticLetters(GlyphbaseTables::LinguisticLettersText);

namespace GlyphbaseTables {

const NObj::CMessage ScriptDisplayNames[83] = {
#include "ScriptsDisplayNames.inc"
};

} // namespace GlyphbaseTables
