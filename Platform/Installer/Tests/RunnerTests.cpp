// The package runner paperly-install as the setup launcher starts it: a real
// child process with the exit-code channel, on packages of the package
// builder, with its home, XDG folders, temporary folder and registry here.
#include "InstallerFixture.h"

#include "Installer/ProductStore.h"

#include "../Runner/Condition.h"
#include "../Runner/Desktop.h"

#include <Process/Process.h>
#include <Registry.h>

#include <csignal>
#include <map>
#include <set>
#include <sys/stat.h>

namespace Installer {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRunner = std::string(PROGRAM_DIR) + "/paperly-install";
const std::string kModules = std::string(PROGRAM_DIR) + "/../tests/Modules";

const std::u16string kCodeA = u"{11111111-0000-4000-8000-00000000000A}";
const std::u16string kCodeB = u"{11111111-0000-4000-8000-00000000000B}";
const std::u16string kCodeC = u"{11111111-0000-4000-8000-00000000000C}";
const char* const kUpgradeCode = "{22222222-0000-4000-8000-000000000001}";
const char* const kSecret = "hunter2-secret";

std::string U8(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder with its mode and bytes.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!fs::exists(root, error))
        return files;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat status {};
        lstat(it->path().c_str(), &status);
        std::string kind = S_ISDIR(status.st_mode) ? "dir" : ReadAll(it->path());
        files[fs::relative(it->path(), root).string()] = std::to_string(status.st_mode & 07777) + " " + kind;
    }
    return files;
}

struct CPackage {
    std::u16string code = kCodeA;
    std::string version = "1.0.0";
    std::string lines; // more rows: actions, sequences, upgrade rows
    std::string execute = "standard";
};

const char* const kStandardSequence = R"(InstallExecuteSequence: FindRelatedProducts | | 100
InstallExecuteSequence: CostInitialize | | 800
InstallExecuteSequence: CostFinalize | | 1000
InstallExecuteSequence: InstallValidate | | 1400
InstallExecuteSequence: InstallInitialize | | 1500
InstallExecuteSequence: RemoveShortcuts | | 3200
InstallExecuteSequence: RemoveFiles | | 3500
InstallExecuteSequence: RemoveRegistryValues | | 3600
InstallExecuteSequence: InstallFiles | | 4000
InstallExecuteSequence: CreateShortcuts | | 4500
InstallExecuteSequence: WriteRegistryValues | | 5000
InstallExecuteSequence: RegisterProduct | | 6100
InstallExecuteSequence: PublishFeatures | | 6300
InstallExecuteSequence: PublishProduct | | 6400
InstallExecuteSequence: RemoveExistingProducts | | 6500
InstallExecuteSequence: InstallFinalize | | 6600
)";

class CRunnerTest : public CInstallerTest {
protected:
    void SetUp() override
    {
        CInstallerTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"})
            if (const char* value = std::getenv(name))
                m_saved[name] = value;
        m_home = m_temp / "home";
        fs::create_directories(m_home);
        fs::create_directories(m_temp / "tmp");
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / ".local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_home / ".cache").c_str(), 1);
        setenv("TMPDIR", (m_temp / "tmp").c_str(), 1);
        setenv("PAPERLY_TEST_ACTIONS_LOG", (m_temp / "actions.log").c_str(), 1);
        unsetenv("PAPERLY_INSTALL_KILL_AT");
    }

