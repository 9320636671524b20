// The path and file-system functions for UTF-16 paths. The text functions
// work on the UTF-16 text itself and keep every character; the others go
// through the 8-bit functions in the ANSI code page, and lose what that
// lacks. Results come back with U+FFFD for bytes that are no character, so
// that a name that does not fit the page is shown rather than blanked.
#pragma once

#include "FileSystem.h"
#include "UnicodeString.h"

namespace NimboObjects::UnicodeFileSystem {

using U = CUnicodeString;

struct CFileEntry {
    U name;
    std::uint32_t attributes = 0;
};

void SplitParts(const U& path, U& drive, U& folder, U& name, U& ext);
U GetDrive(const U& path);
U GetPath(const U& path);
U GetName(const U& path);
U GetExt(const U& path);
U GetDrivePath(const U& path);
U GetNameExt(const U& path);
U MakePath(const U& drive, const U& folder, const U& name, const U& ext);
U Merge(const U& folder, const U& name, const U& ext);
U AddExtIfNone(const U& path, const U& ext);
U ReplaceExt(const U& path, const U& ext);
U ConvertSeparators(const U& path);
bool IsUNCPath(const U& path);
int FindParentSeparator(const U& path);
U JoinNames(const CArray<U>& names, int kind);
U CanonicalizePath(const U& path);
U MakeRelativePath(const U& base, const U& path);
int CmpNames(const U* a, const U* b);
bool RemoveIgnoreErrors(const U& path);

// The shell's special folders as XDG folders. The gap (25) and kinds outside
// 0 to 42 are the desktop; a kind with no folder here raises the file
// exception of the generic cause.
U GetSpecialFolder(int kind);
void LoadShellFolderFunctions();
void ReleaseShellFolderFunctions();
bool ShellFolderFunctionsLoaded();

bool IsMemoryFile(const U& path);
bool AccessDir(const U& path);
bool AccessFile(const U& path, unsigned int mode);
bool IsValidPath(const U& path);
int CheckPath(const U& path);
bool GetMaxComponentLength(const U& root, int& length);
void SetAttributes(const U& path, std::uint32_t attributes);
std::uint32_t GetAttributes(const U& path);
void Remove(const U& path);
void Copy(const U& to, const U& from);
void Move(const U& to, const U& from);
void Rename(const U& from, const U& to);
U GetCurrentDir();
void SetCurrentDir(const U& path);
int GetDiskFreeSpace(const U& path);
U GetSystemDir();
U GetWindowsDir();
U GetModuleFileName(HINSTANCE module);
U GetEXEName();
U GetEXEDir();
U GetProgramFileName();
U GetProgramDir();
void MakeFullPath(U& path);
U MergePath(const U& base, const U& path);
U MergeFullPath(const U& base, const U& path);
U Merge(const U& folder, const U& file);
U RemoveTrailingSeparator(const U& path);
U AddSeparatorIfNone(const U& path);
int CountLeadingSeparators(const U& path);
U GetRoot(const U& path);
void SplitPath(const U& path, CArray<U>& names);
void FindFiles(const U& folder, CArray<CFileEntry>& entries, const U& mask);
void GetFileNames(const U& folder, CArray<U>& names, const U& mask);
void MakeDir(const U& path);
void RemoveDir(const U& path);
void RemoveDirTree(const U& path);

} // namespace NimboObjects::UnicodeFileSystem
