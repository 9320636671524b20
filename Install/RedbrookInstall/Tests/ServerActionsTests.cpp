// The server-side actions: the set-up files a server keeps and their
// removal, on installations of packages built here.
#include "Msi.h"
#include "RedbrookFixture.h"
#include "ServerConventions.h"

#include <RegistryKey.h>
#include <UnicodeString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>
#include <sys/stat.h>

namespace {

using namespace RedbrookTesting;

using U = NObj::CUnicodeString;

std::u16string Wide(const std::string& text)
{
    return static_cast<const char16_t*>(U(text.c_str(), 65001));
}

std::u16string Wide(const fs::path& path)
{
    return Wide(path.string());
}

class CServerFilesTest : public CRedbrookTest {
protected:
    void SetUp() override
    {
        CRedbrookTest::SetUp();
        m_source = m_temp / "media";
        m_server = m_temp / "server";
        fs::create_directories(m_source / "ePaperly25/sub");
        for (const char* name : {"setup.exe", "setup", "Paperly.INI", "instmsia.exe", "a.mst", "InstallLog.txt",
                                 "Readme.htm", "data1.cab", "AdvStationsSetup", "other.txt"})
            std::ofstream(m_source / name) << "new " << name;
        std::ofstream(m_source / "ePaperly25/top.txt") << "top";
        std::ofstream(m_source / "ePaperly25/sub/.hidden") << "dot";
        std::ofstream(m_source / "ePaperly25/sub/deep.txt") << "deep";
    }

    std::uint32_t Copy(const std::u16string& flags)
    {
        Handle install = PackageInstallation("", {{u"SourceDir", Wide(m_source)}, {u"TARGETDIR", Wide(m_server)},
                                                  {u"ISReleaseFlags", flags}});
        return Call("CopyAdditionalFilesForServer", install);
    }

