#include "SetupApp.h"

#include "DebianPackages.h"
#include "FileVersion.h"
#include "StoreSetting.h"
#include "LanguageDialog.h"
#include "MessageSource.h"
#include "TransformLanguages.h"
#include "SupportedSystems.h"

#include "Installer/UserInterface.h"
#include "Texts.h"

#include <FileSystem.h>
#include <Languages.h>
#include <String.h>
#include <Process/Process.h>
#include <Unicode/CodePage.h>
#include <Unicode/Utf.h>
#include <NimboObjects.h>

#include <sys/acl.h>

#include <QAbstractButton>
#include <QApplication>
#include <Wnd/MessageBox.h>
#include <Wnd/ModalPicture.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Setup {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kIconStop = 0x10;
constexpr std::uint32_t kIconInformation = 0x40;
constexpr std::uint32_t kIconWarning = 0x30;
constexpr int kNotStarted = 17;
constexpr int kLogNotMoved = 18;
constexpr int kWaitLost = 19;
constexpr int kPackagesMissing = 23;
constexpr int kEscaped = 1603;
const char* const kRunner = "paperly-install";
const char* const kEngine = "libInstallerEngine.so";

struct CVersion {
    unsigned major = 0, minor = 0;
    bool operator<(const CVersion& other) const
    {
        return major != other.major ? major < other.major : minor < other.minor;
    }
};

// "major.minor", anything after a second "." ignored; unsigned decimals with blanks allowed.
bool ParseVersion(const std::string& text, CVersion& version)
{
    std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    std::size_t second = text.find('.', dot + 1);
    long long major = 0, minor = 0;
    if (!ParseNumber(text.substr(0, dot), major) || !ParseNumber(text.substr(dot + 1, second - dot - 1), minor)
        || major < 0 || minor < 0)
        return false;
    version = {unsigned(major), unsigned(minor)};
    return true;
}

std::u16string Wide(const std::string& text)
{
    return Unicode::ToUtf16(text, Unicode::AnsiCodePage());
}

std::string InstallerLocation()
{
    return CStoreSetting("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion", "Installer",
                         "InstallerLocation")
        .Get();
}

// The engine's version through its DllGetVersion; 0.0 when it cannot be asked.
CVersion InstalledEngineVersion(const std::string& folder)
{
    CVersion version;
    void* engine = dlopen((folder + "/" + kEngine).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine)
        return version;
    using TGetVersion = std::int32_t (*)(void*);
    if (auto get = reinterpret_cast<TGetVersion>(dlsym(engine, "DllGetVersion"))) {
        std::uint32_t info[5] = {20, 0, 0, 0, 0};
        if (get(info) == 0)
            version = {info[1], info[2]};
    }
    dlclose(engine);
    return version;
}

// The log keeps the folder's access list, else the folder's mode without execute bits and its group.
void TakeFolderRights(const std::string& folder, const std::string& file)
{
    if (acl_t acl = acl_get_file(folder.c_str(), ACL_TYPE_ACCESS)) {
        bool set = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl) == 0;
        acl_free(acl);
        if (set)
            return;
    }
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return;
    chmod(file.c_str(), status.st_mode & 0666);
    if (chown(file.c_str(), uid_t(-1), status.st_gid) != 0)
        return; // a group we are not in: the mode is what we can give
}

// The application the launcher made itself, which Main ends.
QApplication* g_application = nullptr;

// The window layer's application, made when a window is first shown; false
// where no window can be shown at all.
bool WindowsCanBeShown()
{
    if (QApplication::instance())
        return true;
    auto named = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("QT_QPA_PLATFORM"))
        return false;
    static int argc = 1;
    static char name[] = "Setup";
    static char* argv[] = {name, nullptr};
    g_application = new QApplication(argc, argv);
    // The boxes' buttons in the language of the locale, as the launcher's texts.
    Installer::Window::InstallQtTexts();
    return true;
}

// A run that no one sits at declines what a box offers.
int UnattendedAnswer(std::uint32_t flags)
{
    switch (flags & Wnd::mbTypeMask) {
    case Wnd::mbYesNo:
    case Wnd::mbYesNoCancel:
        return Wnd::idNo;
    case Wnd::mbOkCancel:
    case Wnd::mbRetryCancel:
        return Wnd::idCancel;
    default:
        return Installer::DefaultButton(flags);
    }
}

// Left to run after the launcher ends, so not a process object that kills
// it; the launcher's exit-code channel stays the launcher's.
bool StartDetached(const std::string& program, std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string channel = std::string(Process::kExitCodeChannel) + "=";
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with(channel))
            environment.push_back(*entry);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (const char* named = std::getenv(Process::kExitCodeChannel))
        if (int fd = std::atoi(named); fd > 2)
            posix_spawn_file_actions_addclose(&actions, fd);
    pid_t child = 0;
    bool started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace

