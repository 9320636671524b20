// File-system functions that reach the system: full paths, folders, files,
// special folders. Names listed in the memory-files table are handled there.

#include "FileSystem.h"

#include "CriticalSection.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "Lasting.h"
#include "MemoryFile.h"
#include "NativePath.h"
#include "String.h"

#include "Folders/Folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace NObj::FileSystem {

using U = CUnicodeString;

std::string NativePath(const U& path)
{
    if (IsUNC(path))
        return NativeSharePath(path);
    U p = path;
    UnifySeparators(p);
    const CString bytes(p.Ptr(), 65001);
    return std::string(bytes.Ptr(), static_cast<size_t>(bytes.Length()));
}

U FromNative(const char* path)
{
    return U(path, 65001);
}

unsigned long AttributesOf(const struct stat& st, const U& name)
{
    unsigned long a = 0;
    if (S_ISDIR(st.st_mode))
        a |= faDirectory;
    if (IsReadOnlyMode(st.st_mode))
        a |= faReadOnly;
    const U nameExt = GetNameExt(name);
    if (nameExt.Length() > 1 && nameExt[0] == u'.' && nameExt != u"..")
        a |= faHidden;
    return a ? a : static_cast<unsigned long>(faNormal);
}

mode_t NewFileMode()
{
    // Read without changing it: setting the umask, even for a moment, would
    // touch files other threads create meanwhile.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

namespace {

CMemoryFilesTable& MemoryFiles()
{
    return CMemoryFilesTable::Instance();
}

bool StatPath(const U& path, struct stat& st, bool follow = true)
{
    const std::string native = NativePath(path);
    return (follow ? stat(native.c_str(), &st) : lstat(native.c_str(), &st)) == 0;
}

// Target checks shared by Copy and Move: the folder of a new file must
// exist, an existing file must not be read-only.
void CheckTarget(const U& to)
{
    struct stat st {};
    if (!StatPath(to, st)) {
        U full = to;
        MakeFullPath(full);
        U folder = GetDrivePath(full);
        NormalizePath(folder);
        if (!AccessDir(folder))
            ThrowFileException(CFileException::badPath, folder);
    } else if (IsReadOnlyMode(st.st_mode)) {
        ThrowFileException(CFileException::accessDenied, to);
    }
}

bool MatchMask(const U& name, int n, const U& mask, int m)
{
    while (m < mask.Length()) {
        const char16_t c = mask[m];
        if (c == u'*') {
            for (int k = n; k <= name.Length(); ++k)
                if (MatchMask(name, k, mask, m + 1))
                    return true;
            return false;
        }
        if (n >= name.Length())
            return false;
        if (c != u'?' && ToLower(c) != ToLower(name[n]))
            return false;
        ++n;
        ++m;
    }
    return n == name.Length();
}

struct CDataFolders {
    CCriticalSection lock;
    U paths[3];
};

CDataFolders& DataFolders()
{
    static CLasting<CDataFolders> folders;
    return folders.object;
}

} // namespace

bool AccessDir(const U& path)
{
    if (path.IsEmpty())
        return false;
    try {
        U full = path;
        MakeFullPath(full);
        struct stat st {};
        return StatPath(full, st) && S_ISDIR(st.st_mode);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool AccessFile(const U& path, unsigned int mode)
{
    if (path.IsEmpty())
        return false;
    if (MemoryFiles().Exists(path))
        return true;
    if (mode == kExists) {
        struct stat st {};
        return StatPath(path, st, false);
    }
    try {
        CFile file(path, mode & (ofAccessMask | ofShareMask));
        file.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

void MakeFullPath(U& path)
{
    path.Trim();
    if (path.IsEmpty() || IsDriveQualified(path) || IsUNC(path))
        return;
    U p = path;
    UnifySeparators(p);
    if (p[0] != u'/') {
        char buffer[PATH_MAX];
        if (!getcwd(buffer, sizeof buffer))
            ThrowFileExceptionFromErrno(errno, path);
        p = JoinPath(FromNative(buffer), p);
    }
    const bool trailing = p.Length() > 1 && p[p.Length() - 1] == u'/';
    CArray<U> elements;
    SplitPathElements(p, elements);
    CArray<U> kept;
    for (const U& e : elements) {
        if (e == u".")
            continue;
        if (e == u"..") {
            if (kept.Size() > 0)
                kept.DeleteAt(kept.Size() - 1);
            continue;
        }
        kept.Add(e);
    }
    path = JoinPathElements(kept, 1);
    if (trailing && kept.Size() > 0)
        path += u'/';
}

U GetModuleFileName(void* module)
{
    if (module) {
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
            return FromNative(map->l_name);
        if (!map)
            ThrowFileException(CFileException::invalidFile, U());
    }
    std::vector<char> buffer(260);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            ThrowFileExceptionFromErrno(errno, U());
        if (static_cast<size_t>(n) < buffer.size())
            return FromNative(std::string(buffer.data(), static_cast<size_t>(n)).c_str());
        buffer.resize(buffer.size() * 2);
    }
}

U GetProgramFileName()
{
    return GetModuleFileName(nullptr);
}

U GetEXEDir()
{
    return GetDrivePath(GetProgramFileName());
}

U GetSpecialFolder(TSpecialFolder folder)
{
    const int index = static_cast<int>(folder);
    const std::string_view name = Folders::KindName(index);
    if (!NOBJ_ASSERT(!name.empty()))
        return U();
    const std::string path = Folders::SpecialFolder(index);
    if (path.empty())
        ThrowFileException(CFileException::fileNotFound, FromNative(std::string(name).c_str()));
    return FromNative(path.c_str());
}

U GetPrivateUserDir()
{
    const Folders::CFolder dir = Folders::PrivateUserFolder();
    if (dir.error != 0)
        ThrowFileExceptionFromErrno(dir.error, FromNative(dir.path.c_str()));
    return FromNative(dir.path.c_str());
}

U SpellPathAsOnDisk(const U& path)
{
    // The server and share of a UNC path are kept as given.
    const int start = IsUNC(path) ? std::min(GetRoot(path).Length(), path.Length()) : (IsDriveQualified(path) ? 2 : 0);
    U result = path.Left(start);
    int i = start;
    while (i < path.Length()) {
        if (IsSeparator(path[i])) {
            result += path[i++];
            continue;
        }
        int j = i;
        while (j < path.Length() && !IsSeparator(path[j]))
            ++j;
        const U element = path.Mid(i, j - i);
        U spelled = element;
        struct stat st {};
        const U sofar = result + element;
        if (element != u"." && element != u".." && !StatPath(sofar, st, false)) {
            const std::string folder = NativePath(result.IsEmpty() ? U(u".") : result);
            if (DIR* d = opendir(folder.c_str())) {
                while (struct dirent* entry = readdir(d)) {
                    const U name = FromNative(entry->d_name);
                    if (name.CompareNoCase(element.Ptr()) == 0) {
                        spelled = name;
                        break;
                    }
                }
                closedir(d);
            }
        }
        result += spelled;
        i = j;
    }
    return result;
}

U CanonicalizePath(const U& path)
{
    U full = path;
    MakeFullPath(full);
    char buffer[PATH_MAX];
    if (realpath(NativePath(full).c_str(), buffer))
        return FromNative(buffer);
    return full;
}

void SetRelativeApplicationDataPath(const U& relative)
{
    CDataFolders& f = DataFolders();
    CCriticalSectionLock lock(&f.lock);
    f.paths[1] = MergePath(GetSpecialFolder(sfLocalAppData), relative);
    f.paths[0] = MergePath(GetSpecialFolder(sfAppData), relative);
    f.paths[2] = MergePath(GetSpecialFolder(sfCommonAppData), relative);
}

void SetApplicationDataPath(int which, const U& path)
{
    if (!NOBJ_ASSERT(which >= 0 && which <= 2))
        return;
    CDataFolders& f = DataFolders();
    CCriticalSectionLock lock(&f.lock);
    f.paths[which] = path;
}

U GetApplicationDataPath(int which)
{
    if (!NOBJ_ASSERT(which >= 0 && which <= 2))
        return U();
    CDataFolders& f = DataFolders();
    CCriticalSectionLock lock(&f.lock);
    return f.paths[which];
}

unsigned long GetAttributes(const U& path)
{
    if (MemoryFiles().Exists(path))
        return 0;
    struct stat st {};
    if (!StatPath(path, st))
        ThrowFileExceptionFromErrno(errno, path);
    return AttributesOf(st, path);
}

void SetAttributes(const U& path, unsigned long attributes)
{
    if (MemoryFiles().Exists(path))
        return;
    const std::string native = NativePath(path);
    struct stat st {};
    if (stat(native.c_str(), &st) != 0)
        ThrowFileExceptionFromErrno(errno, path);
    if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode) == ((attributes & faReadOnly) != 0))
        return;
    mode_t mode = st.st_mode & 07777;
    if (attributes & faReadOnly) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR | ((S_IWGRP | S_IWOTH) & NewFileMode() & ((mode & (S_IRGRP | S_IROTH)) >> 1));
    }
    if (chmod(native.c_str(), mode) != 0)
        ThrowFileExceptionFromErrno(errno, path);
}

void Remove(const U& path)
{
    if (MemoryFiles().Remove(path))
        return;
    const std::string native = NativePath(path);
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0)
        ThrowFileExceptionFromErrno(errno, path);
    if (S_ISDIR(st.st_mode))
        ThrowFileException(CFileException::accessDenied, path);
    if (S_ISREG(st.st_mode)) {
        // A file that a CFile holds open stays.
        const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            close(fd);
            if (held)
                ThrowFileException(CFileException::sharingViolation, path);
        }
    }
    if (unlink(native.c_str()) != 0)
        ThrowFileExceptionFromErrno(errno, path);
}

