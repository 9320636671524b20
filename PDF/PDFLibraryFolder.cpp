#include "PDFLibraryFolder.h"

#include "FileSystem.h"

#include <dlfcn.h>

using NObj::CUnicodeString;

namespace {

CUnicodeString& FolderSet()
{
    static CUnicodeString folder;
    return folder;
}

} // namespace

CUnicodeString GetPDFLibraryFolder()
{
    if (!FolderSet().IsEmpty())
        return FolderSet();
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&GetPDFLibraryFolder), &info) || !info.dli_fname)
        return NObj::FileSystem::GetEXEDir();
    CUnicodeString path(info.dli_fname, 65001);
    NObj::FileSystem::MakeFullPath(path);
    const int separator = NObj::FileSystem::FindLastSeparator(path);
    return separator < 0 ? path : path.Left(separator + 1);
}

void SetPDFLibraryFolder(const CUnicodeString& folder)
{
    FolderSet() = folder;
    if (!folder.IsEmpty() && NObj::FileSystem::FindLastSeparator(folder) != folder.Length() - 1)
        FolderSet() += u"/";
}
