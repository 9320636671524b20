// The launcher run as a program from a folder of its own with its ini file,
// its package and transforms, and a fake runner, redistributable and restart
// command that record their arguments and end with a chosen code (the restart
// command only to show that nothing calls it).
#include <gtest/gtest.h>

#include "Installer/PackageBuilder.h"

#include <Registry.h>

#include <sys/acl.h>
#include <acl/libacl.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct CRun {
    std::int64_t code = -100;
    std::string out;
    std::string err;
    std::string reported; // what came through the exit-code channel
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "paperly-launcher-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_temp = pattern;
        m_folder = m_temp / "media";
        fs::create_directories(m_folder);
        fs::create_directories(m_temp / "tmp");
        fs::create_directories(m_temp / "path");
        fs::copy_file(fs::path(PROGRAM_DIR) / "Setup", m_folder / "Setup");
        for (const char* name : {"PaperlyRes0.so", "PaperlyRes18.so", "libInstallerEngine.so"})
            fs::create_symlink(fs::path(PROGRAM_DIR) / name, m_folder / name);
        fs::copy_file(FAKE_INSTALLER, m_folder / "paperly-install");
        fs::copy_file(FAKE_INSTALLER, m_folder / "InstmsiW");
        fs::copy_file(FAKE_INSTALLER, m_folder / "InstmsiA");
        fs::copy_file(FAKE_INSTALLER, m_temp / "path" / "systemctl");
        std::ofstream(m_folder / "p.msi") << "package";
        m_ini = {{"PackageName", "p.msi"}, {"MsiVersion", "3.1"}};
        m_env = {{"PAPERLY_REGISTRY", (m_temp / "registry").string()},
                 {"TMPDIR", (m_temp / "tmp").string()},
                 {"PAPERLY_FAKE_RECORD", (m_temp / "record").string()},
                 {"PATH", (m_temp / "path").string()},
                 {"LD_LIBRARY_PATH", PROGRAM_DIR},
                 {"LANG", "en_US.UTF-8"},
                 {"LC_ALL", ""},
                 {"QT_QPA_PLATFORM", ""}, // no window can be shown: no dialog waits
                 {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""},
                 {"PAPERLY_WINDOWS_VERSION", "nt 5.1.2"},
                 {"PAPERLY_INSTALL_ANSWERS", (m_temp / "answers").string()}};
        Answers("");
    }
    void TearDown() override { fs::remove_all(m_temp); }

    void WriteIni(const std::string& extra = "")
    {
        std::ofstream ini(m_folder / "Setup.ini");
        ini << "[Startup]\n";
        for (const auto& [key, value] : m_ini)
            ini << key << "=" << value << "\n";
        ini << extra;
    }
    // The boxes a run without /q shows, in order: "message | text | answer" lines.
    void Answers(const std::string& lines) { std::ofstream(m_temp / "answers") << lines; }

    CRun Run(const std::vector<std::string>& arguments)
    {
        int channel[2];
        EXPECT_EQ(pipe(channel), 0);
        fs::path out = m_temp / "stdout", err = m_temp / "stderr";
        pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            for (const auto& [name, value] : m_env)
                if (value.empty())
                    unsetenv(name.c_str());
                else
                    setenv(name.c_str(), value.c_str(), 1);
            setenv("PAPERLY_EXIT_CODE_FD", std::to_string(channel[1]).c_str(), 1);
            if (m_childrenCollectedBySystem)
                signal(SIGCHLD, SIG_IGN); // kept across exec: the launcher's children vanish unwaited
            std::string program = (m_folder / "Setup").string();
            std::vector<char*> argv{program.data()};
            std::vector<std::string> copies(arguments);
            for (std::string& argument : copies)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(channel[1]);
        std::string reported;
        char buffer[64];
        while (ssize_t n = read(channel[0], buffer, sizeof buffer)) {
            if (n < 0)
                break;
            reported.append(buffer, std::size_t(n));
        }
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        CRun run;
        run.reported = reported;
        run.code = reported.empty() ? -200 : std::int64_t(std::stoll(reported));
        if (run.code == 4294967295LL)
            run.code = -1;
        run.out = ReadAll(out);
        run.err = ReadAll(err);
        return run;
    }

    // Every program the run started: its name and arguments.
    std::vector<std::vector<std::string>> Started()
    {
        std::vector<std::vector<std::string>> started;
        std::ifstream in(m_temp / "record");
        std::string line;
        while (std::getline(in, line))
            if (line == "--")
                started.emplace_back();
            else if (!started.empty())
                started.back().push_back(line);
        return started;
    }

    std::vector<std::string> RunnerArguments()
    {
        for (const auto& program : Started())
            if (program.front() == "paperly-install")
                return program;
        return {};
    }

    static std::string Joined(const std::vector<std::string>& arguments)
    {
        std::string joined;
        for (const std::string& argument : arguments)
            joined += (joined.empty() ? "" : "|") + argument;
        return joined;
    }

    // The product's install folder in the registry, where the log goes.
    void RegisterInstallLocation(const std::string& code, const fs::path& folder)
    {
        setenv("PAPERLY_REGISTRY", m_env["PAPERLY_REGISTRY"].c_str(), 1);
        NRegistry::CKey key;
        ASSERT_EQ(key.Create(NRegistry::ERoot::LocalMachine,
                             u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::u16string(code.begin(), code.end())),
                  NRegistry::EStatus::Ok);
        const std::string path = folder.string();
        ASSERT_EQ(key.WriteString(u"InstallLocation", std::u16string(path.begin(), path.end())), NRegistry::EStatus::Ok);
    }

    fs::path m_temp, m_folder;
    bool m_childrenCollectedBySystem = false;
    std::map<std::string, std::string> m_ini;
    std::map<std::string, std::string> m_env;
};

