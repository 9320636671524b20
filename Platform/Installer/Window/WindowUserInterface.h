// The installer's user interface in windows of the window layer: boxes, the
// folder choice, the module's list dialogs, the picture, the package's
// dialogs and a progress window that names each action.
#pragma once

#include "Installer/UserInterface.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace Installer::Window {

class CProgressWindow;

class CWindowUserInterface : public IUserInterface {
public:
    CWindowUserInterface();
    ~CWindowUserInterface() override;

    std::vector<CTopWindow> TopLevelWindows() override;
    int MessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption, std::uint32_t flags) override;
    std::optional<std::u16string> ChooseFolder(WindowId owner, std::u16string_view prompt,
                                               std::u16string_view startFolder, std::uint32_t flags) override;
    int ModuleDialog(WindowId owner, const NObjDialog& dialog, CDialogContent& content) override;
    void ShowPicture(WindowId owner, std::span<const unsigned char> image, std::string_view format,
                     std::uint32_t milliseconds) override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    std::uint32_t PackageDialog(SessionHandle install, std::u16string_view name) override;
    void BringToFront(WindowId window) override;
    void ActionStarted(SessionHandle install, std::u16string_view action) override;

    // A picture stays this long instead of the time asked for (tests); 0 keeps the time asked for.
    void SetPictureTime(std::uint32_t milliseconds) { m_pictureTime = milliseconds; }
    // Each window is shown, pictured into the folder ("01-box.png", ...) and
    // answered as the script says, so that a run on a virtual display leaves
    // a picture of every window without anyone at it.
    void SetScript(std::shared_ptr<CScriptedUserInterface> script, const QString& shots);
    // The progress window once an action has begun.
    QWidget* ProgressWindow() const;

private:
    void TakeLanguage(SessionHandle install);
    std::optional<std::u16string> RunFolderDialog(WindowId owner, std::u16string_view prompt,
                                                  std::u16string_view startFolder);
    // With a script: the next modal window is pictured as kind, then act answers it.
    void Answer(const char* kind, std::function<void(QWidget& window)> act);
    QString ShotPath(const char* kind);

    std::shared_ptr<CScriptedUserInterface> m_script;
    QString m_shots;
    int m_shot = 0;
    std::unique_ptr<QObject> m_answerer;
    std::unique_ptr<CProgressWindow> m_progress;
    std::uint32_t m_pictureTime = 0;
};

// The window of this process with that id; null for none.
QWidget* WindowOf(WindowId id);
WindowId IdOf(const QWidget* window);

// Whether a run at the level shows windows: 3 to 5 where they can be shown
// (a display, or a Qt platform named by QT_QPA_PLATFORM), unless an answers
// file scripts the run without PAPERLY_INSTALL_SHOTS naming a folder for
// the windows' pictures.
bool WindowsWanted(int uiLevel);

// Windows at UILevel 3 to 5 where they can be shown (a display, or a Qt
// platform named by QT_QPA_PLATFORM) and no answers file scripts the run:
// the application and the port, which the caller keeps for the run;
// nothing otherwise. PAPERLY_INSTALL_PICTURE_MS shortens the picture.
// With an answers file the windows are pictured and answered by it.
std::unique_ptr<QApplication> StartWindows(int& argc, char** argv, int uiLevel);

} // namespace Installer::Window
