// The accessors of the language table, the nearest language of a locale or
// of a pair of code pages, and the system's languages and code pages.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "LanguageTables.h"
#include "LetterSet.h"
#include "Messages.h"
#include "SortedIndex.h"
#include "SystemLocale.h"

#include <algorithm>
#include <atomic>

using namespace GlyphbaseTables;

namespace {

// Answers language questions from one constant table indexed by language id. An id is
// range-checked before its record is read, and slot 0 is empty, so 0 can mean "no language" in the
// locale searches. Locale questions go through one replaceable ISystemLocale, whose Windows
// code-page numbers are turned into the library's own page ids before they are compared with the
// table. The search for the nearest language tries locale identifiers first and scores code pages
// last. The system's code pages are found on first demand, partly through that same search, and
// stay cached until SetSystemLocale replaces the source.
constexpr int kLanguageCount = 296;
// Marks a record without a locale. GetLCIDFromLanguage can return it and both searches by
// identifier refuse it, so test for it before passing a result back in.
constexpr unsigned long kNoLocale = 0xFFFFFFFF;
// Must exceed CPT_Other, the highest type that indexes the caches.
constexpr int kCachedTypes = 5;

const CLanguageInfo* namedLanguage(short language)
{
    return language >= 0 && language < kLanguageCount && LanguageInfo[language].name ? &LanguageInfo[language]
                                                                                      : nullptr;
}

// The language's record; an empty or out-of-range language is an internal
// error, after which the empty slot 0 stands in.
const CLanguageInfo& checkedLanguage(short language)
{
    const CLanguageInfo* info = namedLanguage(language);
    // After a failed check callers read slot 0, so they must cope with null pointers in a record,
    // as GetLanguageName and languageSet do.
    if (!GLYPHBASE_CHECK(info != nullptr, kTablesSource))
        return LanguageInfo[0];
    return *info;
}

bool checkType(CodePageType type)
{
    return GLYPHBASE_CHECK(type >= CPT_Windows && type <= CPT_Other, kTablesSource);
}

const CLetterSet& languageSet(short language, TLanguageSetRole role)
{
    // Stands in for a null set; static because the caller receives a reference that must outlive
    // this call.
    static const CLetterSet none;
    const CLetterSet* set = checkedLanguage(language).sets[role];
    return set ? *set : none;
}

short languageOfName(const char* name)
{
    if (!name)
        return -1;
    const CLanguageNameEntry* entry = FindByName(LanguageNameIndex, LanguageNameIndexSize, name,
                                                 [](const CLanguageNameEntry& e) { return e.name; });
    // Failure is -1 here, for a null name as well, while the locale searches report it as 0.
    return entry ? entry->language : -1;
}

// The language of exactly that identifier in the locale index, 0 for none.
short languageOfLocale(unsigned long lcid)
{
    const CLocaleEntry* end = LocaleIndex + LocaleIndexSize;
    // A binary search, so LocaleIndex must stay sorted by increasing lcid. It stops at the first
    // entry not below the key, which may be another locale: with neighbouring entries 0x0409 and
    // 0x0410, the key 0x040C stops at 0x0410, and the equality test below turns that into 0.
    const CLocaleEntry* entry = std::lower_bound(LocaleIndex, end, lcid,
                                                 [](const CLocaleEntry& e, unsigned long key) { return e.lcid < key; });
    return entry != end && entry->lcid == lcid ? entry->language : 0;
}

// The system's answers; the process's own unless a test installed others.
constinit CProcessLocale g_processLocale;
// Constant-initialised, like the object it points to, so static initialisers in other files can
// already use it. It does not own what it points to.
constinit std::atomic<ISystemLocale*> g_locale{&g_processLocale};

ISystemLocale& systemLocale()
{
    // Pairs with the release store in SetSystemLocale, so a thread that sees a new pointer also
    // sees the object behind it fully set up.
    return *g_locale.load(std::memory_order_acquire);
}

// The system's code pages by type, single-byte and any; 0 until found.
// Filled without a lock: every filler finds the same pages.
std::atomic<int> g_systemPages[kCachedTypes];
std::atomic<int> g_systemMultibytePages[kCachedTypes];

void forgetSystemPages()
{
    for (int type = 0; type < kCachedTypes; ++type) {
        g_systemPages[type].store(0);
        g_systemMultibytePages[type].store(0);
    }
}

// The page of a Windows number when it is of the type, else 0.
int pageOfNumber(unsigned number, CodePageType type)
{
    // The number is tested before it is converted, so GetCodePageFromAnsiID receives only numbers
    // known to the library.
    if (number == 0 || !Glyphbase::IsValidMultibyteCodePageAnsiID(number))
        return 0;
    const int page = Glyphbase::GetCodePageFromAnsiID(number);
    return Glyphbase::IsCodePageOfType(page, type) ? page : 0;
}

// A locale's default page of a type (Windows, MS-DOS or Macintosh), 0 when
// the system knows none of that type.
int localeCodePage(unsigned long lcid, CodePageType type)
{
    if (!GLYPHBASE_CHECK(type == CPT_Windows || type == CPT_MSDOS || type == CPT_Macintosh, kTablesSource))
        return 0;
    return pageOfNumber(systemLocale().LocaleCodePage(lcid, type), type);
}

// Fills every type in one pass. Each type takes the first source that yields a page: the system's
// own number, then the page of the language nearest the system locale, then a page named here.
void fillSystemPages(std::atomic<int>* cache, bool multibyte)
{
    struct CSource {
        CodePageType type;
        unsigned number;
        const char* fallback;
    };
    ISystemLocale& locale = systemLocale();
    // A number of 0 makes pageOfNumber give 0, so Macintosh and ISO always start from the
    // language.
    const CSource sources[] = {{CPT_Windows, locale.AnsiCodePage(), "Latin"},
                               {CPT_MSDOS, locale.OemCodePage(), "LatinI_MSDOS"},
                               {CPT_Macintosh, 0, "Roman_Macintosh"},
                               {CPT_ISO, 0, "Latin_ISO"}};
    for (const CSource& source : sources) {
        int page = pageOfNumber(source.number, source.type);
        // pageOfNumber also accepts multibyte pages; the single-byte cache must not keep one, so
        // such a page counts as not found.
        if (page != 0 && !multibyte && !Glyphbase::IsValidCodePage(page))
            page = 0;
        if (page == 0) {
            // This search asks the locale source and never reads the caches, so filling them does
            // not lead back here.
            const short language = Glyphbase::GetNearestLanguageFromLCID(locale.SystemDefaultLCID());
            page = multibyte ? Glyphbase::GetMultibyteCodePageFromLanguage(language, source.type)
                             : Glyphbase::GetCodePageFromLanguage(language, source.type);
            if (page != 0 && !GLYPHBASE_CHECK(Glyphbase::IsCodePageOfType(page, source.type), kTablesSource))
                page = 0;
        }
        if (page == 0) {
            page = Glyphbase::GetCodePage(source.fallback);
            if (!GLYPHBASE_CHECK(Glyphbase::IsCodePageOfType(page, source.type), kTablesSource))
                page = 0;
        }
        // A 0 stored here still means "not found", so the next request for the type fills the
        // cache again.
        cache[source.type].store(page);
    }
    // No source exists for this type, so a request for it ends at the zero check in systemPage.
    cache[CPT_Other].store(0);
}

int systemPage(CodePageType type, bool multibyte)
{
    if (!checkType(type))
        return 0;
    std::atomic<int>* cache = multibyte ? g_systemMultibytePages : g_systemPages;
    if (const int page = cache[type].load())
        return page;
    fillSystemPages(cache, multibyte);
    // Read again from the cache because the fill returns nothing; 0 now means that every source
    // failed for this type.
    const int page = cache[type].load();
    GLYPHBASE_CHECK(page != 0, kTablesSource);
    return page;
}

short checkedResult(short language)
{
    // Only reports: an invalid language is still returned to the caller.
    GLYPHBASE_CHECK(Glyphbase::IsValidLanguageId(language), kTablesSource);
    return language;
}

} // namespace

