// The language table: names and aliases, locales, code pages by type, the
// nearest language of a locale or of code pages, and the system's languages
// and code pages under a system the test sets, and under the environment.

#include "GlyphbaseTestSupport.h"
#include "SystemLocale.h"

using namespace GlyphbaseTesting;

namespace {

// A system whose locales and code pages the test chooses; the rest is the
// process's own.
class CTestLocale : public CProcessLocale {
public:
    // The overrides read the fields at each call, so a test can change the system by plain
    // assignment even after installing it.
    unsigned long SystemDefaultLCID() override { return system; }
    unsigned long UserDefaultLCID() override { return user; }
    // The thread has no locale of its own here: it follows the user field.
    unsigned long ThreadLocale() override { return user; }
    unsigned AnsiCodePage() override { return ansi; }
    unsigned OemCodePage() override { return oem; }

    // The defaults describe a United States English system with pages 1252 and 437. A test sets
    // just the fields in which its system differs.
    unsigned long system = 0x0409;
    unsigned long user = 0x0409;
    unsigned ansi = 1252;
    unsigned oem = 437;
};

// Installs a test system for its lifetime.
class CSystemSwitch {
public:
    // The library works with the caller's object, not a snapshot: rows below change the user's
    // locale after this call and expect new answers. The locale must therefore be declared before
    // the switch, so that it is destroyed after it.
    explicit CSystemSwitch(CTestLocale& locale) { Glyphbase::SetSystemLocale(&locale); }
    ~CSystemSwitch() { Glyphbase::SetSystemLocale(nullptr); }
    // A copy's destructor would take the test system out while the first switch is still in scope.
    CSystemSwitch(const CSystemSwitch&) = delete;
    CSystemSwitch& operator=(const CSystemSwitch&) = delete;
};

int Page(const char* name)
{
    return Glyphbase::GetCodePage(name);
}

class Languages : public NamedChecks {};

// A failed EXPECT inside the row's function counts against this test. A failed ASSERT leaves just
// that function, not the test body.
TEST_P(Languages, Hold)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, Languages, ::testing::Values(
    CNamedCheck{"names and aliases",
                [] {
                    EXPECT_EQ(Language("English"), 1);
                    EXPECT_STREQ(Glyphbase::GetLanguageName(1), "EnglishUnitedStates");
                    EXPECT_EQ(Language("Wend"), Language("Sorbian"));
                    EXPECT_EQ(Language("Chinese"), 101);
                    // Names are matched with their case: "English" is language 1, while "english"
                    // raises an internal error. IsValidLanguageName is the way to ask without an
                    // error, and it takes a null name too.
                    ExpectInternalError(u"Glyphbase", [] { Language("english"); });
                    EXPECT_FALSE(Glyphbase::IsValidLanguageName("english"));
                    EXPECT_FALSE(Glyphbase::IsValidLanguageName(nullptr));
                    // The count of languages is a bound for identifiers, not the number of
                    // languages, as some slots are empty. The expected 293 is what slots 0 to 295
                    // leave without the empty 0, 125 and 254. The round trip fails if a language's
                    // own name leads to another one.
                    int named = 0;
                    for (short l = 0; l < Glyphbase::GetLanguagesCount(); ++l)
                        if (Glyphbase::IsValidLanguageId(l)) {
                            ++named;
                            EXPECT_EQ(Language(Glyphbase::GetLanguageName(l)), l);
                        }
                    EXPECT_EQ(named, 293);
                }},
    CNamedCheck{"empty and outside slots",
                [] {
                    for (short l : {0, 125, 254, 296, -1})
                        EXPECT_FALSE(Glyphbase::IsValidLanguageId(l)) << l;
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLanguageName(296); });
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetPrimaryLanguage(125); });
                    // Language 1 is valid, so the error can come only from the type: 5 is the
                    // first value past CPT_Other.
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetCodePageFromLanguage(1, CodePageType(5)); });
                }},
    CNamedCheck{"records",
                [] {
                    // A primary language may be a different entry, as here, or the language
                    // itself, as for 77.
                    EXPECT_EQ(Glyphbase::GetPrimaryLanguage(Language("SerbianCyrillic")), Language("Croatian"));
                    EXPECT_EQ(Glyphbase::GetPrimaryLanguage(Language("OldSpanish")), 21);
                    EXPECT_EQ(Glyphbase::GetPrimaryLanguage(77), 77);
                    EXPECT_EQ(Glyphbase::GetLCIDFromLanguage(77), 0x0427u);
                    // A language without a locale answers 0xFFFFFFFF. The lookups by locale refuse
                    // that value with an internal error, so a caller must test for it before
                    // passing the result back.
                    EXPECT_EQ(Glyphbase::GetLCIDFromLanguage(Language("Chukcha")), 0xFFFFFFFFu);
                    EXPECT_EQ(Glyphbase::GetLanguageProperties(Language("Yiddish")), LP_RightToLeft);
                    EXPECT_EQ(Glyphbase::GetLanguageProperties(Language("ArabicQatar")), LP_RightToLeft);
                    EXPECT_EQ(Glyphbase::GetLanguageProperties(Language("Farsi")), 0u);
                    // This file adds no resource modules, and the name expected is the message's
                    // own name instead of a display text.
                    EXPECT_EQ(NObj::Testing::Text(Glyphbase::GetExternalLanguageName(92)), u"MSG_LOCALE_ARABIC_U_A_E");
                }},
    CNamedCheck{"code pages of a language",
                [] {
                    // Language 95 has the Windows page 49, but only the multibyte query tells it.
                    // The plain query answers 0, the same as for a page type the language lacks,
                    // such as CPT_Other for 77.
                    EXPECT_EQ(Glyphbase::GetCodePageFromLanguage(95, CPT_Windows), 0);
                    EXPECT_EQ(Glyphbase::GetMultibyteCodePageFromLanguage(95, CPT_Windows), 49);
                    EXPECT_EQ(Glyphbase::GetCodePageFromLanguage(77, CPT_ISO), Page("Baltic_ISO"));
                    EXPECT_EQ(Glyphbase::GetCodePageFromLanguage(77, CPT_Other), 0);
                    EXPECT_EQ(Glyphbase::GetCodePageFromLanguage(149, CPT_Other), Page("Hindi"));
                }},
    CNamedCheck{"locales",
                [] {
                    EXPECT_EQ(Glyphbase::GetLanguageFromLCID(0x0407), 15);
                    // The low ten bits of a locale are the primary language and the six above them
                    // the sublanguage. 0x0427 and 0x0827 share the primary 0x27 but have
                    // sublanguages 1 and 2, and so give the two languages 77 and 158.
                    EXPECT_EQ(Glyphbase::GetLanguageFromLCID(0x0827), 158);
                    // The exact lookup answers 0 for a sublanguage no language has. The nearest
                    // lookup below takes the same value to language 1.
                    EXPECT_EQ(Glyphbase::GetLanguageFromLCID(0x4809), 0);
                    EXPECT_EQ(Glyphbase::GetLanguageFromLCID(0x0027), 77); // neutral: sublanguage 1
                    int found = 0;
                    // Every identifier with a sublanguage but the user's and the system's default.
                    for (unsigned long lcid = 1; lcid < 0x10000; ++lcid)
                        found += (lcid & 0xFC00) != 0 && lcid != 0x0400 && lcid != 0x0800 &&
                                 Glyphbase::GetLanguageFromLCID(lcid) != 0;
                    // Neutral identifiers are left out because they would count a language twice:
                    // 0x0027 finds 77 just as 0x0427 does. The two default identifiers depend on
                    // the environment, which would make the total differ between machines.
                    EXPECT_EQ(found, 163);
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromLCID(0x0C1A), 62);
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromLCID(0x4809), 1);
                    // Bits above the low sixteen don't change the answer: 0x10407 gives 15, as
                    // 0x0407 does.
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromLCID(0x10407), 15);
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLanguageFromLCID(0xFFFFFFFF); });
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetNearestLanguageFromLCID(0xFFFFFFFF); });
                }},
    CNamedCheck{"nearest language of code pages",
                [] {
                    CTestLocale locale;
                    CSystemSwitch use(locale);
                    // No language fits this user locale, so the pages alone decide: none gives 1
                    // and page 2 gives 12. With 0x0419 below, both calls give the user's language
                    // 59, which shows that the user's language comes first where it suits the
                    // pages.
                    locale.user = 0x7FFF;
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromCodePages(0, 0), 1);
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromCodePages(2, 0), 12);
                    locale.user = 0x0419;
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromCodePages(2, 0), 59);
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromCodePages(0, 0), 59);
                    locale.user = 0x0427;
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromCodePages(4, 9), 77);
                    // The user's language 77 doesn't use page 49, so it is passed over for 95.
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromCodePages(49, 0), 95);
                    // The two arguments are not interchangeable. Page 6, the MS-DOS page of the
                    // default test system, is refused as the first, and page 1, its Windows page,
                    // as the second.
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetNearestLanguageFromCodePages(6, 0); });
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetNearestLanguageFromCodePages(0, 1); });
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetNearestLanguageFromCodePages(15, 0); });
                }},
    CNamedCheck{"a locale no language has takes the language of its code pages",
                [] {
                    CTestLocale locale;
                    CSystemSwitch use(locale);
                    // A user's language other than English tells this path from the last resort,
                    // which would give 1.
                    locale.user = 0x0427;
                    // Frisian (0x0462): no language, no code pages: the user's language.
                    EXPECT_EQ(Glyphbase::GetNearestLanguageFromLCID(0x0462), 77);
                }},
    CNamedCheck{"system code pages",
                [] {
                    CTestLocale locale;
                    CSystemSwitch use(locale);
                    // The system's numbers become the library's own identifiers: 1252 is page 1
                    // and 437 is page 6. The test system has no field for a Macintosh or ISO page.
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_Windows), 1);
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_MSDOS), 6);
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_Macintosh), Page("Roman_Macintosh"));
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_ISO), Page("Latin_ISO"));
                    // Pages that were found are kept, so the second call checks that a failed
                    // search is not kept as an answer.
                    for (int call = 0; call < 2; ++call)
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetSystemCodePage(CPT_Other); });
                    // Found once: a changed system is not asked again.
                    locale.ansi = 1251;
                    // The rows after this one expect other pages for the same types. When they run
                    // in one process, installing a system must therefore drop the pages found
                    // under the one before.
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_Windows), 1);
                }},
    CNamedCheck{"a double-byte ANSI page",
                [] {
                    CTestLocale locale;
                    // The fields are filled in before the first question, since a page once found
                    // stays until another system is installed.
                    locale.ansi = 932;
                    locale.oem = 932;
                    locale.system = 0x0411;
                    CSystemSwitch use(locale);
                    // Page 932 is double-byte, so the plain query falls back to Latin, while the
                    // multibyte query gives 49 for both Windows and MS-DOS.
                    EXPECT_STREQ(Glyphbase::GetCodePageName(Glyphbase::GetSystemCodePage(CPT_Windows)), "Latin");
                    EXPECT_EQ(Glyphbase::GetSystemMultibyteCodePage(CPT_Windows), 49);
                    EXPECT_EQ(Glyphbase::GetSystemMultibyteCodePage(CPT_MSDOS), 49);
                    EXPECT_EQ(Glyphbase::GetSystemMultibyteCodePage(CPT_Macintosh), Page("Japan_Mac"));
                    // Japanese has no ISO page: the fallback.
                    EXPECT_EQ(Glyphbase::GetSystemMultibyteCodePage(CPT_ISO), Page("Latin_ISO"));
                }},
    CNamedCheck{"a UTF-8 system takes the pages of its locale's language",
                [] {
                    CTestLocale locale;
                    locale.ansi = 65001;
                    locale.oem = 65001;
                    // 65001 names no page of the table's language lines, so the system's locale
                    // decides. The user's locale stays 0x0409, whose Windows page is Latin;
                    // getting Baltic shows that the system's locale is used and not the user's.
                    locale.system = 0x0427;
                    CSystemSwitch use(locale);
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_Windows), Page("Baltic"));
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_MSDOS), Page("Baltic_MSDOS"));
                    EXPECT_EQ(Glyphbase::GetSystemCodePage(CPT_Macintosh), Page("Latin2_Macintosh"));
                }},
    CNamedCheck{"the languages of the environment",
                [] {
                    CEnvironment environment;
                    // Both variables take precedence over LANG, so a value set on the machine
                    // would hide the one under test. The helper puts the old values back when the
                    // row ends.
                    environment.Set("LC_ALL", nullptr);
                    environment.Set("LC_MESSAGES", nullptr);
                    environment.Set("LANG", "lt_LT.UTF-8");
                    EXPECT_EQ(Glyphbase::GetUserDefaultLanguage(), 77);
                    EXPECT_EQ(Glyphbase::GetSystemDefaultLanguage(), 77);
                    EXPECT_EQ(Glyphbase::GetThreadLanguage(), 77);
                    environment.Set("LC_MESSAGES", "ru_RU.UTF-8");
                    // The language is worked out anew at each call, unlike the system's code
                    // pages: a changed variable shows at once.
                    EXPECT_EQ(Glyphbase::GetUserDefaultLanguage(), 59);
                    environment.Set("LC_ALL", "C");
                    EXPECT_EQ(Glyphbase::GetUserDefaultLanguage(), 1);
                    environment.Set("LC_ALL", "de_CH.UTF-8");
                    EXPECT_EQ(Glyphbase::GetUserDefaultLanguage(), 16);
                    // An unknown name in LC_ALL gives English. The search doesn't go on to
                    // LC_MESSAGES or LANG, which still name Russian and Lithuanian here.
                    environment.Set("LC_ALL", "xx_YY");
                    EXPECT_EQ(Glyphbase::GetUserDefaultLanguage(), 1);
                }},
    CNamedCheck{"locale names",
                [] {
                    EXPECT_EQ(CProcessLocale::LCIDFromLocaleName("lt_LT.UTF-8"), 0x0427u);
                    EXPECT_EQ(CProcessLocale::LCIDFromLocaleName("en_GB"), 0x0809u);
                    EXPECT_EQ(CProcessLocale::LCIDFromLocaleName("C"), 0x0409u);
                    EXPECT_EQ(CProcessLocale::LCIDFromLocaleName("POSIX"), 0x0409u);
                    CProcessLocale process;
                    // A neutral locale gets sublanguage 1: 0x0019 with 1 in the bits from ten up
                    // is 0x0419. One that already has a sublanguage stays as it is.
                    EXPECT_EQ(process.ConvertDefaultLocale(0x0019), 0x0419u);
                    EXPECT_EQ(process.ConvertDefaultLocale(0x0C1A), 0x0C1Au);
                    EXPECT_EQ(process.ConvertDefaultLocale(0x0400), process.UserDefaultLCID());
                    // These are the system's page numbers, not the library's identifiers. A locale
                    // without a known page gives 0, the case the Frisian row above relies on.
                    EXPECT_EQ(process.LocaleCodePage(0x0419, CPT_Windows), 1251u);
                    EXPECT_EQ(process.LocaleCodePage(0x0419, CPT_MSDOS), 866u);
                    EXPECT_EQ(process.LocaleCodePage(0x0462, CPT_Windows), 0u);
                }}));

