// The folder choice of the installer's dialogs, over the port's folder
// dialog.
#pragma once

#include "Installer/UserInterface.h"

#include <UnicodeString.h>

#include <cstdint>

// The flags of the folder dialog: an edit box, the new style and no "new
// folder" button from Windows 2000 on, else file-system folders only.
std::uint32_t BrowseFlags();

class CBrowseForFolderDlg {
public:
    explicit CBrowseForFolderDlg(const NObj::CUnicodeString& title) : m_title(title) {}
    // Starts at path, which is preselected; true when a folder was chosen,
    // which then replaces path.
    bool Browse(NObj::CUnicodeString& path, Installer::WindowId owner) const;

private:
    NObj::CUnicodeString m_title;
};
