#include "TempFile.h"

#include "Array.h"
#include "Errors.h"
#include "FileSystem.h"
#include "LibraryState.h"
#include "MemoryFiles.h"
#include "alloc.h"

#include "MfcCore/Path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <unistd.h>

namespace NimboObjects {

namespace {

struct CRegister {
    std::recursive_mutex lock;
    CStringExt folder;
    CArray<CStringExt> names;
};

CRegister& Register()
{
    static CRegister r;
    return r;
}

// Entries hold strings of the process heap, whatever manager is current.
void Add(CRegister& r, const CStringExt& name)
{
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    r.names.Add(name);
}

// The entry of a name whatever its letter case; ERR_TEMP_FILE_NOT_FOUND
// (and -1 when it is shown instead) for none.
int FindNoCase(const CRegister& r, const CStringExt& name)
{
    for (int i = 0; i < r.names.GetSize(); ++i)
        if (r.names[i].CompareNoCase(name.Ptr()) == 0)
            return i;
    NIMBO_RAISE_WITH(ERR_TEMP_FILE_NOT_FOUND, name);
    return -1;
}

// Removes the file of entry i; on success the entry goes, else it stays.
void DeleteEntry(CRegister& r, int i)
{
    try {
        FileSystem::Remove(r.names[i]);
        r.names.DeleteAt(i);
    } catch (CException* e) {
        e->Delete();
    }
}

} // namespace

CStringExt GetTempDir()
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    if (!r.folder.IsEmpty())
        return r.folder;
    const char* tmp = std::getenv("TMPDIR");
    CStringExt folder(std::string_view(Mfc::FromNativePath(tmp && *tmp ? tmp : "/tmp")));
    folder = FileSystem::RemoveTrailingSeparator(folder);
    if (folder.IsEmpty() || !FileSystem::AccessDir(folder))
        return FileSystem::GetWindowsDir();
    return folder;
}

void SetTempDir(const CStringExt& path)
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    r.folder = path;
}

CStringExt NewTempFile(const char* prefix)
{
    return NewTempFileInDir(GetTempDir(), prefix);
}

// As the system names them: up to three letters of the prefix, four
// hexadecimal digits, ".TMP"; made with O_EXCL, so no file is taken twice.
CStringExt NewTempFileInDir(const CStringExt& folder, const char* prefix)
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    const CStringExt start = CStringExt(prefix && *prefix ? prefix : "tmp").Left(3);
    thread_local std::mt19937 random{std::random_device{}()};
    const unsigned int first = random() & 0xFFFF;
    for (unsigned int k = 0; k < 0x10000; ++k) {
        const CStringExt name =
            FileSystem::JoinPath(folder, start + CStringExt::FormatStr("%04X.TMP", (first + k) & 0xFFFF));
        const int fd = open(Mfc::NativePath(name.View()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            Add(r, name);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    NIMBO_RAISE_WITH(ERR_CREATE_TEMP_FILE, folder);
    return CStringExt();
}

CStringExt NewMemoryTempFile()
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    const CStringExt name = CMemoryFilesTable::Instance().CreateFile();
    Add(r, name);
    return name;
}

bool IsTempFile(const CStringExt& name)
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    for (const CStringExt& n : r.names)
        if (n == name)
            return true;
    return false;
}

void DeleteTempFile(const CStringExt& name)
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    const int i = FindNoCase(r, name);
    if (i < 0)
        return;
    if (ReadLibraryBool("KeepTempFiles", false))
        r.names.DeleteAt(i);
    else
        DeleteEntry(r, i);
}

void MakePermanent(const CStringExt& name, const CStringExt& newName)
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    const int i = FindNoCase(r, name);
    if (i < 0)
        return;
    const CStringExt registered = r.names[i];
    r.names.DeleteAt(i);
    if (registered.CompareNoCase(newName.Ptr()) != 0)
        FileSystem::Move(newName, registered);
}

void DeleteAllTempFiles()
{
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    if (ReadLibraryBool("KeepTempFiles", false)) {
        r.names.DeleteAll();
        CMemoryFilesTable::Instance().ListOpenFiles();
        return;
    }
    for (int i = r.names.GetSize() - 1; i >= 0; --i)
        DeleteEntry(r, i);
}

void CleanTempFiles()
{
    DeleteAllTempFiles();
    CRegister& r = Register();
    std::lock_guard<std::recursive_mutex> lock(r.lock);
    {
        CMemoryManagerSwitcher process(&ProcessHeapManager());
        r.names.FreeBuffer();
    }
    CMemoryFilesTable::Instance().ListOpenFiles();
}

} // namespace NimboObjects
