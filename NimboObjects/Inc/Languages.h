#pragma once
// The library's table of interface languages. A language code is an index
// into the table; each entry holds the language's Windows language
// identifier (primary language in the low 10 bits, sublanguage above) and
// the ANSI code page its texts need (0: any).

#include <cstdint>

namespace NObj {

constexpr int kLanguageTableSize = 69;

// 0 for a code without an entry. A code outside the table is an internal error.
uint16_t GetLanguageId(int code);
unsigned int GetLanguageCodePage(int code);

// The code of a Windows language identifier: the entry with the same primary
// language and sublanguage, else the first with the same primary language
// and sublanguage 0 or 1; -1 for none and for identifier 0.
int LanguageCodeFromLangId(uint16_t langId);

// Whether texts of the language show in the ANSI code page: its code page is
// 0 or the ANSI one, or the ANSI code page is UTF-8. A code outside the table
// is an internal error.
bool CanDisplayLanguage(int code);

// The Windows language identifier of the user's locale (LC_ALL, else
// LC_MESSAGES, else LANG: "lt_LT.UTF-8" is Lithuanian); English (United
// States) for the C locale and for languages the table does not know.
uint16_t SystemDefaultLangId();

// The locale's name of a Windows language identifier's primary language
// ("lt" for 0x0427); "en" for one the locales do not name.
const char* LocaleLanguageName(uint16_t langId);

} // namespace NObj
