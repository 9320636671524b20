#include "Wnd/ToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace Wnd {

namespace {

const ToolkitTexts* g_current = nullptr;

// Some languages' files still name Qt's texts as older versions did.
const char* OlderContext(const char* context)
{
    static const struct {
        const char* now;
        const char* before;
    } renamed[] = {
        {"QPlatformTheme", "QDialogButtonBox"},   // the standard buttons
        {"QGnomeTheme", "QDialogButtonBox"},
        {"QWidgetTextControl", "QTextControl"},    // the rich edit's menu
        {"QAbstractFileIconProvider", "QFileDialog"},
        {"QPageSize", "QPrintDialog"},
    };
    for (const auto& name : renamed)
        if (std::strcmp(context, name.now) == 0)
            return name.before;
    return nullptr;
}

class Translator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && context)
            if (const char* older = OlderContext(context))
                text = QTranslator::translate(older, sourceText, disambiguation, n);
        return text;
    }
};

} // namespace

ToolkitTexts::ToolkitTexts(const QString& language) : m_locale(language), m_previous(g_current)
{
    g_current = this;
    if (m_locale.language() == QLocale::English || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<Translator>();
    // "qt_<language>": the whole catalogue, or one that names Qt's modules' own.
    if (translator->load(m_locale, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        m_translator = std::move(translator);
}

ToolkitTexts::~ToolkitTexts()
{
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
    if (g_current == this)
        g_current = m_previous;
}

QLocale InterfaceLocale()
{
    return g_current ? g_current->Locale() : QLocale();
}

} // namespace Wnd
