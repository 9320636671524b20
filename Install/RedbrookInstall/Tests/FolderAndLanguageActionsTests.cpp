// The actions for folders, stations, running applications and the outside
// product, the interface language, self-registration and shortcuts, called
// by name in the loaded module on installations of packages built here.
#include "RedbrookFixture.h"

#include <Languages.h>
#include <Registry.h>
#include <String.h>

#include <Process/Process.h>

#include "Installer/ProductStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace RedbrookTesting;

using Properties = std::vector<std::pair<std::u16string, std::u16string>>;

// Converts through the product's own string class, with 65001 as the code page of UTF-8. Utf8
// below is the way back.
std::u16string Wide(const std::string& text)
{
    return static_cast<const char16_t*>(NObj::CUnicodeString(text.c_str(), 65001));
}

std::string Utf8(const std::u16string& text)
{
    return static_cast<const char*>(NObj::CUnicodeString(text.c_str()).CreateString(65001));
}

// Returns void because ASSERT_EQ can stand only in such a function. A failed assertion leaves this
// helper but does not stop the test that called it.
void WriteString(NRegistry::ERoot root, const std::u16string& key, const std::u16string& name, const std::u16string& value)
{
    NRegistry::CKey opened;
    ASSERT_EQ(opened.Create(root, key), NRegistry::EStatus::Ok);
    ASSERT_EQ(opened.WriteString(name, value), NRegistry::EStatus::Ok);
}

