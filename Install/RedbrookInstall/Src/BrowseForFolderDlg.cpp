#include "BrowseForFolderDlg.h"

#include <NimboObjects.h>

std::uint32_t BrowseFlags()
{
    return NObj::IsWindows2000() ? 0x250 : 0x21;
}

bool CBrowseForFolderDlg::Browse(NObj::CUnicodeString& path, Installer::WindowId owner) const
{
    std::optional<std::u16string> chosen = Installer::UserInterface()->ChooseFolder(
        owner, static_cast<const char16_t*>(m_title), static_cast<const char16_t*>(path), BrowseFlags());
    if (!chosen || chosen->empty())
        return false;
    path = NObj::CUnicodeString(chosen->c_str(), int(chosen->size()));
    return true;
}
