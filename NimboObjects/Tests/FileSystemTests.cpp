// Folders and files on disk: making, copying, moving, removing, listing.

#include "FileSystem.h"

#include "File.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace NObj::FileSystem {
namespace {

using Testing::Caught;
using Testing::Text;
using Testing::U;
using Testing::Utf8;
namespace fs = std::filesystem;

class FileSystemOnDisk : public Testing::CScratchFolder {
protected:
    // The error names the file concerned, in the text the user sees too.
    static void ExpectFileError(const Testing::TCaught<CFileException>& e, CFileException::TType cause,
                                const CUnicodeString& name, const char16_t* message)
    {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Cause(), cause);
        EXPECT_EQ(Text(e->FileName()), Text(name));
        EXPECT_EQ(Text(e->GetMessageText()), Text(CUnicodeString(message) + u" " + name));
    }
};

TEST_F(FileSystemOnDisk, MakeDirCreatesMissingLevels)
{
    const CUnicodeString deep = UPath("x/y/z");
    MakeDir(deep);
    EXPECT_TRUE(AccessDir(deep));
    EXPECT_TRUE(AccessDir(UPath("x\\y"))); // either separator reaches it
}

TEST_F(FileSystemOnDisk, MakeDirOfAnExistingFolderSaysItExists)
{
    MakeDir(UPath("x"));
    ExpectFileError(Caught<CFileException>([&] { MakeDir(UPath("x")); }), CFileException::alreadyExists,
                    UPath("x"), u"ERR_FILE_ALREADY_EXISTS");
}

TEST_F(FileSystemOnDisk, DirectoryAndFileTests)
{
    WriteBytes("f", "1");
    EXPECT_TRUE(AccessDir(U(m_root)));
    EXPECT_TRUE(AccessDir(u"/"));
    EXPECT_FALSE(AccessDir(UPath("f")));
    EXPECT_FALSE(AccessDir(u""));
    EXPECT_FALSE(AccessDir(u"C:\\"));
    EXPECT_TRUE(AccessFile(UPath("f"), kExists));
    EXPECT_TRUE(AccessFile(U(m_root), kExists));
    EXPECT_TRUE(AccessFile(UPath("f"), ofReadWrite));
    EXPECT_FALSE(AccessFile(UPath("missing"), kExists));
    EXPECT_FALSE(AccessFile(UPath("missing"), ofWrite | ofCreate)); // never creates
    EXPECT_FALSE(Exists("missing"));
    chmod(Path("f").c_str(), 0444);
    EXPECT_TRUE(AccessFile(UPath("f"), ofRead));
    EXPECT_FALSE(AccessFile(UPath("f"), ofWrite));
}

TEST_F(FileSystemOnDisk, CopyOntoAReadOnlyTargetIsRefused)
{
    WriteBytes("from", "new");
    WriteBytes("to", "old");
    chmod(Path("to").c_str(), 0444);
    ExpectFileError(Caught<CFileException>([&] { Copy(UPath("to"), UPath("from")); }),
                    CFileException::accessDenied, UPath("to"), u"ERR_FILE_ACCESS_DENIED");
    EXPECT_EQ(ReadBytes("to"), "old");
}

TEST_F(FileSystemOnDisk, CopyIntoAMissingFolderNamesTheFolder)
{
    WriteBytes("from", "x");
    ExpectFileError(Caught<CFileException>([&] { Copy(UPath("no/to"), UPath("from")); }),
                    CFileException::badPath, UPath("no"), u"ERR_FILE_BAD_PATH");
}

TEST_F(FileSystemOnDisk, CopyReplacesAndKeepsPermissions)
{
    WriteBytes("from", "new contents");
    chmod(Path("from").c_str(), 0640);
    WriteBytes("to", "old");
    Copy(UPath("to"), UPath("from"));
    EXPECT_EQ(ReadBytes("to"), "new contents");
    EXPECT_EQ(fs::status(Path("to")).permissions(), fs::perms(0640));
    EXPECT_EQ(ReadBytes("from"), "new contents");
    // Nothing left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 3);
}

TEST_F(FileSystemOnDisk, MoveRenamesAndReplaces)
{
    WriteBytes("a", "A");
    WriteBytes("b", "B");
    Move(UPath("b"), UPath("a"));
    EXPECT_FALSE(Exists("a"));
    EXPECT_EQ(ReadBytes("b"), "A");
    ExpectFileError(Caught<CFileException>([&] { Move(UPath("c"), UPath("a")); }), CFileException::fileNotFound,
                    UPath("a"), u"ERR_FILE_NOT_FOUND");
}

