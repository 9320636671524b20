#include "CollectedFile.h"

#include "Errors.h"
#include "FileSystem.h"

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;

CCollectedFile::CCollectedFile(const CStringExt& tempPath, const CStringExt& name, const CStringExt& folder,
                               bool searchProgramFolder, bool searchWindowsFolder, bool searchRoot)
    : m_name(name), m_folder(folder), m_searchWindowsFolder(searchWindowsFolder), m_searchRoot(searchRoot),
      m_searchProgramFolder(searchProgramFolder), m_tempPath(tempPath)
{
    m_found = (!m_folder.IsEmpty() && TryFolder(m_folder)) ||
              (m_searchWindowsFolder && TryFolder(FileSystem::GetWindowsDir())) ||
              (m_searchProgramFolder && TryFolder(FileSystem::GetProgramDir())) ||
              (m_searchRoot && TryFolder(CStringExt("/")));
    if (!m_found)
        m_foundPath.Empty();
}

CCollectedFile::~CCollectedFile()
{
    if (!m_tempPath.IsEmpty())
        FileSystem::RemoveIgnoreErrors(m_tempPath);
}

const CStringExt& CCollectedFile::GetFoundPath() const
{
    if (!m_found)
        NIMBO_INTERNAL_ERROR();
    return m_foundPath;
}

bool CCollectedFile::TryFolder(const CStringExt& folder)
{
    m_foundPath = FileSystem::Merge(folder, m_name);
    return FileSystem::AccessFile(m_foundPath, FileSystem::kExists);
}

} // namespace Sysnote