// Each code-page line of the table, by its first and last language.
struct CCodePageLine {
    const char* first;
    const char* last;
    // Indexed by CodePageType. A null entry, also one left out at the end of a row, means that the
    // language has no page of that type.
    const char* pages[5];
};

// Names the row in the test's output; without it the test library would print the bytes of the
// structure.
void PrintTo(const CCodePageLine& c, std::ostream* os)
{
    *os << c.first << " to " << c.last;
}

class CodePageLines : public ::testing::TestWithParam<CCodePageLine> {};

TEST_P(CodePageLines, GiveTheirLanguagesTheirPages)
{
    const CCodePageLine& c = GetParam();
    for (const char* name : {c.first, c.last})
        for (int type = CPT_Windows; type <= CPT_Other; ++type) {
            // The multibyte query is needed for the lines with double-byte pages, for which the
            // plain one can answer 0.
            const int page = Glyphbase::GetMultibyteCodePageFromLanguage(Language(name), CodePageType(type));
            // A null name is never looked up but stands for the expected 0, so a page that turns
            // up where the line has none fails too.
            EXPECT_EQ(page, c.pages[type] ? Page(c.pages[type]) : 0) << name << " type " << type;
        }
}

// A row with four names also checks that CPT_Other gives 0. The Hindi line needs its four nulls to
// bring its page to index 4, and the empty braces expect no page at all. A language that differs
// in a single page has a line to itself: Croatian has the pages of the Czech line but for the
// Macintosh one. Such a line names its language twice and is checked twice.
INSTANTIATE_TEST_SUITE_P(Table, CodePageLines, ::testing::Values(
    CCodePageLine{"EnglishUnitedKingdom", "GermanNewSpellingMedical", {"Latin", "LatinI_MSDOS", "Roman_Macintosh", "Latin_ISO"}},
    CCodePageLine{"Bulgarian", "RussianProperNames", {"Cyrillic", "Russian_MSDOS", "Cyrillic_Macintosh", "Cyrillic_ISO"}},
    CCodePageLine{"EnglishUnitedStates", "EnglishZimbabwe", {"Latin", "US_MSDOS", "Roman_Macintosh", "Latin_ISO"}},
    CCodePageLine{"ArabicSaudiArabia", "Venda", {}},
    CCodePageLine{"Estonian", "Sotho", {"Baltic", "Baltic_MSDOS", "Latin2_Macintosh", "Baltic_ISO"}},
    CCodePageLine{"Tatar", "Yakut", {"Tatar", "Tatar_MSDOS", "Cyrillic_Macintosh", "Cyrillic_ISO"}},
    CCodePageLine{"Czech", "Kasub", {"EasternEuropean", "Slavic_MSDOS", "Latin2_Macintosh", "EasternEuropean_ISO"}},
    CCodePageLine{"Hindi", "Sanskrit", {nullptr, nullptr, nullptr, nullptr, "Hindi"}},
    CCodePageLine{"Turkish", "Kurdish", {"Turkish", "Turkish_IBM", "Turkish_Macintosh", "Latin5_ISO"}},
    CCodePageLine{"ChineseTaiwan", "ChineseMacau", {"Chinese_Trad_Big", "Chinese_Trad_Big", "Chinese_Trad_Mac"}},
    CCodePageLine{"ArmenianEastern", "ArmenianGrabar", {"Armenian", "Armenian_MSDOS", "Armenian_Macintosh", "Armenian"}},
    CCodePageLine{"Icelandic", "Faeroese", {"Latin", "LatinI_MSDOS", "Icelandic_Macintosh", "Latin_ISO"}},
    CCodePageLine{"Korean", "KoreanJohab", {"Korean", "Korean", "Korean_Mac"}},
    CCodePageLine{"ChinesePRC", "ChineseSingapore", {"Chinese_Simpl_GB", "Chinese_Simpl_GB", "Chinese_Simpl_Mac"}},
    CCodePageLine{"Hebrew", "Yiddish", {"Hebrew", "Hebrew_MSDOS", "Hebrew_Macintosh", "Hebrew_ISO"}},
    CCodePageLine{"Greek", "Greek", {"Greek", "Greek_737", "Greek_Macintosh", "Greek_ISO"}},
    CCodePageLine{"Croatian", "Croatian", {"EasternEuropean", "Slavic_MSDOS", "Croatian_Macintosh", "EasternEuropean_ISO"}},
    CCodePageLine{"Ukrainian", "Ukrainian", {"Cyrillic", "Russian_MSDOS", "Ukrainian_Macintosh", "Cyrillic_ISO"}},
    CCodePageLine{"Japanese", "Japanese", {"Japan_SJIS", "Japan_SJIS", "Japan_Mac"}},
    CCodePageLine{"Vietnamese", "Vietnamese", {nullptr, nullptr, "Roman_Macintosh"}},
    CCodePageLine{"Esperanto", "Esperanto", {"Latin", "LatinI_MSDOS", "Roman_Macintosh", "Turkish_ISO"}},
    CCodePageLine{"Maltese", "Maltese", {"EasternEuropean", "Slavic_MSDOS", "Latin2_Macintosh", "Turkish_ISO"}},
    CCodePageLine{"UzbekLatin", "UzbekLatin", {"Turkish", "Turkish_IBM", "Latin2_Macintosh", "Latin5_ISO"}},
    CCodePageLine{"Bashkir", "Bashkir", {"Bashkir", "Bashkir", "Cyrillic_Macintosh", "Cyrillic_ISO"}},
    CCodePageLine{"Bemba", "Bemba", {"Latin", "LatinI_MSDOS", "Latin2_Macintosh", "Latin_ISO"}}));

} // namespace
