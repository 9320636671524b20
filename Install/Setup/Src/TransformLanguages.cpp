// The installation's transforms and the languages they name.
#include "TransformLanguages.h"

#include "CommandLine.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace Setup {

namespace {

struct CLanguageName {
    std::uint16_t id;
    const char* name;
};

// Every identifier a transform may be named by, with its English name.
constexpr CLanguageName kLanguageNames[] = {
    {1025, "Arabic (Saudi Arabia)"},
    {2049, "Arabic (Iraq)"},
    {3073, "Arabic (Egypt)"},
    {4097, "Arabic (Libya)"},
    {5121, "Arabic (Algeria)"},
    {6145, "Arabic (Morocco)"},
    {7169, "Arabic (Tunisia)"},
    {8193, "Arabic (Oman)"},
    {9217, "Arabic (Yemen)"},
    {10241, "Arabic (Syria)"},
    {11265, "Arabic (Jordan)"},
    {12289, "Arabic (Lebanon)"},
    {13313, "Arabic (Kuwait)"},
    {14337, "Arabic (U.A.E.)"},
    {15361, "Arabic (Bahrain)"},
    {16385, "Arabic (Qatar)"},
    {1026, "Bulgarian"},
    {1027, "Catalan"},
    {1028, "Chinese (Taiwan)"},
    {2052, "Chinese (PRC)"},
    {3076, "Chinese (Hong Kong SAR)"},
    {4100, "Chinese (Singapore)"},
    {1029, "Czech"},
    {1030, "Danish"},
    {1031, "German (Standard)"},
    {2055, "German (Swiss)"},
    {3079, "German (Austrian)"},
    {4103, "German (Luxembourg)"},
    {5127, "German (Liechtenstein)"},
    {1032, "Greek"},
    {1033, "English (United States)"},
    {2057, "English (United Kingdom)"},
    {3081, "English (Australian)"},
    {4105, "English (Canadian)"},
    {5129, "English (New Zealand)"},
    {6153, "English (Ireland)"},
    {7177, "English (South Africa)"},
    {8201, "English (Jamaica)"},
    {9225, "English (Caribbean)"},
    {10249, "English (Belize)"},
    {11273, "English (Trinidad)"},
    {1034, "Spanish (Traditional Sort)"},
    {2058, "Spanish (Mexican)"},
    {3082, "Spanish (Modern Sort)"},
    {4106, "Spanish (Guatemala)"},
    {5130, "Spanish (Costa Rica)"},
    {6154, "Spanish (Panama)"},
    {7178, "Spanish (Dominican Republic)"},
    {8202, "Spanish (Venezuela)"},
    {9226, "Spanish (Colombia)"},
    {10250, "Spanish (Peru)"},
    {11274, "Spanish (Argentina)"},
    {12298, "Spanish (Ecuador)"},
    {13322, "Spanish (Chile)"},
    {14346, "Spanish (Uruguay)"},
    {15370, "Spanish (Paraguay)"},
    {16394, "Spanish (Bolivia)"},
    {17418, "Spanish (El Salvador)"},
    {18442, "Spanish (Honduras)"},
    {19466, "Spanish (Nicaragua)"},
    {20490, "Spanish (Puerto Rico)"},
    {1035, "Finnish"},
    {1036, "French (Standard)"},
    {2060, "French (Belgian)"},
    {3084, "French (Canadian)"},
    {4108, "French (Swiss)"},
    {5132, "French (Luxembourg)"},
    {1037, "Hebrew"},
    {1038, "Hungarian"},
    {1039, "Icelandic"},
    {1040, "Italian (Standard)"},
    {2064, "Italian (Swiss)"},
    {1041, "Japanese"},
    {1042, "Korean"},
    {2066, "Korean (Johab)"},
    {1043, "Dutch (Standard)"},
    {2067, "Dutch (Belgian)"},
    {1044, "Norwegian (Bokmal)"},
    {2068, "Norwegian (Nynorsk)"},
    {1045, "Polish"},
    {1046, "Portuguese (Brazil)"},
    {2070, "Portuguese (Portugal)"},
    {1048, "Romanian"},
    {1049, "Russian"},
    {1050, "Croatian"},
    {2074, "Serbian (Latin)"},
    {3098, "Serbian (Cyrillic)"},
    {1051, "Slovak"},
    {1052, "Albanian"},
    {1053, "Swedish"},
    {2077, "Swedish (Finland)"},
    {1054, "Thai"},
    {1055, "Turkish"},
    {1057, "Indonesian"},
    {1058, "Ukrainian"},
    {1059, "Belarusian"},
    {1060, "Slovenian"},
    {1061, "Estonian"},
    {1062, "Latvian"},
    {1063, "Lithuanian"},
    {1065, "Farsi"},
    {1066, "Vietnamese"},
    {1069, "Basque"},
    {1078, "Afrikaans"},
    {1080, "Faeroese"},
};

bool IsPlainFile(const std::filesystem::directory_entry& entry)
{
    std::error_code error;
    return entry.is_regular_file(error) && !entry.path().filename().string().starts_with(".");
}

} // namespace

std::string GetLanguageName(std::uint16_t language)
{
    for (const CLanguageName& row : kLanguageNames)
        if (row.id == language)
            return row.name;
    return {};
}

std::vector<std::uint16_t> GetTransformLanguages(const std::string& folder)
{
    std::vector<std::uint16_t> languages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        std::string extension = path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        long long number = 0;
        if (extension != ".mst" || !IsPlainFile(entry) || !ParseNumber(path.stem().string(), number))
            continue;
        if (number > 0 && number <= 0xFFFF && !GetLanguageName(std::uint16_t(number)).empty())
            languages.push_back(std::uint16_t(number));
    }
    return languages;
}

std::uint16_t GetDefaultInstallationLanguage(const std::vector<std::uint16_t>& languages, std::uint16_t system,
                                             std::uint16_t application)
{
    auto has = [&](std::uint16_t language) {
        return std::find(languages.begin(), languages.end(), language) != languages.end();
    };
    if (has(system))
        return system;
    for (std::uint16_t language : languages)
        if ((language & 0x3FF) == (system & 0x3FF))
            return language;
    if (has(application))
        return application;
    return has(1033) ? 1033 : 0;
}

} // namespace Setup
