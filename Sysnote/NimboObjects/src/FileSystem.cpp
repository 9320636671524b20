// The path functions that reach the system: folders, files, attributes,
// volumes. Names the memory-files table knows are handled there.

#include "FileSystem.h"

#include "Errors.h"
#include "MemoryFiles.h"
#include "ResourceModules.h"

#include "Folders/Folders.h"
#include "MfcCore/File.h"
#include "MfcCore/Path.h"
#include "Unicode/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace NimboObjects::FileSystem {

namespace {

CMemoryFilesTable& MemoryFiles()
{
    return CMemoryFilesTable::Instance();
}

// Paths are turned into the system's form here just before a system call, and FromNative turns
// names from the system back.
std::string Native(const CStringExt& path)
{
    return Mfc::NativePath(path.View());
}

CStringExt FromNative(const std::string& path)
{
    return CStringExt(std::string_view(Mfc::FromNativePath(path)));
}

// Takes the error as a value, so the caller can save errno before cleanup calls change it.
[[noreturn]] void FailErrno(int error, const CStringExt& path)
{
    ThrowFileExceptionFromLastError(SetLastErrorFromErrno(error), path);
}

// Looks at a link itself, so a link whose target is missing still counts as there. On false, errno
// tells why.
bool StatusOf(const CStringExt& path, struct stat& st)
{
    return lstat(Native(path).c_str(), &st) == 0;
}

// Attributes as lstat tells them: a link is never a folder, whatever it
// points to, so that nothing walks out of a tree through one.
std::uint32_t AttributesOf(const struct stat& st, const CStringExt& name)
{
    std::uint32_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= faDirectory;
    // Only the owner's write bit counts: mode 0444 is read-only, 0644 is not. Folders and links
    // are never marked.
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        a |= faReadOnly;
    const CStringExt nameExt = GetNameExt(name);
    // A leading dot hides a name, as in ".profile". The length test leaves out "." and the
    // comparison leaves out "..".
    if (nameExt.GetLength() > 1 && nameExt[0] == '.' && !(nameExt == ".."))
        a |= faHidden;
    // The normal flag stands alone: it is given only when no other bit is set.
    return a ? a : static_cast<std::uint32_t>(faNormal);
}

// Matches by recursion, one mask character at a time and without regard to case. A star tries each
// possible split: for "ab.txt" and "*.txt" it succeeds once two characters are skipped. Several
// stars multiply the attempts, so masks should stay short.
bool MatchMask(std::u16string_view name, std::u16string_view mask)
{
    if (mask.empty())
        return name.empty();
    if (mask[0] == u'*') {
        // The end of the name is included, so that a star can also take all that is left.
        for (std::size_t k = 0; k <= name.size(); ++k)
            if (MatchMask(name.substr(k), mask.substr(1)))
                return true;
        return false;
    }
    if (name.empty())
        return false;
    if (mask[0] != u'?' && Unicode::ToLower(mask[0]) != Unicode::ToLower(name[0]))
        return false;
    return MatchMask(name.substr(1), mask.substr(1));
}

bool Matches(const CStringExt& name, const CStringExt& mask)
{
    // "*.*" means all names, also those without a dot such as "Makefile", which the plain rules
    // would refuse.
    const CStringExt pattern = mask == "*.*" ? CStringExt("*") : mask;
    const unsigned int page = Unicode::AnsiCodePage();
    // Compared in UTF-16, so a question mark stands for one UTF-16 unit and not for one byte of a
    // multibyte character.
    return MatchMask(Unicode::ToUtf16(name.View(), page), Unicode::ToUtf16(pattern.View(), page));
}

// The nearest folder of a path that exists: where its volume is asked about.
std::string NearestExisting(const CStringExt& path)
{
    CStringExt full = path.IsEmpty() ? GetCurrentDir() : path;
    MakeFullPath(full);
    std::string native = Native(full);
    struct stat st {};
    // Cuts one element per round. For "/data/new/x" with only "/data" present, two rounds lead to
    // "/data".
    while (stat(native.c_str(), &st) != 0) {
        const std::size_t slash = native.find_last_of('/');
        // Nothing is left to cut: a rooted path ends at "/", a relative one at the current folder.
        // This also ends the loop if even "/" can't be read.
        if (slash == std::string::npos || native == "/")
            return native.empty() || native[0] != '/' ? "." : "/";
        native = slash == 0 ? "/" : native.substr(0, slash);
    }
    return native;
}

bool SystemVolumeQuery(const char* nativePath, CVolumeNumbers& numbers)
{
    struct statvfs vfs {};
    if (statvfs(nativePath, &vfs) != 0)
        return false;
    // Counts the blocks open to ordinary users, not those kept for root, in units of f_frsize:
    // 1000 blocks of 4096 give 4096000 bytes. The cast comes first so that the product is made in
    // 64 bits.
    numbers.bytesFreeToCaller = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    numbers.fileSystemId = vfs.f_fsid;
    numbers.maxComponentLength = static_cast<std::uint32_t>(vfs.f_namemax);
    return true;
}

// Null stands for SystemVolumeQuery. Constant initialization makes it usable from other static
// constructors.
constinit std::atomic<TVolumeQuery> g_volumeQuery{nullptr};

// The path need not exist yet: the query is asked about its nearest existing folder, which is also
// handed back through where.
bool QueryVolume(const CStringExt& path, CVolumeNumbers& numbers, std::string* where = nullptr)
{
    const std::string native = NearestExisting(path);
    if (where)
        *where = native;
    const TVolumeQuery query = g_volumeQuery.load();
    return (query ? query : SystemVolumeQuery)(native.c_str(), numbers);
}

// The label whose link in /dev/disk/by-label leads to the device of the folder.
CStringExt LabelOf(const std::string& native)
{
    struct stat folder {};
    if (stat(native.c_str(), &folder) != 0)
        return CStringExt();
    DIR* d = opendir("/dev/disk/by-label");
    if (!d)
        return CStringExt();
    CStringExt label;
    while (const dirent* entry = readdir(d)) {
        const std::string link = std::string("/dev/disk/by-label/") + entry->d_name;
        struct stat device {};
        // A device node carries its own number in st_rdev, while a folder carries the number of
        // the device it lies on in st_dev; equality of the two ties the label to the folder.
        if (entry->d_name[0] != '.' && stat(link.c_str(), &device) == 0 && S_ISBLK(device.st_mode) &&
            device.st_rdev == folder.st_dev) {
            // udev writes unusual bytes of a label as \xHH.
            std::string name;
            for (const char* p = entry->d_name; *p; ++p) {
                unsigned int byte = 0;
                if (p[0] == '\\' && p[1] == 'x' && std::sscanf(p + 2, "%2x", &byte) == 1) {
                    name += static_cast<char>(byte);
                    // Three here and one from the loop skip the four characters of the escape, so
                    // "My\x20Disk" becomes "My Disk".
                    p += 3;
                } else {
                    name += *p;
                }
            }
            label = FromNative(name);
            break;
        }
    }
    closedir(d);
    return label;
}

struct CValidity {
    bool valid = false;
    int longest = 0; // characters of the longest element, the name included
};

// The cast keeps bytes above 127 from counting as negative and so as control characters.
// Separators are refused too, because only single elements are tested here.
bool ValidChar(char c)
{
    return static_cast<unsigned char>(c) > 31 && std::string_view("*?<>:\"|\\/").find(c) == std::string_view::npos;
}

// Raises longest if this element has more characters, and leaves it alone when the element is
// refused. An empty element is invalid.
bool ValidElement(const CStringExt& element, int& longest)
{
    if (element.IsEmpty())
        return false;
    int characters = 0;
    const unsigned int page = Unicode::AnsiCodePage();
    // Moves by whole characters, so the count is not in bytes and a trail byte that happens to
    // equal a backslash is not tested by itself.
    for (std::size_t i = 0; i < static_cast<std::size_t>(element.GetLength());
         i += Unicode::CharLength(element.View(), i, page)) {
        if (!ValidChar(element[static_cast<int>(i)]))
            return false;
        ++characters;
    }
    longest = std::max(longest, characters);
    return true;
}

// Checks the form of a path without touching the disk. Each early return hands back the default
// result: invalid, longest 0.
CValidity CheckValidity(const CStringExt& path)
{
    CValidity result;
    CStringExt drive, folder, name, ext;
    SplitParts(path, drive, folder, name, ext);
    int longest = 0;
    // The name and extension: valid characters, the extension a dot and more.
    int nameLength = 0;
    if (!name.IsEmpty() && !ValidElement(name, nameLength))
        return result;
    int extLength = 0;
    if (ext.GetLength() > 1 && !ValidElement(ext.Mid(1), extLength))
        return result;
    // The dot counts as well: "report.txt" gives 6 + 3 + 1 = 10.
    longest = nameLength + (ext.IsEmpty() ? 0 : extLength + 1);
    const CStringExt leading = drive + folder;
    if (leading.IsEmpty() && name.IsEmpty() && ext.IsEmpty())
        return result;
    CArray<CStringExt> elements;
    if (IsUNCPath(leading)) {
        SplitPath(leading, elements);
        // A network path needs at least two elements, the server and the share.
        if (elements.GetSize() < 2)
            return result;
    } else {
        // Nothing but a letter and a colon before the first colon.
        const int colon = leading.Find(':');
        // A colon is accepted only at index 1 and only if the split found a drive, as in "C:\a".
        // Later colons fail in ValidElement.
        if (colon >= 0 && !(colon == 1 && !drive.IsEmpty()))
            return result;
        CStringExt rest = folder;
        // One leading separator only marks a rooted path, so it is dropped before doubled
        // separators are looked for.
        if (!rest.IsEmpty() && IsSeparator(rest[0]))
            rest = rest.Mid(1);
        // Single separators between non-empty elements.
        for (int i = 1; i < rest.GetLength(); ++i)
            if (IsSeparator(rest[i]) && IsSeparator(rest[i - 1]))
                return result;
        SplitPath(rest, elements);
    }
    for (const CStringExt& element : elements)
        if (!ValidElement(element, longest))
            return result;
    result.valid = true;
    result.longest = longest;
    return result;
}

} // namespace