TEST_F(FileSystemOnDisk, MoveAcrossFileSystemsCopiesAndRemoves)
{
    // A tmpfs and the work folder are two file systems where both exist.
    struct stat shm {}, scratch {}, work {};
    const std::string here = fs::current_path().string();
    if (stat("/dev/shm", &shm) != 0)
        GTEST_SKIP() << "no /dev/shm";
    std::string targetFolder;
    if (stat(m_root.c_str(), &scratch) == 0 && scratch.st_dev != shm.st_dev)
        targetFolder = m_root;
    else if (stat(here.c_str(), &work) == 0 && work.st_dev != shm.st_dev)
        targetFolder = here;
    else
        GTEST_SKIP() << "/dev/shm, " << m_root << " and " << here << " are on one file system";
    std::string shmFolder = "/dev/shm/nobj-move-XXXXXX";
    ASSERT_NE(mkdtemp(shmFolder.data()), nullptr);
    const CUnicodeString from = Testing::U(shmFolder + "/x.txt");
    {
        CFile f(from, ofWrite | ofCreate);
        f.Write("moved", 5);
        f.Close();
    }
    const std::string target = targetFolder + "/nobj-moved.txt";
    Move(Testing::U(target), from);
    EXPECT_FALSE(fs::exists(shmFolder + "/x.txt"));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "moved");
    fs::remove(target);
    fs::remove_all(shmFolder);
}

TEST_F(FileSystemOnDisk, RemoveHonoursOpenFiles)
{
    WriteBytes("f", "x");
    {
        CFile held(UPath("f"), ofRead);
        ExpectFileError(Caught<CFileException>([&] { Remove(UPath("f")); }), CFileException::sharingViolation,
                        UPath("f"), u"ERR_FILE_SHARING_VIOLATION");
        EXPECT_FALSE(RemoveIgnoreErrors(UPath("f")));
    }
    EXPECT_TRUE(RemoveIgnoreErrors(UPath("f")));
    EXPECT_FALSE(Exists("f"));
    MakeDir(UPath("d"));
    EXPECT_NE(Caught<CFileException>([&] { Remove(UPath("d")); }), nullptr);
}

TEST_F(FileSystemOnDisk, AttributesFollowPermissionsAndNames)
{
    WriteBytes("plain", "");
    WriteBytes(".hidden", "");
    MakeDir(UPath("d"));
    EXPECT_EQ(GetAttributes(UPath("plain")), static_cast<unsigned long>(faNormal));
    EXPECT_EQ(GetAttributes(UPath(".hidden")), static_cast<unsigned long>(faHidden));
    EXPECT_EQ(GetAttributes(UPath("d")), static_cast<unsigned long>(faDirectory));
    SetAttributes(UPath("plain"), faReadOnly);
    EXPECT_EQ(GetAttributes(UPath("plain")), static_cast<unsigned long>(faReadOnly));
    SetAttributes(UPath("plain"), faNormal);
    EXPECT_EQ(GetAttributes(UPath("plain")), static_cast<unsigned long>(faNormal));
    EXPECT_NE(Caught<CFileException>([&] { GetAttributes(UPath("missing")); }), nullptr);
}

TEST_F(FileSystemOnDisk, ListingsMatchMasksWithoutCase)
{
    WriteBytes("b.TXT", "");
    WriteBytes("a.txt", "");
    WriteBytes("c.pdf", "");
    WriteBytes(".h.txt", "");
    MakeDir(UPath("sub.txt"));
    CArray<CUnicodeString> names;
    GetFileNames(U(m_root), u"*.txt", names);
    ASSERT_EQ(names.Size(), 2);
    EXPECT_EQ(Text(names[0]), u"a.txt");
    EXPECT_EQ(Text(names[1]), u"b.TXT");
    CArray<CFileEntry> entries;
    FindFiles(U(m_root), u"*.*", entries);
    EXPECT_EQ(entries.Size(), 6); // with tmp, the hidden file and the folder
    FindFiles(U(m_root), u"?.pdf", entries);
    EXPECT_EQ(entries.Size(), 1);
    ExpectFileError(Caught<CFileException>([&] { FindFiles(UPath("none"), u"*", entries); }),
                    CFileException::badPath, UPath("none"), u"ERR_FILE_BAD_PATH");
}

TEST_F(FileSystemOnDisk, RemoveDirTreeRemovesLinksNotWhatTheyReach)
{
    MakeDir(UPath("keep"));
    WriteBytes("keep/k", "k");
    MakeDir(UPath("tree/a/b"));
    WriteBytes("tree/a/b/f", "f");
    fs::create_directory_symlink(Path("keep"), Path("tree/link"));
    RemoveDirTree(UPath("tree"));
    EXPECT_FALSE(Exists("tree"));
    EXPECT_EQ(ReadBytes("keep/k"), "k");
}

TEST_F(FileSystemOnDisk, SpellingOnDiskFixesTheCaseOfEachElement)
{
    MakeDir(UPath("Forms/Tax"));
    WriteBytes("Forms/Tax/Form.PTD", "");
    EXPECT_EQ(Text(SpellPathAsOnDisk(UPath("forms\\TAX/form.ptd"))), Text(UPath("Forms\\Tax/Form.PTD")));
    EXPECT_EQ(Text(SpellPathAsOnDisk(UPath("forms/new.ptd"))), Text(UPath("Forms/new.ptd")));
}

