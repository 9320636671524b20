// The folders of the Windows shell on Linux: the special folders as XDG
// folders, the user's private folder, and the emulated Windows folder.
// Shared by both foundations. Paths are UTF-8 with "/".
#pragma once

#include <string>
#include <string_view>

namespace Folders {

// Special-folder kinds are numbered 0 to 42 in the shell's order of their
// names (ADMINTOOLS, ALTSTARTUP, APPDATA, ...); 25 is a gap.
constexpr int kKindCount = 43;
// The kind's name, "APPDATA" and so on; empty for the gap and any other number.
std::string_view KindName(int kind);
// The kind's folder without a trailing "/"; empty when it has none here,
// as for the gap and any other number. An environment variable may name
// each folder (XDG_CONFIG_HOME, PAPERLY_COMMON_APPDATA, ...).
std::string SpecialFolder(int kind);

struct CFolder {
    std::string path;
    int error = 0; // 0, or the errno of what failed; EACCES for a folder that is not the user's alone
};

// A folder that only the user may enter: XDG_RUNTIME_DIR when it is such a
// folder, else $XDG_CACHE_HOME/Quorvel/private, made 0700 when missing.
CFolder PrivateUserFolder();
// The emulated Windows folder: PAPERLY_WINDOWS_DIR, else
// $XDG_DATA_HOME/Quorvel/Windows; and its System32. Made when missing.
CFolder WindowsFolder();
CFolder SystemFolder();

} // namespace Folders
