// Shortcuts as desktop entries ("<folder>/<name>.desktop").
#pragma once

#include <string>
#include <vector>

namespace Installer::Runner {

struct CDesktopEntry {
    std::string name;
    std::vector<std::string> command; // the program and its arguments
    std::string comment;
    std::string icon;
    std::string workingFolder;
    int iconIndex = 0;
    std::vector<std::string> mimeTypes; // the types it opens
    // An advertised shortcut names what it starts.
    std::string product, component, feature;
};

// One Exec argument quoted as the Desktop Entry rules want it.
std::string ExecArgument(const std::string& argument);
std::string DesktopEntryText(const CDesktopEntry& entry);

} // namespace Installer::Runner
