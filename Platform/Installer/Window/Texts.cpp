#include "Texts.h"

#include "ModuleData.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Installer::Window {

namespace {

ELanguage g_language = LanguageOfLocale();

CLanguageTable Table(ELanguage language)
{
    return language == ELanguage::Lithuanian ? LithuanianTexts() : EnglishTexts();
}

const NObjString* FindString(const NObjResources& resources, int id)
{
    const NObjString* end = resources.strings + resources.stringCount;
    const NObjString* found = std::lower_bound(resources.strings, end, std::uint32_t(id),
                                               [](const NObjString& s, std::uint32_t value) { return s.id < value; });
    return found != end && found->id == std::uint32_t(id) ? found : nullptr;
}

// Qt's source texts and the messages that stand for them.
struct CQtText {
    const char* context;
    const char* source;
    const char16_t* message;
};
constexpr CQtText qtTexts[] = {
    {"QPlatformTheme", "OK", u"INSTALLER_BUTTON_OK"},
    {"QPlatformTheme", "Cancel", u"INSTALLER_BUTTON_CANCEL"},
    {"QPlatformTheme", "&Yes", u"INSTALLER_BUTTON_YES"},
    {"QPlatformTheme", "&No", u"INSTALLER_BUTTON_NO"},
    {"QPlatformTheme", "Abort", u"INSTALLER_BUTTON_ABORT"},
    {"QPlatformTheme", "Retry", u"INSTALLER_BUTTON_RETRY"},
    {"QPlatformTheme", "Ignore", u"INSTALLER_BUTTON_IGNORE"},
    {"QPlatformTheme", "Close", u"INSTALLER_BUTTON_CLOSE"},
    {"QFileDialog", "&Choose", u"INSTALLER_BUTTON_CHOOSE"},
    {"QFileDialog", "Look in:", u"INSTALLER_FOLDER_LOOK_IN"},
    {"QFileDialog", "Directory:", u"INSTALLER_FOLDER_FIELD"},
    {"QFileDialog", "Files of type:", u"INSTALLER_FOLDER_TYPES"},
    {"QFileDialog", "Directories", u"INSTALLER_FOLDER_FOLDERS"},
    {"QFileSystemModel", "Name", u"INSTALLER_FOLDER_COLUMN_NAME"},
    {"QFileSystemModel", "Size", u"INSTALLER_FOLDER_COLUMN_SIZE"},
    {"QFileSystemModel", "Type", u"INSTALLER_FOLDER_COLUMN_TYPE"},
    {"QFileSystemModel", "Kind", u"INSTALLER_FOLDER_COLUMN_TYPE"},
    {"QFileSystemModel", "Date Modified", u"INSTALLER_FOLDER_COLUMN_DATE"},
    {"QFileSystemModel", "Computer", u"INSTALLER_FOLDER_COMPUTER"},
    {"QFileSystemModel", "My Computer", u"INSTALLER_FOLDER_COMPUTER"},
    {"QAbstractFileIconProvider", "Folder", u"INSTALLER_FOLDER_KIND"},
    {"QFileIconProvider", "Folder", u"INSTALLER_FOLDER_KIND"},
};

class CQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        for (const CQtText& text : qtTexts)
            if (context && source && std::strcmp(context, text.context) == 0 && std::strcmp(source, text.source) == 0)
                return Text(text.message);
        return QString();
    }
};

} // namespace

ELanguage LanguageOfLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return std::strncmp(value, "lt", 2) == 0 ? ELanguage::Lithuanian : ELanguage::English;
    return ELanguage::English;
}

bool LanguageOfId(int languageId, ELanguage& language)
{
    if (languageId != 1033 && languageId != 1063)
        return false;
    language = languageId == 1063 ? ELanguage::Lithuanian : ELanguage::English;
    return true;
}

ELanguage TextLanguage()
{
    return g_language;
}

void SetTextLanguage(ELanguage language)
{
    g_language = language;
}

QString Text(std::u16string_view name, const QString& argument)
{
    return Text(g_language, name, argument);
}

QString Text(ELanguage language, std::u16string_view name, const QString& argument)
{
    CLanguageTable table = Table(language);
    const NObjString* found = FindString(*table.resources, table.idOf(name));
    if (!found)
        return QString::fromUtf16(name.data(), qsizetype(name.size()));
    QString text = QString::fromUtf16(found->text, qsizetype(found->length));
    return text.replace(QStringLiteral("%0"), argument);
}

std::vector<std::u16string> MessageNames(ELanguage language)
{
    CLanguageTable table = Table(language);
    std::vector<std::u16string> names;
    for (int i = 0; i < table.count; ++i)
        names.emplace_back(table.nameAt(i));
    return names;
}

void InstallQtTexts()
{
    static QPointer<CQtTexts> texts;
    if (texts || !QCoreApplication::instance())
        return;
    texts = new CQtTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(texts);
}

} // namespace Installer::Window