    void TearDown() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
            if (m_saved.contains(name))
                setenv(name, m_saved[name].c_str(), 1);
            else
                unsetenv(name);
        }
        unsetenv("PAPERLY_TEST_ACTIONS_LOG");
        unsetenv("PAPERLY_INSTALL_KILL_AT");
        CInstallerTest::TearDown();
    }

    // The package's folder holds its description, its files and the package "p.msi".
    std::string Package(const CPackage& package, const std::string& folderName = "")
    {
        fs::path folder = m_temp / (folderName.empty() ? "pkg-" + package.version : folderName);
        fs::create_directories(folder / "Files/bin");
        fs::create_directories(folder / "Files/doc");
        std::ofstream(folder / "Files/bin/paperly") << "#!/bin/sh\necho version " << package.version << "\n";
        fs::permissions(folder / "Files/bin/paperly", fs::perms(0755));
        std::ofstream(folder / "Files/Notes.txt") << "notes of " << package.version << "\n";
        fs::permissions(folder / "Files/Notes.txt", fs::perms(0640));
        std::ofstream(folder / "Files/doc/Read me.txt") << "read me\n";
        std::string text = "Property: ProductCode | " + U8(package.code) + "\n"
                           "Property: ProductName | Paperly\n"
                           "Property: ProductVersion | " + package.version + "\n"
                           "Property: ProductLanguage | 1033\n"
                           "Property: UpgradeCode | " + kUpgradeCode + "\n"
                           "Property: MsiHiddenProperties | SECRET\n"
                           "Property: SECRET | " + kSecret + "\n"
                           "Directory: TARGETDIR | | SourceDir\n"
                           "Directory: INSTALLDIR | TARGETDIR | Paperly\\|Files\n"
                           "Directory: ProgramMenuFolder | TARGETDIR | .\n"
                           "Feature: Main | | Main | | 1 | 1 | INSTALLDIR | 0\n"
                           "Folder: Files | INSTALLDIR | Main\n"
                           "Shortcut: Start | ProgramMenuFolder | PAPERL~1\\|Paperly Forms | INSTALLDIR_bin_paperly | "
                           "[#INSTALLDIR_bin_paperly] | --open \"a b\" $HOME | Fill forms | paperly | 0 |\n"
                           "Shortcut: Adv | ProgramMenuFolder | Paperly Advertised | INSTALLDIR_bin_paperly | Main | | | | 2 |\n"
                           "Registry: Version | 1 | Software\\Quorvel\\Paperly | Version | [ProductVersion] | INSTALLDIR_bin_paperly\n"
                           "Registry: Runs | 1 | Software\\Quorvel\\Paperly | Runs | #7 | INSTALLDIR_bin_paperly\n"
                           "Binary: Actions | @" + kModules + "/TestActions.so\n"
                           "Binary: Refusing | @" + kModules + "/RefusingActions.so\n" +
                           package.lines + (package.execute == "standard" ? kStandardSequence : package.execute);
        std::ofstream(folder / "p.txt") << text;
        std::string output = (folder / "p.msi").string();
        EXPECT_EQ(BuildPackage((folder / "p.txt").string(), output, false), "");
        return output;
    }

    std::string Transform(const std::string& name, const std::string& rows)
    {
        fs::path description = m_temp / (name + ".txt");
        std::ofstream(description) << rows;
        std::string output = (m_temp / name).string();
        EXPECT_EQ(BuildPackage(description.string(), output, true), "");
        return output;
    }

    // The runner's whole exit code as its parent receives it.
    std::int64_t Run(const std::vector<std::string>& arguments)
    {
        Process::CProcess process;
        Process::CStartOptions options;
        options.exitCodeChannel = true;
        EXPECT_EQ(process.Start(kRunner, arguments, options), 0);
        Process::CExit exit;
        EXPECT_TRUE(process.Wait(120s, exit));
        return exit.reported;
    }

    fs::path Prefix() const { return m_home / ".local/opt/Paperly"; }
    fs::path Menu() const { return m_home / ".local/share/applications"; }

    static std::u16string Value(NRegistry::ERoot root, const std::u16string& key, const std::u16string& name)
    {
        NRegistry::CKey open;
        std::u16string text;
        if (open.Open(root, key, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok)
            open.ReadString(name, text);
        return text;
    }

    static std::u16string Version()
    {
        return Value(NRegistry::ERoot::CurrentUser, u"Software\\Quorvel\\Paperly", u"Version");
    }

    std::string Actions() const { return ReadAll(m_temp / "actions.log"); }

    fs::path m_home;
    std::map<std::string, std::string> m_saved;
};

