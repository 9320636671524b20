// The launcher's command line, runner command line, message table and
// supported-systems bounds.
#include "CommandLine.h"
#include "TransformLanguages.h"
#include "MessageTable.h"
#include "MessageSource.h"
#include "StoreSetting.h"
#include "SupportedSystems.h"

#include <Registry.h>
#include <Unicode/CodePage.h>

#include <ModuleStart.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);

namespace {

namespace fs = std::filesystem;
using Setup::CSetupCommandLine;

class CResponseFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "paperly-setup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_temp = pattern;
        m_previous = fs::current_path();
        fs::current_path(m_temp);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_temp);
    }
    static void Write(const char* name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
    fs::path m_temp, m_previous;
};

// UTF-16 of ASCII text in either byte order, with its mark.
std::string Utf16(std::string_view text, bool little)
{
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text)
        bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

TEST_F(CResponseFiles, EdgeCasesOfTheCommandLine)
{
    Write("args.txt", "/L1049 /qb");
    Write("le.txt", Utf16("/L1063 /QN", true) + "x"); // the odd byte is dropped
    Write("be.txt", Utf16("/L1063 /QN", false));
    struct CCase {
        const char* line;
        bool valid;
        const char* action;
        const char* ui;
        int language;
        const char* arguments;
    };
    const CCase cases[] = {
        {"setup.exe /L1049 /qb", true, "I", "QB", 1049, ""},
        {"setup.exe /L=1049", true, "I", "", 1049, ""},
        {"setup.exe /L:1049", true, "I", "", 1049, ""},
        {"setup.exe /L\"1049\"", true, "I", "", 1049, ""},
        {"setup.exe -L 1049", false, "I", "", 0, ""},
        {"setup.exe /L", false, "I", "", 0, ""},
        {"setup.exe /Lx", false, "I", "", 0, ""},
        {"setup.exe /v\"/qn REBOOT=ReallySuppress\"", true, "I", "", 0, "/qn REBOOT=ReallySuppress"},
        {"setup.exe /v /qn ALLUSERS=1", true, "I", "", 0, " /qn ALLUSERS=1"},
        {"setup.exe /v", false, "I", "", 0, ""},
        {"setup.exe /JUM", false, "I", "", 0, ""},
        {"setup.exe /JU", true, "JU", "", 0, ""},
        {"setup.exe /jm", true, "JM", "", 0, ""},
        {"setup.exe /QNB+", true, "I", "QNB+", 0, ""},
        {"setup.exe /a /i", true, "I", "", 0, ""},
        {"setup.exe /a", true, "A", "", 0, ""},
        {"setup.exe /f", false, "I", "", 0, ""},
        {"setup.exe /x", false, "I", "", 0, ""},
        {"setup.exe /z", false, "I", "", 0, ""},
        {"setup.exe /ia", false, "I", "", 0, ""},
        {"setup.exe qn", true, "I", "QN", 0, ""},
        {"setup.exe @args.txt", true, "I", "QB", 1049, ""},
        {"setup.exe @le.txt", true, "I", "QN", 1063, ""},
        {"setup.exe @be.txt", true, "I", "QN", 1063, ""},
        {"setup.exe @@qn", false, "I", "", 0, ""}, // "@qn" is no option
        {"\"C:\\Program Files\\setup.exe\" /qb", true, "I", "QB", 0, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.line);
        CSetupCommandLine parsed(c.line);
        EXPECT_EQ(parsed.valid, c.valid);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.uiLevel, c.ui);
        EXPECT_EQ(parsed.language, c.language);
        EXPECT_EQ(parsed.msiexecArguments, c.arguments);
    }
    EXPECT_THROW(CSetupCommandLine("setup.exe @missing.txt"), Setup::CFileError);
}

