/*
 * Holds the path, attribute, copy, delete and volume functions against what stat, statvfs and
 * std::filesystem report for the same files. Windows habits such as backslashes, drive letters,
 * attributes and masks that ignore case are checked on a Linux disk. Each test works in a
 * temporary folder of its own. State of the whole process, such as the current folder and the
 * volume query, is put back at the end of the test that changes it, and files made outside the
 * temporary folder are removed by hand.
 */
#include "Helpers.h"

#include "FileSystem.h"
#include "UnicodeFileSystem.h"

#include "MfcCore/File.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace NimboObjects;
using namespace NimboObjects::FileSystem;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::Raised;
using SysnoteTests::S;

namespace {

// A rename keeps the inode and a copy gets a new one, which is how the move test tells them apart;
// 0 stands for a path that cannot be read.
ino_t Inode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// 0 stands for a missing path; the move test takes it as having no second file system.
dev_t Device(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

} // namespace

TEST(FileSystem, ExistenceFoldersAndAttributes)
{
    CTempFolder folder;
    const std::string locked = folder / "locked.bin";
    Put(locked, "x");
    // Holds the file exclusively to the end of the test; asking only for existence is not hindered
    // by that, asking to read is.
    Mfc::CFile holder(locked, Mfc::CFile::modeRead | Mfc::CFile::shareExclusive);
    EXPECT_TRUE(AccessFile(S(locked), kExists));      // existence only
    EXPECT_FALSE(AccessFile(S(locked), Mfc::CFile::modeRead)); // held exclusively
    EXPECT_FALSE(AccessFile(S(folder / "none"), kExists));
    EXPECT_FALSE(AccessFile("", kExists));

    // Creates the missing parents as well. A folder that already exists is refused further down
    // with accessDenied.
    MakeDir(S(folder / "a/b/c"));
    EXPECT_TRUE(AccessDir(S(folder / "a/b/c")));
    EXPECT_TRUE(AccessDir(S(folder / "a\\b")));
    EXPECT_FALSE(AccessDir(S(locked)));
    // Drive names lead nowhere here; the only root is "/".
    EXPECT_FALSE(AccessDir("C:"));
    EXPECT_FALSE(AccessDir("C:\\"));
    EXPECT_TRUE(AccessDir("/"));
    EXPECT_EQ(Raised<Mfc::CFileException>([&] { MakeDir(S(folder / "a")); })->m_cause, Mfc::CFileException::accessDenied);

    EXPECT_EQ(GetAttributes(S(folder / "a")), faDirectory);
    // faNormal stands for having no other attribute, and gives way to faReadOnly below instead of
    // being combined with it.
    EXPECT_EQ(GetAttributes(S(locked)), faNormal);
    SetAttributes(S(locked), faReadOnly);
    EXPECT_EQ(GetAttributes(S(locked)), faReadOnly);
    SetAttributes(S(locked), faNormal);
    Put(folder / ".hidden", "");
    // The hidden attribute comes from the leading dot of the name.
    EXPECT_EQ(GetAttributes(S(folder / ".hidden")), faHidden);
    auto missing = Raised<Mfc::CFileException>([&] { GetAttributes(S(folder / "none")); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_cause, Mfc::CFileException::fileNotFound);
    EXPECT_EQ(missing->m_strFileName, folder / "none");

    // "." and ".." first; masks without case; plain names skip folders and hidden files.
    Put(folder / "B.TXT", "");
    Put(folder / "c.txt", "");
    CArray<CFileEntry> entries;
    FindFiles(S(folder.Path().string()), "*.*", entries);
    ASSERT_GE(entries.GetSize(), 2);
    EXPECT_EQ(entries[0].name, CStringExt("."));
    EXPECT_EQ(entries[1].name, CStringExt(".."));
    // Refills the array from the start: the dot entries of the previous search are gone.
    FindFiles(S(folder.Path().string()), "*.txt", entries);
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_EQ(entries[0].name, CStringExt("B.TXT"));
    CArray<CStringExt> names;
    GetFileNames(S(folder.Path().string()), "*", names);
    // Folder "a" and .hidden are left out, while locked.bin is listed although it is held
    // exclusively.
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[0], CStringExt("B.TXT"));
    EXPECT_EQ(names[1], CStringExt("c.txt"));
    EXPECT_EQ(names[2], CStringExt("locked.bin"));
    // A missing folder is an error, not an empty result.
    EXPECT_EQ(Raised<Mfc::CFileException>([&] { FindFiles(S(folder / "none"), "*", entries); })->m_cause,
              Mfc::CFileException::badPath);
}

TEST(FileSystem, MoveRenamesOrCopiesAndAFailedCopyKeepsTheTarget)
{
    CTempFolder folder;
    const std::string from = folder / "from.txt";
    const std::string to = folder / "to.txt";
    Put(from, "moved");
    Put(to, "old");
    // Taken before the move, because afterwards the old name leads nowhere.
    const ino_t inode = Inode(from);
    // The target comes first and the source second, here and in Copy.
    Move(S(to), S(from));
    EXPECT_EQ(Contents(to), "moved");
    EXPECT_EQ(Inode(to), inode); // renamed, not copied
    EXPECT_FALSE(AccessFile(S(from), kExists));

    // A source that cannot be read: the target stays as it was.
    std::filesystem::create_directory(folder / "dir");
    EXPECT_TRUE(Raised<Mfc::CFileException>([&] { Copy(S(to), S(folder / "dir")); }));
    EXPECT_EQ(Contents(to), "moved");
    // Counts to.txt and dir; a partial copy left behind would be a third entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2); // nothing left beside it

    // Across file systems: copied whole beside the target, renamed over it, the source removed.
    const std::string shm = "/dev/shm";
    if (Device(shm) == 0 || Device(shm) == Device(folder.Path().string()))
        GTEST_SKIP() << "no second file system at " << shm;
    // The process number keeps test programs running at the same time apart.
    const std::string source = shm + "/sysnote-move-" + std::to_string(getpid());
    const std::string target = std::filesystem::current_path() / ("sysnote-move-" + std::to_string(getpid()));
    // The target lies in the current folder, not in the temporary one compared above, so its
    // device needs a check of its own. On the same device the move would be a plain rename.
    if (Device(std::filesystem::current_path().string()) == Device(shm))
        GTEST_SKIP() << "the build folder is on " << shm;
    Put(source, "across");
    Put(target, "old");
    // Set after the file exists, so the umask has no say; the copy must arrive with the same mode.
    chmod(source.c_str(), 0640);
    Move(S(target), S(source));
    EXPECT_EQ(Contents(target), "across");
    EXPECT_FALSE(std::filesystem::exists(source));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A folder cannot be copied across: the move fails and loses neither side.
    const std::string dir = shm + "/sysnote-dir-" + std::to_string(getpid());
    std::filesystem::create_directory(dir);
    // A rename cannot cross devices and a folder cannot be copied as a file, so both ways fail
    // before the target is replaced.
    EXPECT_TRUE(Raised<Mfc::CFileException>([&] { Move(S(target), S(dir)); }));
    EXPECT_EQ(Contents(target), "across");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove(dir);
    std::filesystem::remove(target);
}

TEST(FileSystem, RemovingATreeLeavesWhatALinkLeadsTo)
{
    CTempFolder folder;
    std::filesystem::create_directories(folder.Path() / "outside");
    Put(folder / "outside/keep.txt", "keep");
    std::filesystem::create_directories(folder.Path() / "tree/sub");
    Put(folder / "tree/sub/a.txt", "a");
    Put(folder / "tree/.hidden", "h");
    // The link sits inside the tree but leads out of it; a deletion that followed it would take
    // keep.txt along.
    std::filesystem::create_directory_symlink(folder.Path() / "outside", folder.Path() / "tree/sub/link");
    CArray<CFileEntry> entries;
    FindFiles(S(folder / "tree/sub"), "link", entries);
    ASSERT_EQ(entries.GetSize(), 1);
    // Without the folder bit, code that walks by attributes treats the link as a file and does not
    // descend.
    EXPECT_EQ(entries[0].attributes & faDirectory, 0u); // a link is never a folder
    RemoveDirTree(S(folder / "tree"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "tree"));
    EXPECT_EQ(Contents(folder / "outside/keep.txt"), "keep");
}

TEST(FileSystem, VolumesThroughTheSystemOrASeam)
{
    CTempFolder folder;
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(folder.Path().c_str(), &vfs), 0);
    CVolumeInformation info;
    // The path does not exist yet; the figures are those of the nearest folder above it that does.
    ASSERT_TRUE(GetVolumeInformation(S(folder / "not/yet/there.txt"), info));
    // Only the low 32 bits of the file system's id fit the serial number.
    EXPECT_EQ(info.serial, static_cast<std::uint32_t>(vfs.f_fsid & 0xFFFFFFFFu));
    EXPECT_EQ(info.maxComponentLength, vfs.f_namemax);
    int length = 0;
    ASSERT_TRUE(GetMaxComponentLength(S(folder.Path().string()), length));
    EXPECT_EQ(length, static_cast<int>(vfs.f_namemax));
    // Other programs change the free space at any time, so only its sign is checked; exact figures
    // follow with a query of the test's own.
    EXPECT_GT(GetDiskFreeSpace(S(folder.Path().string())), 0);

