// The server-side actions: the set-up files a server keeps and their
// removal, on installations of packages built here.
#include "RedbrookFixture.h"

#include <UnicodeString.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace RedbrookTesting;

using U = NObj::CUnicodeString;

std::u16string Wide(const fs::path& path)
{
    return static_cast<const char16_t*>(U(path.c_str(), 65001));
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
    std::ofstream(m_source / "setup.exe") << " again";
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
    EXPECT_NE(log.find("destfilename i=3"), std::string::npos);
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

} // namespace
