// The set-up files a server keeps for its workstations, the forms-program
// set-up folder beside them, and their removal with the server part.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>
#include <MessageHandlers.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using U = NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

const char16_t* const kPaperlyServerFolder = u"ePaperly25";

const char16_t* const kSetupPatterns[] = {u"setup.exe", u"*.ini",     u"instmsia.exe", u"instmsiw.exe",
                                          u"*.mst",     u"*.amt",     u"*Log.txt",     u"*.log",
                                          u"Readme.htm", u"*.cab",    u"AdvStationsSetup.exe"};

const char16_t* const kCleanupFolders[] = {u"RB65PF", u"Enterprise", u"FillingSamples", u"MSDE",
                                           u"x86",    u"Win",        u"Windows",        u"Samples",
                                           u"System", u"System32",   u"Program Files"};

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

// The plain files of the folder matching the pattern; a ".exe" pattern
// also matches the program without its suffix, as Linux programs are named.
NObj::CArray<U> MatchingFiles(const U& folder, const U& pattern)
{
    NObj::CArray<U> names;
    FS::GetFileNames(folder, pattern, names);
    const int length = pattern.Length();
    if (length > 4 && U(static_cast<const char16_t*>(pattern) + length - 4).CompareNoCase(u".exe") == 0) {
        NObj::CArray<U> bare;
        FS::GetFileNames(folder, U(static_cast<const char16_t*>(pattern), length - 4), bare);
        for (const U& name : bare)
            names.Add(name);
    }
    return names;
}

void CopyLogged(const U& to, const U& from)
{
    try {
        FS::Copy(to, from);
    } catch (NObj::CException* e) {
        Log().Write("Cannot copy file: ").Write(e->GetMessageText()).Write("\r\n\r\n");
        NObj::Warning(e);
        e->Delete();
    }
}

U SourceRoot(Installer::Handle install)
{
    U source = Msi::GetSourcePath(install, U(u"TARGETDIR"));
    if (source.IsEmpty())
        Fail();
    return source;
}

void CopySetupFilesToServer(Installer::Handle install, const U& target)
{
    const U source = SourceRoot(install);
    for (const char16_t* pattern : kSetupPatterns)
        for (const U& name : MatchingFiles(source, U(pattern))) {
            const U destination = FS::Merge(target, name);
            Setup::RemoveFile(destination, true);
            CopyLogged(destination, FS::Merge(source, name));
        }
}

// Every entry: the library lists no "." or "..".
void CopyFolderEntry(const U& source, const U& destination, const U& name, unsigned long attributes)
{
    if (attributes & NObj::faDirectory) {
        const U subSource = FS::MergePath(source, name);
        const U subDestination = FS::MergePath(destination, name);
        Log().Write("subDir = ").Write(subSource).Write("\r\n");
        Log().Write("subDest = ").Write(subDestination).Write("\r\n");
        if (!FS::AccessDir(subDestination))
            FS::MakeDir(subDestination);
        NObj::CArray<FS::CFileEntry> entries;
        FS::FindFiles(subSource, U(u"*.*"), entries);
        for (const FS::CFileEntry& entry : entries)
            CopyFolderEntry(subSource, subDestination, entry.name, entry.attributes);
        return;
    }
    CopyLogged(FS::Merge(destination, name), FS::Merge(source, name));
}

void CopyPaperlyFolderToServer(Installer::Handle install, const U& target)
{
    const U source = FS::MergePath(SourceRoot(install), U(kPaperlyServerFolder));
    Log().Write("ePaperlySource =").Write(source).Write("\r\n");
    if (!FS::AccessDir(source)) {
        Log().Write("ePaperly source folder: ").Write(source).Write("does not exist").Write("\r\n");
        return;
    }
    const U destination = FS::MergePath(target, U(kPaperlyServerFolder));
    Log().Write("ePaperlyDest =").Write(destination).Write("\r\n");
    if (!FS::AccessDir(destination))
        FS::MakeDir(destination);
    NObj::CArray<FS::CFileEntry> entries;
    FS::FindFiles(source, U(u"*.*"), entries);
    for (const FS::CFileEntry& entry : entries)
        CopyFolderEntry(source, destination, entry.name, entry.attributes);
}