    fs::path m_source, m_server;
};

TEST_F(CServerFilesTest, SecondCopyReplacesReadOnlySetupFiles)
{
    ASSERT_EQ(Copy(u""), 0u);
    for (const char* name : {"setup.exe", "setup", "Paperly.INI", "instmsia.exe", "a.mst", "InstallLog.txt",
                             "Readme.htm", "data1.cab", "AdvStationsSetup"})
        EXPECT_EQ(ReadAll(m_server / name), std::string("new ") + name) << name;
    EXPECT_FALSE(fs::exists(m_server / "other.txt"));
    std::ofstream(m_source / "setup.exe", std::ios::app) << " again";
    std::ofstream(m_server / "setup.exe", std::ios::trunc) << "old";
    chmod((m_server / "setup.exe").c_str(), 0444);
    ASSERT_EQ(Copy(u""), 0u);
    EXPECT_EQ(ReadAll(m_server / "setup.exe"), "new setup.exe again");
}

// The forms-program folder comes along only when its flag is among the release flags.
TEST_F(CServerFilesTest, ReleaseFlagsDecideOnTheFormsProgramFolder)
{
    const struct {
        std::u16string flags;
        bool copied;
    } cases[] = {{u"x,ePaperly", true}, {u"EPAPERLY", true}, {u"ePaperly", true}, {u"", false}, {u"ePaperlyX,x", false}};
    for (const auto& c : cases) {
        fs::remove_all(m_server);
        ASSERT_EQ(Copy(c.flags), 0u);
        EXPECT_EQ(fs::exists(m_server / "ePaperly25/top.txt"), c.copied) << Narrow(U(c.flags.c_str()));
        EXPECT_EQ(fs::exists(m_server / "ePaperly25/sub/deep.txt"), c.copied);
        EXPECT_EQ(fs::exists(m_server / "ePaperly25/sub/.hidden"), c.copied);
    }
}

TEST_F(CServerFilesTest, RemovalTakesSetupFilesAndCleanupFoldersOnly)
{
    const fs::path dir = m_temp / "installed";
    fs::create_directories(dir / "MSDE/inner");
    fs::create_directories(dir / "ePaperly25");
    fs::create_directories(dir / "Keep");
    std::ofstream(m_temp / "outside.txt") << "outside";
    chmod((m_temp / "outside.txt").c_str(), 0444);
    fs::create_directories(m_temp / "outsideDir");
    std::ofstream(m_temp / "outsideDir/precious.txt") << "precious";
    for (const char* name : {"setup.exe", "a.ini", "p.msi", "MSDE/inner/x.dat", "ePaperly25/f.txt", "ePaperly25/.dot", "Keep/k.txt", "mine.txt"})
        std::ofstream(dir / name) << name;
    fs::create_symlink(m_temp / "outside.txt", dir / "MSDE/link.txt");
    fs::create_symlink(m_temp / "outsideDir", dir / "MSDE/linkDir");
    fs::create_symlink(m_temp / "outside.txt", dir / "linked.ini");
    Handle install = PackageInstallation("", {{u"INSTALLDIR", Wide(dir)}});
    std::string log = Logged([&] { EXPECT_EQ(Call("RemoveAdditionalFilesFromServer", install), 0u); });
    for (const char* gone : {"setup.exe", "a.ini", "p.msi", "MSDE", "linked.ini", "ePaperly25/f.txt"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / gone))) << gone;
    for (const char* kept : {"Keep/k.txt", "mine.txt", "ePaperly25/.dot"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    EXPECT_EQ(ReadAll(m_temp / "outside.txt"), "outside");
    EXPECT_EQ(fs::status(m_temp / "outside.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(ReadAll(m_temp / "outsideDir/precious.txt"), "precious");
    EXPECT_NE(log.find("destfilename i=3"), std::string::npos) << log;
    EXPECT_NE(log.find("RemoveAdditionalFilesFromServer End"), std::string::npos);
}

// The root, a folder right below it, the home folder and its parents are never cleaned up.
TEST_F(CServerFilesTest, RemovalRefusesSystemAndHomeFolders)
{
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const fs::path home = m_temp / "home/user";
    fs::create_directories(home / "System");
    std::ofstream(home / "settings.ini") << "mine";
    std::ofstream(home / "System/file") << "mine";
    setenv("HOME", home.c_str(), 1);
    for (const fs::path& dir : {fs::path("/"), fs::path("/tmp"), home, home.parent_path(), home / "."}) {
        Handle install = PackageInstallation("", {{u"INSTALLDIR", Wide(dir)}});
        std::string log = Logged([&] { EXPECT_EQ(Call("RemoveAdditionalFilesFromServer", install), 0u); });
        EXPECT_NE(log.find("RemoveAdditionalFilesFromServer refused for "), std::string::npos) << dir;
        EXPECT_EQ(log.find("destfilename"), std::string::npos) << dir;
    }
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_TRUE(fs::exists(home / "settings.ini"));
    EXPECT_TRUE(fs::exists(home / "System/file"));
}

TEST_F(CServerFilesTest, RemovalOfMissingFolderLogsTheEndOnly)
{
    Handle install = PackageInstallation("", {{u"INSTALLDIR", Wide(m_temp / "missing")}});
    std::string log = Logged([&] { EXPECT_EQ(Call("RemoveAdditionalFilesFromServer", install), 0u); });
    EXPECT_NE(log.find("RemoveAdditionalFilesFromServer End\r\n\r\n"), std::string::npos);
    EXPECT_EQ(log.find("destfilename"), std::string::npos);
}

// A share "\\\\srv\\share" mounted in the temporary folder, a port that keeps its boxes.
class CServerCheckTest : public CRedbrookTest {
protected:
    void SetUp() override
    {
        CRedbrookTest::SetUp();
        m_share = m_temp / "mnt";
        fs::create_directories(m_share);
        std::ofstream(m_temp / "mounts") << "//srv/share " << m_share.string() << " cifs rw 0 0\n";
        setenv("PAPERLY_MOUNTS", (m_temp / "mounts").c_str(), 1);
        m_port = std::make_shared<CTestPort>(1280, int(getpid()));
        Installer::SetUserInterface(m_port);
    }
    void TearDown() override
    {
        unsetenv("PAPERLY_MOUNTS");
        unsetenv("PAPERLY_COMPUTER_NAME");
        CRedbrookTest::TearDown();
    }
    // The messages' texts are their keys.
    Handle Checks(std::vector<std::pair<std::u16string, std::u16string>> properties)
    {
        std::string rows;
        for (const char* key : {"MT_NotUNCPath", "MT_ServerPathNotExists", "MT_ServerPathNotContainsServer",
                                "MT_ServerPathNotWritable", "MT_DatabaseNameIsEmpty", "MT_DatabaseNameIsInvalid",
                                "MT_DatabaseNameAlreadyExists", "MT_DefaultFileServerPathIsNotAccessible",
                                "MT_DefaultFileServerPathIsNotUNCPath", "MT_DefaultFileServerPathIsNotEmpty",
                                "MT_DefaultFileServerPathIsNotWriteble"})
            rows += std::string("Property: ") + key + " | " + key + "\n";
        properties.push_back({u"CLIENTPROCESSID", Wide(std::to_string(getpid()))});
        return PackageInstallation(rows, properties);
    }
    std::string LastBox() const { return m_port->boxes.empty() ? "" : Narrow(U(m_port->boxes.back().c_str())); }

    fs::path m_share;
    std::shared_ptr<CTestPort> m_port;
};

TEST_F(CServerCheckTest, ServerPathIsNormalisedAndChecked)
{
    for (const char* name : {"db.udl", "lf.txt", "Settings.ini"})
        std::ofstream(m_share / name) << "x";
    std::ofstream(m_share / "Compat.ini") << "[Version]\nVersionID=6.5.1\n";
    const struct {
        std::u16string entered, stored, valid;
        std::string message, version;
    } cases[] = {
        {u"//srv//share/", u"\\\\srv\\share\\", u"", "MT_ServerPathNotContainsServer", "6.5.2"},
        {u"//srv//share/", u"\\\\srv\\share\\", u"Yes", "", "6.5.1"},
        {u"srv\\share", u"srv\\share", u"", "MT_NotUNCPath", "6.5.1"},
        {u"", u"", u"", "MT_NotUNCPath", "6.5.1"},
        {u"\\\\srv\\other", u"\\\\srv\\other", u"", "MT_ServerPathNotExists", "6.5.1"},
    };
    for (const auto& c : cases) {
        m_port->boxes.clear();
        Handle install = Checks({{u"RB_SERVER_SELECTED_PATH", c.entered}, {u"DBF_Template", u"db.udl"},
                                 {u"LF_Template", u"lf.txt"}, {u"ServerVersionToCheck", Wide(c.version)}});
        std::string log = Logged([&] { EXPECT_EQ(Call("CheckServerPath", install), 0u); });
        EXPECT_EQ(Property(install, u"RB_SERVER_SELECTED_PATH"), c.stored) << Narrow(U(c.entered.c_str()));
        EXPECT_EQ(Property(install, u"SERVER_PATH_VALID"), c.valid);
        EXPECT_EQ(LastBox(), c.message);
        EXPECT_EQ(log.find("server version is not valid") != std::string::npos, c.version == "6.5.2");
    }
}

TEST_F(CServerCheckTest, SilentServerPathMessageFailsTheAction)
{
    Handle install = PackageInstallation("", {{u"RB_SERVER_SELECTED_PATH", u"local"}});
    EXPECT_EQ(Call("CheckServerPath", install), 1603u);
}

TEST_F(CServerCheckTest, DatabaseNamesAndFileServerFolders)
{
    fs::create_directories(m_temp / "sql/Data");
    std::ofstream(m_temp / "sql/Data/Forms.mdf") << "";
    {
        NObj::CRegistryKey key(false);
        key.Open(NObj::ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Microsoft SQL Server\\RB6Enterprise\\Setup");
        ASSERT_TRUE(key.SetStringValue(u"SQLDataRoot", U(Wide(m_temp / "sql").c_str())));
    }
    fs::create_directories(m_share / "full");
    std::ofstream(m_share / "full/a") << "a";
    fs::create_directories(m_share / "empty");
    const struct {
        std::u16string name, msde, files;
        std::string message;
    } cases[] = {
        {u" master ", u"", u"//srv/share/empty", "MT_DatabaseNameIsInvalid"},
        {u"TEMPDB", u"", u"//srv/share/empty", "MT_DatabaseNameIsInvalid"},
        {u"  ", u"", u"//srv/share/empty", "MT_DatabaseNameIsEmpty"},
        {u"Forms", u"1", u"//srv/share/empty", "MT_DatabaseNameAlreadyExists"},
        {u"Forms", u"", u"//srv/share/empty", ""},
        {u"Other", u"1", u"//srv/share/full", "MT_DefaultFileServerPathIsNotEmpty"},
        {u"Other", u"1", u"//srv/share/none", "MT_DefaultFileServerPathIsNotAccessible"},
        {u"Other", u"1", Wide(m_temp / "sql"), "MT_DefaultFileServerPathIsNotAccessible"},
        {u"Other", u"1", u"//srv/share", "MT_DefaultFileServerPathIsNotEmpty"},
    };
    for (const auto& c : cases) {
        m_port->boxes.clear();
        Handle install = Checks({{u"SERVER_OPTIONS_DATABASENAME", c.name}, {u"SERVER_MSDE_INSTALLED", c.msde},
                                 {u"SERVER_OPTIONS_FILESERVERPATH", c.files}});
        EXPECT_EQ(Call("CheckServerOptions", install), 0u);
        EXPECT_EQ(LastBox(), c.message) << Narrow(U(c.name.c_str())) << " " << Narrow(U(c.files.c_str()));
        EXPECT_EQ(Property(install, u"SERVER_OPTIONS_VALID"), c.message.empty() ? u"Yes" : u"");
    }
}

// The first workstation saves its choice; the second starts from it and leaves the file as it was.
TEST_F(CServerCheckTest, FirstWorkstationSavesTheChoiceTheSecondLoadsIt)
{
    const std::string features = "Feature: Redbrook | | Redbrook | | 1 | 1 | | 0\n"
                                 "Feature: Scan | Stations | Scan | | 2 | 1 | | 0\n"
                                 "Feature: Stations | Redbrook | Stations | | 1 | 1 | | 0\n"
                                 "Feature: Tuning | Stations | Tuning | | 3 | 1 | | 0\n"
                                 "Feature: ePaperly | Redbrook | ePaperly | | 4 | 1 | | 0\n";
    const std::u16string server = u"\\\\srv\\share";
    setenv("PAPERLY_COMPUTER_NAME", "FIRST-PC", 1);
    Handle first = PackageInstallation(features, {{u"PRTYPE", u"client"}, {u"SERVER_PATH", server}});
    for (const auto& [feature, state] : {std::pair{u"Stations", 3}, {u"Scan", 3}, {u"Tuning", 2}, {u"ePaperly", 3}})
        ASSERT_EQ(Installer::SetFeatureState(first, feature, state), Installer::Success);
    EXPECT_EQ(Call("SaveServerSettings", first), 0u);
    const std::string saved = ReadAll(m_share / "Settings.ini");
    std::string text = saved; // UTF-16: the letters are what is checked
    std::erase(text, '\0');
    EXPECT_NE(text.find("Section=FIRST-PC"), std::string::npos) << text;
    for (const char* line : {"[FIRST-PC]", "Stations=Installed", "Scan=Installed", "Tuning=Absent", "ePaperly=Installed"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    setenv("PAPERLY_COMPUTER_NAME", "SECOND-PC", 1);
    Handle second = PackageInstallation(features, {{u"PRTYPE", u"CLIENT"}, {u"SERVER_PATH", server}});
    EXPECT_EQ(Call("LoadServerSettings", second), 0u);
    EXPECT_EQ(Property(second, u"SERVER_SETTINGS"), u"Yes");
    EXPECT_EQ(Property(second, u"IS_TUNINGSTATION_REQUIRED"), u"");
    int installed = 0, action = 0;
    Installer::GetFeatureState(second, u"Tuning", &installed, &action);
    EXPECT_EQ(action, 2);
    Installer::GetFeatureState(second, u"Scan", &installed, &action);
    EXPECT_EQ(action, 3);
    EXPECT_EQ(Call("SaveServerSettings", second), 0u);
    EXPECT_EQ(ReadAll(m_share / "Settings.ini"), saved);
}

TEST_F(CServerCheckTest, RepeatedWalkFindsAChildBeforeItsParent)
{
    Handle install = PackageInstallation("Feature: Redbrook | | Redbrook | | 1 | 1 | | 0\n"
                                         "Feature: Child | Parent | Child | | 2 | 1 | | 0\n"
                                         "Feature: Parent | Redbrook | Parent | | 3 | 1 | | 0\n");
    for (bool repeated : {true, false}) {
        std::vector<std::string> names;
        for (const auto& feature : Setup::WalkFeatures(install, U(u"Redbrook"), repeated, {}, false))
            names.push_back(Narrow(feature.name));
        const std::vector<std::string> expected = repeated ? std::vector<std::string>{"Parent", "Child"}
                                                           : std::vector<std::string>{"Parent"};
        EXPECT_EQ(names, expected);
    }
}

// A fake engine set-up in the media's "MSDE" folder records its arguments
// and reports the exit code it is given through the exit-code channel.
class CMsdeTest : public CServerCheckTest {
protected:
    void SetUp() override
    {
        CServerCheckTest::SetUp();
        fs::create_directories(m_temp / "media/MSDE");
        m_setup = m_temp / "media/MSDE/setup.exe";
        std::ofstream(m_setup) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                               << (m_temp / "argv").string() << "'\nprintf '%s' \"$(cat '" << (m_temp / "code").string()
                               << "')\" >&\"$PAPERLY_EXIT_CODE_FD\"\nexit 1\n";
        fs::permissions(m_setup, fs::perms::owner_all);
    }
    Handle Msde(const std::string& code, const std::u16string& password, const std::string& hashRow = "")
    {
        std::ofstream(m_temp / "code", std::ios::trunc) << code;
        fs::remove(m_temp / "argv");
        std::string rows = hashRow + "Directory: MSDE | TARGETDIR | MSDE\nProperty: MT_MSDEInstallationFailed | MT_MSDEInstallationFailed\n";
        return PackageInstallation(rows, {{u"SourceDir", Wide(m_temp / "media")},
                                          {u"CLIENTPROCESSID", Wide(std::to_string(getpid()))},
                                          {u"SERVER_OPTIONS_MSDE_SERVERPATH", Wide(m_temp / "engine")},
                                          {u"SERVER_OPTIONS_MSDE_DATAPATH", Wide(m_temp / "data")},
                                          {u"SERVER_OPTIONS_MSDE_SAPWD", password}});
    }
    // Every file below the folder whose bytes hold the text.
    static std::vector<std::string> FilesHolding(const fs::path& folder, const std::string& text)
    {
        std::vector<std::string> found;
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && ReadAll(entry.path()).find(text) != std::string::npos)
                    found.push_back(entry.path().string());
        return found;
    }
    fs::path m_setup;
};

TEST_F(CMsdeTest, SetupGetsItsCommandLineAndThePasswordNoLog)
{
    Handle install = Msde("0", u"Pw-9713x");
    ASSERT_EQ(Call("InstallMSDE", install), 0u);
    const std::string argv = ReadAll(m_temp / "argv");
    const std::string log = (ProcessTemp() / "Paperly_InstallMSDE.log").string();
    EXPECT_EQ(argv, "SECURITYMODE=SQL\nREBOOT=ReallySuppress\nSAPWD=Pw-9713x\nDISABLENETWORKPROTOCOLS=0\n"
                    "INSTANCENAME=RB6Enterprise\nTARGETDIR=" + (m_temp / "engine").string() + "\nDATADIR=" +
                        (m_temp / "data").string() + "\n/Liwrmo!vepacu\n" + log + "\n");
    EXPECT_EQ(Property(install, u"MSDE_INSTALLATION_RETURN"), u"0");
    std::vector<std::string> holding = FilesHolding(ProcessTemp(), "Pw-9713x");
    std::erase(holding, (m_temp / "argv").string()); // the fake set-up's own record
    EXPECT_EQ(holding, std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(m_temp / "registry", "Pw-9713x"), std::vector<std::string>{});
    EXPECT_NE(ReadAll(Log()).find("InstallMSDE = "), std::string::npos);
}

// A deferred run reads the password from CustomActionData: neither the value nor that text is logged.
TEST_F(CMsdeTest, DeferredPasswordStaysOutOfTheLog)
{
    Handle deferred = Deferred(u"SERVER_OPTIONS_MSDE_SAPWD=Pw-deferred-88;SERVER_MSDE_INSTALLED=1");
    std::string log = Logged([&] {
        EXPECT_EQ(Narrow(Msi::GetProperty(deferred, U(u"SERVER_OPTIONS_MSDE_SAPWD"))), "Pw-deferred-88");
        EXPECT_EQ(Call("InstallMSDE", deferred), 0u);
    });
    EXPECT_NE(log.find("SERVER_OPTIONS_MSDE_SAPWD"), std::string::npos) << log;
    EXPECT_EQ(log.find("Pw-deferred-88"), std::string::npos) << log;
}

// Through the runner, with its trace on: the password reaches the set-up only.
TEST_F(CMsdeTest, RunnerTraceHoldsNoPassword)
{
    std::ofstream(m_temp / "code", std::ios::trunc) << "0";
    const fs::path run = m_temp / "runner";
    fs::create_directories(run / "tmp");
    std::ofstream(run / "p.txt") << "Property: ProductCode | {11111111-0000-4000-8000-00000000000A}\n"
                                    "Property: ProductName | Paperly\n"
                                    "Property: MsiHiddenProperties | SERVER_OPTIONS_MSDE_SAPWD\n"
                                    "Directory: TARGETDIR | | SourceDir\n"
                                    "Directory: MSDE | TARGETDIR | MSDE\n"
                                    "Binary: Actions | @" << kModule << "\n"
                                    "CustomAction: Act | 1 | Actions | InstallMSDE\n"
                                    "InstallExecuteSequence: Act | | 200\n";
    ASSERT_EQ(Installer::BuildPackage((run / "p.txt").string(), (run / "p.msi").string(), false), "");
    const std::string command = "TMPDIR='" + (run / "tmp").string() + "' '" + kRunner + "' /i '" + (run / "p.msi").string() +
                                "' /qn /l*v '" + (run / "trace.txt").string() + "' SourceDir='" + (m_temp / "media").string() +
                                "' SERVER_OPTIONS_MSDE_SAPWD=Pw-runner-5 SERVER_OPTIONS_MSDE_SERVERPATH=/e SERVER_OPTIONS_MSDE_DATAPATH=/d"
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadAll(m_temp / "argv").find("SAPWD=Pw-runner-5"), std::string::npos);
    EXPECT_TRUE(fs::exists(run / "trace.txt"));
    EXPECT_EQ(FilesHolding(run, "Pw-runner-5"), std::vector<std::string>{});
}

TEST_F(CMsdeTest, ExitCodesReachTheirProperties)
{
    const struct {
        std::string code;
        std::uint32_t result;
        std::u16string returned, reboot, restart;
        bool message;
    } cases[] = {
        {"3010", 0, u"3010", u"Yes", u"", false},
        {"3011", 0, u"3011", u"", u"Yes", false},
        {"1603", 1603, u"1603", u"", u"", true},
        {"4294967295", 1603, u"4294967295", u"", u"", true}, // Exit(-1) as Process::Exit hands it on
    };
    for (const auto& c : cases) {
        m_port->boxes.clear();
        Handle install = Msde(c.code, u"pw");
        EXPECT_EQ(Call("InstallMSDE", install), c.result) << c.code;
        EXPECT_EQ(Property(install, u"MSDE_INSTALLATION_RETURN"), c.returned) << c.code;
        EXPECT_EQ(Property(install, u"MSDE_INSTALLATION_RETURN_REBOOTREQUIRED"), c.reboot);
        EXPECT_EQ(Property(install, u"MSDE_INSTALLATION_RETURN_RESTARTREQUIRED"), c.restart);
        EXPECT_EQ(LastBox(), c.message ? "MT_MSDEInstallationFailed" : "");
    }
}

// A password with a blank would split the command line; set-up media on a
// share run only with the digest the package lists.
TEST_F(CMsdeTest, RefusedSetupsStartNothing)
{
    Handle blank = Msde("0", u"a b");
    EXPECT_EQ(Call("InstallMSDE", blank), 1603u);
    EXPECT_FALSE(fs::exists(m_temp / "argv"));
    EXPECT_EQ(LastBox(), "MT_MSDEInstallationFailed");

    fs::rename(m_temp / "media", m_share / "media");
    for (const std::string& hash : {std::string(64, '0'), std::string()}) {
        fs::remove(m_temp / "argv");
        std::ofstream(m_temp / "code", std::ios::trunc) << "0";
        std::string row = hash.empty() ? "" : "ProgramHash: setup.exe | " + hash + "\n";
        Handle remote = PackageInstallation(row + "Directory: MSDE | TARGETDIR | MSDE\n",
                                            {{u"SourceDir", u"\\\\srv\\share\\media"},
                                             {u"CLIENTPROCESSID", Wide(std::to_string(getpid()))},
                                             {u"SERVER_OPTIONS_MSDE_SAPWD", u"pw"}});
        EXPECT_EQ(Call("InstallMSDE", remote), 1603u) << hash;
        EXPECT_FALSE(fs::exists(m_temp / "argv"));
    }
}

TEST_F(CMsdeTest, FilledEngineFoldersAreInvalid)
{
    fs::create_directories(m_temp / "engine");
    std::ofstream(m_temp / "engine/x") << "x";
    Handle install = PackageInstallation("Property: MT_SERVER_PATH_NOT_EMPTY | MT_SERVER_PATH_NOT_EMPTY\n",
                                         {{u"CLIENTPROCESSID", Wide(std::to_string(getpid()))},
                                          {u"SERVER_OPTIONS_MSDE_SERVERPATH", Wide(m_temp / "engine")},
                                          {u"SERVER_OPTIONS_MSDE_DATAPATH", Wide(m_temp / "none")}});
    EXPECT_EQ(Call("CheckMSDEFolders", install), 0u);
    EXPECT_EQ(Property(install, u"MSDESERVERPATH_VALID"), u"");
    EXPECT_EQ(Property(install, u"MSDEDATAPATH_VALID"), u"Yes");
    EXPECT_EQ(LastBox(), "MT_SERVER_PATH_NOT_EMPTY");
}

TEST_F(CServerCheckTest, StationCheckBoxesBecomeFeatureStates)
{
    const std::string features = "Feature: Stations | | Stations | | 1 | 1 | | 0\n"
                                 "Feature: TuningStation | Stations | Tuning | | 2 | 1 | | 0\n"
                                 "Feature: ScanStation | Stations | Scan | | 3 | 1 | | 0\n"
                                 "Feature: ForAdvertisement | | Adv | | 4 | 1 | | 0\n"
                                 "Feature: AdvOne | ForAdvertisement | One | | 5 | 1 | | 0\n"
                                 "Property: MT_NoOneStationSelected | MT_NoOneStationSelected\n";
    const struct {
        std::u16string type, tuning;
        std::u16string valid;
        std::string message;
    } cases[] = {
        {u"CLIENT", u"", u"", "MT_NoOneStationSelected"},
        {u"SERVER", u"", u"Yes", ""},
        {u"CLIENT", u"Yes", u"Yes", ""},
    };
    for (const auto& c : cases) {
        m_port->boxes.clear();
        Handle install = PackageInstallation(features, {{u"PRTYPE", c.type}, {u"IS_TUNINGSTATION", c.tuning},
                                                        {u"CLIENTPROCESSID", Wide(std::to_string(getpid()))}});
        EXPECT_EQ(Call("SetStationSettings", install), 0u);
        EXPECT_EQ(Property(install, u"STATION_SETTINGS_VALID"), c.valid);
        EXPECT_EQ(LastBox(), c.message);
        int installed = 0, action = 0;
        Installer::GetFeatureState(install, u"Stations", &installed, &action);
        EXPECT_EQ(action, c.tuning.empty() ? 2 : 3);
        Installer::GetFeatureState(install, u"ForAdvertisement", &installed, &action);
        EXPECT_EQ(action, 2);
    }
}

// The string carries the database's credentials: its length is logged, never its text.
TEST_F(CServerCheckTest, ConnectionStringReachesTheRegistryNotTheLog)
{
    std::ofstream(m_share / "db.udl") << "Provider=SQLOLEDB;Password=Conn-4471";
    Handle install = PackageInstallation("", {{u"PRTYPE", u"CLIENT"}, {u"SERVER_PATH", u"\\\\srv\\share"},
                                              {u"DBF_Template", u"db.udl"}});
    std::string log = Logged([&] { EXPECT_EQ(Call("WriteWorkstationConnectionStringInRegistry", install), 0u); });
    EXPECT_NE(log.find("WriteWorkstationConnectionStringInRegistry : length=36\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Conn-4471"), std::string::npos);
    EXPECT_EQ(Setup::ProductSetting(u"ConnectionString", u""), U(u"Provider=SQLOLEDB;Password=Conn-4471"));
}

TEST_F(CServerCheckTest, UndisplayableDatabaseLanguage)
{
    setenv("PAPERLY_ANSI_CODEPAGE", "1252", 1);
    std::ofstream(m_share / "Settings.ini") << "[Settings]\nDatabaseLanguage=18\n";
    for (bool silent : {false, true}) {
        std::vector<std::pair<std::u16string, std::u16string>> properties{
            {u"PRTYPE", u"CLIENT"}, {u"SERVER_PATH", u"\\\\srv\\share"}, {u"INTERFACE_LANGUAGE", u"18"},
            {u"MT_CannotInstallWrkstation", u"MT_CannotInstallWrkstation"}};
        if (!silent)
            properties.push_back({u"CLIENTPROCESSID", Wide(std::to_string(getpid()))});
        m_port->boxes.clear();
        Handle install = PackageInstallation("", properties);
        std::string log = Logged([&] { EXPECT_EQ(Call("GetDatabaseLanguage", install), 1602u); });
        EXPECT_EQ(log.find("ShowMessage supressed\r\nMT_InterfaceLanguageIsCantBeDisplaied\r\n") != std::string::npos, silent);
        EXPECT_EQ(LastBox(), silent ? "" : "MT_CannotInstallWrkstation");
        EXPECT_EQ(Call("CheckInterfaceLanguage", install), 0u);
        EXPECT_EQ(Property(install, u"SERVER_OPTIONS_INTLANG_VALID"), u"");
    }
    unsetenv("PAPERLY_ANSI_CODEPAGE");
}

TEST_F(CServerCheckTest, DatabaseLanguageGoesToTheServerFolderAndBack)
{
    Handle server = PackageInstallation("", {{u"PRTYPE", u"SERVER"}, {u"SERVER_FOLDER", u"\\\\srv\\share\\new"},
                                             {u"INTERFACE_LANGUAGE", u"0"}});
    EXPECT_EQ(Call("SaveDatabaseLanguage", server), 0u);
    Handle client = PackageInstallation("", {{u"PRTYPE", u"CLIENT"}, {u"SERVER_PATH", u"\\\\srv\\share\\new"},
                                             {u"INTERFACE_LANGUAGE", u"7"}});
    EXPECT_EQ(Call("GetDatabaseLanguage", client), 0u);
    EXPECT_EQ(Property(client, u"INTERFACE_LANGUAGE"), u"0");
    EXPECT_EQ(Setup::ProductSetting(u"ServerOptionsDatabaseLanguage", u""), U(u"0"));
}

// The server's service on 127.0.0.1, replying from a table and recording
// what it was asked; the component registered as the family registers it.
class CServerServiceTest : public CServerCheckTest {
protected:
    void SetUp() override
    {
        CServerCheckTest::SetUp();
        Table({});
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        m_service = fork();
        if (m_service == 0) {
            dup2(out[1], 1);
            const std::string script = std::string(TEST_DATA_DIR) + "/ServerService.py";
            execl("/usr/bin/python3", "python3", script.c_str(), (m_temp / "table.json").c_str(),
                  (m_temp / "record.jsonl").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char port[16] = {};
        ASSERT_GT(read(out[0], port, sizeof port - 1), 0);
        close(out[0]);
        Register(std::string("http://127.0.0.1:") + std::strtok(port, "\n"));
    }
    void TearDown() override
    {
        if (m_service > 0) {
            kill(m_service, SIGTERM);
            waitpid(m_service, nullptr, 0);
        }
        CServerCheckTest::TearDown();
    }
    static void Register(const std::string& address, const std::string& module = std::string(PROGRAM_DIR) + "/ServerSetup.so")
    {
        NObj::CRegistryKey key(false);
        key.Open(NObj::ERoot::ClassesRoot, u"CLSID\\{8E0C7083-56F7-4F48-B3FE-F8CC6D9DFFAD}");
        key.SetStringValue(u"ServiceAddress", U(address.c_str(), 65001));
        NObj::CRegistryKey server(false);
        server.Open(key, u"InprocServer32");
        server.SetStringValue(u"", U(module.c_str(), 65001));
    }
    // Path and reply: status and body.
    void Table(const std::map<std::string, std::pair<int, std::string>>& replies)
    {
        std::string json = "{\"/ping\": [200, \"\"]";
        for (const auto& [path, reply] : replies) {
            std::string body;
            for (char c : reply.second)
                body += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            json += ", \"" + path + "\": [" + std::to_string(reply.first) + ", \"" + body + "\"]";
        }
        std::ofstream(m_temp / "table.json", std::ios::trunc) << json << "}";
    }
    std::string Requests() const { return ReadAll(m_temp / "record.jsonl"); }
    static std::string Reply(int result, const std::vector<std::pair<std::string, std::string>>& outs)
    {
        std::string xml = "<Reply result='" + std::to_string(result) + "'>";
        for (const auto& [name, value] : outs)
            xml += "<Out name='" + name + "'>" + value + "</Out>";
        return xml + "</Reply>";
    }
    pid_t m_service = -1;
};

TEST_F(CServerServiceTest, RegistrationSendsTheFlagsTuningFirst)
{
    Table({{"/RegistrationWorkstation", {200, Reply(1, {})}}});
    Handle install = PackageInstallation("", {{u"INTERFACE_LANGUAGE", u"0"}, {u"IS_TUNINGSTATION", u"Yes"},
                                              {u"IS_CORRECTIONSTATION", u""}, {u"INSTALLDIR", u"/opt/x"},
                                              {u"CLIENTPROCESSID", Wide(std::to_string(getpid()))}});
    EXPECT_EQ(Call("RegistrationWorkstation", install), 0u);
    const std::string asked = Requests();
    const auto tuning = asked.find("name=\\\"tuning\\\">1<");
    EXPECT_NE(tuning, std::string::npos) << asked;
    EXPECT_LT(tuning, asked.find("name=\\\"correction\\\">0<")) << asked;
    bool logged = false;
    for (const auto& entry : fs::directory_iterator(ProcessTemp()))
        if (entry.path().filename().string().starts_with("Paperly_RegistrationWorkstation"))
            logged = logged || ReadAll(entry.path()).find("RegistrationWorkstation: result 1") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(CServerServiceTest, FailedRegistrationInASilentRun)
{
    Table({{"/RegistrationWorkstation", {200, Reply(0, {{"errorText", "no licence"}})}}});
    Handle install = PackageInstallation("", {{u"INTERFACE_LANGUAGE", u"0"}});
    std::string log = Logged([&] { EXPECT_EQ(Call("RegistrationWorkstation", install), 1603u); });
    EXPECT_NE(log.find("ShowMessage supressed\r\nMT_RegistrationWorkstationFailedSystem Error :0\r\n"), std::string::npos) << log;
}

TEST_F(CServerServiceTest, AnExistingDatabaseIsAdoptedInOrder)
{
    Table({{"/CheckIfRBE6DBExists", {200, Reply(1, {{"serverName", "SRV"}, {"databaseName", "Forms"}, {"fileServerPath", "\\\\srv\\files"}})}},
           {"/GetDBLanguage", {200, Reply(1, {{"databaseLanguage", "7"}})}},
           {"/CheckIfRBE6DBFromOldRelease", {200, Reply(1, {{"earlierRelease", "0"}})}}});
    for (const std::u16string& interface : {std::u16string(u"7"), std::u16string(u"8")}) {
        Handle install = PackageInstallation("", {{u"QUORVELLANGID", u"7"}, {u"INTERFACE_LANGUAGE", interface}});
        std::string log = Logged([&] { EXPECT_EQ(Call("CheckDatabaseExistence", install), 0u); });
        const bool adopted = interface == u"7";
        EXPECT_EQ(Property(install, u"SERVER_OPTIONS_SERVERNAME"), adopted ? u"SRV" : u"");
        EXPECT_EQ(Property(install, u"SERVER_OPTIONS_FILESERVERPATH"), adopted ? u"\\\\srv\\files" : u"");
        EXPECT_EQ(Property(install, u"NEWDB"), adopted ? u"No" : u"");
        EXPECT_EQ(log.find("dbLangId=7") != std::string::npos, !adopted) << log;
        if (adopted) {
            std::size_t at = 0;
            for (const char* name : {"SERVER_OPTIONS_SERVERNAME", "SERVER_OPTIONS_OLD_FILESERVERPATH", "SERVER_OPTIONS_OLD_DATABASENAME",
                                     "SERVER_OPTIONS_FILESERVERPATH", "SERVER_OPTIONS_DATABASENAME", "USE_OLDDB", "OLDDB_EXIST",
                                     "SERVER_OPTIONS_VALID", "NEWDB"}) {
                at = log.find(std::string(", ") + name + ",", at);
                EXPECT_NE(at, std::string::npos) << name << "\n" << log;
            }
        }
    }
}

// An earlier release's database is adopted only once it is updated.
TEST_F(CServerServiceTest, FailedUpdateOfAnEarlierDatabaseAdoptsNothing)
{
    Table({{"/CheckIfRBE6DBExists", {200, Reply(1, {{"serverName", "SRV"}, {"databaseName", "Forms"}})}},
           {"/GetDBLanguage", {200, Reply(1, {{"databaseLanguage", "7"}})}},
           {"/CheckIfRBE6DBFromOldRelease", {200, Reply(1, {{"earlierRelease", "1"}})}},
           {"/UpdateDBFromOldRelease", {200, Reply(0, {{"errorText", "locked"}})}}});
    Handle install = PackageInstallation("", {{u"QUORVELLANGID", u"7"}, {u"INTERFACE_LANGUAGE", u"7"}});
    std::string log = Logged([&] { EXPECT_EQ(Call("CheckDatabaseExistence", install), 0u); });
    EXPECT_NE(log.find("UpdateDBFromOldRelease: locked"), std::string::npos) << log;
    EXPECT_EQ(Property(install, u"SERVER_OPTIONS_SERVERNAME"), u"");
    EXPECT_NE(log.find("CheckDatabaseExistence 5"), std::string::npos);
}

TEST_F(CServerServiceTest, NoServiceFailsCreationWithItsCode)
{
    Register("http://127.0.0.1:1");
    Handle install = PackageInstallation("", {{u"QUORVELLANGID", u"7"}, {u"INTERFACE_LANGUAGE", u"7"},
                                              {u"SERVER_OPTIONS_DATABASENAME", u"Forms"}, {u"SERVER_FOLDER", u"\\\\srv\\share"},
                                              {u"MT_DatabaseInstallationFailed", u"MT_DatabaseInstallationFailed"},
                                              {u"CLIENTPROCESSID", Wide(std::to_string(getpid()))}});
    std::string log = Logged([&] { EXPECT_EQ(Call("CheckDatabaseExistence", install), 1603u); });
    EXPECT_NE(log.find("CreateInstance Error=-2147023174"), std::string::npos) << log;
    EXPECT_EQ(Call("InstallDatabase", install), 1603u);
    EXPECT_EQ(LastBox(), "MT_DatabaseInstallationFailedSystem Error :-2147023174");
    Register("http://127.0.0.1:1", m_temp.string() + "/Missing.so");
    EXPECT_EQ(Call("InstallDatabase", install), 1603u);
    EXPECT_EQ(LastBox(), "MT_DatabaseInstallationFailedSystem Error :-2147221164");
}

// NEWDB decides exactly: "yes" attaches; a demo template goes with the language.
TEST_F(CServerServiceTest, DatabaseIsCreatedOrAttached)
{
    Table({{"/CreateNewDatabase", {200, Reply(1, {})}}, {"/ConnectToExistingDB", {200, Reply(1, {})}}});
    const struct {
        std::u16string newdb;
        std::string method;
    } cases[] = {{u"Yes", "/CreateNewDatabase"}, {u"yes", "/ConnectToExistingDB"}};
    for (const auto& c : cases) {
        fs::remove(m_temp / "record.jsonl");
        Handle install = PackageInstallation("", {{u"INTERFACE_LANGUAGE", u"18"}, {u"SERVER_OPTIONS_DATABASENAME", u"Forms"},
                                                  {u"SERVER_FOLDER", u"\\\\srv\\share"}, {u"NEWDB", c.newdb},
                                                  {u"SERVER_OPTIONS_FILESERVERPATH", u"\\\\srv\\files"},
                                                  {u"SERVER_OPTIONS_SERVERNAME", u"SRV"},
                                                  {u"SERVER_OPTIONS_SUMPLEBATCHTYPE", u"1"},
                                                  {u"SERVER_OPTIONS_DEMOBATCHDEFSPATH", u"/demo"}});
        EXPECT_EQ(Call("InstallDatabase", install), 0u);
        const std::string asked = Requests();
        EXPECT_NE(asked.find("\"path\": \"" + c.method + "\""), std::string::npos) << asked;
        if (c.method == "/CreateNewDatabase")
            EXPECT_NE(asked.find("/demo/18/Template"), std::string::npos) << asked;
    }
}

TEST_F(CServerServiceTest, BadRepliesAreComFailures)
{
    const struct {
        int status;
        std::string body, code;
    } cases[] = {{500, Reply(1, {}), "0x80004005"}, {200, "<Other/>", "0x80004005"}, {200, "<Reply result='2'/>", "0x80004005"},
                 {0, "", "0x80010108"}};
    for (const auto& c : cases) {
        Table({{"/ConnectToExistingDB", {c.status, c.body}}});
        Handle install = PackageInstallation("", {{u"INTERFACE_LANGUAGE", u"0"}, {u"SERVER_OPTIONS_DATABASENAME", u"Forms"},
                                                  {u"SERVER_FOLDER", u"\\\\srv\\share"}, {u"SERVER_OPTIONS_SERVERNAME", u"SRV"}});
        std::string log = Logged([&] { EXPECT_EQ(Call("InstallDatabase", install), 1603u) << c.body; });
        EXPECT_NE(log.find(c.code), std::string::npos) << log;
    }
}

// "Yes" counts exactly: any other value switches to the earlier database.
TEST_F(CServerCheckTest, DatabaseChoiceSwitches)
{
    const struct {
        std::u16string useOld, newUseOld, useNew, newdb, valid, path;
    } cases[] = {{u"Yes", u"", u"Yes", u"No", u"", u""}, {u"yes", u"Yes", u"", u"Yes", u"Yes", u"x"}};
    for (const auto& c : cases) {
        Handle install = PackageInstallation("", {{u"USE_OLDDB", c.useOld}, {u"SERVER_OPTIONS_FILESERVERPATH", u"x"}});
        EXPECT_EQ(Call("SetRButtonUseOldOrNewDB", install), 0u);
        EXPECT_EQ(Property(install, u"USE_OLDDB"), c.newUseOld);
        EXPECT_EQ(Property(install, u"USE_NEWDB"), c.useNew);
        EXPECT_EQ(Property(install, u"NEWDB"), c.newdb);
        EXPECT_EQ(Property(install, u"SERVER_OPTIONS_VALID"), c.valid);
        EXPECT_EQ(Property(install, u"SERVER_OPTIONS_FILESERVERPATH"), c.path);
    }
}

TEST_F(CServerCheckTest, RestoringOnAServerSideInstallation)
{
    const std::string features = "Feature: Redbrook | | Redbrook | | 1 | 1 | | 0\n"
                                 "Feature: Scan | Redbrook | Scan | | 2 | 1 | | 0\n"
                                 "Feature: UILang7 | | Seven | | 3 | 1 | | 0\n";
    Handle both = PackageInstallation(features, {{u"PRTYPE", u"CLIENTSERVER"}, {u"INTERFACE_LANGUAGE", u"7"}});
    EXPECT_EQ(Call("RestoreServerSettings", both), 0u);
    Handle server = PackageInstallation(features, {{u"PRTYPE", u"SERVER"}});
    EXPECT_EQ(Call("RestoreServerSettings", server), 0u);
    int installed = 0, action = 0;
    Installer::GetFeatureState(both, u"UILang7", &installed, &action);
    EXPECT_EQ(action, 3);
    Installer::GetFeatureState(server, u"Scan", &installed, &action);
    EXPECT_EQ(action, 2);
    EXPECT_EQ(Property(server, u"IS_TUNINGSTATION_REQUIRED"), u"Yes");
    Handle local = PackageInstallation(features, {{u"PRTYPE", u"LOCAL"}});
    EXPECT_EQ(Call("RestoreServerSettings", local), 1603u);
}

// The check boxes follow the states in a maintenance run only.
TEST_F(CServerCheckTest, CheckBoxesFromTheFeatureStates)
{
    const std::string features = "Feature: Stations | | Stations | | 1 | 1 | | 0\n"
                                 "Feature: TuningStation | Stations | Tuning | | 2 | 1 | | 0\n"
                                 "Feature: ScanStation | Stations | Scan | | 3 | 1 | | 0\n";
    for (const std::u16string& installed : {std::u16string(u"1"), std::u16string()}) {
        Handle install = PackageInstallation(features, {{u"Installed", installed}, {u"IS_SCANSTATION", u"kept"}});
        ASSERT_EQ(Installer::SetFeatureState(install, u"TuningStation", 3), Installer::Success);
        ASSERT_EQ(Installer::SetFeatureState(install, u"ScanStation", 2), Installer::Success);
        EXPECT_EQ(Call("GetStationSettings", install), 0u);
        EXPECT_EQ(Property(install, u"IS_TUNINGSTATION"), installed.empty() ? u"" : u"Yes");
        EXPECT_EQ(Property(install, u"IS_SCANSTATION"), installed.empty() ? u"kept" : u"");
    }
}

TEST_F(CServerCheckTest, ServerNeedsAValidSystemVersion)
{
    for (const std::u16string& valid : {std::u16string(u"1"), std::u16string()}) {
        m_port->boxes.clear();
        Handle install = PackageInstallation(
            "Property: MT_OSVersionIsNotValidForServerInstallation | MT_OSVersionIsNotValidForServerInstallation\n",
            {{u"WINDOWS_VERSION_IS_VALID", valid}, {u"CLIENTPROCESSID", Wide(std::to_string(getpid()))}});
        EXPECT_EQ(Call("CheckIsWindowsVersionValidForServerInstallation", install), 0u);
        EXPECT_EQ(LastBox(), valid.empty() ? "MT_OSVersionIsNotValidForServerInstallation" : "");
    }
}

} // namespace