// The text starts as "(none)", so a key that cannot be opened is told apart from a value that is
// there but empty.
std::u16string ReadString(NRegistry::ERoot root, const std::u16string& key, const std::u16string& name)
{
    NRegistry::CKey opened;
    std::u16string text = u"(none)";
    if (opened.Open(root, key, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok)
        opened.ReadString(name, text);
    return text;
}

// A program that writes its arguments to the file "<program>.out" and ends with 3.
void WriteProgram(const fs::path& path)
{
    // The temporary stream is closed at the end of this statement, before the script can be
    // started: the system may refuse to run a file that is still open for writing. The exit code 3
    // is looked for later in the log.
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" > \"$0.out\"\nexit 3\n";
    fs::permissions(path, fs::perms::owner_all);
}

// A pipe the program writes into: reading it waits until the program has.
std::string ReadWhenWritten(const fs::path& fifo)
{
    // Opening a named pipe for reading blocks until a writer opens it, and getline then waits for
    // the line. No sleeping or polling is needed.
    std::ifstream in(fifo);
    std::string line;
    std::getline(in, line);
    return line;
}

// Shared by the tests below: a fresh user interface for each round, and an installation with lists
// of applications to close.
class CActionTest : public CRedbrookTest {
protected:
    // Installs a new port in place of the last one, so its boxes and prompts are those since this
    // call. Call it before the action; the answers to boxes are then set on the returned port.
    std::shared_ptr<CTestPort> Port(int processId = 0)
    {
        auto port = std::make_shared<CTestPort>(1280, processId);
        Installer::SetUserInterface(port);
        return port;
    }
    // Both lists have the form "what to look for|text to show", with semicolons between entries.
    // The first is looked up by class, the second by window title.
    Handle CloseInstallation(const char16_t* byClass, const char16_t* byName)
    {
        return Installation({{u"AppsToCloseByClass", byClass}, {u"AppsToCloseByName", byName},
                             {u"MT_CloseApplications", u"Close these:"}, {u"CLIENTPROCESSID", u"1"}});
    }
};

// ---- folders and stations

TEST_F(CActionTest, PathLengthIsMeasuredAgainstTheLimit)
{
    // With no limit given, 180 characters pass and 181 do not; "x", which is no number, also stops
    // 181. A limit of 10 passes 10 and stops 11. A path that is too long shows one box and leaves
    // PATHLENGTH_VALID at "before", whatever the box answers.
    const struct {
        const char16_t* limit;
        int length;
        int answer; // of the box
        std::u16string valid;
        std::size_t boxes;
    } cases[] = {
        {u"", 180, 1, u"Yes", 0}, {u"", 181, 1, u"before", 1}, {u"x", 181, 1, u"before", 1},
        {u"10", 11, 1, u"before", 1}, {u"10", 10, 1, u"Yes", 0}, {u"", 181, 0, u"before", 1},
    };
    for (const auto& c : cases) {
        auto port = Port();
        port->answers = {c.answer};
        // The path is reached indirectly: _BrowseProperty holds the name of the property to
        // measure, here CHOSEN.
        Handle install = Installation({{u"_BrowseProperty", u"CHOSEN"}, {u"CHOSEN", std::u16string(std::size_t(c.length), u'a')},
                                       {u"MAX_LENGTH", c.limit}, {u"PATHLENGTH_VALID", u"before"},
                                       {u"MT_PathTooLong", u"Too long"}, {u"CLIENTPROCESSID", u"1"}});
        EXPECT_EQ(Call("CheckPathLength", install), 0u);
        EXPECT_EQ(Property(install, u"PATHLENGTH_VALID"), c.valid) << c.length;
        EXPECT_EQ(port->boxes.size(), c.boxes) << c.length;
    }
}

TEST_F(CActionTest, InstalldirOnAShareOrANetworkMountIsRemote)
{
    fs::create_directories(m_temp / "mnt/paperly");
    fs::create_directories(m_temp / "local");
    // One line in the form of the system's mount table: device, mount point, type and options. The
    // variable set below points the code to this file, so the test needs no real network mount.
    std::ofstream(m_temp / "mounts") << "//server/share " << (m_temp / "mnt").string() << " cifs rw 0 0\n";
    setenv("PAPERLY_MOUNTS", (m_temp / "mounts").c_str(), 1);
    // The first folder lies under the mount point, the second is written as the share itself, and
    // the third lies beside the mount and must leave the property empty.
    const struct {
        std::string folder;
        std::u16string remote;
    } cases[] = {
        {(m_temp / "mnt/paperly").string(), u"Yes"},
        {"//server/share/paperly", u"Yes"},
        {(m_temp / "local").string(), u""},
    };
    for (const auto& c : cases) {
        Port();
        // The package needs a Directory row for INSTALLDIR, because SetTargetPath works on a
        // directory of the package and not on a plain property.
        Handle install = PackageInstallation("Directory: INSTALLDIR | TARGETDIR | Paperly\n");
        ASSERT_EQ(Installer::SetTargetPath(install, u"INSTALLDIR", Wide(c.folder)), Installer::Success) << c.folder;
        EXPECT_EQ(Call("CheckIsInstalldirRemote", install), 0u);
        EXPECT_EQ(Property(install, u"INSTALLDIR_REMOTE"), c.remote) << c.folder;
    }
    // The environment belongs to the whole process, so the variable is taken away before other
    // tests run.
    unsetenv("PAPERLY_MOUNTS");
}

TEST_F(CActionTest, BrowsedFoldersAreNormalisedOrFallBackToTheHomeFolder)
{
    fs::create_directories(m_temp / "home");
    fs::create_directories(m_temp / "there");
    const char* home = std::getenv("HOME");
    // Copied into a string at once: the pointer from getenv may no longer be valid after setenv
    // changes HOME.
    const std::string savedHome = home ? home : "/";
    setenv("HOME", (m_temp / "home").c_str(), 1);
    // A trailing slash is dropped. A folder that does not exist yet is kept when it lies below an
    // existing one, even two levels down. A path whose first folder is missing gives way to HOME.
    const struct {
        std::string folder;
        std::string result;
    } cases[] = {
        {(m_temp / "there").string() + "/", (m_temp / "there").string()},
        {(m_temp / "there/new/deeper").string(), (m_temp / "there/new/deeper").string()},
        {"/paperly-missing-root/a", (m_temp / "home").string()},
    };
    for (const auto& c : cases) {
        Port();
        Handle install = Installation({{u"_BrowseProperty", u"CHOSEN"}, {u"CHOSEN", Wide(c.folder)}});
        EXPECT_EQ(Call("CheckBrowseProperty", install), 0u);
        EXPECT_EQ(Utf8(Property(install, u"CHOSEN")), c.result) << c.folder;
    }
    Port();
    // Without _BrowseProperty there is no property to correct, and the action fails with 1603, the
    // installer's code for a fatal error.
    EXPECT_EQ(Call("CheckBrowseProperty", Installation()), 1603u) << "no _BrowseProperty";
    setenv("HOME", savedHome.c_str(), 1);
}

// One table for two actions. A bad folder is no failure of the action: it returns 0, shows a box
// and empties the VALID property.
TEST_F(CActionTest, InstallationAndBatchFoldersAreChecked)
{
    fs::create_directories(m_temp / "there");
    // The batch folder matters for a client or client-server with a verification or scanning
    // station. A client without stations, or a server even with a station set, is valid with no
    // folder. The type LOCAL is unknown and gives 1603, with the property still at "before".
    const struct {
        const char* action;
        Properties properties;
        std::uint32_t result;
        const char16_t* property;
        std::u16string value;
        std::vector<std::u16string> boxes;
    } cases[] = {
        {"CheckInstalldir", {{u"INSTALLDIR", Wide((m_temp / "there/x").string())}}, 0, u"INSTALLDIR_VALID", u"Yes", {}},
        {"CheckInstalldir", {}, 0, u"INSTALLDIR_VALID", u"", {u"Empty"}},
        {"CheckInstalldir", {{u"INSTALLDIR", u"relative"}}, 0, u"INSTALLDIR_VALID", u"", {u"Invalid"}},
        {"CheckBatchworkingdir", {{u"PRTYPE", u"client"}}, 0, u"BATCHWORKINGDIR_VALID", u"Yes", {}},
        {"CheckBatchworkingdir", {{u"PRTYPE", u"CLIENT"}, {u"IS_VERIFICATIONSTATION", u"yes"}}, 0, u"BATCHWORKINGDIR_VALID", u"",
         {u"Batch empty"}},
        {"CheckBatchworkingdir", {{u"PRTYPE", u"CLIENTSERVER"}, {u"IS_SCANINGSTATION", u"Yes"}, {u"BATCHWORKINGDIR", u"relative"}},
         0, u"BATCHWORKINGDIR_VALID", u"", {u"Batch invalid"}},
        {"CheckBatchworkingdir", {{u"PRTYPE", u"SERVER"}, {u"IS_SCANINGSTATION", u"Yes"}}, 0, u"BATCHWORKINGDIR_VALID", u"Yes", {}},
        {"CheckBatchworkingdir", {{u"PRTYPE", u"LOCAL"}}, 1603, u"BATCHWORKINGDIR_VALID", u"before", {u"Internal"}},
    };
    for (const auto& c : cases) {
        auto port = Port();
        Properties properties = c.properties;
        // The messages and starting values are the same in all rounds, so they are added here. The
        // "before" values show whether the action wrote its property at all.
        for (auto message : Properties{{u"MT_InstalldirIsEmpty", u"Empty"}, {u"MT_InstalldirIsInvalid", u"Invalid"},
                                       {u"MT_BatchworkingdirIsEmpty", u"Batch empty"},
                                       {u"MT_BatchworkingdirIsInvalid", u"Batch invalid"}, {u"CLIENTPROCESSID", u"1"},
                                       {u"INSTALLDIR_VALID", u"before"}, {u"BATCHWORKINGDIR_VALID", u"before"}})
            properties.push_back(message);
        Handle install = Installation(properties);
        EXPECT_EQ(Call(c.action, install), c.result) << c.action << " " << Utf8(c.value);
        EXPECT_EQ(Property(install, c.property), c.value) << c.action;
        // An assertion, not an expectation: with fewer boxes than expected, the loop below would
        // read past the end.
        ASSERT_EQ(port->boxes.size(), c.boxes.size()) << c.action;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            // Just the beginning is compared, so "Internal" matches the box of an internal error
            // whatever text follows it.
            EXPECT_EQ(port->boxes[i].substr(0, c.boxes[i].size()), c.boxes[i]) << c.action;
        }
    }
}

