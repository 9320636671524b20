/*
 * Puts the installer's boxes, choices, pictures and progress on the screen through Qt and the
 * window layer. When a script is set, the box, folder, module and package calls first ask it for
 * the answer, then arm a helper that pictures and answers the next modal window, run the same
 * window as an unscripted run, drop the helper and return the script's answer rather than the
 * window's. A window id is the widget's address, so it has a meaning in this process only.
 * StartWindows decides whether windows are used at all, and must create the application before any
 * widget.
 */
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
#include <Wnd/ModalPicture.h>

#include <QAbstractButton>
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
    // A null QRect has width and height 0, which is what ScreenWidth and ScreenHeight then report.
    return screen ? screen->geometry() : QRect();
}

QPixmap Picture(std::span<const unsigned char> image, std::string_view format)
{
    // A string_view need not end in a null character, and the calls below take the format as a C
    // string, hence the copy.
    const std::string name(format);
    if (name == "svg")
        return Wnd::PixmapFromBytes(name.c_str(), image.data(), image.size());
    QPixmap picture;
    // The result is not checked: bytes that cannot be decoded leave the pixmap null, which
    // ShowPicture tests.
    picture.loadFromData(image.data(), uint(image.size()), name.c_str());
    return picture;
}

// Room for the places' names and every column's text in either language.
void ShowWholeNames(QFileDialog& dialog)
{
    dialog.resize(720, 440);
    // The parts are looked up by the object names they have in Qt's own dialog; a dialog without
    // them is only resized. The two widths, 170 and 550, add up to the 720 set above.
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({170, 550});
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// A variable that is present but empty counts as not set.
bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

// Compares the id with the living top-level windows and never turns it back into a pointer, so the
// id of a closed window gives null instead of a dangling pointer. Child widgets are not found.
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
    if (m_script) {
        // The answer has to be known before the window opens, because the call that shows the box
        // returns only after the helper has pressed the button.
        const int answer = m_script->MessageBox(owner, text, caption, flags);
        Answer("box", [answer](QWidget& window) { Wnd::PressBoxButton(window, answer); });
        Wnd::MessageBox(WindowOf(owner), ToQt(text), ToQt(caption), int(flags));
        m_answerer.reset();
        return answer;
    }
    return Wnd::MessageBox(WindowOf(owner), ToQt(text), ToQt(caption), int(flags));
}

// The flags reach the script only; the dialog itself does not use them.
std::optional<std::u16string> CWindowUserInterface::ChooseFolder(WindowId owner, std::u16string_view prompt,
                                                                 std::u16string_view startFolder, std::uint32_t flags)
{
    if (m_script) {
        auto chosen = m_script->ChooseFolder(owner, prompt, startFolder, flags);
        // Cancelled whatever the script chose: the folder returned is the script's, so the
        // dialog's own result is dropped.
        Answer("folder", [](QWidget& window) { static_cast<QDialog&>(window).reject(); });
        RunFolderDialog(owner, prompt, startFolder);
        m_answerer.reset();
        return chosen;
    }
    return RunFolderDialog(owner, prompt, startFolder);
}

