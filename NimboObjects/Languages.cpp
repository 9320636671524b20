// The table of interface languages and the user's default language.

#include "Languages.h"
#include "ERRORS.h"
#include "String.h"

#include <cstdlib>
#include <cstring>

namespace NObj {

namespace {

struct CLanguageEntry {
    uint16_t langId;
    uint16_t codePage;
};

// Indexed by language code; empty entries are {0, 0}.
constexpr CLanguageEntry languageTable[kLanguageTableSize] = {
    {0x0409, 0},    {0x0419, 1251}, {0x0407, 1252}, {0x040C, 1252}, {0x0422, 1251}, // 0-4
    {0x040A, 1252}, {0x0410, 1252}, {0x0413, 1252}, {0x0406, 1252}, {0x041D, 1252}, // 5-9
    {0x040B, 1252}, {0x0414, 1252}, {0, 0},         {0x0816, 1252}, {0x041B, 1250}, // 10-14
    {0x0415, 1250}, {0x0405, 1250}, {0x040E, 1250}, {0x0427, 1257}, {0x0426, 1257}, // 15-19
    {0x0425, 1257}, {0x040F, 1252}, {0x0408, 1253}, {0x0402, 1251}, {0x041F, 1254}, // 20-24
    {0x0444, 0},    {0x0411, 0},    {0x0416, 1252}, {0x0813, 1252}, {0x040D, 1255}, // 25-29
    {0, 0},         {0, 0},         {0, 0},         {0, 0},         {0x0439, 0},    // 30-34
    {0x0C1A, 1251}, {0x041A, 1250}, {0x0418, 1250}, {0x0424, 1250}, {0x0403, 1252}, // 35-39
    {0x042F, 1251},                                                                 // 40
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, // 41-62
    {0x0412, 0},    {0x0804, 0},    {0x0404, 0},                                    // 63-65
    {}, {}, {},                                                                     // 66-68
};

constexpr uint16_t kPrimaryMask = 0x3FF;
constexpr uint16_t kEnglishUS = 0x0409;

bool inTable(int code)
{
    return NOBJ_ASSERT(code >= 0 && code < kLanguageTableSize);
}

// Locale language names and the primary languages they stand for.
struct CLocaleLanguage {
    const char* name;
    uint16_t primary;
};

constexpr CLocaleLanguage localeLanguages[] = {
    {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B},
    {"sv", 0x1D}, {"tr", 0x1F}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27},
    {"mk", 0x2F}, {"hi", 0x39}, {"tt", 0x44},
};

// The locale that names the language of messages, as POSIX orders them.
const char* messagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "";
}

} // namespace

uint16_t GetLanguageId(int code)
{
    return inTable(code) ? languageTable[code].langId : 0;
}

unsigned int GetLanguageCodePage(int code)
{
    return inTable(code) ? languageTable[code].codePage : 0;
}

int LanguageCodeFromLangId(uint16_t langId)
{
    if (langId == 0)
        return -1;
    const uint16_t primary = langId & kPrimaryMask;
    for (int code = 0; code < kLanguageTableSize; ++code)
        if (languageTable[code].langId != 0 && languageTable[code].langId == langId)
            return code;
    for (int code = 0; code < kLanguageTableSize; ++code) {
        const uint16_t id = languageTable[code].langId;
        if (id != 0 && (id & kPrimaryMask) == primary && (id >> 10) <= 1)
            return code;
    }
    return -1;
}

bool CanDisplayLanguage(int code)
{
    if (!inTable(code))
        return false;
    const unsigned int needed = languageTable[code].codePage;
    const unsigned int ansi = AnsiCodePage();
    return needed == 0 || needed == ansi || ansi == 65001;
}

uint16_t SystemDefaultLangId()
{
    // "lt_LT.UTF-8@euro": the language is what comes before "_", "." or "@".
    const char* locale = messagesLocale();
    const size_t length = std::strcspn(locale, "_.@");
    for (const CLocaleLanguage& language : localeLanguages)
        if (std::strlen(language.name) == length && std::strncmp(locale, language.name, length) == 0)
            return static_cast<uint16_t>(language.primary | (1u << 10));
    return kEnglishUS;
}

const char* LocaleLanguageName(uint16_t langId)
{
    for (const CLocaleLanguage& language : localeLanguages)
        if (language.primary == (langId & kPrimaryMask))
            return language.name;
    return "en";
}

} // namespace NObj
