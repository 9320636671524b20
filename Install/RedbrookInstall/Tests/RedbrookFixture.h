// The fixture of the module's tests: a package built here, installations
// over it, the module loaded as the runner loads it, and a port that answers
// as scripted; the registry and the temporary folder in a temporary folder.
#pragma once

#include "MsiLog.h"

#include "Installer/Installer.h"
#include "Installer/PackageBuilder.h"
#include "Installer/UserInterface.h"

#include <Registry.h>
#include <UnicodeString.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace RedbrookTesting {

namespace fs = std::filesystem;
using Installer::Handle;

inline const std::string kModule = std::string(PROGRAM_DIR) + "/RedbrookInstall.so";
inline const std::string kRunner = std::string(PROGRAM_DIR) + "/paperly-install";

// The log's folder is found once a process: one temporary folder for the whole program.
inline const fs::path& ProcessTemp()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "paperly-redbrook-tmp-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("TMPDIR", pattern.c_str(), 1);
        // The switch too is read once a process: on, from a registry without the value.
        setenv("PAPERLY_REGISTRY", (pattern + "/registry").c_str(), 1);
        Msi::IsMsiLogEnabled();
        return fs::path(pattern);
    }();
    return folder;
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Narrow(const NObj::CUnicodeString& text)
{
    std::u16string wide(static_cast<const char16_t*>(text));
    return std::string(wide.begin(), wide.end());
}

