// A file wanted in the support report and where it was found. An entry that
// owns a temporary file deletes it when it ends.
#pragma once

#include "StringExt.h"

namespace Sysnote {

using NimboObjects::CStringExt;

class CCollectedFile {
public:
    // Searches at once: the folder, the Windows folder, the program folder,
    // the root ("/" stands for "C:\"), each only when asked for.
    CCollectedFile(const CStringExt& tempPath, const CStringExt& name, const CStringExt& folder,
                   bool searchProgramFolder, bool searchWindowsFolder, bool searchRoot);
    // A temporary file that cannot be removed is left where it is.
    ~CCollectedFile();
    CCollectedFile(const CCollectedFile&) = delete;
    CCollectedFile& operator=(const CCollectedFile&) = delete;

    bool IsFound() const { return m_found; }
    // Only for an entry that was found; else an internal error.
    const CStringExt& GetFoundPath() const;
    const CStringExt& Name() const { return m_name; }
    bool TryFolder(const CStringExt& folder);

private:
    CStringExt m_name;
    CStringExt m_foundPath;
    CStringExt m_folder;
    bool m_searchWindowsFolder;
    bool m_searchRoot;
    bool m_searchProgramFolder;
    bool m_found = false;
    CStringExt m_tempPath;
};

} // namespace Sysnote