TEST_F(CActionTest, StationCheckBoxesBecomeYesOrNothing)
{
    Port();
    // The word yes counts in any case and becomes "Yes". Another value, such as "1", is emptied,
    // and a box that was never set stays empty.
    Handle install = Installation({{u"IS_TUNINGSTATION", u"yes"}, {u"IS_EXPORTSTATION", u"1"}, {u"IS_SCANINGSTATION", u"YES"}});
    EXPECT_EQ(Call("NormCheckBoxProperties", install), 0u);
    EXPECT_EQ(Property(install, u"IS_TUNINGSTATION"), u"Yes");
    EXPECT_EQ(Property(install, u"IS_SCANINGSTATION"), u"Yes");
    EXPECT_EQ(Property(install, u"IS_EXPORTSTATION"), u"");
    EXPECT_EQ(Property(install, u"IS_CORRECTIONSTATION"), u"");
}

// The network folder starts in the desktop's network folder; the flags
// follow the Windows version the system answers with.
TEST_F(CActionTest, TheRemoteFolderIsChosenInTheNetworkFolder)
{
    // The desktop's network folder is gvfs below XDG_RUNTIME_DIR. It is created here so that the
    // dialog can start in it.
    fs::create_directories(m_temp / "runtime/gvfs");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty string stands for a variable that was not set. The end of the test then removes it
    // instead of setting it to nothing.
    const std::string savedRuntime = runtime ? runtime : "";
    setenv("XDG_RUNTIME_DIR", (m_temp / "runtime").c_str(), 1);
    // The chosen folder loses its trailing slash before it is written. The second round answers as
    // Windows NT 4.0 and expects other dialog flags. In the third no folder is chosen, and the
    // property must keep "before".
    const struct {
        const char* version;
        std::optional<std::u16string> chosen;
        std::uint32_t flags;
        std::u16string written;
    } cases[] = {
        {nullptr, u"/srv/share/", 0x250, u"/srv/share"},
        {"nt 4.0", u"/srv/share", 0x21, u"/srv/share"},
        {nullptr, std::nullopt, 0x250, u"before"},
    };
    for (const auto& c : cases) {
        // A null version leaves the variable unset, which tests the default answer. For this to
        // hold in the third round, the variable is removed at the end of each round.
        if (c.version)
            setenv("PAPERLY_WINDOWS_VERSION", c.version, 1);
        auto port = Port();
        port->chosenFolder = c.chosen;
        Handle install = Installation({{u"MT_NetworkLocationPathIsEmpty", u"Choose the server folder"},
                                       {u"RB_SERVER_SELECTED_PATH", u"before"}, {u"CLIENTPROCESSID", u"1"}});
        EXPECT_EQ(Call("GetRemoteFolder", install), 0u);
        // Asserted before the prompt is read by its index.
        ASSERT_EQ(port->folderPrompts.size(), 1u);
        EXPECT_EQ(port->folderPrompts[0].prompt, u"Choose the server folder");
        EXPECT_EQ(Utf8(port->folderPrompts[0].start), (m_temp / "runtime/gvfs").string());
        EXPECT_EQ(port->folderPrompts[0].flags, c.flags);
        EXPECT_EQ(Property(install, u"RB_SERVER_SELECTED_PATH"), c.written);
        unsetenv("PAPERLY_WINDOWS_VERSION");
    }
    if (savedRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

// Two running programs of the user are listed in one box; Retry after one
// has ended lists the other; Cancel stops the installation.
TEST_F(CActionTest, RunningApplicationsAreListedUntilTheyEnd)
{
    // Declared before the port, whose callback refers to the first process.
    Process::CProcess one, two;
    for (auto [name, process] : {std::pair{"RbAppOne", &one}, std::pair{"RbAppTwo", &two}}) {
        // Copies of sleep under other names, so that processes with the wanted names are running.
        // The 1000 seconds keep them alive well beyond the test.
        fs::copy_file("/bin/sleep", m_temp / name);
        ASSERT_EQ(process->Start((m_temp / name).string(), {"1000"}), 0);
    }
    auto port = Port();
    // The answers to the boxes in turn: 4 is Retry and 2 is Cancel, as a Windows message box
    // returns them.
    port->answers = {4, 2};
    // Called as a box is shown, with the number of boxes so far. Killing the first program during
    // the first box means that the Retry which follows finds just the second.
    port->onBox = [&](std::size_t count) {
        if (count == 1)
            one.Kill();
    };
    Handle install = CloseInstallation(u"RbAppOne|App One;RbAppTwo|App Two", u"No Such Window|Nothing");
    // 1602 is the installer's code for an installation cancelled by the user.
    EXPECT_EQ(Call("CloseApplications", install), 1602u);
    ASSERT_EQ(port->boxes.size(), 2u);
    EXPECT_EQ(port->boxes[0], u"Close these:\nApp One\nApp Two");
    EXPECT_EQ(port->boxes[1], u"Close these:\nApp Two");
    EXPECT_EQ(port->boxFlags[0], 0x35u);
    two.Kill();
    // A new port, because the old one still holds its two boxes. With both programs ended, the
    // same installation passes without a question.
    port = Port();
    EXPECT_EQ(Call("CloseApplications", install), 0u) << "none running";
    EXPECT_TRUE(port->boxes.empty());
}

// A title is looked for among this process's windows only.
TEST_F(CActionTest, WindowTitlesAreThoseOfThisProcess)
{
    // The port takes the test's own process id, so its windows count as windows of this process.
    // The window titled "Another" belongs elsewhere and must be missing from the list.
    auto port = Port(int(getpid()));
    port->answers = {2};
    Handle install = CloseInstallation(u"msidialogcloseclass|By class", u"Another|Other process;Paperly Setup|The setup;Hidden|Hidden one");
    EXPECT_EQ(Call("CloseApplications", install), 1602u);
    ASSERT_EQ(port->boxes.size(), 1u);
    // The match by class comes first, then the titles in the order of the property. A hidden
    // window is listed too.
    EXPECT_EQ(port->boxes[0], u"Close these:\nBy class\nThe setup\nHidden one");
}

TEST_F(CActionTest, TheOutsideProductMustBeThere)
{
    fs::create_directories(m_temp / "autostore");
    fs::create_directories(m_temp / "deleted");
    const struct {
        std::string path;
        std::uint32_t result;
        std::size_t boxes;
    } cases[] = {{(m_temp / "autostore").string(), 0, 0}, {(m_temp / "deleted").string(), 1603, 1}, {"", 1603, 1}};
    // The folder was created and is now removed, so the second case has a well-formed path with
    // nothing behind it. The third case has an empty path. Both must fail with one box.
    fs::remove(m_temp / "deleted");
    for (const auto& c : cases) {
        // The action takes the product's folder from this registry value, which is written anew in
        // each round.
        WriteString(NRegistry::ERoot::LocalMachine, u"SOFTWARE\\NSI\\SYSCORE", u"PATH", Wide(c.path));
        auto port = Port();
        Handle install = Installation({{u"MT_AutoStore", u"AutoStore is needed"}, {u"CLIENTPROCESSID", u"1"}});
        std::string log = Logged([&] { EXPECT_EQ(Call("CheckAutoStoreExistion", install), c.result) << c.path; });
        // The path is logged before the outcome is known, so the line is expected for the failing
        // cases as well.
        EXPECT_NE(log.find("CheckAutoStoreExistion path=" + c.path + "\r\n\r\n"), std::string::npos) << log;
        ASSERT_EQ(port->boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(port->boxes[0], u"AutoStore is needed");
        }
    }
}

// ---- interface language and data access

TEST_F(CActionTest, TheInterfaceLanguageMustBeGivenAndDisplayable)
{
    // Expected when the language is empty or no number.
    const std::u16string noTransform = u"No transform with user interface language specified.\n"
                                       u"This installation package can't run without language transform.\n";
    // Expected when the language is a valid number but its characters are not in the system's code
    // page.
    const std::u16string cannotDisplay =
        u"The selected interface language is not supported in current code page of the operating system.";
    // Russian, 1049, cannot be shown in code page 1252 and cancels the installation, unless the
    // product is already installed. English, 1033, passes in 1252, and 1063 passes under UTF-8,
    // 65001. Where the action is refused, QUORVELLANGID stays empty.
    const struct {
        const char16_t* language;
        const char* codePage;
        const char16_t* installed;
        std::uint32_t result;
        std::u16string index; // QUORVELLANGID
        std::u16string box;
    } cases[] = {
        {u"1049", "1252", u"", 1602, u"", cannotDisplay},
        {u"1049", "1252", u"1", 0, Wide(std::to_string(NObj::LanguageCodeFromLangId(1049))), u""},
        {u"1033", "1252", u"", 0, Wide(std::to_string(NObj::LanguageCodeFromLangId(1033))), u""},
        {u"1063", "65001", u"", 0, u"18", u""},
        {u"", "1252", u"", 1602, u"", noTransform},
        {u"x", "1252", u"", 1602, u"", noTransform},
    };
    for (const auto& c : cases) {
        setenv("PAPERLY_ANSI_CODEPAGE", c.codePage, 1);
        auto port = Port();
        Handle install = Installation({{u"ProductLanguage", c.language}, {u"Installed", c.installed}});
        EXPECT_EQ(Call("CheckUILanguage", install), c.result) << Utf8(c.language);
        EXPECT_EQ(Property(install, u"QUORVELLANGID"), c.index) << Utf8(c.language);
        // The number of boxes follows from the expected text: an empty text means that no box may
        // appear.
        ASSERT_EQ(port->boxes.size(), c.box.empty() ? 0u : 1u) << Utf8(c.language);
        if (!c.box.empty()) {
            EXPECT_EQ(port->boxes[0], c.box);
        }
    }
    unsetenv("PAPERLY_ANSI_CODEPAGE");
}

TEST_F(CActionTest, OneInterfaceLanguageIsAlwaysInstalled)
{
    // Four language features, numbered 0 to 3, so that language 9 in the table has no feature of
    // its own.
    const std::string features = "Feature: UILang0 | | Zero | | 1 | 1 | | 0\n"
                                 "Feature: UILang1 | | One | | 1 | 1 | | 0\n"
                                 "Feature: UILang2 | | Two | | 1 | 1 | | 0\n"
                                 "Feature: UILang3 | | Three | | 1 | 1 | | 0\n";
    // A feature already requested wins over INTERFACE_LANGUAGE: UILang2 stays although the
    // language is 3. With none requested, 3 picks UILang3, and 9 falls back to UILang0.
    const struct {
        const char16_t* requested; // already requested local
        const char16_t* language;
        std::vector<std::u16string> local;
    } cases[] = {
        {u"UILang2", u"3", {u"UILang2"}},
        {nullptr, u"3", {u"UILang3"}},
        {nullptr, u"9", {u"UILang0"}},
    };
    for (const auto& c : cases) {
        Port();
        Handle install = PackageInstallation(features, {{u"INTERFACE_LANGUAGE", c.language}});
        // Each feature is first set absent, 2, so that a local one found afterwards was either
        // requested by the case or chosen by the action.
        for (const char16_t* feature : {u"UILang0", u"UILang1", u"UILang2", u"UILang3"})
            Installer::SetFeatureState(install, feature, 2);
        if (c.requested)
            Installer::SetFeatureState(install, c.requested, 3);
        EXPECT_EQ(Call("SetOneUILang", install), 0u);
        std::vector<std::u16string> local;
        for (const char16_t* feature : {u"UILang0", u"UILang1", u"UILang2", u"UILang3"}) {
            // Both values are filled by the call, but just the requested action is compared: 3
            // means local.
            int installed = 0, action = 0;
            Installer::GetFeatureState(install, feature, &installed, &action);
            if (action == 3)
                local.push_back(feature);
        }
        EXPECT_EQ(local, c.local) << Utf8(c.language);
    }
}

TEST_F(CActionTest, OldDataAccessComponentsAreInstalled)
{
    // The version is read as a decimal number from the start of the text: "2.71.9030.0" gives 2.71
    // and "2.80.1022.0" gives 2.8. In " 2,5x" the blank is skipped, the comma counts as the point
    // and the x ends the number. An empty text gives 0. From 2.7 on the property is left alone;
    // 2.6 and below set it to "Yes".
    const struct {
        const char16_t* version;
        const char* logged;
        std::u16string install;
    } cases[] = {
        {u"2.71.9030.0", "2.71", u"before"}, {u"2.80.1022.0", "2.8", u"before"}, {u"2.70", "2.7", u"before"},
        {u"2.6", "2.6", u"Yes"},             {u"", "0", u"Yes"},                  {u" 2,5x", "2.5", u"Yes"},
    };
    for (const auto& c : cases) {
        Port();
        Handle install = Installation({{u"MDAC_VERSION", c.version}, {u"IS_MDAC_FORINSTALL", u"before"}});
        std::string log = Logged([&] { EXPECT_EQ(Call("CheckMDACVersion", install), 0u); });
        // The log must name the action first and then the property read, with nothing between
        // them.
        EXPECT_NE(log.find("CheckMDACVersion\r\nMsiGetProperty("), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("\r\nMDAC Version = ") + c.logged + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(Property(install, u"IS_MDAC_FORINSTALL"), c.install) << c.logged;
    }
}

// ---- self-registration

class CRegistrationTest : public CActionTest {
protected:
    // The base class goes first, since the servers are placed in its temporary folder.
    void SetUp() override
    {
        CActionTest::SetUp();
        m_servers = m_temp / "servers";
        fs::create_directories(m_servers);
        // Small libraries that note their name and the entry point called in the file named by
        // REDBROOK_REGISTRATIONS. The program c beside them is a script that writes down its
        // arguments.
        for (const char* probe : {"a", "b", "fails"})
            fs::copy_file(fs::path(PROBE_DIR) / (std::string(probe) + ".so"), m_servers / (std::string(probe) + ".so"));
        WriteProgram(m_servers / "c");
        setenv("REDBROOK_REGISTRATIONS", (m_temp / "registrations").c_str(), 1);
    }
    // The reverse of SetUp: the variable goes first, then what the base class made.
    void TearDown() override
    {
        unsetenv("REDBROOK_REGISTRATIONS");
        CActionTest::TearDown();
    }
    std::string Registrations() const { return ReadAll(m_temp / "registrations"); }
    fs::path m_servers;
};

TEST_F(CRegistrationTest, ServersRegisterByTheirEntryPointsAndSwitches)
{
    const std::u16string directory = Wide(m_servers.string());
    // The same list is given in two ways. A deferred action cannot read the session's properties,
    // so there the folder and the files arrive packed in one string.
    for (bool deferred : {false, true}) {
        // What the earlier round left is removed, so that the comparisons below see this round
        // alone.
        fs::remove(m_temp / "registrations");
        fs::remove(m_servers / "c.out");
        Port();
        Handle install = deferred ? Deferred(u"Directory=" + directory + u";Files=a.dll,b.OCX,c.exe")
                                  : Installation({{u"Directory", directory}, {u"Files", u"a.dll,b.OCX,c.exe"}});
        std::string log = Logged([&] { EXPECT_EQ(Call("SelfRegistration", install), 0u) << deferred; });
        // The Windows names are matched to the files here: a.dll is a.so, b.OCX is b.so in spite
        // of its capitals, and c.exe is the program c. The libraries are called in the order of
        // the list.
        EXPECT_EQ(Registrations(), "a DllRegisterServer\nb DllRegisterServer\n") << deferred;
        EXPECT_EQ(ReadAll(m_servers / "c.out"), "/regserver\n") << "waited for, whatever its exit code";
        // The rest of the list is logged before the file split off from it.
        EXPECT_NE(log.find("SelfRegistration - b.OCX,c.exe\r\n\r\nSelfRegistration - a.dll\r\n\r\n"), std::string::npos) << log;
        // The program ends with 3. The code is logged, but the action still returns 0.
        EXPECT_NE(log.find("Run - ExitCodeProcess=3\r\n\r\n"), std::string::npos) << log;
    }
    // Unregistration starts the program and goes on without it.
    fs::remove(m_temp / "registrations");
    fs::remove(m_servers / "c.out");
    // The program's output file is a pipe this time. The script blocks on it until the test reads,
    // so an action that waited for the program would never return.
    ASSERT_EQ(mkfifo((m_servers / "c.out").c_str(), 0600), 0);
    Port();
    Handle install = Installation({{u"Directory", directory}, {u"Files", u"a.dll,b.OCX,c.exe"}});
    std::string log = Logged([&] { EXPECT_EQ(Call("SelfUnregistration", install), 0u); });
    // Read after the call has returned, which lets the waiting script finish.
    EXPECT_EQ(ReadWhenWritten(m_servers / "c.out"), "/unregserver");
    EXPECT_EQ(Registrations(), "a DllUnregisterServer\nb DllUnregisterServer\n");
    // An exit code in the log would mean that the action had waited for the program.
    EXPECT_EQ(log.find("ExitCodeProcess"), std::string::npos) << log;
}

TEST_F(CRegistrationTest, AFailingServerStopsTheList)
{
    const std::u16string directory = Wide(m_servers.string());
    // An unknown extension, a failing entry point, a missing library and a missing program each
    // give 1603. After fails.dll the list ends, so a.dll leaves no line. The missing library is
    // found by the file check, before its entry point could be called.
    const struct {
        const char16_t* files;
        std::u16string box;
        std::string registered;
    } cases[] = {
        {u"a.txt", u"", ""},
        {u"fails.dll,a.dll", u"DllRegisterServer failed on (proc() != S_OK)\nfile \"" + directory + u"/fails.dll\"", "fails DllRegisterServer\n"},
        {u"missing.dll", u"DllRegisterServer failed on AccessFile\nfile \"" + directory + u"/missing.dll\"", ""},
        {u"missing.exe", u"", ""},
    };
    for (const auto& c : cases) {
        fs::remove(m_temp / "registrations");
        auto port = Port();
        Handle install = Installation({{u"Directory", directory}, {u"Files", c.files}});
        EXPECT_EQ(Call("SelfRegistration", install), 1603u) << Utf8(c.files);
        EXPECT_EQ(Registrations(), c.registered) << Utf8(c.files);
        // An empty text here means that the boxes are not compared, not that none may appear.
        if (!c.box.empty()) {
            ASSERT_EQ(port->boxes.size(), 1u) << Utf8(c.files);
            EXPECT_EQ(port->boxes[0], c.box);
        }
    }
}

// ---- shortcuts and clean-up

class CShortcutTest : public CActionTest {
protected:
    // Builds a package with four shortcuts of which two can be resolved. The name of the first can
    // be replaced, to test a malformed one.
    Handle ShortcutInstallation(std::string name = "PROGRA~1.LNK|Program")
    {
        fs::create_directories(m_temp / "menu");
        // The bar between short and long name would be taken for the end of a column in the row
        // text, so it is escaped.
        if (std::size_t bar = name.find('|'); bar != std::string::npos)
            name.replace(bar, 1, "\\|");
        // S1 is the plain case. S2 has a file as its target instead of a feature, and S3 belongs
        // to a component that is not installed, so both are passed over. S4 names a feature with a
        // quote, which must not break the lookup by key.
        std::string rows = "Feature: Main | | Main | | 1 | 1 | | 0\n"
                           "Feature: Ma'in | | Quoted | | 1 | 1 | | 0\n"
                           "Component: CompA | {22222222-0000-4000-8000-00000000000A} | TARGETDIR | 0 | |\n"
                           "Component: CompB | {22222222-0000-4000-8000-00000000000B} | TARGETDIR | 0 | |\n"
                           "Shortcut: S1 | MenuDir | " + name + " | CompA | Main\n"
                           "Shortcut: S2 | MenuDir | FILE~1\\|File | CompA | [#file]\n"
                           "Shortcut: S3 | MenuDir | Absent | CompB | Main\n"
                           "Shortcut: S4 | MenuDir | Quoted | CompA | Ma'in\n";
        Handle install = PackageInstallation(rows, {{u"MenuDir", Wide((m_temp / "menu").string())}});
        // CompA is requested local, 3, and CompB absent, 2. This is what separates S1 from S3.
        Installer::SetComponentState(install, u"CompA", 3);
        Installer::SetComponentState(install, u"CompB", 2);
        return install;
    }
    // Writes a desktop entry without an icon. The comment, the blank line and the second section
    // are there to show that writing the icon leaves other content alone.
    void WriteLink(const std::string& name, const std::string& target)
    {
        fs::create_directories(m_temp / "menu");
        std::ofstream(m_temp / "menu" / (name + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << target << " %f\n# kept\n\n[Other]\nIcon=stays\n";
    }
};

TEST_F(CShortcutTest, AdvertisedShortcutsTakeTheIconOfTheirTargetsType)
{
    // The icon is found in steps: the extension .doc leads to Word.Document, whose DefaultIcon
    // holds the path and, after the comma, the index 1. The type of .txt has an icon text without
    // a comma, so its shortcut must stay unresolved.
    const std::string word = (m_temp / "office/word").string();
    WriteString(NRegistry::ERoot::ClassesRoot, u".doc", u"", u"Word.Document");
    WriteString(NRegistry::ERoot::ClassesRoot, u"Word.Document\\DefaultIcon", u"", Wide(word + ",1"));
    WriteString(NRegistry::ERoot::ClassesRoot, u".txt", u"", u"txtfile");
    WriteString(NRegistry::ERoot::ClassesRoot, u"txtfile\\DefaultIcon", u"", u"no-comma");
    WriteLink("Program", (m_temp / "x.doc").string());
    WriteLink("Quoted", "/home/u/notes.txt");
    Port();
    Handle install = ShortcutInstallation();
    std::string log = Logged([&] { EXPECT_EQ(Call("ResolveAdvertisedShortcuts", install), 0u); });
    const std::string menu = (m_temp / "menu").string();
    // The icon's path and index are added at the end of the first section, just before [Other].
    // The lines before them, and the icon of the second section, stay as they were.
    EXPECT_EQ(ReadAll(m_temp / "menu/Program.desktop"),
              "[Desktop Entry]\nType=Application\nName=Program\nExec=" + (m_temp / "x.doc").string() + " %f\n# kept\n\nIcon=" +
                  word + "\nX-Quorvel-IconIndex=1\n[Other]\nIcon=stays\n");
    EXPECT_NE(log.find("link( " + menu + "/Program.desktop ) : \r\nlink.ResolveIcon() = true\r\n"), std::string::npos) << log;
    // S2 is left at its target and S3 at its component's state, and the walk goes on to the next
    // row.
    EXPECT_NE(log.find("resolveShortcuts 2\r\n\r\nfeatureId[#file]\r\nresolveShortcuts 1"), std::string::npos) << log;
    EXPECT_NE(log.find("CompB - 2\r\nresolveShortcuts 1"), std::string::npos) << log;
    EXPECT_NE(log.find("featureIdMa'in\r\nCompA - 3\r\n"), std::string::npos) << "a quote in the key: " << log;
    // The last row was reached and its link opened, but no icon could be taken from its type. The
    // action still returned 0.
    EXPECT_NE(log.find("link( " + menu + "/Quoted.desktop ) : \r\nlink.ResolveIcon() = false\r\n"), std::string::npos) << log;
}

// An advertised entry starts the component's key file, as the installer
// resolves it: its type decides the icon, not the program Exec names.
TEST_F(CShortcutTest, AnAdvertisedEntryResolvesThroughItsComponent)
{
    const std::string word = (m_temp / "office/word").string();
    WriteString(NRegistry::ERoot::ClassesRoot, u".doc", u"", u"Word.Document");
    WriteString(NRegistry::ERoot::ClassesRoot, u"Word.Document\\DefaultIcon", u"", Wide(word + ",2"));
    // A registered product whose component has form.doc as its key file. The codes are the same as
    // those in the desktop entry below, which is how the entry leads to the file.
    Installer::CProductRegistration product;
    product.productCode = u"{11111111-0000-4000-8000-00000000000A}";
    product.productName = u"Paperly";
    product.version = u"6.5.145";
    product.components = {{u"{22222222-0000-4000-8000-00000000000A}", Wide((m_temp / "app/form.doc").string())}};
    ASSERT_EQ(Installer::RegisterProduct(product), Installer::Success);
    fs::create_directories(m_temp / "app");
    std::ofstream(m_temp / "app/form.doc") << "installed";
    fs::create_directories(m_temp / "menu");
    // Exec names a program without the .doc extension, so the icon expected below can come only
    // from the component's file.
    std::ofstream(m_temp / "menu/Program.desktop") << "[Desktop Entry]\nName=Program\nExec=/usr/bin/paperly-start\n"
                                                      "X-Quorvel-Product={11111111-0000-4000-8000-00000000000A}\n"
                                                      "X-Quorvel-Component={22222222-0000-4000-8000-00000000000A}\n";
    Port();
    Handle install = ShortcutInstallation();
    Installer::SetComponentState(install, u"CompA", 3);
    std::string log = Logged([&] { EXPECT_EQ(Call("ResolveAdvertisedShortcuts", install), 0u); });
    EXPECT_NE(log.find("/Program.desktop ) : \r\nlink.ResolveIcon() = true\r\n"), std::string::npos) << log;
    // The index 2 comes from the DefaultIcon value written at the start of this test.
    EXPECT_NE(ReadAll(m_temp / "menu/Program.desktop").find("\nIcon=" + word + "\nX-Quorvel-IconIndex=2\n"), std::string::npos);
    // Undone here so that the registered product does not stay for later tests.
    Installer::UnregisterProduct(product.productCode);
}

TEST_F(CShortcutTest, BrokenShortcutsEndTheWalk)
{
    Port();
    // The part before the bar, the short name, is empty. This ends the action with 1603, unlike
    // the unreadable link below.
    EXPECT_EQ(Call("ResolveAdvertisedShortcuts", ShortcutInstallation("|Program")), 1603u) << "malformed name";
    // A link that cannot be read fails as the link object does: logged, and the action succeeds.
    fs::create_directories(m_temp / "menu/Program.desktop");
    // A readable link for the last row. If the walk went on after the broken one, its name would
    // appear in the log.
    WriteLink("Quoted", "/home/u/notes.txt");
    Handle install = ShortcutInstallation();
    std::string log = Logged([&] { EXPECT_EQ(Call("ResolveAdvertisedShortcuts", install), 0u); });
    EXPECT_NE(log.find("CCOMException:\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Quoted.desktop"), std::string::npos) << "the rows after it are not processed";
    EXPECT_EQ(Call("ResolveAdvertisedShortcuts", ShortcutInstallation()), 0u);
}

TEST_F(CShortcutTest, TrigramFilesAreRemoved)
{
    // A folder whose name ends like the files to be removed: it must survive, as the action
    // deletes files alone.
    fs::create_directories(m_temp / "product/sub.amt");
    for (const char* name : {"a.amt", "B.AMT", "keep.txt"})
        std::ofstream(m_temp / "product" / name) << "x";
    // The file is made read-only, and it must be removed nevertheless.
    fs::permissions(m_temp / "product/a.amt", fs::perms::owner_read);
    // The second run finds nothing left to remove and must succeed as well.
    for (int run = 0; run < 2; ++run) {
        Port();
        EXPECT_EQ(Call("RemoveTrigramms", Installation({{u"INSTALLDIR", Wide((m_temp / "product").string())}})), 0u);
        EXPECT_FALSE(fs::exists(m_temp / "product/a.amt"));
        EXPECT_FALSE(fs::exists(m_temp / "product/B.AMT"));
        EXPECT_TRUE(fs::exists(m_temp / "product/keep.txt"));
        EXPECT_TRUE(fs::exists(m_temp / "product/sub.amt"));
    }
}

TEST_F(CShortcutTest, TheInstallationNotesOpenInTheDesktopsProgram)
{
    fs::create_directories(m_temp / "bin");
    // A script under the name of the desktop's opener, which writes its arguments to a pipe. The
    // test can thus wait for the moment it has run.
    std::ofstream(m_temp / "bin/xdg-open") << "#!/bin/sh\necho \"$@\" > \"" << (m_temp / "opened").string() << "\"\n";
    fs::permissions(m_temp / "bin/xdg-open", fs::perms::owner_all);
    ASSERT_EQ(mkfifo((m_temp / "opened").c_str(), 0600), 0);
    const std::string savedPath = std::getenv("PATH");
    // The folder is put in front of the old PATH, so the script is found before an opener
    // installed on the machine.
    setenv("PATH", ((m_temp / "bin").string() + ":" + savedPath).c_str(), 1);
    Port();
    Handle install = PackageInstallation("Directory: INSTALLDIR | TARGETDIR | Paperly\n", {{u"QUORVELLANGID", u"7"}});
    std::u16string source(1024, u'\0');
    // On the way in the size is the room in the buffer, on the way out the length of the path, to
    // which the string is then cut.
    std::uint32_t size = 1024;
    ASSERT_EQ(Installer::GetSourcePath(install, u"INSTALLDIR", source.data(), &size), Installer::Success);
    source.resize(size);
    EXPECT_EQ(Call("LaunchInstallInfoTXT", install), 0u);
    std::string folder = Utf8(source);
    // The source folder may end with a slash. It is dropped so that the expected path below has
    // exactly one.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // The language number 7 from QUORVELLANGID is part of the file's name.
    EXPECT_EQ(ReadWhenWritten(m_temp / "opened"), folder + "/InstallInfo7.txt");
    EXPECT_EQ(Property(install, u"RUNSUCCEEDED"), u"Yes");
    // No opener can be found now. The action still returns 0, and RUNSUCCEEDED goes from "Yes"
    // back to empty.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(Call("LaunchInstallInfoTXT", install), 0u);
    EXPECT_EQ(Property(install, u"RUNSUCCEEDED"), u"") << "no program to open it";
    // Restored because later tests in the same process may start programs by name.
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(CShortcutTest, RunsAreCounted)
{
    // One call counts under two keys, each with a counter of its own.
    const std::u16string first = u"SOFTWARE\\Quorvel\\Redbrook\\6.5\\InstallationInfo";
    const std::u16string second = u"SOFTWARE\\Quorvel\\Tessmoor\\1.5\\InstallationInfo";
    // The counter is kept as text: "41" must become "42", while the second key, which gets no
    // value here, starts with "1".
    WriteString(NRegistry::ERoot::LocalMachine, first, u"RunCounter", u"41");
    Port();
    EXPECT_EQ(Call("WriteRunCounterInRegistry", Installation()), 0u);
    EXPECT_EQ(ReadString(NRegistry::ERoot::LocalMachine, first, u"RunCounter"), u"42");
    EXPECT_EQ(ReadString(NRegistry::ERoot::LocalMachine, second, u"RunCounter"), u"1");
}

} // namespace