std::optional<std::u16string> CWindowUserInterface::RunFolderDialog(WindowId owner, std::u16string_view prompt,
                                                                    std::u16string_view startFolder)
{
    Wnd::FileDialog dialog(WindowOf(owner));
    dialog.setWindowTitle(ToQt(prompt));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString start = ToQt(startFolder);
    // A start folder that is empty or does not exist gives way to the home folder.
    dialog.setDirectory(!start.isEmpty() && QDir(start).exists() ? start : QDir::homePath());
    ShowWholeNames(dialog);
    if (Wnd::RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdU16String();
}

int CWindowUserInterface::ModuleDialog(WindowId owner, const NObjDialog& dialog, CDialogContent& content)
{
    if (m_script) {
        // The script gets the content before the window does, so a change it makes there is in
        // place when the window is pictured.
        const int answer = m_script->ModuleDialog(owner, dialog, content);
        Answer("dialog", [answer](QWidget& window) { static_cast<QDialog&>(window).done(answer); });
        RunModuleDialog(WindowOf(owner), dialog, content);
        m_answerer.reset();
        return answer;
    }
    return RunModuleDialog(WindowOf(owner), dialog, content);
}

void CWindowUserInterface::ShowPicture(WindowId owner, std::span<const unsigned char> image, std::string_view format,
                                       std::uint32_t milliseconds)
{
    const QPixmap picture = Picture(image, format);
    // An image that did not decode arms no helper, and so uses up no picture number.
    if (m_script && !picture.isNull())
        Answer("picture", [](QWidget&) {}); // it closes itself
    // With a picture time of 50 and 3000 asked for, the picture stays 50 ms; with 0 it stays 3000.
    ShowPictureWindow(WindowOf(owner), picture, m_pictureTime ? m_pictureTime : milliseconds);
    m_answerer.reset();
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
    // Comes first because the texts of the dialog and of the folder prompt follow the language set
    // here.
    TakeLanguage(install);
    // Without a row for the name the call ends here: no window opens and the script is not asked.
    std::optional<CPackageDialogRow> row = PackageDialogRow(install, name);
    if (!row)
        return 1603;
    // Goes through ChooseFolder rather than RunFolderDialog, so that a scripted run gets its
    // folder from the script here too.
    FolderChooser choose = [this](QWidget* owner, std::u16string_view start) {
        return ChooseFolder(IdOf(owner), Text(u"INSTALLER_FOLDER_PROMPT").toStdU16String(), start, 0);
    };
    if (m_script) {
        const std::uint32_t status = m_script->PackageDialog(install, name);
        Answer("package", [status](QWidget& window) {
            // Buttons are found by object name, which is their id written as a decimal number.
            // Status 0 presses OK, any other status Cancel.
            if (auto* button = window.findChild<QAbstractButton*>(QString::number(status == 0 ? Wnd::idOk : Wnd::idCancel)))
                button->click();
        });
        RunPackageDialog(ProgressWindow(), install, *row, choose);
        m_answerer.reset();
        return status;
    }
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
    // Noted before the window is made, since m_progress is no longer null when the picture is
    // taken. Only the first action is pictured, and by grab, because this window is not modal and
    // the helper waits for a modal one.
    const bool first = !m_progress;
    if (first)
        m_progress = std::make_unique<CProgressWindow>();
    m_progress->Show(ToQt(PropertyOf(install, u"ProductName")), ToQt(action));
    if (first && m_script)
        m_progress->grab().save(ShotPath("progress"));
}

void CWindowUserInterface::SetScript(std::shared_ptr<CScriptedUserInterface> script, const QString& shots)
{
    m_script = std::move(script);
    m_shots = shots;
}

QString CWindowUserInterface::ShotPath(const char* kind)
{
    // One counter serves all kinds, so the numbers give the order of the windows: a box and then a
    // folder choice become 01-box.png and 02-folder.png. The number is padded to two digits, and
    // from 100 on it has three.
    return QStringLiteral("%1/%2-%3.png").arg(m_shots).arg(++m_shot, 2, 10, QLatin1Char('0')).arg(QLatin1String(kind));
}

void CWindowUserInterface::Answer(const char* kind, std::function<void(QWidget& window)> act)
{
    // Takes the place of a helper still held. The picture's number is used up here, when the
    // helper is armed, not when the window appears.
    m_answerer = Wnd::PictureNextModal(ShotPath(kind), std::move(act));
}

QWidget* CWindowUserInterface::ProgressWindow() const
{
    // Null until the first ActionStarted; a package dialog opened before that has no owner.
    return m_progress.get();
}

void CWindowUserInterface::TakeLanguage(SessionHandle install)
{
    ELanguage language;
    // A ProductLanguage that is not a number becomes 0 in toInt. The variable is read only after
    // LanguageOfId has accepted the id; otherwise the texts keep their present language.
    if (LanguageOfId(ToQt(PropertyOf(install, u"ProductLanguage")).toInt(), language))
        SetTextLanguage(language);
}

// For example, level 3 with DISPLAY set gives true; with PAPERLY_INSTALL_ANSWERS set as well it
// gives false, until PAPERLY_INSTALL_SHOTS is set too. Level 2 gives false in every case.
bool WindowsWanted(int uiLevel)
{
    return uiLevel >= 3 && (!Set("PAPERLY_INSTALL_ANSWERS") || Set("PAPERLY_INSTALL_SHOTS")) &&
           (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
}

// QApplication keeps the reference to argc and the argv pointer, so both must outlive the returned
// object.
std::unique_ptr<QApplication> StartWindows(int& argc, char** argv, int uiLevel)
{
    if (!WindowsWanted(uiLevel))
        return nullptr;
    auto application = std::make_unique<QApplication>(argc, argv);
    InstallQtTexts();
    auto port = std::make_shared<CWindowUserInterface>();
    // Text that is not a number becomes 0 in strtoul, and 0 keeps the time asked for.
    if (const char* time = std::getenv("PAPERLY_INSTALL_PICTURE_MS"))
        port->SetPictureTime(std::uint32_t(std::strtoul(time, nullptr, 10)));
    // The engine's port is the answers file's here.
    if (auto script = std::dynamic_pointer_cast<CScriptedUserInterface>(UserInterface()))
        port->SetScript(script, QString::fromLocal8Bit(std::getenv("PAPERLY_INSTALL_SHOTS")));
    // Must follow the lookup above: afterwards UserInterface() would no longer give the scripted
    // port that is to be wrapped.
    SetUserInterface(port);
    return application;
}

} // namespace Installer::Window
