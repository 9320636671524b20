#pragma once
// Operations on paths and files.
//
// Paths: "/" and "\" are both separators when read (forms made on Windows
// name their files with "\"); separators the functions add are "/", unless
// the path already uses "\", whose style is then kept. A Windows drive
// ("C:") or share ("\\server\share") prefix is kept as text and never
// invented. Names reaching the system have every "\" turned into "/" and are
// passed on as UTF-8; a share path reaches it as its mount (SystemPath).
//
// Names that begin with "?" and are listed in the memory-files table (see
// MemoryFile.h) behave like existing files that live in memory.
//
// Failures of the system are file exceptions naming the path concerned;
// the tests (Access..., Is..., CmpNames) report by their result.

#include "PointerArray.h"
#include "String.h"
#include "UnicodeString.h"

namespace NObj {

// Attribute bits, in the values the stored data and callers use.
enum : unsigned long {
    faReadOnly = 0x01,  // no write permission for the owner
    faHidden = 0x02,    // the name begins with "."
    faSystem = 0x04,    // never set here
    faDirectory = 0x10,
    faNormal = 0x80,    // none of the others
    faSymbolicLink = 0x400,
};

namespace FileSystem {

// AccessFile mode that only asks whether something bears the name.
constexpr unsigned int kExists = 0xFF00FF00u;

struct CFileEntry {
    CUnicodeString name;
    unsigned long attributes;
};

// Shell folders, in the order the stored settings number them.
enum TSpecialFolder {
    sfAdminTools, sfAltStartup, sfAppData, sfBitBucket, sfCommonAdminTools,
    sfCommonAltStartup, sfCommonAppData, sfCommonDesktopDirectory, sfCommonDocuments,
    sfCommonFavorites, sfCommonPrograms, sfCommonStartMenu, sfCommonStartup,
    sfCommonTemplates, sfControls, sfCookies, sfDesktop, sfDesktopDirectory, sfDrives,
    sfFavorites, sfFonts, sfHistory, sfInternet, sfInternetCache, sfLocalAppData,
    sfUnmapped, sfMyPictures, sfNetHood, sfNetwork, sfPersonal, sfPrinters, sfPrintHood,
    sfProfile, sfProgramFiles, sfProgramFilesCommon, sfPrograms, sfRecent, sfSendTo,
    sfStartMenu, sfStartup, sfSystem, sfTemplates, sfWindows,
};

// ---- tests
bool IsSeparator(char16_t c);
bool IsUNC(const CUnicodeString& path);
bool IsDriveQualified(const CUnicodeString& path);
bool IsUNCRootPath(const CUnicodeString& path);
bool AccessDir(const CUnicodeString& path);
// mode: kExists, or CFile open flags (the file must open with them; it is
// never created).
bool AccessFile(const CUnicodeString& path, unsigned int mode);
// Case-insensitive, "/" equal to "\", trailing separators ignored.
int CmpNames(const CUnicodeString* a, const CUnicodeString* b);

// ---- path text
void SplitPath(const CUnicodeString& path, CUnicodeString* drive, CUnicodeString* folder,
               CUnicodeString* name, CUnicodeString* ext);
CUnicodeString GetDrive(const CUnicodeString& path);
CUnicodeString GetPath(const CUnicodeString& path); // folder part, with its trailing separator
CUnicodeString GetName(const CUnicodeString& path);
CUnicodeString GetExt(const CUnicodeString& path); // with its dot
CUnicodeString GetDrivePath(const CUnicodeString& path);
CUnicodeString GetNameExt(const CUnicodeString& path);
CUnicodeString MakePath(const CUnicodeString& drive, const CUnicodeString& folder,
                        const CUnicodeString& name, const CUnicodeString& ext);
CUnicodeString AddSeparatorIfNone(const CUnicodeString& path);
// The folder's drive and folder part followed by the file's name and extension.
CUnicodeString Merge(const CUnicodeString& folder, const CUnicodeString& file);
CUnicodeString Merge(const CUnicodeString& folder, const CUnicodeString& name, const CUnicodeString& ext);
// Exactly one separator between the two.
CUnicodeString JoinPath(const CUnicodeString& base, const CUnicodeString& relative);
CUnicodeString GetRoot(const CUnicodeString& path);
// path made relative to base; no "." or ".." is resolved.
CUnicodeString MergePath(const CUnicodeString& base, const CUnicodeString& path);
// -1 when there is none or it belongs to the root.
int FindLastSeparator(const CUnicodeString& path);
void NormalizePath(CUnicodeString& path);
// Prefix kind: 0 none, 1 one separator, 2 two (a share).
int SplitPathElements(const CUnicodeString& path, CArray<CUnicodeString>& elements);
CUnicodeString JoinPathElements(const CArray<CUnicodeString>& elements, int prefixKind);
void UnifySeparators(CUnicodeString& path); // every "\" becomes "/"
// 2 for a path that begins with two separators (a share), 1 for one, else 0.
int CountLeadingSeparators(const CUnicodeString& path);
void AddExtIfNone(CUnicodeString& path, const CUnicodeString& ext);
void ReplaceExt(CUnicodeString& path, const CUnicodeString& ext);

// ---- system paths
// The path as the system opens it: "/" separators; a share path
// ("\\server\share\rest") is the folder where the mount table has that share
// (a cifs or smb3 mount; /proc/self/mounts, or the file PAPERLY_MOUNTS
// names), plus the rest, and a share not mounted is found nowhere (empty).
CUnicodeString SystemPath(const CUnicodeString& path);
// On an nfs, cifs, smb3 or sshfs mount (a mounted share included).
bool IsOnNetworkMount(const CUnicodeString& path);
// Trimmed, absolute, "." and ".." resolved, "/" separators. Drive and share
// paths stay as they are.
void MakeFullPath(CUnicodeString& path);
// module: a handle from dlopen; null is the program.
CUnicodeString GetModuleFileName(void* module);
CUnicodeString GetProgramFileName();
// The program's folder, with its trailing separator.
CUnicodeString GetEXEDir();
CUnicodeString GetSpecialFolder(TSpecialFolder folder);
// A folder of the user that nobody else can enter: $XDG_RUNTIME_DIR, else
// a 0700 folder in the user's cache, made on first use.
CUnicodeString GetPrivateUserDir();
// Each element spelled as the folder spells it when only its case differs.
CUnicodeString SpellPathAsOnDisk(const CUnicodeString& path);
// The full path with symbolic links resolved when it exists.
CUnicodeString CanonicalizePath(const CUnicodeString& path);
void SetRelativeApplicationDataPath(const CUnicodeString& relative);
// 0 the user's application data, 1 the local application data, 2 the common one.
CUnicodeString GetApplicationDataPath(int which);
void SetApplicationDataPath(int which, const CUnicodeString& path);

// ---- files and folders
unsigned long GetAttributes(const CUnicodeString& path);
// Only faReadOnly has an effect.
void SetAttributes(const CUnicodeString& path, unsigned long attributes);
// A file that a CFile holds open cannot be removed (sharing violation).
void Remove(const CUnicodeString& path);
bool RemoveIgnoreErrors(const CUnicodeString& path);
// The target is replaced as a whole: written beside it and renamed.
void Copy(const CUnicodeString& to, const CUnicodeString& from);
// Renames, or copies and removes across file systems; replaces the target.
void Move(const CUnicodeString& to, const CUnicodeString& from);
// Makes the missing parent folders too; an existing folder is an error.
void MakeDir(const CUnicodeString& path);
void RemoveDir(const CUnicodeString& path);
// Symbolic links inside are removed, never followed.
void RemoveDirTree(const CUnicodeString& path);
// Entries matching mask ("*" and "?", case-insensitive; "*.*" is every
// entry), without "." and "..", sorted by name.
void FindFiles(const CUnicodeString& folder, const CUnicodeString& mask, CArray<CFileEntry>& entries);
// The names of the entries that are neither folders nor hidden.
void GetFileNames(const CUnicodeString& folder, const CUnicodeString& mask, CArray<CUnicodeString>& names);

// ---- the same for 8-bit paths in the ANSI code page
bool AccessDir(const CString& path);
bool AccessFile(const CString& path, unsigned int mode);
void Move(const CString& to, const CString& from);
CString GetModuleFileNameA(void* module);
CString GetProgramFileNameA();
CString GetEXEDirA();
void SplitPath(const CString& path, CString* drive, CString* folder, CString* name, CString* ext);
CString MakePath(const CString& drive, const CString& folder, const CString& name, const CString& ext);
CString Merge(const CString& folder, const CString& file);
CString Merge(const CString& folder, const CString& name, const CString& ext);
CString MergePath(const CString& base, const CString& path);
CString GetName(const CString& path);
CString GetNameExt(const CString& path);
CString SpellPathAsOnDisk(const CString& path);
void ReplaceExt(CString& path, const CString& ext);
void GetFileNames(const CString& folder, CArray<CString>& names, const CString& mask);

} // namespace FileSystem
} // namespace NObj