CSetupApp::CSetupApp(const std::string& launcher, const std::vector<std::string>& arguments)
    : m_launcher(launcher), m_folder(fs::path(launcher).parent_path().string()),
      m_commandLine(JoinCommandLine(arguments)), m_resources(m_folder)
{
    std::uint16_t language = NObj::SystemDefaultLangId();
    if (m_resources.FindResourceLanguage(language))
        m_language = language;
}

int CSetupApp::Main()
{
    std::u16string report;
    try {
        Run();
    } catch (const CCheckFailure& failure) {
        // Every failure text is carried by ERR_SETUP.
        report = CMessageSource(m_resources).Format("ERR_SETUP", m_language, {failure.text});
        m_exitCode = failure.code;
    } catch (const CFileError& error) {
        report = FileErrorText(error);
        m_exitCode = kEscaped;
    } catch (const std::exception& error) {
        report = Wide(error.what());
        m_exitCode = kEscaped;
    }
    if (!report.empty()) {
        try {
            Show(report, kIconStop);
        } catch (const std::exception& error) {
            // A box that cannot be shown must not lose the code.
            std::fprintf(stderr, "%s\n", error.what());
        }
    }
    // Left to the exit handlers, the application would end after the window
    // system's parts it needs and take the exit code down with it.
    delete g_application;
    g_application = nullptr;
    return int(m_exitCode);
}

std::u16string CSetupApp::FileErrorText(const CFileError& error) const
{
    try {
        return SubstituteParameters(String(error.message), {Wide(error.path), Wide(std::to_string(kResponseFileDepth))});
    } catch (const std::logic_error&) {
        return Wide(error.path); // no module to give the text
    }
}

std::u16string CSetupApp::String(int number) const
{
    std::u16string text = m_resources.LoadResourceString(number, m_language);
    if (text.empty())
        text = m_resources.LoadResourceStringInLanguage(number, 1033);
    if (text.empty())
        throw std::logic_error("Setup: no string " + std::to_string(number));
    return text;
}

int CSetupApp::Show(const std::u16string& text, std::uint32_t flags)
{
    // The window layer's box where a window can be shown, else the installer's port (silent or scripted).
    if (!m_quiet && WindowsCanBeShown()) {
        const int answer = UnattendedAnswer(flags);
        auto picture = PictureNextWindow("box", [answer](QWidget& box) { Wnd::PressBoxButton(box, answer); });
        return Wnd::MessageBox(nullptr, QString::fromStdU16String(text), QString::fromStdU16String(m_title), int(flags));
    }
    if (!m_quiet)
        return Installer::UserInterface()->MessageBox(0, text, m_title, flags);
    std::printf("%s\r\n", Unicode::Utf16ToUtf8Lenient(text).c_str());
    std::fflush(stdout);
    return Installer::DefaultButton(flags);
}

std::unique_ptr<QObject> CSetupApp::PictureNextWindow(const char* kind, std::function<void(QWidget& window)> answer)
{
    const char* answers = std::getenv("PAPERLY_INSTALL_ANSWERS");
    const char* shots = std::getenv("PAPERLY_INSTALL_SHOTS");
    if (!answers || !*answers || !shots || !*shots)
        return nullptr;
    const QString path = QStringLiteral("%1/launcher-%2-%3.png")
                             .arg(QString::fromLocal8Bit(shots))
                             .arg(++m_pictures, 2, 10, QLatin1Char('0'))
                             .arg(QLatin1String(kind));
    return Wnd::PictureNextModal(path, std::move(answer));
}

void CSetupApp::Check(bool condition, int message)
{
    if (!condition)
        throw CCheckFailure{message, String(message)};
}

// What the product needs of the system is there before anything is installed.
void CSetupApp::CheckDebianPackages(const std::string& list)
{
    const std::vector<std::string> missing = MissingDebianPackages(PackageNames(list), DebianStatusFile());
    if (missing.empty())
        return;
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : " ") + name;
    throw CCheckFailure{kPackagesMissing, SubstituteParameters(String(kPackagesMissing), {Wide(names)})};
}

void CSetupApp::CheckWithCommandLine(bool condition, int message)
{
    if (!condition)
        throw CCheckFailure{message, Wide(m_commandLine) + u"\n\n" + String(message)};
}