TEST_F(CLauncherTest, FailedChecksEndWithTheirNumber)
{
    // No ini file: the message on standard output under /q, the number as the code.
    CRun run = Run({"/q"});
    EXPECT_EQ(run.code, 4);
    EXPECT_NE(run.out.find("Initialization file of the setup program not found."), std::string::npos) << run.out;

    struct CCase {
        const char* name;
        std::map<std::string, std::string> ini;
        int code;
    };
    const CCase cases[] = {
        {"no package name", {{"PackageName", ""}}, 5},
        {"package missing", {{"PackageName", "other.msi"}}, 6},
        {"version unreadable", {{"MsiVersion", "x"}}, 7},
        {"redistributable older than required", {{"MsiVersion", "3.5"}}, 7},
        {"system below the range", {{"WinNTmin", "5.1.3"}}, 13},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = m_ini;
        std::string os;
        for (const auto& [key, value] : c.ini)
            if (key.starts_with("Win"))
                os += key + "=" + value + "\n";
            else
                m_ini[key] = value;
        WriteIni(os.empty() ? "" : "[SupportedOS]\n" + os);
        CRun failed = Run({"/qn"});
        EXPECT_EQ(failed.code, c.code);
        EXPECT_FALSE(failed.out.empty());
        m_ini = saved;
    }
    EXPECT_TRUE(RunnerArguments().empty());

    // Without /q the box shows it, titled by "Product".
    m_ini["Product"] = "Paperly 6";
    m_ini["PackageName"] = "";
    WriteIni();
    Answers("message | Error reading the initialization file | IDOK\n");
    run = Run({});
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(run.out, "");
    // A response file refused is a failure, 1603 and not 0, that says why.
    const std::string missing = (m_temp / "missing.txt").string(), self = (m_temp / "self.txt").string();
    std::ofstream(self) << "/qb @" << self;
    const struct {
        std::string file, text;
    } refused[] = {
        {missing, "The response file " + missing + " cannot be read."},
        {self, "The response file " + self + " names itself, directly or through another response file."},
    };
    // The command line is split before its /q is read: the box shows it.
    for (const auto& r : refused) {
        Answers("message | " + r.text + " | IDOK\n");
        run = Run({"/q", "@" + r.file});
        EXPECT_EQ(run.code, 1603);
        EXPECT_EQ(run.err, "") << "the box showed another text";
    }
    // A bad command line: message 3 with the command line above it.
    Answers("message | Invalid parameters in the command line. | IDOK\n");
    EXPECT_EQ(Run({"/f"}).code, 3);
}

