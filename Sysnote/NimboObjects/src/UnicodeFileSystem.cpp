#include "UnicodeFileSystem.h"

#include "Errors.h"
#include "LibraryState.h"
#include "PathPage.h"

#include "Folders/Folders.h"
#include "MfcCore/Path.h"
#include "Unicode/Utf.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace NimboObjects::UnicodeFileSystem {

namespace {

// The text functions run over UTF-8, which holds every character.
CStringExt Utf8(const U& text)
{
    const std::string bytes = Unicode::Utf16ToUtf8Lenient(text.View());
    return CStringExt(std::string_view(bytes));
}

U FromUtf8(const CStringExt& text)
{
    return U(std::u16string_view(Unicode::Utf8ToUtf16(text.View())));
}

// The others go through the ANSI code page.
CStringExt Ansi(const U& text)
{
    return text.CreateString();
}

U Shown(const CStringExt& text)
{
    return text.UnicodeStrLenient();
}

template <class Body>
auto InUtf8(Body body)
{
    const FileSystem::CPathPage page(65001);
    return body();
}

struct CShellFolders {
    std::mutex lock;
    bool loaded = false;
};

CShellFolders& ShellFolders()
{
    static CShellFolders folders;
    return folders;
}

} // namespace

// ---- on the UTF-16 text

void SplitParts(const U& path, U& drive, U& folder, U& name, U& ext)
{
    CStringExt d, f, n, e;
    InUtf8([&] {
        FileSystem::SplitParts(Utf8(path), d, f, n, e);
        return 0;
    });
    drive = FromUtf8(d);
    folder = FromUtf8(f);
    name = FromUtf8(n);
    ext = FromUtf8(e);
}

U GetDrive(const U& path) { return InUtf8([&] { return FromUtf8(FileSystem::GetDrive(Utf8(path))); }); }
U GetPath(const U& path) { return InUtf8([&] { return FromUtf8(FileSystem::GetPath(Utf8(path))); }); }
U GetName(const U& path) { return InUtf8([&] { return FromUtf8(FileSystem::GetName(Utf8(path))); }); }
U GetExt(const U& path) { return InUtf8([&] { return FromUtf8(FileSystem::GetExt(Utf8(path))); }); }
U GetDrivePath(const U& path) { return InUtf8([&] { return FromUtf8(FileSystem::GetDrivePath(Utf8(path))); }); }
U GetNameExt(const U& path) { return InUtf8([&] { return FromUtf8(FileSystem::GetNameExt(Utf8(path))); }); }

U MakePath(const U& drive, const U& folder, const U& name, const U& ext)
{
    return InUtf8([&] { return FromUtf8(FileSystem::MakePath(Utf8(drive), Utf8(folder), Utf8(name), Utf8(ext))); });
}

U Merge(const U& folder, const U& name, const U& ext)
{
    return InUtf8([&] { return FromUtf8(FileSystem::Merge(Utf8(folder), Utf8(name), Utf8(ext))); });
}

U AddExtIfNone(const U& path, const U& ext)
{
    return InUtf8([&] { return FromUtf8(FileSystem::AddExtIfNone(Utf8(path), Utf8(ext))); });
}

U ReplaceExt(const U& path, const U& ext)
{
    return InUtf8([&] { return FromUtf8(FileSystem::ReplaceExt(Utf8(path), Utf8(ext))); });
}

U ConvertSeparators(const U& path)
{
    return InUtf8([&] { return FromUtf8(FileSystem::ConvertSeparators(Utf8(path))); });
}

bool IsUNCPath(const U& path)
{
    return FileSystem::CountLeadingSeparators(Utf8(path.Left(2))) == 2;
}

int FindParentSeparator(const U& path)
{
    const int last = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    if (last <= 0 || (last == 1 && IsUNCPath(path)) || (last == 2 && path[1] == u':'))
        return -1;
    return last;
}

U JoinNames(const CArray<U>& names, int kind)
{
    CArray<CStringExt> utf8;
    for (const U& name : names)
        utf8.Add(Utf8(name));
    return InUtf8([&] { return FromUtf8(FileSystem::JoinNames(utf8, kind)); });
}

U CanonicalizePath(const U& path)
{
    return InUtf8([&] { return FromUtf8(FileSystem::CanonicalizePath(Utf8(path))); });
}

U MakeRelativePath(const U& base, const U& path)
{
    return InUtf8([&] { return FromUtf8(FileSystem::MakeRelativePath(Utf8(base), Utf8(path))); });
}

int CmpNames(const U* a, const U* b)
{
    const CStringExt x = Utf8(*a);
    const CStringExt y = Utf8(*b);
    return InUtf8([&] { return FileSystem::CmpNames(&x, &y); });
}

bool RemoveIgnoreErrors(const U& path)
{
    return unlink(Mfc::NativePath(Ansi(path).View()).c_str()) == 0;
}

// ---- special folders

void LoadShellFolderFunctions()
{
    CShellFolders& folders = ShellFolders();
    std::lock_guard<std::mutex> lock(folders.lock);
    folders.loaded = true; // the table of Platform/Folders, taken once
}

void ReleaseShellFolderFunctions()
{
    CShellFolders& folders = ShellFolders();
    std::lock_guard<std::mutex> lock(folders.lock);
    folders.loaded = false;
}

bool ShellFolderFunctionsLoaded()
{
    CShellFolders& folders = ShellFolders();
    std::lock_guard<std::mutex> lock(folders.lock);
    return folders.loaded;
}