// A port that answers as scripted and keeps the pictures it was shown.
class CTestPort : public Installer::CScriptedUserInterface {
public:
    explicit CTestPort(int width, int processId = 0) : CScriptedUserInterface({}, width), m_processId(processId) {}
    std::vector<Installer::CTopWindow> TopLevelWindows() override
    {
        return {{7, m_processId + 1, true, u"Another", u"X"}, {8, m_processId, false, u"Hidden", u"X"},
                {9, m_processId, true, u"Paperly Setup", u"MsiDialogCloseClass"}};
    }
    // The next of answers (then OK), after the hook has run.
    int MessageBox(Installer::WindowId, std::u16string_view text, std::u16string_view, std::uint32_t flags) override
    {
        boxes.emplace_back(text);
        boxFlags.push_back(flags);
        if (onBox)
            onBox(boxes.size());
        if (answers.empty())
            return 1;
        int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::optional<std::u16string> ChooseFolder(Installer::WindowId, std::u16string_view prompt, std::u16string_view start,
                                               std::uint32_t flags) override
    {
        folderPrompts.push_back({std::u16string(prompt), std::u16string(start), flags});
        return chosenFolder;
    }
    struct CFolderPrompt {
        std::u16string prompt, start;
        std::uint32_t flags;
    };
    std::vector<int> answers;
    std::function<void(std::size_t)> onBox;
    std::vector<std::uint32_t> boxFlags;
    std::vector<CFolderPrompt> folderPrompts;
    std::optional<std::u16string> chosenFolder;
    void ShowPicture(Installer::WindowId owner, std::span<const unsigned char> image, std::string_view format,
                     std::uint32_t milliseconds) override
    {
        pictures.push_back({owner, std::vector<unsigned char>(image.begin(), image.end()), std::string(format), milliseconds});
    }
    struct CPicture {
        Installer::WindowId owner;
        std::vector<unsigned char> bytes;
        std::string format;
        std::uint32_t milliseconds;
    };
    std::vector<CPicture> pictures;
    std::vector<std::u16string> boxes;

private:
    int m_processId;
};

class CRedbrookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "paperly-redbrook-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_temp = pattern;
        ProcessTemp();
        setenv("PAPERLY_REGISTRY", (m_temp / "registry").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (m_temp / "Windows").c_str(), 1);
        std::ofstream(m_temp / "p.txt") << "Property: ProductCode | {11111111-0000-4000-8000-00000000000A}\n"
                                           "Property: ProductName | Paperly\n"
                                           "Property: MsiHiddenProperties | PASSWORD;OTHER\n"
                                           "Property: PASSWORD | s3cret-value\n"
                                           "Directory: TARGETDIR | | SourceDir\n"
                                           "Feature: Main | | Main | | 1 | 1 | | 0\n"
                                           "CustomAction: One | 1 | Actions | GetScreenSize\n"
                                           "CustomAction: Two | 1 | Actions | ShowSplashScreen\n";
        ASSERT_EQ(Installer::BuildPackage((m_temp / "p.txt").string(), (m_temp / "p.msi").string(), false), "");
    }

    void TearDown() override
    {
        for (Handle handle : m_handles)
            Installer::CloseHandle(handle);
        Installer::SetUserInterface(nullptr);
        fs::remove_all(m_temp);
    }

    Handle Installation(std::vector<std::pair<std::u16string, std::u16string>> properties = {})
    {
        Handle install = 0;
        EXPECT_EQ(Installer::OpenInstallation((m_temp / "p.msi").string(), {}, properties, &install), Installer::Success);
        m_handles.push_back(install);
        return install;
    }

    Handle Deferred(std::u16string_view data, Installer::ERunMode mode = Installer::ModeScheduled)
    {
        Handle install = 0;
        EXPECT_EQ(Installer::OpenDeferredContext(mode, data, &install), Installer::Success);
        m_handles.push_back(install);
        return install;
    }

    static fs::path Log() { return ProcessTemp() / "QuorvelMsiLog.txt"; }

    // An installation of a package of these rows beside the standard ones.
    Handle PackageInstallation(const std::string& rows, std::vector<std::pair<std::u16string, std::u16string>> properties = {})
    {
        const std::string name = "q" + std::to_string(++m_packages);
        std::ofstream(m_temp / (name + ".txt")) << "Property: ProductCode | {11111111-0000-4000-8000-00000000000A}\n"
                                                   "Property: ProductName | Paperly\n"
                                                   "Directory: TARGETDIR | | SourceDir\n"
                                                << rows;
        EXPECT_EQ(Installer::BuildPackage((m_temp / (name + ".txt")).string(), (m_temp / (name + ".msi")).string(), false), "");
        Handle install = 0;
        EXPECT_EQ(Installer::OpenInstallation((m_temp / (name + ".msi")).string(), {}, properties, &install), Installer::Success);
        m_handles.push_back(install);
        return install;
    }

    static std::u16string Property(Handle install, std::u16string_view name)
    {
        std::u16string value(1024, u'\0');
        std::uint32_t size = 1024;
        Installer::GetProperty(install, name, value.data(), &size);
        return value.substr(0, size);
    }

    // The module's export of that name called on the installation.
    static std::uint32_t Call(const char* name, Handle install)
    {
        static void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto action = reinterpret_cast<std::uint32_t (*)(Handle)>(dlsym(module, name));
        EXPECT_NE(action, nullptr) << name;
        return action ? action(install) : 99;
    }

    // What the log gained while the function ran.
    template <class F>
    static std::string Logged(F&& run)
    {
        auto size = fs::exists(Log()) ? fs::file_size(Log()) : 0;
        run();
        return ReadAll(Log()).substr(size);
    }

    int m_packages = 0;

    // The runner on a package whose one action is the module's export, in a
    // process of its own with its own temporary folder; its exit code.
    int RunAction(const std::string& action, bool deferred, const std::string& answers)
    {
        fs::path folder = m_temp / ("run-" + std::to_string(++m_runs));
        fs::create_directories(folder / "tmp");
        std::ofstream(folder / "answers.txt") << answers;
        std::ofstream(folder / "p.txt")
            << "Property: ProductCode | {11111111-0000-4000-8000-00000000000A}\n"
               "Property: ProductName | Paperly\n"
               "Directory: TARGETDIR | | SourceDir\n"
               "Binary: Actions | @" << kModule << "\n"
               "CustomAction: Act | " << (deferred ? 1025 : 1) << " | Actions | " << action << "\n"
               "InstallExecuteSequence: InstallInitialize | | 100\n"
               "InstallExecuteSequence: Act | | 200\n"
               "InstallExecuteSequence: InstallFinalize | | 300\n";
        EXPECT_EQ(Installer::BuildPackage((folder / "p.txt").string(), (folder / "p.msi").string(), false), "");
        std::string command = "TMPDIR='" + (folder / "tmp").string() + "' PAPERLY_INSTALL_ANSWERS='" +
                              (folder / "answers.txt").string() + "' '" + kRunner + "' /i '" + (folder / "p.msi").string() +
                              "' /qn >/dev/null 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path RunLog() const { return m_temp / ("run-" + std::to_string(m_runs)) / "tmp/QuorvelMsiLog.txt"; }
    int m_runs = 0;

    static void SetLogSwitch(const std::optional<NRegistry::CValue>& value)
    {
        NRegistry::CKey key;
        ASSERT_EQ(key.Create(NRegistry::ERoot::CurrentUser, u"Software\\Quorvel\\Debug"), NRegistry::EStatus::Ok);
        if (value)
            key.WriteValue(u"EnableMsiLog", *value);
        else
            key.DeleteValue(u"EnableMsiLog");
    }

    fs::path m_temp;
    std::vector<Handle> m_handles;
};

// The module as the runner has it: loaded, one export called, unloaded.
struct CLoaded {
    void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ~CLoaded()
    {
        if (module)
            dlclose(module);
    }
    template <class F>
    F* Export(const char* name) const
    {
        return reinterpret_cast<F*>(dlsym(module, name));
    }
};

} // namespace RedbrookTesting