    struct Case {
        std::uint64_t freeBytes;
        int kilobytes;
    };
    // Static, so the lambda below can read it without a capture and still convert to a plain
    // function pointer.
    static std::uint64_t s_free = 0;
    SetVolumeQuery([](const char*, CVolumeNumbers& numbers) {
        numbers.bytesFreeToCaller = s_free;
        numbers.maxComponentLength = 255;
        return true;
    });
    // Bytes become whole kilobytes: 2^41 / 1024 = 2^31 is one more than a signed int holds and is
    // capped, 2^40 gives 2^30, and 1023 rounds down to 0.
    const Case cases[] = {
        {2ull << 40, 0x7FFFFFFF},          // 2 TB
        {(2ull << 40) - 1024, 0x7FFFFFFF}, // one kilobyte less still does not fit 31 bits
        {1ull << 40, 0x40000000},
        {1023, 0},
    };
    for (const Case& c : cases) {
        s_free = c.freeBytes;
        EXPECT_EQ(GetDiskFreeSpace(S(folder.Path().string())), c.kilobytes) << c.freeBytes;
    }
    // Null brings back the system's own figures for later calls.
    SetVolumeQuery(nullptr);
}

TEST(FileSystem, NamesOnDiskAndTheProgramsFolders)
{
    CTempFolder folder;
    std::filesystem::create_directory(folder.Path() / "Data");
    Put(folder / "Data/File.TXT", "");
    // Parts that exist take their spelling from the disk; a missing part stays as typed, and a
    // trailing separator is dropped.
    EXPECT_STREQ(CanonicalizePath(S(folder / "data/file.txt")).Ptr(), (folder / "Data/File.TXT").c_str());
    EXPECT_STREQ(CanonicalizePath(S(folder / "data\\missing\\")).Ptr(), (folder / "Data/missing").c_str());
    // Without anything on disk to match, only the separators and the drive letter change.
    EXPECT_STREQ(CanonicalizePath("c:\\x\\y").Ptr(), "C:/x/y");
    EXPECT_EQ(UnicodeFileSystem::CanonicalizePath(UnicodeFileSystem::U(S(folder / "DATA").UnicodeStr())),
              S(folder / "Data").UnicodeStr());

    char self[4096] = {};
    // readlink does not end its text with a zero; the cleared array and the byte held back provide
    // it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_STREQ(GetEXEName().Ptr(), self);
    EXPECT_STREQ(GetProgramFileName().Ptr(), self);
    // The folder comes with its trailing separator, so the name is joined directly; renaming the
    // test program breaks this line.
    EXPECT_EQ(GetEXEDir() + "SysnoteNimboObjectsTests", CStringExt(self));
    void* module = dlopen(RESOURCE_MODULE, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(GetModuleFileName(module).Ptr(), RESOURCE_MODULE);
    dlclose(module);

    const std::string previous = std::filesystem::current_path();
    SetCurrentDir(S(folder / "Data"));
    EXPECT_STREQ(GetCurrentDir().Ptr(), (folder / "Data").c_str());
    // x does not exist, so ".." is resolved in the text alone, against the current folder.
    CStringExt relative("x/../y.txt");
    MakeFullPath(relative);
    EXPECT_STREQ(relative.Ptr(), (folder / "Data/y.txt").c_str());
    // Leaves the temporary folder before it is deleted.
    SetCurrentDir(S(previous));
    EXPECT_TRUE(Raised<Mfc::CFileException>([&] { SetCurrentDir(S(folder / "none")); }));
}

TEST(FileSystem, SpecialAndWindowsFoldersComeFromXdg)
{
    CTempFolder home;
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", (home / "desk").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    // A value from outside would otherwise be able to change the Windows folder expected below.
    unsetenv("PAPERLY_WINDOWS_DIR");
    using UnicodeFileSystem::GetSpecialFolder;
    EXPECT_EQ(GetSpecialFolder(2), S(home / "config").UnicodeStr());
    // Even 100 and -1 end at the desktop folder instead of failing; of the numbers tried here, 0
    // is the one that raises.
    for (int desktop : {16, 25, 43, 100, -1})
        EXPECT_EQ(GetSpecialFolder(desktop), S(home / "desk").UnicodeStr()) << desktop;
    EXPECT_TRUE(UnicodeFileSystem::ShellFolderFunctionsLoaded());
    auto none = Raised<Mfc::CFileException>([] { GetSpecialFolder(0); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->m_cause, Mfc::CFileException::genericException);
    // No path was ever found, so the exception has none to name.
    EXPECT_TRUE(none->m_strFileName.empty());
    UnicodeFileSystem::ReleaseShellFolderFunctions();
    EXPECT_FALSE(UnicodeFileSystem::ShellFolderFunctionsLoaded());
    // Asking again after the release must still work, so releasing is no final step.
    EXPECT_STREQ(FileSystem::GetSpecialFolder(2).Ptr(), (home / "config").c_str());

    EXPECT_STREQ(GetWindowsDir().Ptr(), (home / "data/Quorvel/Windows").c_str());
    EXPECT_STREQ(GetSystemDir().Ptr(), (home / "data/Quorvel/Windows/System32").c_str());
    // Nothing in this test creates the folder, so the query itself must have made it.
    EXPECT_TRUE(AccessDir(GetSystemDir()));
    // The paths die with the temporary folder and must not reach later tests.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "XDG_DATA_HOME"})
        unsetenv(name);
}