TEST_F(CResponseFiles, TokensAndResponseFiles)
{
    Write("nested.txt", "two \"th\"\"ree\" @inner.txt");
    Write("inner.txt", std::string("four\0five", 9));
    struct CCase {
        std::u16string line;
        std::vector<std::u16string> tokens;
    };
    const CCase cases[] = {
        {u"  a  b\t c ", {u"a", u"b", u"c"}},
        {u"\"a b\" c", {u"a b", u"c"}},
        {u"x\"a b\"y", {u"x\"a b\"y"}},
        {u"\"a\"\"b\"", {u"a\"b"}},
        {u"\"\" x", {u"", u"x"}},
        {u"one @nested.txt", {u"one", u"two", u"th\"ree", u"four", u"five"}},
        {u"@@x @", {u"@x", u"@"}},
    };
    for (const CCase& c : cases) {
        std::vector<std::u16string> tokens;
        Setup::SplitCommandLine(c.line, tokens);
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST_F(CResponseFiles, RefusedResponseFilesSayWhy)
{
    // A file that names itself, directly, through a link or through another.
    Write("r", "@r");
    fs::create_symlink("r", "alias");
    Write("ping", "a @pong");
    Write("pong", "b @ping");
    fs::create_directories("folder");
    // A chain of distinct files one deeper than allowed from d0; from d1 it is read whole.
    const int depth = Setup::kResponseFileDepth;
    for (int i = 0; i < depth; ++i)
        Write(("d" + std::to_string(i)).c_str(), "x" + std::to_string(i) + " @d" + std::to_string(i + 1));
    Write(("d" + std::to_string(depth)).c_str(), "last");
    const std::string deepest = "d" + std::to_string(depth);
    const struct {
        const char* line;
        std::string path;
        int message;
    } cases[] = {
        {"setup @r", "r", Setup::CFileError::kNamesItself},
        {"setup @alias", "r", Setup::CFileError::kNamesItself},
        {"setup @ping", "ping", Setup::CFileError::kNamesItself},
        {"setup @folder", "folder", Setup::CFileError::kCannotRead},
        {"setup @missing", "missing", Setup::CFileError::kCannotRead},
        {"setup @/dev/zero", "/dev/zero", Setup::CFileError::kCannotRead},
        {"setup @d0", deepest, Setup::CFileError::kTooDeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            CSetupCommandLine parsed(c.line);
            ADD_FAILURE() << "read";
        } catch (const Setup::CFileError& error) {
            EXPECT_EQ(error.path, c.path);
            EXPECT_EQ(error.message, c.message);
        }
    }
    std::vector<std::u16string> tokens;
    Setup::SplitCommandLine(u"@d1", tokens);
    EXPECT_EQ(tokens.size(), std::size_t(depth));
    EXPECT_EQ(tokens.back(), u"last");
    // The same file twice side by side is no loop.
    Write("twice", "/qb");
    EXPECT_EQ(CSetupCommandLine("setup @twice @twice").uiLevel, "QB");
}

TEST(CommandLine, ALogOptionIsAnArgumentOfItsOwn)
{
    setenv("PAPERLY_TEST_LOG", "/l*v x.log", 1);
    const struct {
        const char* arguments;
        bool log;
    } cases[] = {
        {"/qn /l*v x.log", true},
        {"-Lv \"a b.log\"", true},
        {"/L x", true},
        {"%PAPERLY_TEST_LOG%", true},
        {"", false},
        {"INSTALLDIR=/usr/local/lib", false},
        {"\"INSTALLDIR=/home/lena/l\" /qn", false},
        {"TARGET=/l", false},
        {"/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Setup::HasLogOption(c.arguments), c.log) << c.arguments;
    unsetenv("PAPERLY_TEST_LOG");
}

TEST(CommandLine, JoinedArgumentsSplitBackWhole)
{
    const std::vector<std::vector<std::string>> cases = {
        {"/work/bin/Setup", "/qb", "with blank", "", "quo\"te", "\"both\"", "tab\there"},
        {"Setup", "/v/qn REBOOT=ReallySuppress"},
    };
    for (const auto& arguments : cases) {
        std::vector<std::u16string> tokens;
        Setup::SplitCommandLine(std::u16string(u"") + [&] {
            std::string line = Setup::JoinCommandLine(arguments);
            return std::u16string(line.begin(), line.end());
        }(), tokens);
        ASSERT_EQ(tokens.size(), arguments.size());
        for (std::size_t i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(std::string(tokens[i].begin(), tokens[i].end()), arguments[i]);
    }
    CSetupCommandLine parsed(Setup::JoinCommandLine({"Setup", "/v/qn REBOOT=ReallySuppress"}));
    EXPECT_EQ(parsed.msiexecArguments, "/qn REBOOT=ReallySuppress");
}

// Found by the launcher's command-line fuzz target: an argument with a line
// break came back as two.
TEST(CommandLine, EveryBlankOfTheSplitterIsQuoted)
{
    const char* kept = std::getenv("PAPERLY_ANSI_CODEPAGE");
    const std::string before = kept ? kept : "";
    for (const char* codePage : {"1257", "65001"}) {
        setenv("PAPERLY_ANSI_CODEPAGE", codePage, 1);
        std::vector<std::string> arguments = {"Setup", "/v", "A=line\nnext", "B=\vC\fD\rE"};
        if (std::string(codePage) == "65001")
            arguments.push_back("INSTALLDIR=/opt/My\u2003Programs");
        const std::string line = Setup::JoinCommandLine(arguments);
        std::vector<std::u16string> tokens;
        Setup::SplitCommandLine(Unicode::ToUtf16(line, Unicode::AnsiCodePage()), tokens);
        ASSERT_EQ(tokens.size(), arguments.size()) << codePage << ": " << line;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(Unicode::FromUtf16(tokens[i], Unicode::AnsiCodePage()), arguments[i]) << codePage;
    }
    if (kept)
        setenv("PAPERLY_ANSI_CODEPAGE", before.c_str(), 1);
    else
        unsetenv("PAPERLY_ANSI_CODEPAGE");
}

TEST(CommandLine, BuildsTheRunnersCommandLine)
{
    setenv("PAPERLY_SETUP_TEST_NAME", "value", 1);
    unsetenv("PAPERLY_SETUP_TEST_UNSET");
    struct CCase {
        const char* action;
        const char* transform;
        const char* arguments;
        const char* ui;
        const char* expected;
    };
    const CCase cases[] = {
        {"I", "/d/1049.mst", "ALLUSERS=1", "QB", "\"/m\" /I \"/p\" /QB TRANSFORMS=\"/d/1049.mst\" ALLUSERS=1"},
        {"JM", "/d/1049.mst", "", "", "\"/m\" /JM \"/p\"  /t \"/d/1049.mst\""},
        {"I", "", "", "", "\"/m\" /I \"/p\" "},
        {"/A", "", "X=%PAPERLY_SETUP_TEST_NAME% Y=%PAPERLY_SETUP_TEST_UNSET% 5%", "/qn",
         "\"/m\" /A \"/p\" /qn X=value Y=%PAPERLY_SETUP_TEST_UNSET% 5%"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Setup::BuildMsiexecCommandLine("/m", c.action, "\"/p\"", c.transform, c.arguments, c.ui), c.expected);
    }
    EXPECT_THROW(Setup::BuildMsiexecCommandLine("", "I", "/p", "", "", ""), std::logic_error);
}

TEST(MessageTable, IsExportedFromTheProgram)
{
    EXPECT_EQ(GetResourceID("ERR_SETUP"), 4125);
    EXPECT_EQ(GetResourceID("err_setup"), 0);
    EXPECT_EQ(GetResourceID("CURRENT_LANGUAGE_NAME"), 4096);
    EXPECT_EQ(GetResourceID("MSG_PRESUME"), 4138);
    EXPECT_EQ(GetResourceID("NO_SUCH"), 0);
    EXPECT_EQ(GetResourceID(""), 0);
    EXPECT_EQ(NumberOfMessages(), 43);
    for (int i = 0; i < NumberOfMessages(); ++i)
        EXPECT_EQ(GetResourceID(GetMessageName(i)), 4096 + i);
    // The program itself exports the table and the markers.
    std::string command = "nm -D --defined-only " + std::string(PROGRAM_DIR) + "/Setup";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        symbols.append(buffer, n);
    pclose(pipe);
    for (const char* name : {" GetResourceID\n", " NumberOfMessages\n", " GetMessageName\n", " __NimboObjUsed\n", " __NimboObjLib\n"})
        EXPECT_NE(symbols.find(name), std::string::npos) << name;
}

TEST(MessageTable, IsTheSourceOfTheLaunchersMessageTexts)
{
    Setup::CResourceSets resources(PROGRAM_DIR);
    Setup::CMessageSource messages(resources);
    struct CCase {
        const char* name;
        std::uint16_t language;
        std::u16string text;
    };
    const CCase cases[] = {
        {"ERR_SETUP", 1033, u"%0"},
        {"ERR_SETUP", 1063, u"%0"},
        {"ERR_CANT_WRITE_TO_REGISTRY", 1033, u"Access to Windows registry key %0\\%1\\%2 is prohibited."},
        {"ERR_CANT_WRITE_TO_REGISTRY", 1063, u"Prieiga prie Windows registro rakto %0\\%1\\%2 draudžiama."},
        {"ERR_FILE_NOT_FOUND", 1063, u"%0 was not found."}, // English where Lithuanian has none
        {"CURRENT_LANGUAGE_NAME", 1063, u"Lietuvių (Lithuanian)"},
        {"MSG_BUTTON_OK", 1033, u""},                       // not the launcher's
        {"err_setup", 1033, u""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messages.Text(c.name, c.language), c.text);
    }
    EXPECT_EQ(messages.Format("ERR_CANT_WRITE_TO_REGISTRY", 1033, {u"HKEY_LOCAL_MACHINE", u"Software", u"Value"}),
              u"Access to Windows registry key HKEY_LOCAL_MACHINE\\Software\\Value is prohibited.");
    EXPECT_EQ(messages.Format("ERR_SETUP", 1033, {u"text"}), u"text");
    // Every name of the launcher's table has a text.
    for (int i = 0; i < NumberOfMessages(); ++i)
        EXPECT_NE(messages.Text(GetMessageName(i), 1063), u"") << GetMessageName(i);
}

TEST(SupportedSystems, BoundsAgainstThePlatformIdentity)
{
    struct CCase {
        const char* lowest;
        const char* highest;
        const char* running;
        bool supported;
    };
    const CCase cases[] = {
        {"5.0", "", "nt 4.0", false},
        {"5.0", "", "nt 5.0", true},
        {"5.0", "", "nt 10.0", true},
        {"5.1.2", "", "nt 5.1.0", false},
        {"5.1.2", "", "nt 5.1.1", false},
        {"5.1.2", "", "nt 5.1.2", true},
        {"", "5.1", "nt 5.1.0", true},
        {"", "5.1", "nt 5.1.1", false},
        {"", "5.1", "nt 5.1.2", false},
        {"", "5.1.0.9", "nt 5.1.0", true},   // the service pack's minor number does not count
        {"abc", "", "nt 4.0", true},
        {"", "abc", "nt 4.0", false},
        {"", "", "nt 4.0", true},
        {" 4 . 10", "", "9x 4.10", true},
        {"4.x.5", "4.0", "9x 4.0", true}, // the lowest bound reads as 4.0.0
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.lowest) + " " + c.highest + " " + c.running);
        setenv("PAPERLY_WINDOWS_VERSION", c.running, 1);
        EXPECT_EQ(Setup::CSupportedOperatingSystemsInfo(c.lowest, c.highest).IsCurrentSystemSupported(), c.supported);
    }
    unsetenv("PAPERLY_WINDOWS_VERSION");
}

TEST_F(CResponseFiles, SettingsLiveWhereTheirStoreTextSays)
{
    setenv("PAPERLY_REGISTRY", (m_temp / "registry").c_str(), 1);
    {
        NRegistry::CKey machine, user;
        ASSERT_EQ(machine.Create(NRegistry::ERoot::LocalMachine, u"Software\\Quorvel\\Setup\\Startup"), NRegistry::EStatus::Ok);
        ASSERT_EQ(machine.WriteString(u"Product", u"machine"), NRegistry::EStatus::Ok);
        ASSERT_EQ(user.Create(NRegistry::ERoot::CurrentUser, u"Software\\Quorvel\\Startup"), NRegistry::EStatus::Ok);
        ASSERT_EQ(user.WriteString(u"Product", u"user"), NRegistry::EStatus::Ok);
    }
    Write("Setup.ini", "; comment\n[startup]\n  product =  from the file  \nEmpty=\n[Other]\nProduct=other\n");
    struct CCase {
        const char* store;
        const char* section;
        const char* name;
        const char* expected;
    };
    const CCase cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Setup", "Startup", "Product", "machine"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\quorvel\\setup", "STARTUP", "PRODUCT", "machine"},
        {"hkey_local_machine\\Software\\Quorvel\\Setup", "Startup", "Product", "default"}, // an ini file's path
        {"HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Setup", "Startup", "Missing", "default"},
        {"HKEY_NOWHERE\\Software", "Startup", "Product", "default"},
        {"*Software\\Quorvel", "Startup", "Product", "user"},
        {"*\\Software\\Quorvel", "Startup", "Product", "user"},
        {"Setup.ini", "Startup", "Product", "from the file"},
        {"Setup.ini", "Startup", "Empty", "default"},
        {"Setup.ini", "Other", "Product", "other"},
        {"Missing.ini", "Startup", "Product", "default"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.store);
        EXPECT_EQ(Setup::CStoreSetting(c.store, c.section, c.name, "default").Get(), c.expected);
    }
    EXPECT_THROW(Setup::CStoreSetting("", "Startup", "Product"), std::logic_error);
    unsetenv("PAPERLY_REGISTRY");
}

TEST_F(CResponseFiles, TransformsNameTheirLanguages)
{
    for (const char* name : {"1063.mst", "1033.MST", "99999.mst", "readme.mst", "0.mst", "1049.txt", ".1031.mst"})
        Write(name, "");
    fs::create_directory("1040.mst");
    std::vector<std::uint16_t> languages = Setup::GetTransformLanguages(".");
    std::sort(languages.begin(), languages.end());
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{1033, 1063}));
    EXPECT_EQ(Setup::GetLanguageName(1063), "Lithuanian");
    EXPECT_EQ(Setup::GetLanguageName(1080), "Faeroese");
    EXPECT_EQ(Setup::GetLanguageName(1064), "");
}

TEST(Languages, TheDefaultAmongTheTransforms)
{
    struct CCase {
        std::vector<std::uint16_t> languages;
        std::uint16_t system, application, expected;
    };
    const CCase cases[] = {
        {{1033, 1063}, 1063, 1033, 1063}, // the system's own
        {{1033, 2055}, 1031, 1033, 2055}, // the same primary language
        {{1049, 1063}, 1031, 1063, 1063}, // the application's
        {{1049, 1033}, 1031, 1063, 1033},
        {{1049, 1036}, 1031, 1063, 0},
        {{}, 1033, 1033, 0},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(Setup::GetDefaultInstallationLanguage(c.languages, c.system, c.application), c.expected);
}

} // namespace