std::filesystem::path Resolved(const U& path)
{
    std::error_code error;
    std::filesystem::path native(static_cast<const char*>(FS::SystemPath(path).CreateString(65001)));
    std::filesystem::path resolved = std::filesystem::weakly_canonical(native, error);
    return error ? native.lexically_normal() : resolved;
}

// The clean-up deletes system-named folders and every "*.ini" and "*.msi":
// in the root, a folder right below it, or the home folder or one holding
// it, that would take the system's or the user's own files.
bool IsProtectedFolder(const U& folder)
{
    const std::filesystem::path path = Resolved(folder);
    const std::filesystem::path below = path.relative_path();
    if (std::distance(below.begin(), below.end()) <= 1)
        return true;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return false;
    std::error_code error;
    const std::filesystem::path homePath = std::filesystem::weakly_canonical(home, error);
    return !error && std::mismatch(path.begin(), path.end(), homePath.begin(), homePath.end()).first == path.end();
}

void EmptyAndRemove(const U& path)
{
    if (!FS::AccessDir(path))
        return;
    NObj::CArray<FS::CFileEntry> entries;
    FS::FindFiles(path, U(u"*.*"), entries);
    for (const FS::CFileEntry& entry : entries)
        Setup::RemoveFileOrFolder(path, entry.name, entry.attributes);
    FS::FindFiles(path, U(u"*.*"), entries);
    if (entries.Size() == 0)
        FS::RemoveDirTree(path);
}

void RemoveServerFiles(const U& folder)
{
    for (const char16_t* pattern : kSetupPatterns)
        for (const U& name : MatchingFiles(folder, U(pattern)))
            Setup::RemoveFile(FS::Merge(folder, name), false);
    for (const U& name : MatchingFiles(folder, U(u"*.msi")))
        Setup::RemoveFile(FS::Merge(folder, name), false);
    int i = 0;
    for (const char16_t* name : kCleanupFolders) {
        const U path = FS::Merge(folder, U(name));
        Log().Write("destfilename i=").Write(i++).Write("\r\n\r\n");
        Log().Write("destfilename=").Write(path).Write("\r\n\r\n");
        EmptyAndRemove(path);
    }
    const U path = FS::MergePath(folder, U(kPaperlyServerFolder));
    Log().Write("destfilename=").Write(path).Write("\r\n\r\n");
    EmptyAndRemove(path);
}

} // namespace

namespace Setup {

bool TestReleaseFlag(Installer::Handle install, const NObj::CUnicodeString& flag)
{
    U flags = Msi::GetProperty(install, U(u"ISReleaseFlags"));
    for (U token = SplitFirst(flags, u','); !token.IsEmpty(); token = SplitFirst(flags, u','))
        if (token.CompareNoCase(flag) == 0)
            return true;
    return false;
}

} // namespace Setup

REDBROOK_ACTION(CopyAdditionalFilesForServer, Msi::ENameLine::Paragraph)
{
    const U target = Msi::GetTargetPath(install, U(u"TARGETDIR"));
    if (target.IsEmpty())
        Fail();
    if (!FS::AccessDir(target))
        FS::MakeDir(target);
    CopySetupFilesToServer(install, target);
    if (Setup::TestReleaseFlag(install, U(u"ePaperly")))
        CopyPaperlyFolderToServer(install, target);
    return 0;
}

REDBROOK_ACTION(RemoveAdditionalFilesFromServer, Msi::ENameLine::Paragraph)
{
    const U folder = Msi::GetProperty(install, U(u"INSTALLDIR"));
    if (!folder.IsEmpty() && FS::AccessDir(folder)) {
        if (IsProtectedFolder(folder))
            Log().Write("RemoveAdditionalFilesFromServer refused for ").Write(folder).Write("\r\n\r\n");
        else
            RemoveServerFiles(folder);
    }
    Log().Write("RemoveAdditionalFilesFromServer End").Write("\r\n\r\n");
    return 0;
}
