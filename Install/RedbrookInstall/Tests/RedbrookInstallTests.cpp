// The custom-action module: its frame and operations called directly, and
// the module itself loaded as the package runner loads it, on an
// installation of a package built here, with the registry, the temporary
// folder and the user-interface port in a temporary folder.
#include "Frame.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include "Installer/Installer.h"
#include "Installer/PackageBuilder.h"
#include "Installer/UserInterface.h"

#include <Exceptions.h>
#include <File.h>
#include <Registry.h>

#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RedbrookFixture.h"

namespace {

using namespace RedbrookTesting;
namespace fs = std::filesystem;
using Installer::Handle;


TEST_F(CRedbrookTest, TheMessageTableFollowsTheScheme)
{
    CLoaded loaded;
    ASSERT_NE(loaded.module, nullptr) << dlerror();
    ASSERT_EQ(loaded.Export<int()>("CustomActionModuleStarted")(), 1);
    auto id = loaded.Export<int(const char16_t*)>("GetResourceID");
    auto name = loaded.Export<const char16_t*(int)>("GetMessageName");
    EXPECT_EQ(id(u"ERR_FILE_NOT_FOUND"), 4118);
    EXPECT_EQ(id(u"err_file_not_found"), 0);
    EXPECT_EQ(id(u"NO_SUCH_MESSAGE"), 0);
    EXPECT_EQ(id(u"CURRENT_LANGUAGE_NAME"), 4096);
    // The load hook's box is the table's too, so the module's text shows.
    EXPECT_EQ(id(u"MSG_CANT_LOAD_UNICOWS_FROM_PATH"), 4127);
    EXPECT_EQ(id(u"MSG_INTERNAL_ERROR_WITH_CODE"), 4129);
    EXPECT_EQ(loaded.Export<int()>("NumberOfMessages")(), 34);
    EXPECT_EQ(std::u16string(name(0)), u"CURRENT_LANGUAGE_NAME");
    EXPECT_EQ(std::u16string(name(33)), u"MSG_INTERNAL_ERROR_WITH_CODE");
    EXPECT_EQ(loaded.Export<int()>("GetMessageSystemVersion")(), 200);
}

TEST_F(CRedbrookTest, TheScreenWidthDecidesTheLayout)
{
    const struct {
        int width;
        std::u16string value;
    } cases[] = {{1280, u"Yes"}, {1920, u"Yes"}, {1279, u""}};
    for (const auto& c : cases) {
        Installer::SetUserInterface(std::make_shared<CTestPort>(c.width));
        Handle install = Installation({{u"IS_SCREEN_WIDTH_NLE_1280", u"before"}});
        CLoaded loaded;
        ASSERT_EQ(loaded.Export<std::uint32_t(Handle)>("GetScreenSize")(install), 0u);
        std::u16string value(16, u'\0');
        std::uint32_t size = 16;
        Installer::GetProperty(install, u"IS_SCREEN_WIDTH_NLE_1280", value.data(), &size);
        EXPECT_EQ(value.substr(0, size), c.value) << c.width;
    }
}

TEST_F(CRedbrookTest, TheSplashPictureIsShownOverTheInstallersWindow)
{
    // An empty CLIENTPROCESSID is an internal error: shown, and the action goes on.
    const struct {
        const char16_t* process;
        Installer::WindowId owner;
        bool shown;
    } cases[] = {{u"4242", 9, true}, {u"0", 0, true}, {u"x", 0, true}, {u"", 0, false}};
    for (const auto& c : cases) {
        auto port = std::make_shared<CTestPort>(1280, 4242);
        Installer::SetUserInterface(port);
        Handle install = Installation({{u"CLIENTPROCESSID", c.process}});
        CLoaded loaded;
        ASSERT_EQ(loaded.Export<std::uint32_t(Handle)>("ShowSplashScreen")(install), 0u);
        ASSERT_EQ(port->pictures.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(port->boxes.size(), c.shown ? 0u : 1u);
        if (!c.shown)
            continue;
        const auto& picture = port->pictures[0];
        EXPECT_EQ(picture.owner, c.owner) << std::string(c.process, c.process + std::char_traits<char16_t>::length(c.process));
        EXPECT_EQ(picture.milliseconds, 5000u);
        EXPECT_EQ(picture.format, "png");
        ASSERT_GT(picture.bytes.size(), 24u);
        auto big = [&](std::size_t at) {
            return (picture.bytes[at] << 24) | (picture.bytes[at + 1] << 16) | (picture.bytes[at + 2] << 8) | picture.bytes[at + 3];
        };
        EXPECT_EQ(big(16), 500) << "width";
        EXPECT_EQ(big(20), 300) << "height";
    }
}

// Each run of the module writes its opening entry, the action's lines and,
// when the runner unloads it, its closing entry; a false word turns it off.
TEST_F(CRedbrookTest, TheLogSwitchAndOneActionsLog)
{
    auto text = [](const char* word) {
        NRegistry::CValue value{NRegistry::EValueType::String, {}};
        for (const char* c = word; *c; ++c) {
            value.data.push_back(std::uint8_t(*c));
            value.data.push_back(0);
        }
        value.data.push_back(0);
        value.data.push_back(0);
        return value;
    };
    const struct {
        const char* what;
        std::optional<NRegistry::CValue> value;
        bool written;
    } cases[] = {
        {"no value", std::nullopt, true},
        {"DWORD 0", NRegistry::CValue{NRegistry::EValueType::Number32, {0, 0, 0, 0}}, true},
        {"off", text("off"), false},
        {"OFF", text("OFF"), false},
        {"no", text("no"), false},
        {"1", text("1"), true},
        {"maybe", text("maybe"), true},
    };
    for (const auto& c : cases) {
        SetLogSwitch(c.value);
        ASSERT_EQ(RunAction("GetScreenSize", false, "screen-width | | 1280\n"), 0) << c.what;
        EXPECT_EQ(fs::exists(RunLog()), c.written) << c.what;
        if (!c.written)
            continue;
        std::string log = ReadAll(RunLog());
        std::string start = std::string(49, '=') + "\r\nLOGGING started at ";
        ASSERT_EQ(log.substr(0, start.size()), start) << c.what;
        // "dd-mm-yyyy, hh:mm:ss"
        std::string time = log.substr(start.size(), 20);
        EXPECT_EQ(time.substr(2, 1) + time.substr(5, 1) + time.substr(10, 2) + time.substr(14, 1), "--, :") << time;
        EXPECT_EQ(log.substr(start.size() + 20),
                  "\r\n\r\nGetScreenSize width=1280\r\nGetScreenSize height=1024\r\nMsiSetProperty( 0x00000001, IS_SCREEN_WIDTH_NLE_1280, Yes ) \r\n"
                  "  ret=0\r\n\r\n\r\nLOGGING finished at " + log.substr(log.size() - 73, 20) + "\r\n" +
                      std::string(49, '-') + "\r\n")
            << c.what;
    }
}

// The log is shared by every installer of the machine: a link is not
// followed and another owner's file turns the log off, untouched.
TEST_F(CRedbrookTest, TheLogWritesOnlyAFileOfItsOwn)
{
    SetLogSwitch(std::nullopt);
    for (const char* kind : {"link", "other owner"}) {
        fs::path folder = m_temp / ("run-" + std::to_string(m_runs + 1)) / "tmp";
        fs::create_directories(folder);
        fs::path target = m_temp / (std::string("target-") + kind);
        std::ofstream(target) << "before";
        if (std::string(kind) == "link") {
            fs::create_symlink(target, folder / "QuorvelMsiLog.txt");
        } else {
            if (geteuid() != 0)
                continue; // only root gives a file away
            std::ofstream(folder / "QuorvelMsiLog.txt") << "before";
            ASSERT_EQ(chown((folder / "QuorvelMsiLog.txt").c_str(), 65534, 65534), 0);
            target = folder / "QuorvelMsiLog.txt";
        }
        EXPECT_EQ(RunAction("GetScreenSize", false, "screen-width | | 1280\n"), 0) << kind;
        EXPECT_EQ(ReadAll(target), "before") << kind;
    }
    fs::path fresh = m_temp / ("run-" + std::to_string(m_runs + 1)) / "tmp";
    ASSERT_EQ(RunAction("GetScreenSize", false, "screen-width | | 1280\n"), 0);
    struct stat status {};
    ASSERT_EQ(stat((fresh / "QuorvelMsiLog.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(CRedbrookTest, AMessagePropertyIsShownOverTheInstallersWindow)
{
    struct CPort : CTestPort {
        CPort() : CTestPort(1280, 77) {}
        int MessageBox(Installer::WindowId owner, std::u16string_view text, std::u16string_view caption,
                       std::uint32_t flags) override
        {
            shown = {owner, std::u16string(text), std::u16string(caption), flags};
            return 6;
        }
        void BringToFront(Installer::WindowId window) override { front = window; }
        std::tuple<Installer::WindowId, std::u16string, std::u16string, std::uint32_t> shown;
        Installer::WindowId front = 0;
    };
    auto port = std::make_shared<CPort>();
    Installer::SetUserInterface(port);
    Handle install = Installation({{u"CLIENTPROCESSID", u"77"}, {u"MT_Question", u"Go on?"}});
    EXPECT_EQ(Setup::ShowPropertyMessage(install, NObj::CUnicodeString(u"MT_Question"), 0x24), 6);
    EXPECT_EQ(port->shown, std::make_tuple(Installer::WindowId(9), std::u16string(u"Go on?"), std::u16string(u"Paperly"), 0x24u));
    EXPECT_EQ(port->front, 9u);
}

// An internal error in a body ends the action with 1603: the message shows
// in the port's box, and with the log on also under "WARNING: ".
TEST_F(CRedbrookTest, AnInternalErrorEndsTheActionWith1603)
{
    NRegistry::CValue off{NRegistry::EValueType::String, {'o', 0, 'f', 0, 'f', 0, 0, 0}};
    for (bool logged : {true, false}) {
        SetLogSwitch(logged ? std::nullopt : std::optional(off));
        // A deferred action may not set its property: the scripted box is answered, the run fails.
        EXPECT_EQ(RunAction("GetScreenSize", true, "message | Internal Program Error | 1\nscreen-width | | 1280\n"), 1)
            << logged;
        EXPECT_EQ(fs::exists(RunLog()), logged);
        if (logged) {
            std::string log = ReadAll(RunLog());
            EXPECT_NE(log.find(std::string(60, '=') + "\r\nWARNING: "), std::string::npos) << log;
            EXPECT_NE(log.find("\tInternal Program Error:"), std::string::npos) << log;
            EXPECT_EQ(log.find("MSGRET"), std::string::npos) << "a warning has no answer line";
        }
    }
    // The frame's own name line comes first.
    auto port = std::make_shared<CTestPort>(1280);
    Installer::SetUserInterface(port);
    auto size = fs::exists(Log()) ? fs::file_size(Log()) : 0;
    std::uint32_t status = Msi::RunAction("Failing", Msi::ENameLine::Paragraph, Deferred(u"A=1"), [](Handle install) {
        Msi::SetProperty(install, NObj::CUnicodeString(u"X"), NObj::CUnicodeString(u"1"));
        return 0u;
    });
    EXPECT_EQ(status, 1603u);
    ASSERT_EQ(port->boxes.size(), 1u);
    std::string log = ReadAll(Log()).substr(size);
    EXPECT_NE(log.find("Failing\r\n\r\n" + std::string(60, '=') + "\r\nWARNING: "), std::string::npos) << log;
}

// A file error inside an action is shown in the module's own English
// text, with the file's name, and ends the action with 1603.
TEST_F(CRedbrookTest, AFileErrorShowsTheModulesOwnText)
{
    auto port = std::make_shared<CTestPort>(1280);
    Installer::SetUserInterface(port);
    static std::string missing;
    missing = (m_temp / "missing.txt").string();
    std::uint32_t status = Msi::RunAction("Reading", Msi::ENameLine::None, Installation(), [](Handle) {
        NObj::CFile file(NObj::CUnicodeString(missing.c_str(), 65001), NObj::ofRead);
        return 0u;
    });
    EXPECT_EQ(status, 1603u);
    ASSERT_EQ(port->boxes.size(), 1u);
    EXPECT_EQ(Narrow(NObj::CUnicodeString(port->boxes[0].c_str())), missing + " was not found.");
}

TEST_F(CRedbrookTest, CustomActionDataIsReadByName)
{
    const struct {
        const char16_t* data;
        const char16_t* name;
        std::optional<std::string> value; // nothing: an internal error
        const char* logged;
    } cases[] = {
        {u"A=1;B=2", u"b", "2", "index = 1 value = 2\r\n"},
        {u"A=1;", u"A", "1", "index = 0 value = 1\r\n"},
        {u"A=1;;B=2", u"A", std::nullopt, nullptr},
        {u";A=1", u"A", std::nullopt, nullptr},
        {u"A=1=2", u"A", std::nullopt, nullptr},
        {u"", u"A", std::nullopt, nullptr},
        {u"A=1;B=2", u"C", std::nullopt, "index = -1 value = \r\n"},
        {u"A=1;B=2;a=3", u"A", "3", "index = 2 value = 3\r\n"},
        {u"FLAG;A=1", u"flag", "", "index = 0 value = \r\n"},
    };
    for (const auto& c : cases) {
        Handle deferred = Deferred(c.data);
        auto size = fs::exists(Log()) ? fs::file_size(Log()) : 0;
        std::optional<std::string> value;
        try {
            value = Narrow(Msi::GetProperty(deferred, NObj::CUnicodeString(c.name)));
        } catch (NObj::CException* e) {
            e->Delete();
        }
        std::string data(c.data, c.data + std::char_traits<char16_t>::length(c.data));
        EXPECT_EQ(value, c.value) << data;
        if (c.logged) {
            EXPECT_NE(ReadAll(Log()).substr(size).find(c.logged), std::string::npos) << data << "\n" << ReadAll(Log()).substr(size);
        }
    }
}

TEST_F(CRedbrookTest, PropertiesAndStates)
{
    Handle install = Installation();
    std::u16string longValue(300, u'x');
    longValue.back() = u'!';
    ASSERT_EQ(Installer::SetProperty(install, u"LONG", longValue), Installer::Success);
    NObj::CUnicodeString read = Msi::GetProperty(install, NObj::CUnicodeString(u"LONG"));
    EXPECT_EQ(read.Length(), 300);
    EXPECT_EQ(read[299], u'!');

    Msi::SetBoolProperty(install, NObj::CUnicodeString(u"FLAG"), true);
    EXPECT_TRUE(Msi::IsPropertyYes(install, NObj::CUnicodeString(u"FLAG")));
    Msi::SetBoolProperty(install, NObj::CUnicodeString(u"FLAG"), false);
    EXPECT_FALSE(Msi::IsPropertySet(install, NObj::CUnicodeString(u"FLAG"))) << "false removes it";

    EXPECT_STREQ(Msi::InstallStateName(7), "unknown (7)");
    EXPECT_STREQ(Msi::InstallStateName(-6), "INSTALLSTATE_BADCONFIG");
    EXPECT_STREQ(Msi::InstallStateName(3), "INSTALLSTATE_LOCAL");
    EXPECT_STREQ(Msi::MessageBoxResultName(6), "IDYES");
    EXPECT_STREQ(Msi::MessageBoxResultName(10), "(Unknown)");

    // A hidden value: its name is logged, never the value.
    auto size = fs::exists(Log()) ? fs::file_size(Log()) : 0;
    EXPECT_EQ(Narrow(Msi::GetProperty(install, NObj::CUnicodeString(u"PASSWORD"))), "s3cret-value");
    Handle deferred = Deferred(u"PASSWORD=s3cret-value;B=2");
    EXPECT_EQ(Narrow(Msi::GetProperty(deferred, NObj::CUnicodeString(u"B"))), "2");
    std::string log = ReadAll(Log()).substr(size);
    EXPECT_NE(log.find("PASSWORD"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret-value"), std::string::npos) << log;
}

TEST_F(CRedbrookTest, TheDatabaseWrappersReadTheTables)
{
    Handle install = Installation();
    Msi::CMsiDatabase database;
    database.OpenActive(install);
    Msi::CMsiView view;
    view.Open(database, NObj::CUnicodeString(u"SELECT Action, Source FROM CustomAction"));
    view.Execute();
    std::vector<std::string> rows;
    for (Msi::CMsiRecord record; record.Fetch(view); record.Close())
        rows.push_back(Narrow(record.GetString(1)) + "/" + Narrow(record.GetString(2)));
    EXPECT_EQ(rows, (std::vector<std::string>{"One/Actions", "Two/Actions"}));

    Msi::CMsiView empty;
    empty.Open(database, NObj::CUnicodeString(u"SELECT Action FROM InstallUISequence"));
    empty.Execute();
    Msi::CMsiRecord none;
    EXPECT_FALSE(none.Fetch(empty));
    bool raised = false;
    try {
        none.Close();
    } catch (NObj::CException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised) << "closing a wrapper never opened";

    Msi::CMsiView nulls;
    nulls.Open(database, NObj::CUnicodeString(u"SELECT Feature, Directory_ FROM Feature"));
    nulls.Execute();
    Msi::CMsiRecord record;
    ASSERT_TRUE(record.Fetch(nulls));
    EXPECT_TRUE(record.HasValue(1));
    EXPECT_FALSE(record.HasValue(2));
    EXPECT_EQ(Narrow(record.GetString(2)), "");
}

NObj::CUnicodeString U(const std::string& text)
{
    return NObj::CUnicodeString(text.c_str(), 65001);
}

TEST_F(CRedbrookTest, ProgramsRunWithoutAShell)
{
    const struct {
        const char* program;
        const char* parameters;
        const char* line;
    } lines[] = {
        {"/home/u/Program Files/x/a", "/q", "\"/home/u/Program Files/x/a\" /q"},
        {"", "x", "x"},
        {"a.exe", "", "a.exe "},
        {"\"/opt/a b/c\"", "-v", "\"/opt/a b/c\" -v"},
    };
    for (const auto& c : lines)
        EXPECT_EQ(Narrow(Setup::CommandLineOf({U(c.program), U(c.parameters), {}})), c.line) << c.program;

    auto size = fs::exists(Log()) ? fs::file_size(Log()) : 0;
    EXPECT_FALSE(Setup::RunCommand({U("/bin/sh"), U("-c \"exit 5\""), {}}, true)) << "it started";
    EXPECT_NE(ReadAll(Log()).substr(size).find("Run - ExitCodeProcess=5\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(Setup::RunProgram(U((m_temp / "missing.exe").string()), true)) << "it did not start";
    // "true.exe" is not there: "true" is.
    std::uint32_t code = 99;
    EXPECT_TRUE(Setup::RunProcess(U("true.exe --x \"$HOME\""), code, true));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Setup::RunProcess(U("sh -c \"exit 7\""), code, true));
    EXPECT_EQ(code, 7u);
    // A program collected by the system (SIGCHLD ignored) ends the wait as a failure, not as 0.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    EXPECT_TRUE(Setup::RunProcess(U("sh -c \"exit 0\""), code, true));
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(code, 1603u);
}

TEST_F(CRedbrookTest, FolderChecksKnowSharesAndMounts)
{
    fs::create_directories(m_temp / "mnt/a");
    fs::create_directories(m_temp / "local/full");
    std::ofstream(m_temp / "local/full/file") << "x";
    std::ofstream(m_temp / "mounts") << "//Server/Share " << (m_temp / "mnt").string() << " cifs rw 0 0\n"
                                     << "server:/export " << (m_temp / "nfs").string() << " nfs4 rw 0 0\n";
    setenv("PAPERLY_MOUNTS", (m_temp / "mounts").c_str(), 1);
    auto folder = [](const std::string& path) {
        Setup::CFolderPath result;
        result.Set(U(path));
        return result;
    };
    const struct {
        std::string path;
        bool canCreate, remote, empty;
    } cases[] = {
        {"\\\\server\\share\\a\\b\\c", true, true, true},
        {"\\\\SERVER\\SHARE\\a", true, true, true},
        {"\\\\other\\share\\x", false, true, true},
        {(m_temp / "mnt/a/new").string(), true, true, true},
        {(m_temp / "nfs/x").string(), true, true, true}, // the deepest folder there is: m_temp
        {(m_temp / "local/full").string(), true, false, false},
        {(m_temp / "local/b/c").string(), true, false, true},
        {"relative-missing", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folder(c.path).CanCreate(), c.canCreate) << c.path;
        EXPECT_EQ(folder(c.path).IsRemote(), c.remote) << c.path;
        EXPECT_EQ(folder(c.path).IsEmptyFolder(), c.empty) << c.path;
    }
    EXPECT_FALSE(Setup::CFolderPath().CanCreate());
    unsetenv("PAPERLY_MOUNTS");
}

TEST_F(CRedbrookTest, LogFilesForOutsideProgramsAreMadeAfresh)
{
    const struct {
        std::vector<std::string> present;
        const char* made;
    } cases[] = {
        {{}, "P.log"},
        {{"P.log", "P_0.log"}, "P_1.log"},
        {{"P.log", "P_0.log", "link:P_1.log"}, "P_2.log"},
    };
    int n = 0;
    for (const auto& c : cases) {
        fs::path folder = m_temp / ("logs" + std::to_string(++n));
        fs::create_directories(folder);
        for (const std::string& name : c.present) {
            if (name.starts_with("link:"))
                fs::create_symlink(m_temp / "elsewhere", folder / name.substr(5));
            else
                std::ofstream(folder / name) << "kept";
        }
        NObj::CUnicodeString path;
        ASSERT_TRUE(Setup::CreateUniqueLogFile(U("P"), U(folder.string()), path));
        EXPECT_EQ(Narrow(path), (folder / c.made).string());
        EXPECT_EQ(fs::file_size(path.Ptr() ? std::u16string(path.Ptr()) : std::u16string()), 0u);
        for (const std::string& name : c.present)
            if (!name.starts_with("link:")) {
                EXPECT_EQ(ReadAll(folder / name), "kept");
            }
        EXPECT_FALSE(fs::exists(m_temp / "elsewhere")) << "a link is never followed";
    }
}

TEST_F(CRedbrookTest, TokensAndRemoval)
{
    const struct {
        const char* text;
        std::vector<std::string> items;
    } lists[] = {
        {"a,b,c", {"a", "b", "c"}}, {"a,,b", {"a", "b"}}, {"a,b,", {"a", "b"}}, {"", {}}, {",a,b", {"a,b"}},
    };
    for (const auto& c : lists) {
        std::vector<NObj::CUnicodeString> items;
        Setup::SplitList(U(c.text), items, u',');
        std::vector<std::string> narrow;
        for (const auto& item : items)
            narrow.push_back(Narrow(item));
        EXPECT_EQ(narrow, c.items) << c.text;
    }
    NObj::CUnicodeString text = U("a-b-a");
    Setup::ReplaceAll(text, U("a"), U("aa"));
    EXPECT_EQ(Narrow(text), "aa-b-aa");

    Handle install = Installation({{u"PRTYPE", u"local"}});
    EXPECT_EQ(Setup::GetProductType(install), Setup::ptLocal);
    Installer::SetProperty(install, u"PRTYPE", u"Workstation");
    EXPECT_EQ(Setup::GetProductType(install), Setup::ptOther);

    fs::path file = m_temp / "readonly.txt";
    std::ofstream(file) << "x";
    fs::permissions(file, fs::perms(0444));
    auto size = fs::exists(Log()) ? fs::file_size(Log()) : 0;
    Setup::RemoveFile(U(file.string()), false);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NE(ReadAll(Log()).substr(size).find("remove=" + file.string() + "\r\n\r\nremove, isReadonly\r\n\r\n"),
              std::string::npos)
        << ReadAll(Log()).substr(size);

    fs::create_directories(m_temp / "tree/sub/deeper");
    std::ofstream(m_temp / "tree/.dot") << "x";
    std::ofstream(m_temp / "tree/sub/one") << "x";
    Setup::RemoveFileOrFolder(U((m_temp / "tree").string()), U(".dot"), 0);
    EXPECT_TRUE(fs::exists(m_temp / "tree/.dot")) << "a dot name is passed over";
    Setup::RemoveFileOrFolder(U(m_temp.string()), U("tree"), 0x10);
    EXPECT_TRUE(fs::exists(m_temp / "tree/.dot")) << "the dot file stays, and its folder with it";
    EXPECT_FALSE(fs::exists(m_temp / "tree/sub"));
}

} // namespace
