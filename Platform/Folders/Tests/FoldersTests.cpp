/*
 * Runs the folder lookups against a temporary home, steering them only through environment
 * variables and file modes. Those variables belong to the whole process, so the fixture resets the
 * ones it lists before each test, and the steps inside a test build on what earlier steps set or
 * created. Expected paths are therefore written relative to the temporary home.
 */
#include "Folders/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace Folders;

namespace {

// Runs each test in a home of its own with none of the XDG variables set.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "folders-XXXXXX").string();
        // A failed assertion leaves SetUp here, before HOME is changed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
        setenv("HOME", m_home.c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_RUNTIME_DIR",
                                 "XDG_DESKTOP_DIR", "PAPERLY_COMMON_APPDATA", "PAPERLY_WINDOWS_DIR"})
            unsetenv(name);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }

    std::string m_home;
};

} // namespace

TEST_F(FoldersTest, SpecialFoldersComeFromXdgVariablesOrTheHome)
{
    // The trailing "/" is there to be stripped: the table expects "/var/cache/u".
    setenv("XDG_CACHE_HOME", "/var/cache/u/", 1);
    setenv("XDG_DATA_HOME", "relative/data", 1); // not a full path: the default
    setenv("XDG_DATA_DIRS", "/opt/share:/usr/share", 1);
    struct Case {
        int kind;
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {2, "APPDATA", m_home + "/.config"},
        {23, "INTERNET_CACHE", "/var/cache/u"},
        {24, "LOCAL_APPDATA", m_home + "/.local/share"},
        {6, "COMMON_APPDATA", "/opt/share"},
        {16, "DESKTOP", m_home + "/Desktop"},
        {32, "PROFILE", m_home},
        {0, "ADMINTOOLS", ""}, // no folder here
        {42, "WINDOWS", ""},
        {25, "", ""},          // the gap
        {43, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindName(c.kind), c.name) << c.kind;
        EXPECT_EQ(SpecialFolder(c.kind), c.path) << c.kind;
    }
    // With the list gone the fixed default applies; the variable set next then takes precedence
    // over that default.
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(SpecialFolder(6), "/usr/local/share");
    setenv("PAPERLY_COMMON_APPDATA", "/srv/common", 1);
    EXPECT_EQ(SpecialFolder(6), "/srv/common");
    // The root is the one path whose "/" must survive the stripping.
    setenv("HOME", "/", 1);
    EXPECT_EQ(SpecialFolder(32), "/");
}

TEST_F(FoldersTest, ThePrivateFolderIsTheUsersAlone)
{
    // A runtime folder others may enter is not taken.
    const std::string open = m_home + "/run";
    std::filesystem::create_directory(open);
    // The mode is set separately because the umask shapes what create_directory makes.
    chmod(open.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    CFolder folder = PrivateUserFolder();
    EXPECT_EQ(folder.error, 0);
    EXPECT_EQ(folder.path, m_home + "/.cache/Quorvel/private");
    struct stat st {};
    ASSERT_EQ(stat(folder.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // One made loose is tightened again.
    chmod(folder.path.c_str(), 0750);
    // The runtime folder is still 0755, so this call returns to the cache folder, finds it
    // existing with mode 0750 and tightens it.
    EXPECT_EQ(PrivateUserFolder().error, 0);
    ASSERT_EQ(stat(folder.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // With no group or other bits left, the same runtime folder is now accepted and returned as
    // named.
    chmod(open.c_str(), 0700);
    EXPECT_EQ(PrivateUserFolder().path, open);

    // A file where the folder should be: refused.
    unsetenv("XDG_RUNTIME_DIR");
    // folder still holds the cache path from the first call. The file put there makes mkdir report
    // EEXIST, and the directory check then refuses it.
    std::filesystem::remove_all(folder.path);
    std::ofstream(folder.path) << "x";
    EXPECT_NE(PrivateUserFolder().error, 0);
}

TEST_F(FoldersTest, TheWindowsFolderIsMadeWhenMissing)
{
    // The home is empty at this point, so the parents ".local/share/Quorvel" have to be created as
    // well.
    const CFolder windows = WindowsFolder();
    EXPECT_EQ(windows.error, 0);
    EXPECT_EQ(windows.path, m_home + "/.local/share/Quorvel/Windows");
    EXPECT_TRUE(std::filesystem::is_directory(windows.path));
    const CFolder system = SystemFolder();
    EXPECT_EQ(system.path, windows.path + "/System32");
    EXPECT_TRUE(std::filesystem::is_directory(system.path));

    // This folder does not exist yet either; its trailing "/" must not show up in the results.
    setenv("PAPERLY_WINDOWS_DIR", (m_home + "/win/").c_str(), 1);
    EXPECT_EQ(WindowsFolder().path, m_home + "/win");
    EXPECT_EQ(SystemFolder().path, m_home + "/win/System32");
    EXPECT_TRUE(std::filesystem::is_directory(m_home + "/win/System32"));
}