TEST_F(CRunnerTest, CommandLinesGiveTheirExitCodes)
{
    std::string package = Package({});
    std::string dir = fs::path(package).parent_path().string();
    Transform("pkg-1.0.0/1049.mst", "Property: ProductLanguage | 1049\n");
    std::string dump = (m_temp / "dump.json").string();
    const struct {
        std::vector<std::string> arguments;
        std::int64_t code;
        std::vector<std::string> dumped; // texts the dump holds
        std::vector<std::string> undumped;
    } cases[] = {
        {{"/I", package, "/QB", "TRANSFORMS=" + dir + "/1049.mst", "A=1", "--dump", dump},
         0,
         {"\"ProductLanguage\": \"1049\"", "\"A\": \"1\"", "\"UILevel\": \"3\"", "\"CLIENTPROCESSID\": \"",
          "\"SourceDir\": \"" + dir + "/\"", "\"TARGETDIR\": \"" + m_home.string() + "/.local/opt/\""},
         {}},
        {{"/jm", package, "/t", "1049.mst", "--dump", dump},
         0,
         {"\"ProductLanguage\": \"1049\"", "\"ACTION\": \"ADVERTISE\"", "\"TARGETDIR\": \"/opt/\"",
          "\"ProgramMenuFolder\": \"/usr/local/share/applications/\"", "\"Main\": {\"installed\": 2, \"action\": 3}"},
         {}},
        {{"/qn", "/a", package, "TARGETDIR=" + (m_temp / "admin").string(), "--dump", dump},
         0,
         {"\"ACTION\": \"ADMIN\"", "\"UILevel\": \"2\""},
         {"CLIENTPROCESSID", "\"ProductLanguage\": \"1049\""}},
        {{"/z"}, 1639, {}, {}},
        {{"/i"}, 1639, {}, {}},
        {{"/qz", "/i", package}, 1639, {}, {}},
        {{"/i", dir + "/missing.msi"}, 1619, {}, {}},
        {{"/x", "{99999999-0000-4000-8000-000000000009}"}, 1605, {}, {}},
    };
    for (const auto& c : cases) {
        fs::remove(dump);
        std::string line;
        for (const auto& argument : c.arguments)
            line += argument + " ";
        EXPECT_EQ(Run(c.arguments), c.code) << line;
        std::string text = ReadAll(dump);
        for (const std::string& dumped : c.dumped)
            EXPECT_NE(text.find(dumped), std::string::npos) << line << "\n" << text;
        for (const std::string& undumped : c.undumped)
            EXPECT_EQ(text.find(undumped), std::string::npos) << line << "\n" << text;
        if (c.arguments[0] == "/jm") {
            EXPECT_TRUE(IsProductRegistered(kCodeA)) << "advertised";
            EXPECT_FALSE(fs::exists("/opt/Paperly/bin/paperly")) << "no files";
            EXPECT_EQ(Version(), u"") << "no registry values";
            EXPECT_EQ(QueryFeatureState(kCodeA, u"Main"), StateAdvertised);
            ASSERT_EQ(Run({"/x", U8(kCodeA), "/qn"}), 0);
        }
        if (c.arguments.size() > 1 && c.arguments[1] == "/a") {
            EXPECT_EQ(ReadAll(m_temp / "admin/Paperly/bin/paperly"), "#!/bin/sh\necho version 1.0.0\n");
            EXPECT_FALSE(IsProductRegistered(kCodeA)) << "an administrative image registers nothing";
        }
        if (c.arguments[0] == "/I") {
            EXPECT_TRUE(fs::exists(Prefix() / "bin/paperly"));
            ASSERT_EQ(Run({"/x", U8(kCodeA), "/qn"}), 0);
        }
    }
}

TEST_F(CRunnerTest, AnImmediateUserExitEndsTheRunWithNothingInstalled)
{
    std::string package = Package({.lines = "CustomAction: Quit | 1 | Actions | AnswerUserExit\n"
                                            "InstallExecuteSequence: Quit | | 5600\n"});
    EXPECT_EQ(Run({"/i", package, "/qn"}), 1602);
    EXPECT_EQ(Tree(m_home), (std::map<std::string, std::string>{}));
    EXPECT_FALSE(IsProductRegistered(kCodeA));
    EXPECT_EQ(Actions(), "user exit\nunloaded\n");
}

TEST_F(CRunnerTest, AFailingDeferredActionRollsBackAnUpgrade)
{
    ASSERT_EQ(Run({"/i", Package({}), "/qn"}), 0);
    auto before = Tree(Prefix());
    auto menu = Tree(Menu());
    std::string upgrade = "Upgrade: " + std::string(kUpgradeCode) + " | | 1.5.0 | | 512 | | OLDPRODUCTS\n";
    const struct {
        const char* failing;
        std::int64_t code;
    } cases[] = {
        {"CustomAction: Fail | 1025 | Actions | AnswerFailure\n", 1603},
        {"CustomAction: Fail | 1025 | Actions | AnswerUserExit\n", 1602},
        {"CustomAction: Fail | 1025 | Refusing | NoteData\n", 1603},
    };
    for (const auto& c : cases) {
        fs::remove(m_temp / "actions.log");
        std::string package = Package({.code = kCodeB,
                                       .version = "2.0.0",
                                       .lines = upgrade + c.failing +
                                                "CustomAction: Undo | 1281 | Actions | NoteData\n"
                                                "InstallExecuteSequence: Undo | | 4100\n"
                                                "InstallExecuteSequence: Fail | | 6550\n"});
        EXPECT_EQ(Run({"/i", package, "/qn"}), c.code) << c.failing;
        EXPECT_NE(Actions().find("rollback data="), std::string::npos) << Actions();
        EXPECT_EQ(Tree(Prefix()), before) << c.failing;
        EXPECT_EQ(Tree(Menu()), menu) << c.failing;
        EXPECT_EQ(Version(), u"1.0.0");
        EXPECT_TRUE(IsProductRegistered(kCodeA));
        EXPECT_FALSE(IsProductRegistered(kCodeB));
        EXPECT_EQ(Tree(m_temp / "Windows/Installer/Journal"), (std::map<std::string, std::string>{}));
    }
}