void CSetupApp::Run()
{
    CSetupCommandLine commandLine(m_commandLine);
    CheckWithCommandLine(commandLine.valid, 3);
    auto is = [](const std::string& text, const char* value) { return text == value; };
    m_quiet = !commandLine.uiLevel.empty() && commandLine.uiLevel[0] == 'Q';
    m_advertise = is(commandLine.action, "J") || is(commandLine.action, "JM");
    m_admin = is(commandLine.action, "A");

    fs::path ini = fs::path(m_launcher).replace_extension("ini");
    Check(fs::is_regular_file(ini), 4);
    // The launcher's settings: its ini file as their store, each read once.
    auto setting = [&](const char* section, const std::string& key) {
        return CStoreSetting(ini.string(), section, key).Get();
    };
    auto flag = [&](const char* key, char letter) {
        std::string value = setting("Startup", key);
        return !value.empty() && (value[0] == letter || value[0] == letter - 'A' + 'a');
    };
    if (std::string product = setting("Startup", "Product"); !product.empty())
        m_title = Wide(product);
    m_languageDialogEnabled = !flag("EnableLangDlg", 'N');
    const NObj::CWindowsVersion system = NObj::GetWindowsVersion();
    const bool wait = !(flag("MultiDisk", 'Y') && !system.nt);
    const bool serverInstead = flag("SubstAdminModeBySERVERproperty", 'Y') && m_admin;

    std::string packageName = setting("Startup", "PackageName");
    Check(!packageName.empty(), 5);
    std::string package = (fs::path(m_folder) / packageName).string();
    Check(fs::is_regular_file(package), 6);

    const char* line = system.nt ? "WinNT" : "Win9X";
    CSupportedOperatingSystemsInfo supported(setting("SupportedOS", std::string(line) + "min"),
                                             setting("SupportedOS", std::string(line) + "max"));
    Check(supported.IsCurrentSystemSupported(), 13);
    CheckDebianPackages(setting("Startup", "DebianPackages"));

    std::string runner = EnsureInstallerEngine(setting("Startup", "MsiVersion"));

    std::uint16_t language = 0;
    if (!ChooseLanguage(commandLine, language)) {
        m_exitCode = -1;
        return;
    }
    std::string transform = language ? (fs::path(m_folder) / (std::to_string(language) + ".mst")).string() : "";
    std::string arguments = commandLine.msiexecArguments.empty() ? setting("Startup", "CmdLine")
                                                                  : commandLine.msiexecArguments;
    std::string action = serverInstead ? "I" : commandLine.action;
    std::string command = BuildMsiexecCommandLine(runner, action, package, transform, arguments, commandLine.uiLevel);
    std::string logPath;
    bool logCreated = AddLogOption(command, arguments, setting("Startup", "LogOptions"),
                                   fs::path(packageName).stem().string(), logPath);
    if (m_engineUpdated)
        command += " MSIUPDATEREBOOT=1";
    if (serverInstead)
        command += " SERVER=1";

    std::int64_t code = 0;
    if (!RunProcess(command, code, wait))
        Check(false, kNotStarted);
    // The installer's code is taken first: nothing after it may lose it.
    m_exitCode = wait ? code : 0;
    if (logCreated && wait)
        MoveLogToInstallFolder(logPath, setting("Startup", "ProductCode"));
    // The engine is a copy in the user's data folder: nothing waits for a
    // restart, and an installer never restarts the machine.
}

std::string CSetupApp::EnsureInstallerEngine(const std::string& required)
{
    CVersion wanted;
    Check(ParseVersion(required, wanted), 7);
    const bool nt = NObj::IsWindowsNT();
    std::string redistributable = (fs::path(m_folder) / (nt ? "InstmsiW.exe" : "InstmsiA.exe")).string();
    if (!fs::exists(redistributable))
        redistributable = fs::path(redistributable).replace_extension().string();
    std::string versionText;
    if (ReadFileVersionText(redistributable, versionText)) {
        CVersion offered;
        Check(ParseVersion(versionText, offered), 7);
        Check(!(offered < wanted), 7);
    }
    std::string location = InstallerLocation();
    std::string engineFolder = location.empty() ? m_folder : location;
    auto findRunner = [&] {
        std::string runner = (fs::path(engineFolder) / kRunner).string();
        return fs::is_regular_file(runner) ? runner : std::string();
    };
    if (InstalledEngineVersion(engineFolder) < wanted) {
        std::int64_t code = 0;
        bool updated = RunProcess("\"" + redistributable + "\" /c:\"msiinst /delayrebootq\"", code, true)
                       && (code == 0 || code == 3010);
        Check(updated, 8);
        m_engineUpdated = true;
        // The update may have put the engine into a folder of its own.
        if (std::string installed = InstallerLocation(); !installed.empty())
            engineFolder = installed;
        std::string runner = findRunner();
        Check(!runner.empty(), 8);
        return runner;
    }
    std::string runner = findRunner();
    return runner.empty() ? std::string(kRunner) : runner;
}

void CSetupApp::CheckLanguage(bool condition, int message, std::uint16_t fallback, std::uint16_t& language)
{
    if (condition)
        return;
    if (m_quiet || m_advertise || !m_languageDialogEnabled) {
        language = fallback;
        CheckWithCommandLine(fallback != 0, 12);
        return;
    }
    CheckWithCommandLine(false, message);
}