TEST_F(CLauncherTest, RunsTheInstallerAndHandsItsCodeBackWhole)
{
    WriteIni();
    for (const char* code : {"0", "1602", "1603", "3010"}) {
        SCOPED_TRACE(code);
        m_env["PAPERLY_FAKE_CODE_paperly_install"] = code;
        EXPECT_EQ(Run({"/qb", "/v", "/qn", "ALLUSERS=1"}).code, std::stoll(code));
    }
    EXPECT_EQ(Joined(RunnerArguments()),
              "paperly-install|/I|" + (m_folder / "p.msi").string() + "|/QB|/qn|ALLUSERS=1");
    // An equal engine is not updated.
    for (const auto& program : Started())
        EXPECT_EQ(program.front(), "paperly-install");
}

TEST_F(CLauncherTest, AnAdministrativeInstallCanBeANormalOneWithServer)
{
    m_ini["SubstAdminModeBySERVERproperty"] = "yes";
    WriteIni();
    EXPECT_EQ(Run({"/a", "/q"}).code, 0);
    EXPECT_EQ(Joined(RunnerArguments()), "paperly-install|/I|" + (m_folder / "p.msi").string() + "|/Q|SERVER=1");
}

TEST_F(CLauncherTest, AnOlderEngineIsUpdatedFirst)
{
    m_ini["MsiVersion"] = "3.2";
    WriteIni();
    m_env["PAPERLY_FAKE_CODE_InstmsiW"] = "3010";
    // Even a user who would say Yes is never asked to restart, and nothing restarts
    // the machine: the stand-in systemctl on PATH records any call.
    Answers("message | New version of Microsoft Windows Installer installed. | IDYES\n");
    const CRun run = Run({});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.find("restart"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("restart"), std::string::npos) << run.err;
    auto started = Started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(Joined(started[0]), "InstmsiW|/c:msiinst /delayrebootq");
    EXPECT_EQ(started[1].back(), "MSIUPDATEREBOOT=1");
    for (const auto& program : started)
        EXPECT_NE(program.front(), "systemctl");

    // A failing update is message 8; no runner starts.
    fs::remove(m_temp / "record");
    m_env["PAPERLY_FAKE_CODE_InstmsiW"] = "1603";
    EXPECT_EQ(Run({"/q"}).code, 8);
    EXPECT_EQ(Started().size(), 1u);
}

TEST_F(CLauncherTest, WithoutARunnerTheInstallationCannotStart)
{
    WriteIni();
    fs::remove(m_folder / "paperly-install");
    CRun run = Run({"/q"});
    EXPECT_EQ(run.code, 17);
    EXPECT_NE(run.out.find("The installation program could not be started."), std::string::npos);
}

TEST_F(CLauncherTest, OnWindows9xWithMultiDiskItDoesNotWait)
{
    m_ini["MultiDisk"] = "Y";
    WriteIni();
    m_env["PAPERLY_WINDOWS_VERSION"] = "9x 4.10";
    m_env["PAPERLY_FAKE_CODE_paperly_install"] = "1603";
    // The runner left to run does not answer through the launcher's channel.
    EXPECT_EQ(Run({"/q"}).reported, "0\n");
    m_env["PAPERLY_WINDOWS_VERSION"] = "nt 5.1";
    EXPECT_EQ(Run({"/q"}).code, 1603);
}

