// What an installation put on the machine, kept with the product's cached
// package in "<Windows folder>/Installer/<ProductCode>/manifest": its
// removal takes away exactly what is listed.
#pragma once

#include "Installer/ProductStore.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Installer::Runner {

struct CRegistryEntry {
    int root = 2;
    std::u16string key, name;
    auto operator<=>(const CRegistryEntry&) const = default;
};

struct CManifest {
    CProductRegistration product;
    std::set<std::string> files;     // files and shortcuts, full paths
    std::set<std::string> folders;   // folders the installation made, removed once empty
    std::set<CRegistryEntry> values;
    std::vector<std::string> transforms; // the installation's transforms, kept in the cache for later runs

    CProductRegistration Registration() const { return product; }
    std::string Text() const;
};

std::optional<CManifest> ReadManifest(const std::string& cacheFolder);
constexpr const char* kManifestName = "manifest";

} // namespace Installer::Runner