TEST_F(FileSystemOnDisk, PrivateFolderIsTheUsersAlone)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string cache = Path("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const CUnicodeString dir = GetPrivateUserDir();
    struct stat st {};
    ASSERT_EQ(stat(Testing::Utf8(dir).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Testing::Utf8(dir).rfind(cache, 0), 0u);
    // A shared runtime folder is not taken.
    MakeDir(UPath("run"));
    chmod(Path("run").c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
    EXPECT_EQ(Text(GetPrivateUserDir()), Text(dir));
    chmod(Path("run").c_str(), 0700);
    EXPECT_EQ(Text(GetPrivateUserDir()), Text(UPath("run")));
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
}

TEST_F(FileSystemOnDisk, SpecialFoldersComeFromTheEnvironment)
{
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    EXPECT_EQ(Text(GetSpecialFolder(sfAppData)), Text(UPath("config")));
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "/";
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string savedData = data ? data : "";
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", m_root.c_str(), 1);
    EXPECT_EQ(Text(GetSpecialFolder(sfAppData)), Text(UPath(".config")));
    EXPECT_EQ(Text(GetSpecialFolder(sfPersonal)), Text(UPath("Documents")));
    EXPECT_NE(Caught<CFileException>([] { GetSpecialFolder(sfPrinters); }), nullptr);
    setenv("PAPERLY_COMMON_APPDATA", Path("common").c_str(), 1);
    SetRelativeApplicationDataPath(u"Quorvel\\Tool");
    EXPECT_EQ(Text(GetApplicationDataPath(0)), Text(UPath(".config/Quorvel\\Tool")));
    EXPECT_EQ(Text(GetApplicationDataPath(1)), Text(UPath(".local/share/Quorvel\\Tool")));
    EXPECT_EQ(Text(GetApplicationDataPath(2)), Text(UPath("common/Quorvel\\Tool")));
    unsetenv("PAPERLY_COMMON_APPDATA");
    EXPECT_NE(Caught<CInternalError>([] { GetApplicationDataPath(3); }), nullptr);
    setenv("HOME", savedHome.c_str(), 1);
    if (!savedData.empty())
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

// A share path reaches the system as the folder of its mount; a share that
// is not mounted is found nowhere, and nothing is made in its place.
TEST_F(FileSystemOnDisk, SharesAreTheirMountPoints)
{
    fs::create_directories(Path("my mnt/docs"));
    fs::create_directories(Path("smb"));
    fs::create_directories(Path("nfs"));
    std::ofstream(Path("mounts")) << "//Server/Share " << m_root << "/my\\040mnt cifs rw 0 0\n"
                                  << "//server/other " << Path("smb") << " smb3 rw 0 0\n"
                                  << "//server/plain " << Path("nfs") << " ext4 rw 0 0\n"
                                  << "host:/export " << Path("nfs") << " nfs4 rw 0 0\n";
    setenv("PAPERLY_MOUNTS", Path("mounts").c_str(), 1);
    const struct {
        const char16_t* path;
        std::string native; // relative to the scratch folder; "-" for none
        bool folder;
    } shares[] = {
        {u"\\\\server\\share\\docs", "my mnt/docs", true},
        {u"\\\\SERVER\\SHARE", "my mnt", true},
        {u"//server/share/docs/", "my mnt/docs", true},
        {u"\\\\server\\other\\x.txt", "smb/x.txt", false},
        {u"\\\\server\\plain", "-", false}, // not a network mount of a share
        {u"\\\\server\\gone\\docs", "-", false},
        {u"\\\\server", "-", false},
    };
    for (const auto& c : shares) {
        EXPECT_EQ(Utf8(SystemPath(c.path)), c.native == "-" ? "" : Path(c.native)) << Utf8(c.path);
        EXPECT_EQ(AccessDir(c.path), c.folder) << Utf8(c.path);
    }
    EXPECT_EQ(Utf8(SystemPath(u"a\\b")), "a/b");

    {
        CFile file(u"\\\\server\\share\\docs\\note.txt", ofWrite | ofCreate);
        file.Write("hi", 2);
    }
    EXPECT_EQ(ReadBytes("my mnt/docs/note.txt"), "hi");
    EXPECT_TRUE(AccessFile(u"//server/share/docs/note.txt", kExists));
    const auto missing = Caught<CFileException>([] { CFile(u"\\\\server\\gone\\note.txt", ofWrite | ofCreate); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Cause(), CFileException::badPath);
    EXPECT_NE(Caught<CFileException>([] { MakeDir(u"\\\\server\\gone\\new"); }), nullptr);

    const struct {
        std::string path;
        bool network;
    } mounts[] = {
        {"\\\\server\\share\\docs", true},
        {"\\\\server\\gone", false},
        {Path("nfs/deep/er"), true},
        {Path("nfs"), true},
        {Path("nfsx"), false},
        {Path("my mnt"), true},
        {Path("local"), false},
    };
    for (const auto& c : mounts)
        EXPECT_EQ(IsOnNetworkMount(U(c.path)), c.network) << c.path;
    unsetenv("PAPERLY_MOUNTS");
}

} // namespace
} // namespace NObj::FileSystem
