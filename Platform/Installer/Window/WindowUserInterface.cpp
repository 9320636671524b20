#include "WindowUserInterface.h"

#include "ModuleDialogWindow.h"
#include "PackageDialogWindow.h"
#include "PictureWindow.h"
#include "ProgressWindow.h"
#include "SessionTexts.h"
#include "Texts.h"
#include "Windows.h"

#include <Wnd/FileDialog.h>
#include <Wnd/Images.h>
#include <Wnd/MessageBox.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include <cstdlib>
#include <unistd.h>

namespace Installer::Window {

namespace {

QRect ScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QPixmap Picture(std::span<const unsigned char> image, std::string_view format)
{
    const std::string name(format);
    if (name == "svg")
        return Wnd::PixmapFromBytes(name.c_str(), image.data(), image.size());
    QPixmap picture;
    picture.loadFromData(image.data(), uint(image.size()), name.c_str());
    return picture;
}

// Room for the places' names and every column's text in either language.
void ShowWholeNames(QFileDialog& dialog)
{
    dialog.resize(720, 440);
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({170, 550});
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

QWidget* WindowOf(WindowId id)
{
    if (!id)
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (IdOf(window) == id)
            return window;
    return nullptr;
}

WindowId IdOf(const QWidget* window)
{
    return WindowId(reinterpret_cast<quintptr>(window));
}

CWindowUserInterface::CWindowUserInterface() = default;
CWindowUserInterface::~CWindowUserInterface() = default;

std::vector<CTopWindow> CWindowUserInterface::TopLevelWindows()
{
    std::vector<CTopWindow> windows;
    // A Qt program's window class is its program's name.
    const std::u16string className = QCoreApplication::applicationName().toStdU16String();
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.push_back({IdOf(window), int(getpid()), window->isVisible(), window->windowTitle().toStdU16String(),
                           className});
    return windows;
}

int CWindowUserInterface::MessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption,
                                     std::uint32_t flags)
{
    return Wnd::MessageBox(WindowOf(owner), ToQt(text), ToQt(caption), int(flags));
}

std::optional<std::u16string> CWindowUserInterface::ChooseFolder(WindowId owner, std::u16string_view prompt,
                                                                 std::u16string_view startFolder, std::uint32_t)
{
    Wnd::FileDialog dialog(WindowOf(owner));
    dialog.setWindowTitle(ToQt(prompt));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString start = ToQt(startFolder);
    dialog.setDirectory(!start.isEmpty() && QDir(start).exists() ? start : QDir::homePath());
    ShowWholeNames(dialog);
    if (Wnd::RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdU16String();
}

int CWindowUserInterface::ModuleDialog(WindowId owner, const NObjDialog& dialog, CDialogContent& content)
{
    return RunModuleDialog(WindowOf(owner), dialog, content);
}

void CWindowUserInterface::ShowPicture(WindowId owner, std::span<const unsigned char> image, std::string_view format,
                                       std::uint32_t milliseconds)
{
    ShowPictureWindow(WindowOf(owner), Picture(image, format), m_pictureTime ? m_pictureTime : milliseconds);
}

int CWindowUserInterface::ScreenWidth()
{
    return ScreenRect().width();
}

int CWindowUserInterface::ScreenHeight()
{
    return ScreenRect().height();
}

std::uint32_t CWindowUserInterface::PackageDialog(SessionHandle install, std::u16string_view name)
{
    TakeLanguage(install);
    std::optional<CPackageDialogRow> row = PackageDialogRow(install, name);
    if (!row)
        return 1603;
    FolderChooser choose = [this](QWidget* owner, std::u16string_view start) {
        return ChooseFolder(IdOf(owner), Text(u"INSTALLER_FOLDER_PROMPT").toStdU16String(), start, 0);
    };
    return RunPackageDialog(ProgressWindow(), install, *row, choose);
}

void CWindowUserInterface::BringToFront(WindowId window)
{
    if (QWidget* found = WindowOf(window)) {
        found->raise();
        found->activateWindow();
    }
}

void CWindowUserInterface::ActionStarted(SessionHandle install, std::u16string_view action)
{
    TakeLanguage(install);
    if (!m_progress)
        m_progress = std::make_unique<CProgressWindow>();
    m_progress->Show(ToQt(PropertyOf(install, u"ProductName")), ToQt(action));
}

QWidget* CWindowUserInterface::ProgressWindow() const
{
    return m_progress.get();
}

void CWindowUserInterface::TakeLanguage(SessionHandle install)
{
    ELanguage language;
    if (LanguageOfId(ToQt(PropertyOf(install, u"ProductLanguage")).toInt(), language))
        SetTextLanguage(language);
}

bool WindowsWanted(int uiLevel)
{
    return uiLevel >= 3 && !Set("PAPERLY_INSTALL_ANSWERS") &&
           (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
}

std::unique_ptr<QApplication> StartWindows(int& argc, char** argv, int uiLevel)
{
    if (!WindowsWanted(uiLevel))
        return nullptr;
    auto application = std::make_unique<QApplication>(argc, argv);
    InstallQtTexts();
    auto port = std::make_shared<CWindowUserInterface>();
    if (const char* time = std::getenv("PAPERLY_INSTALL_PICTURE_MS"))
        port->SetPictureTime(std::uint32_t(std::strtoul(time, nullptr, 10)));
    SetUserInterface(port);
    return application;
}

} // namespace Installer::Window
