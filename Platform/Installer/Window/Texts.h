// The texts of the installer's own windows: named messages in English and
// Lithuanian, built into the runner, which is installed without the
// program's resource modules.
#pragma once

#include <QString>

#include <string_view>
#include <vector>

struct NObjResources;

namespace Installer::Window {

enum class ELanguage { English, Lithuanian };

// One language's generated table.
struct CLanguageTable {
    const NObjResources* resources;
    int count;
    const char16_t* (*nameAt)(int position);
    int (*idOf)(std::u16string_view name); // 0 for a name not in the table
};
CLanguageTable EnglishTexts();
CLanguageTable LithuanianTexts();

// Lithuanian where the locale's language is, else English.
ELanguage LanguageOfLocale();
// 1063 is Lithuanian, 1033 English; nothing for any other.
bool LanguageOfId(int languageId, ELanguage& language);
ELanguage TextLanguage();
void SetTextLanguage(ELanguage language);

// The named message in the current language, %0 filled with argument.
// A name missing from the table is an error of ours: it shows as the name.
QString Text(std::u16string_view name, const QString& argument = QString());
QString Text(ELanguage language, std::u16string_view name, const QString& argument = QString());
std::vector<std::u16string> MessageNames(ELanguage language);

// Qt's own texts that the windows show (box buttons, the folder dialog's
// labels) through the named messages; once per application.
void InstallQtTexts();

} // namespace Installer::Window