TEST_F(CRunnerTest, AFailureThatMayContinueLetsTheRunGoOn)
{
    std::string package = Package({.lines = "CustomAction: Fail | 65 | Actions | AnswerFailure\n"
                                            "CustomAction: FailLater | 1089 | Actions | AnswerFailure\n"
                                            "InstallExecuteSequence: Fail | | 1200\n"
                                            "InstallExecuteSequence: FailLater | | 5600\n"});
    EXPECT_EQ(Run({"/i", package, "/qn"}), 0);
    EXPECT_EQ(Actions(), "failure immediate\nfailure deferred\nunloaded\n");
    EXPECT_TRUE(IsProductRegistered(kCodeA));
}

TEST_F(CRunnerTest, ABasicOrFullRunShowsWindowsWhereTheyCanBeShown)
{
    // This program's main names the offscreen platform, which the runner inherits.
    ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
    std::string package = Package({.lines = "CustomAction: Screen | 1 | Actions | NoteScreen\n"
                                            "InstallExecuteSequence: Screen | | 1100\n"});
    const struct {
        const char* level;
        const char* noted;
    } cases[] = {
        {"/qn", "screen none windows\n"},
        {"/qb", "screen wide windows [Paperly]\n"},
    };
    for (const auto& c : cases) {
        fs::remove(m_temp / "actions.log");
        EXPECT_EQ(Run({"/i", package, c.level}), 0) << c.level;
        EXPECT_EQ(Actions(), std::string(c.noted) + "unloaded\n") << c.level;
        ASSERT_EQ(Run({"/x", U8(kCodeA), "/qn"}), 0);
    }
}

TEST_F(CRunnerTest, AScriptedRunOnADisplayPicturesEachWindowItAnswers)
{
    std::string package = Package({.lines = "Dialog: Welcome | Welcome to [ProductName] | 370 | 270 | 3 | Welcome. |\n"
                                            "InstallUISequence: Welcome | | 100\n"});
    fs::path shots = m_temp / "shots";
    fs::create_directories(shots);
    setenv("PAPERLY_INSTALL_ANSWERS", Written("answers.txt", "package-dialog | Welcome | 1602\n").c_str(), 1);
    setenv("PAPERLY_INSTALL_SHOTS", shots.c_str(), 1);
    EXPECT_EQ(Run({"/i", package, "/qf"}), 1602);
    unsetenv("PAPERLY_INSTALL_ANSWERS");
    unsetenv("PAPERLY_INSTALL_SHOTS");
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(shots))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"01-progress.png", "02-package.png"}));
}

TEST_F(CRunnerTest, ADeferredActionReadsItsDataAndSetsNothing)
{
    // The same actions once more as an installed module, run from where it is staged.
    fs::create_directories(m_temp / "pkg-1.0.0/Files/lib");
    fs::copy_file(kModules + "/TestActions.so", m_temp / "pkg-1.0.0/Files/lib/actions.so");
    std::string package = Package({.lines = "CustomAction: SetLater | 51 | Later | one=[ProductVersion];two=[NOTE_WHAT]\n"
                                            "CustomAction: Now | 1 | Actions | NoteData\n"
                                            "CustomAction: Later | 1025 | Actions | NoteData\n"
                                            "CustomAction: Installed | 1041 | INSTALLDIR_lib_actions.so | NoteData\n"
                                            "InstallExecuteSequence: Now | | 1100\n"
                                            "InstallExecuteSequence: SetLater | | 1510\n"
                                            "InstallExecuteSequence: Later | | 5600\n"
                                            "InstallExecuteSequence: Installed | | 5700\n"});
    EXPECT_EQ(Run({"/i", package, "/qn", "NOTE_WHAT=x y"}), 0);
    // 1627: a deferred context changes nothing; each module unloads at the end.
    EXPECT_EQ(Actions(), "immediate data=x y set=0\ndeferred data=one=1.0.0;two=x y set=1627\n"
                         "deferred data= set=1627\nunloaded\nunloaded\n");
    EXPECT_EQ(Tree(m_temp / "tmp"), (std::map<std::string, std::string>{})) << "the modules' folder goes too";
}

TEST_F(CRunnerTest, ASourceThatIsGoneIsResolvedOnceOneIsAdded)
{
    std::string package = Package({.lines = "InstallExecuteSequence: ResolveSource | | 900\n"});
    ASSERT_EQ(Run({"/i", package, "/qn"}), 0);
    fs::path moved = m_temp / "moved";
    fs::rename(fs::path(package).parent_path(), moved);
    EXPECT_EQ(Run({"/x", U8(kCodeA), "/qn"}), 1603);
    EXPECT_TRUE(IsProductRegistered(kCodeA));
    EXPECT_EQ(SourceListAddSource(kCodeA, u"", 0, moved.u16string() + u"/"), Success);
    EXPECT_EQ(Run({"/x", U8(kCodeA), "/qn"}), 0);
    EXPECT_FALSE(IsProductRegistered(kCodeA));
}