TEST_F(CLauncherTest, TheLogMovesIntoTheProductsFolderWithItsRights)
{
    const std::string code = "{11111111-0000-4000-8000-0000000000C1}";
    m_ini["LogOptions"] = "*v";
    m_ini["ProductCode"] = code;
    WriteIni();
    fs::path installed = m_temp / "Program Files" / "Paperly";
    fs::create_directories(installed);
    acl_t acl = acl_from_text("u::rwx,g::r-x,g:65534:rwx,m::rwx,o::---");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(acl_set_file(installed.c_str(), ACL_TYPE_ACCESS, acl), 0);
    acl_free(acl);
    RegisterInstallLocation(code, installed);
    m_env["PAPERLY_FAKE_CODE_paperly_install"] = "1603";
    EXPECT_EQ(Run({"/q"}).code, 1603);
    auto runner = RunnerArguments();
    ASSERT_GE(runner.size(), 2u);
    EXPECT_EQ(runner[runner.size() - 2], "/L*v");
    EXPECT_EQ(runner.back(), (m_temp / "tmp" / "p.log").string());
    EXPECT_FALSE(fs::exists(m_temp / "tmp" / "p.log"));
    ASSERT_EQ(ReadAll(installed / "p.log"), "log");
    acl_t moved = acl_get_file((installed / "p.log").c_str(), ACL_TYPE_ACCESS);
    ASSERT_NE(moved, nullptr);
    char* text = acl_to_any_text(moved, nullptr, ',', TEXT_NUMERIC_IDS);
    EXPECT_STREQ(text, "user::rwx,group::r-x,group:65534:rwx,mask::rwx,other::---");
    acl_free(text);
    acl_free(moved);

    // A log that cannot be moved stays, with a warning; the installer's code stands.
    fs::remove(installed / "p.log");
    fs::create_directories(installed / "p.log" / "taken");
    CRun kept = Run({"/q"});
    EXPECT_EQ(kept.code, 1603);
    EXPECT_NE(kept.out.find("The installation log could not be moved into the program folder."), std::string::npos)
        << kept.out;
    EXPECT_EQ(ReadAll(m_temp / "tmp" / "p.log"), "log");

    // A log option of the runner's own after /V: no second one, nothing moved.
    fs::remove(m_temp / "record");
    EXPECT_EQ(Run({"/q", "/v", "/l*v", (m_temp / "x.log").string()}).code, 1603);
    runner = RunnerArguments();
    EXPECT_EQ(std::count_if(runner.begin(), runner.end(), [](const std::string& a) { return a.starts_with("/l") || a.starts_with("/L"); }), 1);
}

TEST_F(CLauncherTest, FoldersBeginningWithLKeepTheLog)
{
    // The launcher in /…/lib, the temporary folder /…/local, the product in /…/lena.
    fs::rename(m_folder, m_temp / "lib");
    m_folder = m_temp / "lib";
    fs::create_directories(m_temp / "local");
    m_env["TMPDIR"] = (m_temp / "local").string();
    const fs::path installed = m_temp / "lena";
    fs::create_directories(installed);
    const std::string code = "{11111111-0000-4000-8000-0000000000C2}";
    RegisterInstallLocation(code, installed);
    m_ini["LogOptions"] = "*v";
    m_ini["ProductCode"] = code;
    m_ini["CmdLine"] = "INSTALLDIR=/usr/local/lib";
    WriteIni();
    EXPECT_EQ(Run({"/q"}).code, 0);
    const auto runner = RunnerArguments();
    ASSERT_GE(runner.size(), 2u);
    EXPECT_EQ(runner[runner.size() - 2], "/L*v");
    EXPECT_EQ(runner.back(), (m_temp / "local" / "p.log").string());
    EXPECT_EQ(ReadAll(installed / "p.log"), "log");
}

TEST_F(CLauncherTest, ARunnerThatVanishesEndsTheWait)
{
    WriteIni();
    m_childrenCollectedBySystem = true;
    CRun run = Run({"/q"});
    EXPECT_EQ(run.code, 19);
    EXPECT_NE(run.out.find("The setup program could not wait for the installation program to end."), std::string::npos)
        << run.out;
}