U GetSpecialFolder(int kind)
{
    constexpr int kDesktop = 16;
    if (!ShellFolderFunctionsLoaded())
        LoadShellFolderFunctions();
    if (Folders::KindName(kind).empty())
        kind = kDesktop;
    const std::string path = Folders::SpecialFolder(kind);
    if (path.empty())
        Mfc::ThrowFileException(Mfc::CFileException::genericException);
    return U(std::u16string_view(Unicode::Utf8ToUtf16(path)));
}

// ---- through the 8-bit functions

bool IsMemoryFile(const U& path) { return FileSystem::IsMemoryFile(Ansi(path)); }
bool AccessDir(const U& path) { return FileSystem::AccessDir(Ansi(path)); }
bool AccessFile(const U& path, unsigned int mode) { return FileSystem::AccessFile(Ansi(path), mode); }
bool IsValidPath(const U& path) { return FileSystem::IsValidPath(Ansi(path)); }
int CheckPath(const U& path) { return FileSystem::CheckPath(Ansi(path)); }
bool GetMaxComponentLength(const U& root, int& length) { return FileSystem::GetMaxComponentLength(Ansi(root), length); }
void SetAttributes(const U& path, std::uint32_t attributes) { FileSystem::SetAttributes(Ansi(path), attributes); }
std::uint32_t GetAttributes(const U& path) { return FileSystem::GetAttributes(Ansi(path)); }
void Remove(const U& path) { FileSystem::Remove(Ansi(path)); }
void Copy(const U& to, const U& from) { FileSystem::Copy(Ansi(to), Ansi(from)); }
void Move(const U& to, const U& from) { FileSystem::Move(Ansi(to), Ansi(from)); }
void Rename(const U& from, const U& to) { FileSystem::Rename(Ansi(from), Ansi(to)); }
U GetCurrentDir() { return Shown(FileSystem::GetCurrentDir()); }
void SetCurrentDir(const U& path) { FileSystem::SetCurrentDir(Ansi(path)); }
int GetDiskFreeSpace(const U& path) { return FileSystem::GetDiskFreeSpace(Ansi(path)); }
U GetSystemDir() { return Shown(FileSystem::GetSystemDir()); }
U GetWindowsDir() { return Shown(FileSystem::GetWindowsDir()); }
U GetModuleFileName(HINSTANCE module) { return Shown(FileSystem::GetModuleFileName(module)); }
U GetEXEName() { return Shown(FileSystem::GetEXEName()); }
U GetEXEDir() { return Shown(FileSystem::GetEXEDir()); }
U GetProgramFileName() { return Shown(FileSystem::GetProgramFileName()); }
U GetProgramDir() { return Shown(FileSystem::GetProgramDir()); }

void MakeFullPath(U& path)
{
    CStringExt text = Ansi(path);
    FileSystem::MakeFullPath(text);
    path = Shown(text);
}

U MergePath(const U& base, const U& path) { return Shown(FileSystem::MergePath(Ansi(base), Ansi(path))); }
U MergeFullPath(const U& base, const U& path) { return Shown(FileSystem::MergeFullPath(Ansi(base), Ansi(path))); }
U Merge(const U& folder, const U& file) { return Shown(FileSystem::Merge(Ansi(folder), Ansi(file))); }
U RemoveTrailingSeparator(const U& path) { return Shown(FileSystem::RemoveTrailingSeparator(Ansi(path))); }
U AddSeparatorIfNone(const U& path) { return Shown(FileSystem::AddSeparatorIfNone(Ansi(path))); }
int CountLeadingSeparators(const U& path) { return FileSystem::CountLeadingSeparators(Ansi(path)); }
U GetRoot(const U& path) { return Shown(FileSystem::GetRoot(Ansi(path))); }

void SplitPath(const U& path, CArray<U>& names)
{
    CArray<CStringExt> narrow;
    FileSystem::SplitPath(Ansi(path), narrow);
    names.DeleteAll();
    for (const CStringExt& name : narrow)
        names.Add(Shown(name));
}

void FindFiles(const U& folder, CArray<CFileEntry>& entries, const U& mask)
{
    CArray<FileSystem::CFileEntry> narrow;
    FileSystem::FindFiles(Ansi(folder), Ansi(mask), narrow);
    entries.DeleteAll();
    for (const FileSystem::CFileEntry& e : narrow)
        entries.Add(CFileEntry{Shown(e.name), e.attributes});
}

void GetFileNames(const U& folder, CArray<U>& names, const U& mask)
{
    CArray<CStringExt> narrow;
    FileSystem::GetFileNames(Ansi(folder), Ansi(mask), narrow);
    names.DeleteAll();
    for (const CStringExt& name : narrow)
        names.Add(Shown(name));
}

void MakeDir(const U& path) { FileSystem::MakeDir(Ansi(path)); }
void RemoveDir(const U& path) { FileSystem::RemoveDir(Ansi(path)); }
void RemoveDirTree(const U& path) { FileSystem::RemoveDirTree(Ansi(path)); }

} // namespace NimboObjects::UnicodeFileSystem

namespace NimboObjects::FileSystem {

CStringExt GetSpecialFolder(int kind)
{
    return UnicodeFileSystem::GetSpecialFolder(kind).CreateString();
}

CStringExt GetProgramFileName()
{
    return GetModuleFileName(GetExeInstance());
}

CStringExt GetProgramDir()
{
    return GetDrivePath(GetProgramFileName());
}

} // namespace NimboObjects::FileSystem
