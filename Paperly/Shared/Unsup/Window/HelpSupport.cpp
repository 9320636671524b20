#include "HelpSupport.h"

#include "WindowAdapters.h"

#include "Languages.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <set>

namespace {

NObj::CMessage MSG_HELP_NO_HELP_FILE(u"MSG_HELP_NO_HELP_FILE", 1);
NObj::CMessage MSG_HELP_CANT_RUN_HELP(u"MSG_HELP_CANT_RUN_HELP", 0);

NObj::CUnicodeString g_helpPath;
CHelpErrorHandler g_handler;

// The folder that stands for a help file.
QString HelpFolder(const QString& path)
{
    if (!path.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        return path;
    const int code = NObj::GetCurrentLanguageCode();
    const char* language = code >= 0 ? NObj::LocaleLanguageName(NObj::GetLanguageId(code)) : "en";
    return QDir(QFileInfo(path).path()).filePath(QStringLiteral("Help/") + QLatin1String(language));
}

QString PageOf(const QString& folder, const NObj::CUnicodeString& topic)
{
    const QDir pages(folder);
    // A topic is a template's or a command's name: never a path of its own.
    const QString name = Unsup::ToQt(topic);
    if (!name.isEmpty() && !name.contains(u'/') && !name.startsWith(u'.')) {
        const QString page = pages.filePath(name + QStringLiteral(".htm"));
        if (QFileInfo(page).isFile())
            return page;
    }
    return pages.filePath(QStringLiteral("index.htm"));
}

void TellCancel(QWidget* widget, std::set<QWidget*>& told)
{
    if (!widget || !told.insert(widget).second)
        return;
    if (auto* target = dynamic_cast<ICancelModeTarget*>(widget))
        target->OnCancelMode();
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (told.insert(child).second)
            if (auto* target = dynamic_cast<ICancelModeTarget*>(child))
                target->OnCancelMode();
}

NObj::CUnicodeString TopicOf(const NObj::CResourceId& templateName)
{
    return templateName.IsNumber() ? NObj::CUnicodeString() : NObj::CUnicodeString(templateName.Name());
}

} // namespace

bool CHelpErrorHandler::OnHelpFileNotFound(const NObj::CUnicodeString& path)
{
    NObj::MessageBoxW(MSG_HELP_NO_HELP_FILE.SubstParam(path).Ptr(), NObj::mbIconStop);
    return false;
}

void CHelpErrorHandler::OnCantRunHelp()
{
    NObj::MessageBoxW(MSG_HELP_CANT_RUN_HELP.UnicodeStr().Ptr(), NObj::mbIconStop);
}

void SetHelpFilePath(const NObj::CUnicodeString& path)
{
    g_helpPath = path;
}

NObj::CUnicodeString GetHelpFilePath()
{
    return g_helpPath;
}

NObj::CUnicodeString HelpFolderOf(const NObj::CUnicodeString& helpFile)
{
    return Unsup::FromQt(HelpFolder(Unsup::ToQt(helpFile)));
}

NObj::CUnicodeString HelpPageOf(const NObj::CUnicodeString& helpFile, const NObj::CUnicodeString& topic)
{
    return Unsup::FromQt(PageOf(HelpFolder(Unsup::ToQt(helpFile)), topic));
}

int ShowHtmlHelp(const char16_t* file, const NObj::CUnicodeString& topic, int command, int)
{
    const NObj::CUnicodeString path = file ? NObj::CUnicodeString(file) : g_helpPath;
    const QString folder = HelpFolder(Unsup::ToQt(path));
    // The folder is named: it is what is missing on this system.
    if (!QFileInfo(folder).isDir() && !g_handler.OnHelpFileNotFound(Unsup::FromQt(folder)))
        return 0;
    const QString page = PageOf(folder, command == hhDisplayTopic ? topic : NObj::CUnicodeString());
    if (!Wnd::OpenWithDesktop(page)) {
        g_handler.OnCantRunHelp();
        return 0;
    }
    return 1;
}

bool ShowDialogHelp(QWidget* dialog, const NObj::CResourceId& templateName)
{
    if (templateName.IsNumber())
        return false;
    CancelModesForHelp(dialog);
    return ShowHtmlHelp(nullptr, TopicOf(templateName), hhDisplayTopic, 0) != 0;
}

bool ShowHelpInfo(QWidget*, const NObj::CResourceId& templateName, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) || templateName.IsNumber())
        return false;
    return ShowHtmlHelp(nullptr, TopicOf(templateName), hhDisplayTopic, 0) != 0;
}

bool ShowControlContextHelp(QWidget* dialog, const NObj::CResourceId& templateName, QWidget*, int x, int y)
{
    if (templateName.IsNumber() || !dialog)
        return false;
    if (!dialog->rect().contains(dialog->mapFromGlobal(QPoint(x, y))))
        return false;
    return ShowHtmlHelp(nullptr, TopicOf(templateName), hhDisplayTopic, 0) != 0;
}

int HtmlWinHelp(QWidget* window, int data, int winHelpCommand)
{
    int mapped = -1;
    if (winHelpCommand == helpIndex)
        mapped = hhDisplayIndex;
    else if (winHelpCommand == helpFinder || winHelpCommand == helpContext)
        mapped = hhDisplayToc;
    if (mapped < 0)
        return -1;
    CancelModesForHelp(window);
    return ShowHtmlHelp(nullptr, NObj::CUnicodeString(), mapped, data);
}

int ShowHelpTopic(QWidget* window, const NObj::CUnicodeString& topic, const char16_t* file)
{
    CancelModesForHelp(window);
    return ShowHtmlHelp(file, topic, hhDisplayTopic, 0);
}

void CancelModesForHelp(QWidget* window)
{
    Wnd::Application* app = Wnd::Application::Instance();
    if (app)
        app->BeginWaitCursor();
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    std::set<QWidget*> told;
    QWidget* grabber = QWidget::mouseGrabber();
    if (window) {
        TellCancel(window, told);
        TellCancel(window->window(), told);
    }
    if (grabber) {
        TellCancel(grabber, told);
        grabber->releaseMouse();
    }
    if (app)
        app->EndWaitCursor();
}