bool CSetupApp::ChooseLanguage(const CSetupCommandLine& commandLine, std::uint16_t& language)
{
    language = 0;
    std::vector<std::uint16_t> languages = GetTransformLanguages(m_folder);
    if (languages.empty())
        return true;
    if (languages.size() == 1) {
        language = languages[0];
        return true;
    }
    auto has = [&](std::uint16_t id) { return std::find(languages.begin(), languages.end(), id) != languages.end(); };
    std::uint16_t fallback = GetDefaultInstallationLanguage(languages, NObj::SystemDefaultLangId(), m_language);
    if (fallback && !IsDisplayable(fallback) && has(1033))
        fallback = 1033;
    if (commandLine.language) {
        language = commandLine.language;
        CheckLanguage(!GetLanguageName(language).empty(), 12, fallback, language);
        CheckLanguage(has(language), 9, fallback, language);
        CheckLanguage(IsDisplayable(language), 15, fallback, language);
        return true;
    }
    if (!m_quiet && !m_advertise && m_languageDialogEnabled && WindowsCanBeShown()) {
        const std::uint16_t dialogLanguage = m_resources.Override() ? m_resources.Override() : m_language;
        std::uint16_t preselected = fallback;
        while (true) {
            CSelectLanguageDialog dialog(m_resources, dialogLanguage, languages, preselected);
            // The answers are the runner's: the launcher's dialog is taken as it opens.
            auto picture = PictureNextWindow("language", [](QWidget& window) {
                if (auto* ok = window.findChild<QAbstractButton*>(QString::number(Wnd::idOk)))
                    ok->click();
            });
            int result = dialog.DoModal(nullptr);
            if (result == -1)
                break; // no template: the default, as if OK had been pressed
            if (result != 1)
                return false;
            language = dialog.Selected();
            if (IsDisplayable(language))
                return true;
            Show(SubstituteParameters(String(16), {Wide(GetLanguageName(language))}), kIconInformation);
            preselected = language;
        }
    }
    CheckWithCommandLine(fallback != 0, 12);
    language = fallback;
    return true;
}

bool CSetupApp::AddLogOption(std::string& command, const std::string& arguments, const std::string& options,
                             const std::string& packageName, std::string& logPath)
{
    // The user's own log option, never a path of ours that happens to hold "/l".
    if (options.empty() || HasLogOption(arguments))
        return false;
    const char* temp = std::getenv("TMPDIR");
    fs::path folder = temp && *temp ? temp : "/tmp";
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    logPath = NObj::FileSystem::SpellPathAsOnDisk(NObj::CString((folder / (packageName + ".log")).string().c_str())).Ptr();
    command += " /L" + options + " \"" + logPath + "\"";
    return true;
}

void CSetupApp::MoveLogToInstallFolder(const std::string& logPath, const std::string& productCode)
{
    std::string folder =
        productCode.empty()
            ? std::string()
            : CStoreSetting("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", productCode,
                            "InstallLocation")
                  .Get();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error) || !fs::is_regular_file(logPath, error))
        return;
    fs::path target = fs::path(folder) / fs::path(logPath).filename();
    fs::rename(logPath, target, error);
    if (error) {
        // Across file systems: a copy, then the source goes.
        fs::copy_file(logPath, target, fs::copy_options::overwrite_existing, error);
        if (!error)
            fs::remove(logPath, error);
    }
    if (error) {
        // The installer's code stands; the user learns where the log stayed.
        Show(SubstituteParameters(String(kLogNotMoved), {Wide(logPath)}), kIconWarning);
        return;
    }
    TakeFolderRights(folder, target.string());
}

bool CSetupApp::RunProcess(const std::string& command, std::int64_t& exitCode, bool wait)
{
    if (command.empty())
        throw std::logic_error("RunProcess: empty command line");
    exitCode = 0;
    std::vector<std::string> arguments = Process::SplitCommandLine(command);
    std::string program = Process::FindProgram(arguments.front());
    if (program.empty())
        return false;
    if (!wait)
        return StartDetached(program, arguments);
    Process::CProcess process;
    Process::CStartOptions options;
    options.exitCodeChannel = true;
    arguments.erase(arguments.begin()); // the program's own path is argv[0]
    if (process.Start(program, arguments, options) != 0)
        return false;
    Process::CExit exit;
    // The installer may ask the user for as long as the user takes, but a
    // program that can no longer be waited for has ended unseen.
    while (!process.Wait(std::chrono::hours(24), exit))
        Check(process.IsRunning(), kWaitLost);
    exitCode = exit.reported;
    return true;
}

} // namespace Setup
