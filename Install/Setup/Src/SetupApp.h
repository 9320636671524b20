// The launcher's main sequence: the command line and the ini file beside it,
// the supported systems, the installer engine's version, the installation
// language, the runner started and waited for, its log moved into the
// product's folder, its exit code handed back whole.
#pragma once

#include "CommandLine.h"
#include "ResourceSets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace Setup {

// A failed check: its message number is the exit code.
struct CCheckFailure {
    int code;
    std::u16string text;
};

class CSetupApp {
public:
    // launcher: the program file's path; arguments as the program got them.
    CSetupApp(const std::string& launcher, const std::vector<std::string>& arguments);

    // The exit code.
    int Main();

private:
    void Run();
    void Check(bool condition, int message);
    void CheckWithCommandLine(bool condition, int message);
    void CheckDebianPackages(const std::string& list);
    std::u16string String(int number) const;
    // The text of a refused response file, in the application language.
    std::u16string FileErrorText(const CFileError& error) const;
    int Show(const std::u16string& text, std::uint32_t flags);
    // On a run the runner's answers file scripts, with PAPERLY_INSTALL_SHOTS
    // naming a folder: the next window is pictured there as
    // "launcher-NN-<kind>.png" and answered; nothing otherwise.
    std::unique_ptr<QObject> PictureNextWindow(const char* kind, std::function<void(QWidget& window)> answer);

    std::string EnsureInstallerEngine(const std::string& required);
    bool ChooseLanguage(const CSetupCommandLine& commandLine, std::uint16_t& language);
    void CheckLanguage(bool condition, int message, std::uint16_t fallback, std::uint16_t& language);
    // arguments: the further arguments the user gave, where a log option of his own stands.
    bool AddLogOption(std::string& command, const std::string& arguments, const std::string& options,
                      const std::string& packageName, std::string& logPath);
    void MoveLogToInstallFolder(const std::string& logPath, const std::string& productCode);
    // Starts the program of the command line; false when it did not start.
    // A waited-for program that can no longer be waited for fails the check 19.
    bool RunProcess(const std::string& command, std::int64_t& exitCode, bool wait);

    std::string m_launcher;
    std::string m_folder;
    std::string m_commandLine;
    CResourceSets m_resources;
    std::uint16_t m_language = 1033;
    std::u16string m_title = u"Setup";
    bool m_quiet = false;
    bool m_advertise = false;
    bool m_admin = false;
    bool m_engineUpdated = false;
    bool m_languageDialogEnabled = true;
    std::int64_t m_exitCode = 0;
    int m_pictures = 0;
};

} // namespace Setup