TEST_F(CLauncherTest, TheInstallationLanguageFromTheTransforms)
{
    WriteIni();
    for (const char* name : {"1033.mst", "1063.mst", "99999.mst"})
        std::ofstream(m_folder / name) << "";
    struct CCase {
        const char* name;
        const char* lang;
        const char* codePage;
        std::vector<std::string> arguments;
        std::int64_t code;
        const char* transform; // "" for none
        const char* answers;
        const char* out;
    };
    const CCase cases[] = {
        {"Lithuanian system", "lt_LT.UTF-8", "", {"/q"}, 0, "1063.mst", "", ""},
        {"English system", "en_US.UTF-8", "", {"/q"}, 0, "1033.mst", "", ""},
        {"Lithuanian not displayable", "lt_LT.UTF-8", "1252", {"/q"}, 0, "1033.mst", "", ""},
        {"/L1063 not displayable", "en_US.UTF-8", "1252", {"/L1063"}, 15, "",
         "message | do not support the interface language | IDOK\n", ""},
        {"/L1063 not displayable, quiet", "en_US.UTF-8", "1252", {"/L1063", "/q"}, 0, "1033.mst", "", ""},
        {"/L1040 without a transform", "en_US.UTF-8", "", {"/L1040"}, 9, "",
         "message | not supported by this version | IDOK\n", ""},
        {"/L1040 in Lithuanian", "lt_LT.UTF-8", "", {"/L1040"}, 9, "",
         "message | nepalaikoma šios programos versijos | IDOK\n", ""},
        {"/L12 no language", "en_US.UTF-8", "", {"/L12", "/qb"}, 0, "1033.mst", "", ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_temp / "record");
        m_env["LANG"] = c.lang;
        m_env["PAPERLY_ANSI_CODEPAGE"] = c.codePage;
        Answers(c.answers);
        CRun run = Run(c.arguments);
        EXPECT_EQ(run.code, c.code) << run.out;
        auto runner = RunnerArguments();
        std::string joined = Joined(runner);
        if (*c.transform)
            EXPECT_NE(joined.find("TRANSFORMS=" + (m_folder / c.transform).string()), std::string::npos) << joined;
        else
            EXPECT_TRUE(runner.empty()) << joined;
    }
    // One transform is taken whatever /L says, without a message.
    fs::remove(m_folder / "1033.mst");
    fs::remove(m_folder / "1063.mst");
    std::ofstream(m_folder / "1031.mst") << "";
    m_env["LANG"] = "en_US.UTF-8";
    m_env["PAPERLY_ANSI_CODEPAGE"] = "";
    Answers("");
    fs::remove(m_temp / "record");
    EXPECT_EQ(Run({"/L1063"}).code, 0);
    EXPECT_NE(Joined(RunnerArguments()).find("TRANSFORMS=" + (m_folder / "1031.mst").string()), std::string::npos);
    // No usable transform: no TRANSFORMS at all.
    fs::remove(m_folder / "1031.mst");
    fs::remove(m_temp / "record");
    EXPECT_EQ(Run({"/q"}).code, 0);
    EXPECT_EQ(Joined(RunnerArguments()).find("TRANSFORMS"), std::string::npos);
}

TEST_F(CLauncherTest, TheRealRunnerInstallsWithTheChosenTransform)
{
    fs::remove(m_folder / "paperly-install");
    fs::create_symlink(fs::path(PROGRAM_DIR) / "paperly-install", m_folder / "paperly-install");
    std::ofstream(m_temp / "p.txt") << "Property: ProductCode | {11111111-0000-4000-8000-0000000000D1}\n"
                                       "Property: ProductName | Paperly\n"
                                       "Directory: TARGETDIR | | SourceDir\n"
                                       "Feature: Main | | Main | | 1 | 1 | | 0\n";
    ASSERT_EQ(Installer::BuildPackage((m_temp / "p.txt").string(), (m_folder / "p.msi").string(), false), "");
    for (const char* language : {"1033", "1063"}) {
        std::ofstream(m_temp / "t.txt") << "Property: ProductName | Paperly " << language << "\n";
        ASSERT_EQ(Installer::BuildPackage((m_temp / "t.txt").string(),
                                          (m_folder / (std::string(language) + ".mst")).string(), true),
                  "");
    }
    m_ini["CmdLine"] = "--dump \"" + (m_temp / "dump.json").string() + "\"";
    m_ini["LogOptions"] = "*v";
    WriteIni();
    m_env["LANG"] = "lt_LT.UTF-8";
    m_env["PAPERLY_WINDOWS_DIR"] = (m_temp / "Windows").string();
    EXPECT_EQ(Run({"/qn"}).code, 0);
    EXPECT_NE(ReadAll(m_temp / "dump.json").find("\"Paperly 1063\""), std::string::npos);
    EXPECT_FALSE(ReadAll(m_temp / "tmp" / "p.log").empty());
}

} // namespace
