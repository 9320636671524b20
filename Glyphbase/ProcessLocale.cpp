// The process's own locale answers: the locale of the environment through
// ICU's table of Windows locale identifiers, the foundation library's code
// pages, and a locale's default pages from the language table.

#include "LanguageTables.h"
#include "SystemLocale.h"

#include "String.h"

#include <unicode/uloc.h>

#include <cstdlib>

using namespace GlyphbaseTables;

namespace {

constexpr unsigned long kEnglishUnitedStates = 0x0409;
constexpr unsigned long kUserDefault = 0x0400;
constexpr unsigned long kSystemDefault = 0x0800;
constexpr unsigned long kPrimaryMask = 0x3FF;
constexpr unsigned long kSublanguageMask = 0xFC00;

// The locale that names the language of messages, as POSIX orders them.
const char* messagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

unsigned long environmentLocale()
{
    return CProcessLocale::LCIDFromLocaleName(messagesLocale());
}

// The language of a locale: exactly it, else the first with its primary language.
const CLanguageInfo* languageOf(unsigned long lcid)
{
    const CLanguageInfo* samePrimary = nullptr;
    for (const CLanguageInfo& info : LanguageInfo) {
        if (!info.name || info.lcid == 0xFFFFFFFF)
            continue;
        if (info.lcid == (lcid & 0xFFFF))
            return &info;
        if (!samePrimary && (info.lcid & kPrimaryMask) == (lcid & kPrimaryMask))
            samePrimary = &info;
    }
    return samePrimary;
}

} // namespace

unsigned long CProcessLocale::LCIDFromLocaleName(const char* name)
{
    // "lt_LT.UTF-8" and "sr_RS@latin" become ICU's "lt_LT" and "sr_RS_LATIN".
    char canonical[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(name, canonical, sizeof canonical, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return kEnglishUnitedStates;
    const uint32_t lcid = uloc_getLCID(canonical);
    return lcid != 0 ? lcid : kEnglishUnitedStates;
}

unsigned long CProcessLocale::SystemDefaultLCID()
{
    return environmentLocale();
}

unsigned long CProcessLocale::UserDefaultLCID()
{
    return environmentLocale();
}

unsigned long CProcessLocale::ThreadLocale()
{
    return environmentLocale();
}

unsigned CProcessLocale::AnsiCodePage()
{
    return NObj::AnsiCodePage();
}

unsigned CProcessLocale::OemCodePage()
{
    return NObj::OemCodePage();
}

unsigned CProcessLocale::LocaleCodePage(unsigned long lcid, CodePageType type)
{
    if (type != CPT_Windows && type != CPT_MSDOS && type != CPT_Macintosh)
        return 0;
    const CLanguageInfo* info = languageOf(lcid);
    if (!info || info->codePages[type] == 0)
        return 0;
    return Glyphbase::GetCodePageAnsiID(info->codePages[type]);
}

unsigned long CProcessLocale::ConvertDefaultLocale(unsigned long lcid)
{
    if (lcid == 0 || lcid == kUserDefault)
        return UserDefaultLCID();
    if (lcid == kSystemDefault)
        return SystemDefaultLCID();
    if ((lcid & kSublanguageMask) == 0)
        return lcid | kUserDefault;
    return lcid;
}
