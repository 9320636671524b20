// A copy of the library that answers the tests from outside: the derived
// code-page records as a caller finds them after loading it.

#include "Glyphbase.h"
#include "LetterSet.h"

extern "C" __attribute__((visibility("default"))) int GlyphbaseProbeNearestLanguage(int page)
{
    return Glyphbase::GetNearestLanguageFromCodePage(page);
}

extern "C" __attribute__((visibility("default"))) int GlyphbaseProbeCodePageLetters(int page)
{
    return Glyphbase::GetLetterSetFromCodePage(page).LettersCount();
}
