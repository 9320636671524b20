// dialogshot [--language 0|18] TEMPLATE OUT.png: builds one dialog template
// of the resource modules beside the program as the program's dialogs are
// built, and saves what it shows as PNG. TEMPLATE is a name (IDD_QW_GOTO)
// or a number (182). The picture is the dialog's client area; its caption,
// which no window frame shows offscreen, is the PNG's "Title" text. Without
// QT_QPA_PLATFORM it runs offscreen. Exit code 0,
// 1 for an unknown template or language or a file not written, 2 for a
// wrong command line.

#include "DialogExt.h"
#include "WindowAdapters.h"

#include "Messages.h"
#include "ModuleData.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"

#include "Wnd/Application.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

NObj::CMessage MSG_DIALOGSHOT_USAGE(u"MSG_DIALOGSHOT_USAGE", 0,
                                    u"Usage: dialogshot [--language 0|18] TEMPLATE OUT.png");
NObj::CMessage MSG_DIALOGSHOT_NO_TEMPLATE(u"MSG_DIALOGSHOT_NO_TEMPLATE", 1, u"There is no dialog template %0.");
NObj::CMessage MSG_DIALOGSHOT_NO_LANGUAGE(u"MSG_DIALOGSHOT_NO_LANGUAGE", 1,
                                          u"There is no resource module for the language %0.");
NObj::CMessage MSG_DIALOGSHOT_CANT_WRITE(u"MSG_DIALOGSHOT_CANT_WRITE", 1, u"Cannot write %0.");

void Tell(const NObj::CUnicodeString& text)
{
    std::fprintf(stderr, "%s\n", Unsup::ToQt(text).toUtf8().constData());
}

struct CArguments {
    int language = 0;
    QString templateName;
    QString output;
};

bool Parse(const QStringList& arguments, CArguments& parsed)
{
    QStringList rest;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--language") {
            bool ok = false;
            if (++i >= arguments.size() || (parsed.language = arguments[i].toInt(&ok), !ok))
                return false;
        } else {
            rest << arguments[i];
        }
    }
    if (rest.size() != 2)
        return false;
    parsed.templateName = rest[0];
    parsed.output = rest[1];
    return true;
}

// The library stays initialised while the dialog lives.
class CLibrary {
public:
    explicit CLibrary(const QString& folder)
    {
        const std::u16string path = folder.toStdU16String();
        NObj::AddResourcePrefix(path.c_str(), u"PaperlyRes");
        m_initialized = NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5");
        Unsup::InstallWindowLayerHooks();
        Unsup::InstallWindowSystem();
    }
    ~CLibrary()
    {
        Unsup::RemoveWindowSystem();
        Unsup::RemoveWindowLayerHooks();
        if (m_initialized)
            NObj::Clean();
    }
    bool Initialized() const { return m_initialized; }

private:
    bool m_initialized;
};

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    CArguments arguments;
    if (!Parse(QCoreApplication::arguments(), arguments)) {
        Tell(MSG_DIALOGSHOT_USAGE.UnicodeStr());
        return 2;
    }
    Wnd::Application windows;
    CLibrary library(QCoreApplication::applicationDirPath());
    if (!library.Initialized())
        return 1;
    if (NObj::FindLanguageIndex(arguments.language) < 0) {
        Tell(MSG_DIALOGSHOT_NO_LANGUAGE.SubstParam(NObj::UnicodeStr(arguments.language)));
        return 1;
    }
    NObj::SetCurrentLanguageCode(arguments.language);

    bool isNumber = false;
    const int number = arguments.templateName.toInt(&isNumber);
    const std::u16string name = arguments.templateName.toStdU16String();
    const NObj::CResourceId id = isNumber ? NObj::CResourceId(number) : NObj::CResourceId(name.c_str());
    if (!NObj::FindResourceW(id, NOBJ_RT_DIALOG)) {
        Tell(MSG_DIALOGSHOT_NO_TEMPLATE.SubstParam(Unsup::FromQt(arguments.templateName)));
        return 1;
    }
    auto dialog = std::make_unique<CDialogExt>(id, nullptr);
    dialog->Create();
    QCoreApplication::processEvents();
    QImage shot = dialog->grab().toImage();
    shot.setText(QStringLiteral("Title"), dialog->windowTitle());
    dialog.reset();
    if (shot.isNull() || !shot.save(arguments.output, "PNG")) {
        Tell(MSG_DIALOGSHOT_CANT_WRITE.SubstParam(Unsup::FromQt(QDir::toNativeSeparators(arguments.output))));
        return 1;
    }
    return 0;
}
