// Temporary files and the list of those this process made.

#include "TempFile.h"

#include "CriticalSection.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "Lasting.h"
#include "LibraryMessages.h"
#include "NativePath.h"
#include "alloc.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace NObj::TempFile {

namespace {

struct CState {
    CCriticalSection lock;
    CUnicodeString override;
    CArray<CUnicodeString, ProcessHeapMemoryManager> names; // full paths, in creation order
};

CState& State()
{
    static CLasting<CState> state;
    return state.object;
}

int FindName(const CState& s, const CUnicodeString& name)
{
    // A form of many pages makes a file for each and opens it at once: the
    // name as it was made, newest first, is found without folding case
    // through the whole list.
    for (int i = s.names.Size() - 1; i >= 0; --i)
        if (s.names[i] == name)
            return i;
    for (int i = 0; i < s.names.Size(); ++i)
        if (FileSystem::CmpNames(&s.names[i], &name) == 0)
            return i;
    return -1;
}

// False when the file stays (it could not be removed).
bool DeleteAt(CState& s, int index)
{
    if (GetDebugFlags() & 0x01) {
        s.names.DeleteAt(index);
        return true;
    }
    try {
        FileSystem::Remove(s.names[index]);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    s.names.DeleteAt(index);
    return true;
}

} // namespace

CUnicodeString GetTemporaryDir()
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    CMemoryManagerSwitcher defaultManager(nullptr);
    CUnicodeString dir = s.override;
    if (dir.IsEmpty()) {
        const char* tmp = std::getenv("TMPDIR");
        dir = FileSystem::FromNative(tmp && *tmp ? tmp : "/tmp");
    }
    FileSystem::NormalizePath(dir);
    if (dir.IsEmpty() || !FileSystem::AccessDir(dir))
        dir = FileSystem::GetPrivateUserDir();
    return dir;
}

void SetTemporaryDirOverride(const CUnicodeString& folder)
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    CMemoryManagerSwitcher defaultManager(nullptr);
    s.override = folder;
}

CUnicodeString NewInDir(const CUnicodeString& folder, const char16_t* prefix)
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    CMemoryManagerSwitcher defaultManager(nullptr);
    CUnicodeString head(prefix && *prefix ? prefix : u"tmp");
    head = head.Left(3);
    CUnicodeString dir = folder;
    FileSystem::MakeFullPath(dir);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CUnicodeString name = FileSystem::JoinPath(
            dir, head + CUnicodeString::Sprintf(u"%08X", static_cast<unsigned>(random())) + u".tmp");
        const int fd = open(FileSystem::NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            s.names.Add(name);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    GenerateCheck(ERR_CREATE_TEMP_FILE, folder.Ptr());
    return CUnicodeString();
}

CUnicodeString New(const char16_t* prefix)
{
    return NewInDir(GetTemporaryDir(), prefix);
}

void Delete(const CUnicodeString& name)
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    CMemoryManagerSwitcher defaultManager(nullptr);
    const int index = FindName(s, name);
    if (!NOBJ_ASSERT(index >= 0))
        return;
    DeleteAt(s, index);
}

bool IsTempFile(const CUnicodeString& name)
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    return FindName(s, name) >= 0;
}

void MakePermanent(const CUnicodeString& tempName, const CUnicodeString& permanentName)
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    CMemoryManagerSwitcher defaultManager(nullptr);
    const int index = FindName(s, tempName);
    if (!NOBJ_ASSERT(index >= 0))
        return;
    // A saved file is no longer for this user alone.
    chmod(FileSystem::NativePath(tempName).c_str(), FileSystem::NewFileMode());
    FileSystem::Move(permanentName, tempName);
    s.names.DeleteAt(index);
}

void CleanUp(bool keepFiles)
{
    CState& s = State();
    CCriticalSectionLock lock(&s.lock);
    CMemoryManagerSwitcher defaultManager(nullptr);
    s.override = CUnicodeString();
    if (keepFiles) {
        s.names.DeleteAll();
        return;
    }
    for (int i = s.names.Size() - 1; i >= 0; --i)
        DeleteAt(s, i);
}

} // namespace NObj::TempFile
