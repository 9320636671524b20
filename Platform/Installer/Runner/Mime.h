// File types as one shared-mime-info package per product, and the caches
// the desktop derives from the packages and the desktop entries.
#pragma once

#include <string>
#include <vector>

namespace Installer::Runner {

struct CMimeType {
    std::string contentType; // "application/x-…"
    std::string extension;   // without the dot
    std::string rootElement; // an XML file's root element, or empty
    std::string magic;       // the file's first bytes, or empty
};

// "<data folder>/mime": XDG_DATA_HOME's for the user, XDG_DATA_DIRS' first for the machine.
// The XDG data folder of an installation: the user's, or the machine's first.
std::string DataFolder(bool machine);
std::string MimeFolder(bool machine);
// The product's package in the folder's "packages".
std::string MimePackagePath(bool machine, const std::string& productCode);
bool IsMimePackage(const std::string& path);
std::string MimePackageText(const std::vector<CMimeType>& types);
// Rebuilds the type cache of a data folder's "mime" and the type list of a
// folder of desktop entries; false (with the reason) when a tool failed.
bool RefreshMimeCache(const std::string& mimeFolder, std::string& reason);
bool RefreshDesktopDatabase(const std::string& applications, std::string& reason);

} // namespace Installer::Runner
