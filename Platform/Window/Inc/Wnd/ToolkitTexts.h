#pragma once
// Qt's own texts in the interface language: the standard buttons of message
// boxes, the file, print and colour dialogs and the edit menus, from the
// toolkit's translation files; the calendars follow the same language.

#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

namespace Wnd {

class ToolkitTexts {
public:
    // language: "lt", "en" and the like. English needs no file.
    explicit ToolkitTexts(const QString& language);
    // Qt's texts go back to their own (English) ones.
    ~ToolkitTexts();
    ToolkitTexts(const ToolkitTexts&) = delete;
    ToolkitTexts& operator=(const ToolkitTexts&) = delete;

    // Whether the toolkit's translations of the language were found.
    bool IsLoaded() const { return m_translator != nullptr; }
    const QLocale& Locale() const { return m_locale; }

private:
    QLocale m_locale;
    const ToolkitTexts* m_previous;
    std::unique_ptr<QTranslator> m_translator;
};

// The locale of the interface language while texts of one are in use, else
// the user's locale: for the month and day names of calendars.
QLocale InterfaceLocale();

} // namespace Wnd