void Glyphbase::SetSystemLocale(ISystemLocale* locale)
{
    // Null brings back the process's own answers. The new source is stored before the pages are
    // forgotten; in the other order, a fill between the two steps would cache the old source's
    // pages again. The caller keeps ownership and must keep the object alive while it is
    // installed.
    g_locale.store(locale ? locale : &g_processLocale, std::memory_order_release);
    forgetSystemPages();
}

bool Glyphbase::IsValidLanguageId(short language)
{
    return namedLanguage(language) != nullptr;
}

bool Glyphbase::IsValidLanguageName(const char* name)
{
    return languageOfName(name) >= 0;
}

short Glyphbase::GetLanguageId(const char* name)
{
    const short language = languageOfName(name);
    // An unknown name is an internal error here; callers with unverified names should ask
    // IsValidLanguageName first.
    if (!GLYPHBASE_CHECK(language >= 0, kTablesSource))
        return 0;
    return language;
}

const char* Glyphbase::GetLanguageName(short language)
{
    const CLanguageInfo& info = checkedLanguage(language);
    return info.name ? info.name : "";
}

NObj::CUnicodeString Glyphbase::GetExternalLanguageName(short language)
{
    const CLanguageInfo& info = checkedLanguage(language);
    return info.displayName ? info.displayName->UnicodeStr() : NObj::CUnicodeString();
}

