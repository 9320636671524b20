// The language identifiers of the locales of the library's 48 languages.

#include "SystemQueries.h"

#include <cstring>
#include <string>

namespace Sysnote {

namespace {

struct CLocaleLanguage {
    const char* language;
    const char* territory;
    unsigned int id;
};

// The language's own country first: a locale of another territory takes it.
constexpr CLocaleLanguage kLanguages[] = {
    {"en", "US", 1033}, {"en", "GB", 2057}, {"ru", "RU", 1049}, {"de", "DE", 1031}, {"de", "AT", 3079},
    {"de", "CH", 2055}, {"fr", "FR", 1036}, {"fr", "BE", 2060}, {"fr", "CA", 3084}, {"fr", "CH", 4108},
    {"it", "IT", 1040}, {"es", "ES", 3082}, {"es", "MX", 2058}, {"pt", "BR", 1046}, {"pt", "PT", 2070},
    {"nl", "NL", 1043}, {"nl", "BE", 2067}, {"sv", "SE", 1053}, {"da", "DK", 1030}, {"nb", "NO", 1044},
    {"nn", "NO", 2068}, {"fi", "FI", 1035}, {"is", "IS", 1039}, {"pl", "PL", 1045}, {"cs", "CZ", 1029},
    {"sk", "SK", 1051}, {"hu", "HU", 1038}, {"sl", "SI", 1060}, {"hr", "HR", 1050}, {"ro", "RO", 1048},
    {"lt", "LT", 1063}, {"lv", "LV", 1062}, {"et", "EE", 1061}, {"el", "GR", 1032}, {"tr", "TR", 1055},
    {"he", "IL", 1037}, {"ar", "SA", 1025}, {"bg", "BG", 1026}, {"uk", "UA", 1058}, {"be", "BY", 1059},
    {"sr", "RS", 3098}, {"ja", "JP", 1041}, {"ko", "KR", 1042}, {"zh", "CN", 2052}, {"zh", "TW", 1028},
    {"th", "TH", 1054}, {"vi", "VN", 1066}, {"ca", "ES", 1027},
};
static_assert(std::size(kLanguages) == 48);

} // namespace

unsigned int LangIdOfLocale(const CStringExt& locale)
{
    std::string name(locale.View());
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return 1033;
    const std::size_t underscore = name.find('_');
    const std::string language = name.substr(0, underscore);
    const std::string territory = underscore == std::string::npos ? std::string() : name.substr(underscore + 1);
    unsigned int first = 0;
    for (const auto& entry : kLanguages) {
        if (language != entry.language)
            continue;
        if (territory == entry.territory)
            return entry.id;
        if (first == 0)
            first = entry.id;
    }
    return first;
}

} // namespace Sysnote
