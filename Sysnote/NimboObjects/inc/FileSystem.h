// The 8-bit path and file-system functions.
//
// Paths are text in the ANSI code page, scanned character by character.
// Both "\" and "/" separate; where a function adds a separator of its own it
// writes the one the path already uses last, or "/" when it has none. Drive
// ("C:") and share ("\\server\share") prefixes are kept as text: the system
// has neither. A path that begins with one separator is full.
//
// Names that the memory-files table knows are files in memory: every
// function that touches a file asks the table first.
#pragma once

#include "Array.h"
#include "StringExt.h"

#include <cstdint>

namespace NimboObjects::FileSystem {

// The window system's attribute bits.
enum : std::uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSystem = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
    faNormal = 0x80,
};

// The mode of AccessFile that asks only whether the file exists.
constexpr unsigned int kExists = 0xFF00FF00;

struct CFileEntry {
    CStringExt name;
    std::uint32_t attributes = 0;
};

bool IsSeparator(char c);

void SplitParts(const CStringExt& path, CStringExt& drive, CStringExt& folder, CStringExt& name, CStringExt& ext);
CStringExt GetDrive(const CStringExt& path);
CStringExt GetPath(const CStringExt& path);
CStringExt GetName(const CStringExt& path);
CStringExt GetExt(const CStringExt& path);
CStringExt GetDrivePath(const CStringExt& path);
CStringExt GetNameExt(const CStringExt& path);
CStringExt MakePath(const CStringExt& drive, const CStringExt& folder, const CStringExt& name, const CStringExt& ext);
CStringExt Merge(const CStringExt& folder, const CStringExt& file);
CStringExt Merge(const CStringExt& folder, const CStringExt& name, const CStringExt& ext);
CStringExt AddSeparatorIfNone(const CStringExt& path);
CStringExt RemoveTrailingSeparator(const CStringExt& path);
CStringExt ConvertSeparators(const CStringExt& path);
int CountLeadingSeparators(const CStringExt& path);
bool IsUNCPath(const CStringExt& path);
int FindLastSeparator(const CStringExt& path);
int FindParentSeparator(const CStringExt& path);
bool GetParentDir(CStringExt& path);
CStringExt JoinPath(const CStringExt& a, const CStringExt& b);
CStringExt MergePath(const CStringExt& base, const CStringExt& path);
CStringExt MergeFullPath(const CStringExt& base, const CStringExt& path);
void MakeFullPath(CStringExt& path);
CStringExt CanonicalizePath(const CStringExt& path);
CStringExt MakeRelativePath(const CStringExt& base, const CStringExt& path);
CStringExt AddExtIfNone(const CStringExt& path, const CStringExt& ext);
CStringExt ReplaceExt(const CStringExt& path, const CStringExt& ext);
void SplitPath(const CStringExt& path, CArray<CStringExt>& names);
// Kind 0: no prefix, 1: one "/", 2: two; another kind is an internal error.
CStringExt JoinNames(const CArray<CStringExt>& names, int kind);
CStringExt GetRoot(const CStringExt& path);
// Compares character by character ignoring case, "/" equal to "\".
int CmpNames(const CStringExt* a, const CStringExt* b);

CStringExt GetCurrentDir();
void SetCurrentDir(const CStringExt& path);
// A module's file (a handle from the module loader; null is the program).
CStringExt GetModuleFileName(HINSTANCE module);
CStringExt GetEXEName();
CStringExt GetEXEDir();
// The file of the program instance the library was given (the program
// file while it has none), and its folder.
CStringExt GetProgramFileName();
CStringExt GetProgramDir();
// The 8-bit form of UnicodeFileSystem::GetSpecialFolder.
CStringExt GetSpecialFolder(int kind);
// The emulated Windows folder (PAPERLY_WINDOWS_DIR, else
// $XDG_DATA_HOME/Quorvel/Windows), made when missing, and its System32.
CStringExt GetWindowsDir();
CStringExt GetSystemDir();

bool AccessDir(const CStringExt& path);
bool AccessFile(const CStringExt& path, unsigned int mode);
std::uint32_t GetAttributes(const CStringExt& path);
void SetAttributes(const CStringExt& path, std::uint32_t attributes);
void Remove(const CStringExt& path);
bool RemoveIgnoreErrors(const CStringExt& path);
// The copy is written beside the target and renamed over it, so a copy that
// fails leaves the target as it was.
void Copy(const CStringExt& to, const CStringExt& from);
// Refuses to replace an existing file.
void Rename(const CStringExt& from, const CStringExt& to);
// Renames; across file systems copies as Copy does, then removes the source.
void Move(const CStringExt& to, const CStringExt& from);
void MakeDir(const CStringExt& path);
void RemoveDir(const CStringExt& path);
// A link is removed as a file: nothing outside the tree is touched.
void RemoveDirTree(const CStringExt& path);
// "." and ".." first, then the matching names; masks match without case.
void FindFiles(const CStringExt& folder, const CStringExt& mask, CArray<CFileEntry>& entries);
void GetFileNames(const CStringExt& folder, const CStringExt& mask, CArray<CStringExt>& names);
bool IsMemoryFile(const CStringExt& path);
bool IsValidPath(const CStringExt& path);
// 0 valid, 1 not valid, 2 an element too long for the volume.
int CheckPath(const CStringExt& path);
bool GetMaxComponentLength(const CStringExt& root, int& length);
// Kilobytes free to the caller on the volume of the path, at most 0x7FFFFFFF.
int GetDiskFreeSpace(const CStringExt& path);
bool IsValidShortNameChar(char ch);

// The volume that holds a path (its nearest existing folder).
struct CVolumeInformation {
    CStringExt label; // from /dev/disk/by-label; empty when it has none
    std::uint32_t serial = 0;
    std::uint32_t maxComponentLength = 0;
    std::uint64_t bytesFreeToCaller = 0;
};
bool GetVolumeInformation(const CStringExt& path, CVolumeInformation& info);

// The numbers the system tells of a volume; tests put their own in.
struct CVolumeNumbers {
    std::uint64_t bytesFreeToCaller = 0;
    std::uint64_t fileSystemId = 0;
    std::uint32_t maxComponentLength = 0;
};
using TVolumeQuery = bool (*)(const char* nativePath, CVolumeNumbers& numbers);
void SetVolumeQuery(TVolumeQuery query); // null: statvfs

} // namespace NimboObjects::FileSystem