short Glyphbase::GetPrimaryLanguage(short language)
{
    return checkedLanguage(language).primaryLanguage;
}

unsigned long Glyphbase::GetLCIDFromLanguage(short language)
{
    return checkedLanguage(language).lcid;
}

unsigned long Glyphbase::GetLanguageProperties(short language)
{
    return checkedLanguage(language).properties;
}

const CLetterSet& Glyphbase::GetLanguageAlphabet(short language)
{
    return languageSet(language, lsAlphabet);
}

const CLetterSet& Glyphbase::GetLanguagePrefixes(short language)
{
    return languageSet(language, lsPrefixes);
}

const CLetterSet& Glyphbase::GetLanguageSuffixes(short language)
{
    return languageSet(language, lsSuffixes);
}

const CLetterSet& Glyphbase::GetLanguageInterwordPunctuators(short language)
{
    return languageSet(language, lsInterwordPunctuators);
}

const CLetterSet& Glyphbase::GetLanguageIgnorableLetters(short language)
{
    return languageSet(language, lsIgnorableLetters);
}

const CLetterSet& Glyphbase::GetLanguageDigits(short language)
{
    return languageSet(language, lsDigits);
}

const CLetterSet& Glyphbase::GetLanguageDigitsPrefixes(short language)
{
    return languageSet(language, lsDigitsPrefixes);
}

const CLetterSet& Glyphbase::GetLanguageDigitsSuffixes(short language)
{
    return languageSet(language, lsDigitsSuffixes);
}

const CLetterSet& Glyphbase::GetLanguageDigitsSeparators(short language)
{
    return languageSet(language, lsDigitsSeparators);
}

int Glyphbase::GetMultibyteCodePageFromLanguage(short language, CodePageType type)
{
    if (!checkType(type))
        return 0;
    return checkedLanguage(language).codePages[type];
}

int Glyphbase::GetCodePageFromLanguage(short language, CodePageType type)
{
    const int page = GetMultibyteCodePageFromLanguage(language, type);
    // Drops a page that is valid only as a multibyte page. A language without a page of this type
    // gives 0 either way.
    return IsValidCodePage(page) ? page : 0;
}

short Glyphbase::GetLanguageFromLCID(unsigned long lcid)
{
    if (!GLYPHBASE_CHECK(lcid != kNoLocale, kTablesSource))
        return 0;
    // Exact match only, after default and neutral identifiers are resolved; 0 is an ordinary
    // answer here and raises no error.
    return languageOfLocale(systemLocale().ConvertDefaultLocale(lcid));
}