// Replaces the source of the volume numbers for all later queries; null brings back the system's
// own.
void SetVolumeQuery(TVolumeQuery query)
{
    g_volumeQuery.store(query);
}

CStringExt GetCurrentDir()
{
    char folder[PATH_MAX];
    if (!NIMBO_ASSERT(getcwd(folder, sizeof folder) != nullptr))
        return CStringExt();
    return FromNative(folder);
}

// Changes the folder of the whole process, so relative paths on other threads are affected too.
void SetCurrentDir(const CStringExt& path)
{
    CStringExt full = path;
    MakeFullPath(full);
    if (chdir(Native(full).c_str()) != 0)
        ThrowFileExceptionFromErrno(errno, full);
}

CStringExt GetModuleFileName(HINSTANCE module)
{
    // A null handle and the program's own handle both mean the executable, which GetEXEName finds
    // by another way.
    if (module && module != ProgramModule()) {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
            CStringExt name = FromNative(map->l_name);
            // The loader keeps the name as it was given at loading, which may be relative.
            MakeFullPath(name);
            return name;
        }
        NIMBO_INTERNAL_ERROR();
        return CStringExt();
    }
    return GetEXEName();
}

CStringExt GetEXEName()
{
    std::vector<char> buffer(260);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (!NIMBO_ASSERT(n >= 0))
            return CStringExt();
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may be cut, so the buffer doubles, 260 to 520 to 1040, until space is left over.
        if (static_cast<std::size_t>(n) < buffer.size())
            return FromNative(std::string(buffer.data(), static_cast<std::size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

CStringExt GetEXEDir()
{
    return GetDrivePath(GetEXEName());
}

CStringExt GetWindowsDir()
{
    const Folders::CFolder folder = Folders::WindowsFolder();
    NIMBO_ASSERT(folder.error == 0);
    return FromNative(folder.path);
}

CStringExt GetSystemDir()
{
    const Folders::CFolder folder = Folders::SystemFolder();
    NIMBO_ASSERT(folder.error == 0);
    return FromNative(folder.path);
}

bool IsMemoryFile(const CStringExt& path)
{
    return MemoryFiles().Exists(path);
}

// Follows links, so a link to a folder counts as one here, unlike in AttributesOf. An exception
// while the path is completed becomes false.
bool AccessDir(const CStringExt& path)
{
    if (path.IsEmpty())
        return false;
    try {
        // "C:" and "C:\" are the forms of two or three characters refused below.
        CStringExt full = path;
        MakeFullPath(full);
        // There are no drives: a drive's root is never there.
        if (full.GetLength() <= 3 && full.GetLength() >= 2 && full[1] == ':')
            return false;
        struct stat st {};
        return stat(Native(full).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

// A memory file is accessible whatever the mode. With kExists anything of that name counts, a
// folder or a broken link included; other modes are tried by really opening the file.
bool AccessFile(const CStringExt& path, unsigned int mode)
{
    if (path.IsEmpty())
        return false;
    if (IsMemoryFile(path))
        return true;
    if (mode == kExists) {
        struct stat st {};
        return StatusOf(path, st);
    }
    Mfc::CFile file;
    // The create flag is masked out, so that the question itself does not create or empty a file.
    if (!file.Open(path.View(), mode & ~static_cast<unsigned int>(Mfc::CFile::modeCreate)))
        return false;
    file.Abort();
    return true;
}

std::uint32_t GetAttributes(const CStringExt& path)
{
    // A memory file has no attributes at all: 0, not even the normal flag.
    if (IsMemoryFile(path))
        return 0;
    struct stat st {};
    if (!StatusOf(path, st)) {
        // The system error is recorded first, because the exception says file-not-found whatever
        // the reason was.
        SetLastErrorFromErrno(errno);
        ThrowFileException(Mfc::CFileException::fileNotFound, path);
    }
    return AttributesOf(st, path);
}

void SetAttributes(const CStringExt& path, std::uint32_t attributes)
{
    if (IsMemoryFile(path))
        return;
    Mfc::CFileStatus status;
    if (!Mfc::CFile::GetStatus(path.View(), status))
        ThrowFileException(Mfc::CFileException::fileNotFound, path);
    // Times of 0 stay as they are: only the attributes change.
    status.m_ctime = status.m_mtime = status.m_atime = 0;
    status.m_attribute = static_cast<std::uint8_t>(attributes);
    Mfc::CFile::SetStatus(path.View(), status);
}

void Remove(const CStringExt& path)
{
    if (MemoryFiles().Remove(path))
        return;
    WithFilePath(path, [&] { Mfc::CFile::Remove(path.View()); });
}

// The quiet form of Remove: an exception from the table is freed and told as false, and the disk
// file goes by a plain unlink, which throws nothing.
bool RemoveIgnoreErrors(const CStringExt& path)
{
    try {
        if (MemoryFiles().Remove(path))
            return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return unlink(Native(path).c_str()) == 0;
}

// The target comes first here but second in the table's Copy, so the arguments are swapped on
// purpose.
void Copy(const CStringExt& to, const CStringExt& from)
{
    if (MemoryFiles().Copy(from, to))
        return;
    Mfc::CFile source(from.View(), Mfc::CFile::modeRead | Mfc::CFile::shareDenyWrite);
    struct stat st {};
    const bool haveStatus = fstat(source.m_hFile, &st) == 0;
    // Created whole: written beside the target and renamed over it on Close.
    Mfc::CFile target(to.View(), Mfc::CFile::modeCreate | Mfc::CFile::modeWrite | Mfc::CFile::shareExclusive);
    std::vector<unsigned char> buffer(65536);
    while (const unsigned int n = source.Read(buffer.data(), static_cast<unsigned int>(buffer.size())))
        target.Write(buffer.data(), n);
    if (haveStatus) {
        // The copy takes the source's permissions and time, as the system's copy does.
        fchmod(target.m_hFile, st.st_mode & 07777);
        // Set after the last write, since a later write would move the modification time on, and
        // before Close, while the descriptor is still valid.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(target.m_hFile, times);
    }
    target.Close();
    source.Close();
}

// Takes the source first, while Move below takes the target first; mixing them up compiles without
// complaint.
void Rename(const CStringExt& from, const CStringExt& to)
{
    if (MemoryFiles().Move(from, to))
        return;
    Mfc::CFile::Rename(from.View(), to.View());
}

void Move(const CStringExt& to, const CStringExt& from)
{
    if (MemoryFiles().Move(from, to))
        return;
    // A rename replaces an existing target in one step.
    if (rename(Native(from).c_str(), Native(to).c_str()) == 0)
        return;
    if (errno != EXDEV)
        FailErrno(errno, from);
    // Another file system: the target is replaced only once the copy is whole.
    Copy(to, from);
    Remove(from);
}

// Makes missing parents by recursion: for "a/b/c" with nothing there, the first mkdir fails with
// ENOENT, "a/b" is made the same way, then "c" is tried again. An existing folder is an error, and
// parents already made stay when a later step fails.
void MakeDir(const CStringExt& path)
{
    const std::string native = Native(path);
    if (mkdir(native.c_str(), 0777) == 0)
        return;
    int error = errno;
    if (error == ENOENT) {
        CStringExt parent = path;
        if (GetParentDir(parent)) {
            MakeDir(parent);
            if (mkdir(native.c_str(), 0777) == 0)
                return;
            error = errno;
        }
    }
    ThrowFileExceptionFromErrno(error, path);
}

void RemoveDir(const CStringExt& path)
{
    if (rmdir(Native(path).c_str()) != 0)
        FailErrno(errno, path);
}

// Goes depth first, because rmdir takes only empty folders. The first failure ends it by an
// exception and leaves the rest of the tree in place.
void RemoveDirTree(const CStringExt& path)
{
    CArray<CFileEntry> entries;
    FindFiles(path, "*.*", entries);
    for (const CFileEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        const CStringExt child = JoinPath(path, e.name);
        // A link to a folder lacks the folder flag, so the link itself is removed and its target
        // stays.
        if (e.attributes & faDirectory)
            RemoveDirTree(child);
        else
            Remove(child);
    }
    RemoveDir(path);
}

// Lists the matching entries, "." and ".." among them if the mask allows, so callers that recurse
// must skip those two. The old content of entries is dropped even if the search then fails.
void FindFiles(const CStringExt& folder, const CStringExt& mask, CArray<CFileEntry>& entries)
{
    entries.DeleteAll();
    const CStringExt merged = Merge(folder, mask);
    // The mask is merged before the split, so it may bring folders of its own.
    const CStringExt where = GetDrivePath(merged);
    const CStringExt pattern = GetNameExt(merged);
    const std::string native = Native(where.IsEmpty() ? CStringExt(".") : where);
    DIR* d = opendir(native.c_str());
    if (!d) {
        if (errno == ENOENT) // no such folder: the path, not a file, is missing
            ThrowFileExceptionFromLastError(3, folder);
        FailErrno(errno, folder);
    }
    std::vector<CStringExt> names;
    for (;;) {
        errno = 0; // readdir tells its end from a failure only by errno
        const dirent* entry = readdir(d);
        if (!entry)
            break;
        names.push_back(FromNative(entry->d_name));
    }
    // Saved at once, because closedir may change errno.
    const int error = errno;
    closedir(d);
    if (error != 0)
        FailErrno(error, folder);
    // readdir gives no fixed order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end(), [](const CStringExt& a, const CStringExt& b) {
        // "." and ".." first, then the names in byte order.
        const int ra = a == "." ? 0 : a == ".." ? 1 : 2;
        const int rb = b == "." ? 0 : b == ".." ? 1 : 2;
        return ra != rb ? ra < rb : a.Compare(b.Ptr()) < 0;
    });
    for (const CStringExt& name : names) {
        if (!Matches(name, pattern))
            continue;
        struct stat st {};
        if (lstat((native + "/" + Mfc::NativePath(name.View())).c_str(), &st) != 0)
            continue; // gone meanwhile
        entries.Add(CFileEntry{name, AttributesOf(st, name)});
    }
}

// Folders and dot names are left out. Links to folders are listed, since they don't carry the
// folder flag.
void GetFileNames(const CStringExt& folder, const CStringExt& mask, CArray<CStringExt>& names)
{
    CArray<CFileEntry> entries;
    FindFiles(folder, mask, entries);
    names.DeleteAll();
    for (const CFileEntry& e : entries)
        if (!(e.attributes & (faDirectory | faHidden | faSystem)))
            names.Add(e.name);
}

// Only the form is judged, not whether the path exists. Blanks around it are ignored.
bool IsValidPath(const CStringExt& path)
{
    if (IsMemoryFile(path))
        return true;
    CStringExt trimmed = path;
    trimmed.Trim();
    return CheckValidity(trimmed).valid;
}

// Returns 0 for a usable path, 1 for an empty or malformed one, and 2 if an element is longer than
// the volume allows or the volume can't be asked.
int CheckPath(const CStringExt& path)
{
    if (IsMemoryFile(path))
        return 0;
    CStringExt trimmed = path;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return 1;
    const CValidity validity = CheckValidity(trimmed);
    if (!validity.valid)
        return 1;
    int limit = 0;
    if (!GetMaxComponentLength(trimmed, limit) || limit < validity.longest)
        return 2;
    return 0;
}

// On false, length keeps its old value.
bool GetMaxComponentLength(const CStringExt& root, int& length)
{
    CVolumeNumbers numbers;
    if (!QueryVolume(root, numbers))
        return false;
    length = static_cast<int>(numbers.maxComponentLength);
    return true;
}

int GetDiskFreeSpace(const CStringExt& path)
{
    CVolumeNumbers numbers;
    if (!QueryVolume(path, numbers))
        FailErrno(errno, path);
    // In kilobytes, held at the largest int: 2 TiB would be 2147483648, one too many, and is told
    // as 2147483647.
    const std::uint64_t kilobytes = numbers.bytesFreeToCaller >> 10;
    return kilobytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(kilobytes);
}

// On false, info is untouched. A label that can't be found is no failure and is left empty.
bool GetVolumeInformation(const CStringExt& path, CVolumeInformation& info)
{
    CVolumeNumbers numbers;
    std::string where;
    if (!QueryVolume(path, numbers, &where))
        return false;
    // The serial is the low 32 bits of the file system's id.
    info.serial = static_cast<std::uint32_t>(numbers.fileSystemId & 0xFFFFFFFFu);
    info.maxComponentLength = numbers.maxComponentLength;
    info.bytesFreeToCaller = numbers.bytesFreeToCaller;
    info.label = LabelOf(where);
    return true;
}

} // namespace NimboObjects::FileSystem