TEST_F(CRunnerTest, AFreshInstallAndItsRemoval)
{
    std::string package = Package({});
    std::string log = (m_temp / "install.log").string();
    ASSERT_EQ(Run({"/i", package, "/qb", "/l*v", log}), 0);
    fs::path sources = fs::path(package).parent_path() / "Files";
    EXPECT_EQ(Tree(Prefix()), Tree(sources)) << "files and modes as in the package";
    fs::path entry = Menu() / "Paperly Forms.desktop";
    EXPECT_EQ(ReadAll(entry), "[Desktop Entry]\nType=Application\nName=Paperly Forms\nExec=" + (Prefix() / "bin/paperly").string() +
                                  " --open \"a b\" \"\\\\$HOME\"\nComment=Fill forms\nIcon=paperly\n");
    std::string advertised = ReadAll(Menu() / "Paperly Advertised.desktop");
    EXPECT_NE(advertised.find("X-Quorvel-Product=" + U8(kCodeA) + "\n"), std::string::npos) << advertised;
    EXPECT_NE(advertised.find("X-Quorvel-Feature=Main\nX-Quorvel-IconIndex=2\n"), std::string::npos) << advertised;
    EXPECT_NE(advertised.find("Exec=" + (Prefix() / "bin/paperly").string() + "\n"), std::string::npos) << advertised;
    for (const auto& file : {entry, Menu() / "Paperly Advertised.desktop"}) {
        Process::CProcess validate;
        ASSERT_EQ(validate.Start("/usr/bin/desktop-file-validate", {file.string()}), 0) << "desktop-file-utils";
        Process::CExit exit;
        ASSERT_TRUE(validate.Wait(60s, exit));
        EXPECT_EQ(exit.code, 0) << file;
    }
    EXPECT_EQ(Value(NRegistry::ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kCodeA,
                    u"InstallLocation"),
              std::u16string(Prefix().u16string()));
    EXPECT_EQ(Version(), u"1.0.0");
    EXPECT_FALSE(Value(NRegistry::ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                       u"InstallerLocation").empty());

    std::ofstream(Prefix() / "bin/mine.txt") << "the user's";
    ASSERT_EQ(Run({"/x", package, "/qn"}), 0);
    EXPECT_EQ(Tree(m_home), (std::map<std::string, std::string>{{".local", "493 dir"},
                                                                 {".local/opt", "493 dir"},
                                                                 {".local/opt/Paperly", "493 dir"},
                                                                 {".local/opt/Paperly/bin", "493 dir"},
                                                                 {".local/opt/Paperly/bin/mine.txt", "420 the user's"}}));
    EXPECT_EQ(Version(), u"");
    // The keys the values leave empty go with them, up to the one below the root.
    for (const auto& [key, stays] : {std::pair{u"Software\\Quorvel", false}, {u"Software", true}}) {
        NRegistry::CKey open;
        EXPECT_EQ(open.Open(NRegistry::ERoot::CurrentUser, key, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok, stays);
    }
    EXPECT_FALSE(IsProductRegistered(kCodeA));
    EXPECT_EQ(ReadAll(log).find(kSecret), std::string::npos);
}

// The journal's steps of an upgrade from 1.0.0 to 2.0.0, killed at each.
TEST_F(CRunnerTest, AnUpgradeKilledAtAnyStepIsUndoneOrCompleted)
{
    std::string first = Package({});
    std::string upgrade = "Upgrade: " + std::string(kUpgradeCode) + " | | 1.5.0 | | 512 | | OLDPRODUCTS\n";
    std::string second = Package({.code = kCodeB, .version = "2.0.0", .lines = upgrade});
    auto oldTree = Tree(fs::path(first).parent_path() / "Files");
    auto newTree = Tree(fs::path(second).parent_path() / "Files");
    int killed = 0;
    for (int step = 1; step < 200; ++step) {
        ASSERT_EQ(Run({"/i", first, "/qn"}), 0) << step;
        ASSERT_TRUE(IsProductRegistered(kCodeA));
        setenv("PAPERLY_INSTALL_KILL_AT", std::to_string(step).c_str(), 1);
        std::int64_t code = Run({"/i", second, "/qn"});
        unsetenv("PAPERLY_INSTALL_KILL_AT");
        if (code == 0)
            break;
        ASSERT_EQ(code, 128 + SIGKILL) << step;
        ++killed;
        auto tree = Tree(Prefix());
        if (tree != newTree) {
            // Before the swap the earlier installation is whole and runs.
            EXPECT_EQ(tree, oldTree) << step;
            Process::CProcess program;
            ASSERT_EQ(program.Start("/bin/sh", {"-c", "test \"$(" + (Prefix() / "bin/paperly").string() + ")\" = 'version 1.0.0'"}), 0);
            Process::CExit exit;
            ASSERT_TRUE(program.Wait(60s, exit));
            EXPECT_EQ(exit.code, 0) << step;
        }
        // The next start undoes or completes what the killed run left.
        EXPECT_EQ(Run({"/x", "{99999999-0000-4000-8000-000000000009}"}), 1605);
        bool upgraded = IsProductRegistered(kCodeB);
        EXPECT_NE(upgraded, IsProductRegistered(kCodeA)) << step;
        EXPECT_EQ(Tree(Prefix()), upgraded ? newTree : oldTree) << step;
        EXPECT_EQ(Version(), upgraded ? u"2.0.0" : u"1.0.0") << step;
        EXPECT_EQ(Tree(m_temp / "Windows/Installer/Journal"), (std::map<std::string, std::string>{})) << step;
        EXPECT_FALSE(fs::exists(m_home / ".local/opt/.Paperly.paperly-staging")) << step;
        ASSERT_EQ(Run({"/x", U8(upgraded ? kCodeB : kCodeA), "/qn"}), 0) << step;
        ASSERT_EQ(Tree(m_home), (std::map<std::string, std::string>{})) << step;
    }
    EXPECT_GE(killed, 8);
    EXPECT_TRUE(IsProductRegistered(kCodeB));
    EXPECT_FALSE(IsProductRegistered(kCodeA));
    EXPECT_EQ(Tree(Prefix()), newTree);
}

TEST_F(CRunnerTest, RelatedProductsAreFoundAndRemoved)
{
    ASSERT_EQ(Run({"/i", Package({}), "/qn", "INSTALLDIR=" + (m_temp / "a").string()}), 0);
    ASSERT_EQ(Run({"/i", Package({.code = kCodeB, .version = "1.2.0", .lines = ""}), "/qn", "INSTALLDIR=" + (m_temp / "b").string()}), 0);
    ASSERT_TRUE(IsProductRegistered(kCodeA) && IsProductRegistered(kCodeB));
    std::string upgrade = "Upgrade: " + std::string(kUpgradeCode) + " | 1.0.0 | 1.5.0 | | 256 | | OLDPRODUCTS\n";
    std::string dump = (m_temp / "dump.json").string();
    std::string log = (m_temp / "upgrade.log").string();
    EXPECT_EQ(Run({"/i", Package({.code = kCodeC, .version = "2.0.0", .lines = upgrade}), "/qn", "--dump", dump, "/l", log}), 0);
    std::string text = ReadAll(dump);
    bool joined = text.find("\"OLDPRODUCTS\": \"" + U8(kCodeA) + ";" + U8(kCodeB) + "\"") != std::string::npos ||
                  text.find("\"OLDPRODUCTS\": \"" + U8(kCodeB) + ";" + U8(kCodeA) + "\"") != std::string::npos;
    EXPECT_TRUE(joined) << text;
    EXPECT_FALSE(IsProductRegistered(kCodeA));
    EXPECT_FALSE(IsProductRegistered(kCodeB));
    EXPECT_TRUE(IsProductRegistered(kCodeC));
    EXPECT_FALSE(fs::exists(m_temp / "a"));
    EXPECT_FALSE(fs::exists(m_temp / "b"));
    EXPECT_EQ(ReadAll(Prefix() / "bin/paperly"), "#!/bin/sh\necho version 2.0.0\n");
    EXPECT_EQ(text.find(kSecret), std::string::npos) << "hidden in the dump";
    EXPECT_NE(text.find("\"SECRET\": \"**********\""), std::string::npos);
    EXPECT_EQ(ReadAll(log).find(kSecret), std::string::npos) << "hidden in the trace";
    EXPECT_NE(ReadAll(log).find("Property(S): SECRET = **********"), std::string::npos);
}

// What a desktop tool prints, its line break dropped.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The product's file types: one shared-mime-info package per product in the
// user's or the machine's data folder, the types of its shortcut, and both
// caches, through an upgrade and the removal.
TEST_F(CRunnerTest, FileTypesComeAndGoWithTheProduct)
{
    const std::string types = "MIME: application/x-paperly-form | .mptd | INSTALLDIR_bin_paperly | MPTD |\n"
                              "MIME: application/x-paperly-native | .qwf | INSTALLDIR_bin_paperly | | 6QWF\n"
                              "InstallExecuteSequence: UnregisterMIMEInfo | | 3300\n"
                              "InstallExecuteSequence: RegisterMIMEInfo | | 4600\n";
    const std::string upgrade = "Upgrade: " + std::string(kUpgradeCode) + " | | 1.5.0 | | 512 | | OLDPRODUCTS\n";
    fs::path samples = m_temp / "samples";
    fs::create_directories(samples);
    std::ofstream(samples / "a.mptd") << "<?xml version=\"1.0\"?>\n<MPTD Version=\"1.2\"/>\n";
    std::ofstream(samples / "form") << "6QWF\x01\x02 native";
    const char* saved = std::getenv("XDG_DATA_DIRS");
    std::string savedDirs = saved ? saved : "";
    const struct {
        bool machine;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        fs::path data = c.machine ? m_temp / "share" : m_home / ".local/share";
        fs::path menu = c.machine ? m_temp / "share/applications" : Menu();
        setenv("XDG_DATA_DIRS", ((m_temp / "share").string() + ":/usr/share").c_str(), 1);
        std::vector<std::string> machine;
        if (c.machine)
            machine = {"ALLUSERS=1", "TARGETDIR=" + (m_temp / "opt").string(), "ProgramMenuFolder=" + menu.string()};
        auto run = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.end(), machine.begin(), machine.end());
            return Run(arguments);
        };
        ASSERT_EQ(run({"/i", Package({.lines = types}), "/qn"}), 0);
        ASSERT_EQ(run({"/i", Package({.code = kCodeB, .version = "2.0.0", .lines = types + upgrade}), "/qn"}), 0);
        fs::path packages = data / "mime/packages";
        std::vector<std::string> listed;
        for (const auto& entry : fs::directory_iterator(packages))
            listed.push_back(entry.path().filename().string());
        EXPECT_EQ(listed, std::vector<std::string>{"quorvel-11111111-0000-4000-8000-00000000000b.xml"}) << "one registration";
        EXPECT_EQ(Output("xdg-mime query filetype " + (samples / "a.mptd").string()), "application/x-paperly-form");
        EXPECT_EQ(Output("xdg-mime query filetype " + (samples / "form").string()), "application/x-paperly-native");
        std::string entry = ReadAll(menu / "Paperly Forms.desktop");
        EXPECT_NE(entry.find("\nMimeType=application/x-paperly-form;application/x-paperly-native;\n"), std::string::npos)
            << entry;
        // The desktop hands the program the files it opens.
        const std::size_t exec = entry.find("\nExec=");
        ASSERT_NE(exec, std::string::npos) << entry;
        EXPECT_EQ(entry.substr(entry.find('\n', exec + 1) - 3, 3), " %F") << entry;
        EXPECT_EQ(Output("desktop-file-validate '" + (menu / "Paperly Forms.desktop").string() + "' && echo valid"), "valid");
        std::string cache = ReadAll(menu / "mimeinfo.cache");
        EXPECT_NE(cache.find("application/x-paperly-native="), std::string::npos) << cache;
        EXPECT_NE(cache.find("Paperly Forms.desktop;"), std::string::npos) << cache;

        ASSERT_EQ(run({"/x", U8(kCodeB), "/qn"}), 0);
        EXPECT_FALSE(fs::exists(packages));
        EXPECT_NE(Output("xdg-mime query filetype " + (samples / "a.mptd").string()), "application/x-paperly-form");
        EXPECT_EQ(ReadAll(menu / "mimeinfo.cache").find("paperly"), std::string::npos);
    }
    if (saved)
        setenv("XDG_DATA_DIRS", savedDirs.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

TEST_F(CRunnerTest, SequencesStopAtWhatTheyCannotRun)
{
    std::string answers = Written("answers.txt", "package-dialog | Welcome | 1602\n");
    setenv("PAPERLY_INSTALL_ANSWERS", answers.c_str(), 1);
    const std::string deep = std::string(20000, '(') + "Installed" + std::string(20000, ')');
    const struct {
        std::string lines;
        std::vector<std::string> options;
        std::int64_t code;
        const char* traced;
    } cases[] = {
        {"InstallExecuteSequence: CostInitialize | Installed AND (A = | 100\n", {}, 1603,
         "The condition of InstallExecuteSequence row CostInitialize is malformed"},
        {"InstallExecuteSequence: CostInitialize | " + deep + " | 100\n", {}, 1603,
         "The condition of InstallExecuteSequence row CostInitialize is nested deeper than 200 levels"},
        {"InstallExecuteSequence: NoSuchAction | | 100\n", {}, 1603, "Unknown action: NoSuchAction"},
        {"CustomAction: Stop | 19 | | Stopped at [ProductVersion]\nInstallExecuteSequence: Stop | NOT Installed | 100\n",
         {}, 1603, "Error: Stopped at 1.0.0"},
        {"Dialog: Welcome | Welcome | 370 | 270 | 3\nInstallUISequence: Welcome | | 100\n", {"/qf"}, 1602,
         "Action ended: Welcome. Return value 1602."},
        {"Dialog: Welcome | Welcome | 370 | 270 | 3\nInstallUISequence: Welcome | | 100\n"
         "InstallExecuteSequence: CostInitialize | | 100\n",
         {"/qb"}, 0, "Action ended: CostInitialize. Return value 0."},
        {"CustomAction: Reboot | 51 | REBOOTREQUIRED | 1\nInstallExecuteSequence: Reboot | | 100\n", {}, 3010, "Exit code: 3010"},
        {"CustomAction: Program | 34 | | sh -c \"exit 5\"\nInstallExecuteSequence: Program | | 100\n", {}, 1603,
         "ended with 5"},
        {"CustomAction: Program | 34 | | true.exe\nInstallExecuteSequence: Program | | 100\n", {}, 0,
         "ended with 0"},
        {"CustomAction: Program | 34 | TARGETDIR | true\nInstallExecuteSequence: Program | | 100\n", {}, 1603,
         "Cannot start /usr/bin/true in "},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string package = Package({.lines = c.lines, .execute = ""}, "case-" + std::to_string(++n));
        std::string log = (m_temp / ("case-" + std::to_string(n) + ".log")).string();
        std::vector<std::string> arguments{"/i", package, "/l", log};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(Run(arguments), c.code) << c.lines;
        EXPECT_NE(ReadAll(log).find(c.traced), std::string::npos) << ReadAll(log);
    }
    unsetenv("PAPERLY_INSTALL_ANSWERS");
}

TEST(RunnerConditions, EvaluateAsTheInstallerDoes)
{
    std::map<std::u16string, std::u16string> properties{{u"A", u"1"}, {u"B", u"abc"}, {u"Installed", u"1"}, {u"V", u"600"}};
    Runner::CConditionContext context;
    context.property = [&](std::u16string_view name) {
        auto found = properties.find(std::u16string(name));
        return found == properties.end() ? std::u16string() : found->second;
    };
    context.state = [](char16_t sign, std::u16string_view name) -> std::optional<int> {
        if (name != u"Main")
            return std::nullopt;
        return sign == u'&' ? 3 : 2;
    };
    const struct {
        const char16_t* condition;
        std::optional<bool> result;
    } cases[] = {
        {u"", true},
        {u"A", true},
        {u"Missing", false},
        {u"NOT Installed", false},
        {u"not installed", true}, // names keep their case; keywords do not
        {u"A = 1 AND B = \"abc\"", true},
        {u"B = \"ABC\"", false},
        {u"B ~= \"ABC\"", true},
        {u"V >= 500 AND V < 700", true},
        {u"V > 1000 OR A", true},
        {u"A XOR Installed", false},
        {u"NOT (A AND Missing)", true},
        {u"&Main = 3 AND !Main = 2", true},
        {u"&Other = 3", false},
        {u"B >< \"b\"", true},
        {u"B << \"ab\" AND B >> \"bc\"", true},
        {u"(A", std::nullopt},
        {u"A = ", std::nullopt},
        {u"A AND", std::nullopt},
        {u"\"open", std::nullopt},
        {u"A ~", std::nullopt},
        {u"A B", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Runner::EvaluateCondition(c.condition, context), c.result) << U8(c.condition);

    // Nesting up to the bound is evaluated; past it, however deep, it is refused as such.
    const int bound = Runner::kConditionDepth;
    auto nested = [](int depth, std::u16string_view open, std::u16string_view inner, std::u16string_view close) {
        std::u16string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const struct {
        std::u16string condition;
        std::optional<bool> result;
        Runner::EConditionFault fault;
    } deep[] = {
        {nested(bound, u"(", u"A", u")"), true, Runner::EConditionFault::None},
        {nested(bound, u"NOT ", u"A", u""), true, Runner::EConditionFault::None},
        {nested(bound / 2, u"NOT (", u"A", u")"), true, Runner::EConditionFault::None},
        {nested(bound + 1, u"(", u"A", u")"), std::nullopt, Runner::EConditionFault::TooDeep},
        {nested(20000, u"(", u"A", u")"), std::nullopt, Runner::EConditionFault::TooDeep},
        {nested(20000, u"NOT ", u"A", u""), std::nullopt, Runner::EConditionFault::TooDeep},
        {nested(50000, u"(", u"", u""), std::nullopt, Runner::EConditionFault::TooDeep},
        {u"(A", std::nullopt, Runner::EConditionFault::Malformed},
    };
    for (const auto& c : deep) {
        Runner::EConditionFault fault = Runner::EConditionFault::None;
        EXPECT_EQ(Runner::EvaluateCondition(c.condition, context, &fault), c.result) << c.condition.size();
        EXPECT_EQ(fault, c.fault) << c.condition.size();
    }
}

TEST(RunnerDesktopEntries, QuoteExecArgumentsByTheRules)
{
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"/home/u/Program Files/x/a", "\"/home/u/Program Files/x/a\""},
        {"100%", "100%%"},
        {"a\"b", "\"a\\\"b\""},
        {"$HOME", "\"\\$HOME\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Runner::ExecArgument(c.argument), c.quoted) << c.argument;
}

} // namespace

} // namespace Installer