short Glyphbase::GetNearestLanguageFromLCID(unsigned long lcid)
{
    if (!GLYPHBASE_CHECK(lcid != kNoLocale, kTablesSource))
        return 0;
    ISystemLocale& locale = systemLocale();
    // The locale, without its sort, its primary language with the default
    // sublanguage; then the language of that locale's code pages.
    const unsigned long primary = (lcid & 0x3FF) | 0x400;
    // Goes from most to least specific. For 0x10C07 the candidates are 0x10C07, then 0x0C07
    // without the sort, then 0x0407: the low ten bits 0x007 with sublanguage 1.
    for (unsigned long candidate : {lcid, lcid & 0xFFFF, primary})
        if (const short language = languageOfLocale(locale.ConvertDefaultLocale(candidate)))
            return language;
    // A page the system does not know arrives as 0, which the scoring leaves out.
    const short language =
        GetNearestLanguageFromCodePages(localeCodePage(primary, CPT_Windows), localeCodePage(primary, CPT_MSDOS));
    GLYPHBASE_CHECK(language != 0, kTablesSource);
    return language;
}

short Glyphbase::GetNearestLanguageFromCodePages(int windowsPage, int msdosPage)
{
    const auto fits = [](int page, CodePageType type) {
        // 0 means that the page is unknown and is accepted; any other page must be valid and of
        // its type.
        return page == 0 || (IsValidMultibyteCodePage(page) && IsCodePageOfType(page, type));
    };
    if (!GLYPHBASE_CHECK(fits(windowsPage, CPT_Windows), kTablesSource) ||
        !GLYPHBASE_CHECK(fits(msdosPage, CPT_MSDOS), kTablesSource))
        return 0;
    const unsigned long user = systemLocale().UserDefaultLCID();
    short best = 0;
    int bestScore = 0;
    for (short language = 0; language < kLanguageCount; ++language) {
        const CLanguageInfo* info = namedLanguage(language);
        if (!info)
            continue;
        // Each weight exceeds the sum of those below it: a Windows match (64) beats 32 + 16 + 4 +
        // 2 = 54, and an MS-DOS match (32) beats 22. With both pages matching, the user's own
        // language scores 118 if it is its own primary, a sibling whose primary has the user's
        // locale 100, and an unrelated primary language 98.
        int score = 0;
        if (windowsPage != 0 && info->codePages[CPT_Windows] == windowsPage)
            score += 64;
        if (msdosPage != 0 && info->codePages[CPT_MSDOS] == msdosPage)
            score += 32;
        if (info->lcid == user)
            score += 16;
        // Indexes without a check, so every named record must hold a primaryLanguage within the
        // table.
        if (LanguageInfo[info->primaryLanguage].lcid == user)
            score += 4;
        if (info->primaryLanguage == language)
            score += 2;
        // Strictly greater, so among equal scores the lowest language id wins.
        if (score > bestScore) {
            best = language;
            bestScore = score;
        }
    }
    // English is used only when no language scored above 0.
    return best != 0 ? best : GetLanguageId("English");
}

short Glyphbase::GetSystemDefaultLanguage()
{
    return checkedResult(GetNearestLanguageFromLCID(systemLocale().SystemDefaultLCID()));
}

short Glyphbase::GetUserDefaultLanguage()
{
    return checkedResult(GetNearestLanguageFromLCID(systemLocale().UserDefaultLCID()));
}

short Glyphbase::GetThreadLanguage()
{
    return checkedResult(GetNearestLanguageFromLCID(systemLocale().ThreadLocale()));
}

int Glyphbase::GetSystemCodePage(CodePageType type)
{
    return systemPage(type, false);
}

int Glyphbase::GetSystemMultibyteCodePage(CodePageType type)
{
    return systemPage(type, true);
}