bool RemoveIgnoreErrors(const U& path)
{
    try {
        Remove(path);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

void Copy(const U& to, const U& from)
{
    if (MemoryFiles().Copy(from, to))
        return;
    CheckTarget(to);
    CFile source(from, ofRead | ofShareRead);
    struct stat st {};
    const bool haveMode = stat(NativePath(source.GetFileName()).c_str(), &st) == 0;
    CFile target(to, ofWrite | ofShareRead | ofCreate);
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        const int n = source.Read(buffer.data(), static_cast<int>(buffer.size()));
        if (n == 0)
            break;
        target.Write(buffer.data(), n);
    }
    const U targetName = target.GetFileName();
    target.Close();
    if (haveMode && chmod(NativePath(targetName).c_str(), st.st_mode & 07777) != 0)
        ThrowFileExceptionFromErrno(errno, targetName);
}

void Move(const U& to, const U& from)
{
    if (MemoryFiles().Move(from, to))
        return;
    CheckTarget(to);
    if (rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0)
        return;
    if (errno != EXDEV)
        ThrowFileExceptionFromErrno(errno, from);
    // Another file system: copy, then remove the original.
    Copy(to, from);
    Remove(from);
}

void MakeDir(const U& path)
{
    const std::string native = NativePath(path);
    if (mkdir(native.c_str(), 0777) == 0)
        return;
    int error = errno;
    if (error == ENOENT) {
        U parent = path;
        if (parent.Length() > 1 && IsSeparator(parent[parent.Length() - 1]))
            parent.StrDel(parent.Length() - 1);
        const int sep = FindLastSeparator(parent);
        if (sep > 0) {
            parent = parent.Left(sep);
            if (!AccessDir(parent)) {
                MakeDir(parent);
                if (mkdir(native.c_str(), 0777) == 0)
                    return;
                error = errno;
            }
        }
    }
    ThrowFileExceptionFromErrno(error, path);
}

void RemoveDir(const U& path)
{
    if (rmdir(NativePath(path).c_str()) != 0)
        ThrowFileExceptionFromErrno(errno, path);
}

void RemoveDirTree(const U& path)
{
    CArray<CFileEntry> entries;
    FindFiles(path, U(u"*"), entries);
    for (const CFileEntry& e : entries) {
        const U child = JoinPath(path, e.name);
        if ((e.attributes & faDirectory) && !(e.attributes & faSymbolicLink))
            RemoveDirTree(child);
        else
            Remove(child);
    }
    RemoveDir(path);
}

void FindFiles(const U& folder, const U& mask, CArray<CFileEntry>& entries)
{
    entries.DeleteAll();
    const std::string native = NativePath(folder.IsEmpty() ? U(u".") : folder);
    DIR* d = opendir(native.c_str());
    if (!d) {
        const int error = errno;
        if (error == ENOENT)
            ThrowFileException(CFileException::badPath, folder);
        ThrowFileExceptionFromErrno(error, folder);
    }
    U pattern = GetNameExt(mask);
    if (pattern.IsEmpty() || pattern == u"*.*")
        pattern = u"*";
    CArray<CFileEntry> found;
    for (;;) {
        errno = 0; // readdir tells its end from a failure only by errno
        struct dirent* entry = readdir(d);
        if (!entry)
            break;
        const U name = FromNative(entry->d_name);
        if (name == u"." || name == u".." || !MatchMask(name, 0, pattern, 0))
            continue;
        const std::string child = native + "/" + entry->d_name;
        struct stat st {};
        struct stat lst {};
        if (lstat(child.c_str(), &lst) != 0)
            continue; // gone meanwhile
        const bool link = S_ISLNK(lst.st_mode);
        if (!link || stat(child.c_str(), &st) != 0)
            st = lst;
        found.Add(CFileEntry{name, AttributesOf(st, name) | (link ? static_cast<unsigned long>(faSymbolicLink) : 0UL)});
    }
    const int error = errno;
    closedir(d);
    if (error != 0)
        ThrowFileExceptionFromErrno(error, folder);
    std::sort(found.begin(), found.end(),
              [](const CFileEntry& a, const CFileEntry& b) { return a.name.Compare(b.name.Ptr()) < 0; });
    entries = found;
}

void GetFileNames(const U& folder, const U& mask, CArray<U>& names)
{
    CArray<CFileEntry> entries;
    FindFiles(folder, mask, entries);
    names.DeleteAll();
    for (const CFileEntry& e : entries)
        if (!(e.attributes & (faDirectory | faHidden | faSystem)))
            names.Add(e.name);
}

} // namespace NObj::FileSystem
