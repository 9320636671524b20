#include "Manifest.h"

#include <Unicode/Utf.h>

#include <fstream>
#include <sstream>

namespace Installer::Runner {

namespace {

std::string U8(const std::u16string& text)
{
    return Unicode::Utf16ToUtf8Lenient(text);
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

std::string CManifest::Text() const
{
    std::ostringstream out;
    out << "product\t" << U8(product.productCode) << "\t" << U8(product.productName) << "\t" << U8(product.version)
        << "\t" << U8(product.upgradeCode) << "\t" << U8(product.installLocation) << "\t"
        << U8(product.uninstallString) << "\t" << U8(product.localPackage) << "\n";
    for (const auto& source : product.sources)
        out << "source\t" << U8(source) << "\n";
    for (const auto& feature : product.features)
        out << "feature\t" << U8(feature.name) << "\t" << U8(feature.parent) << "\t" << feature.state << "\n";
    for (const auto& component : product.components)
        out << "component\t" << U8(component.componentId) << "\t" << U8(component.keyPath) << "\n";
    for (const auto& file : files)
        out << "file\t" << file << "\n";
    for (const auto& folder : folders)
        out << "folder\t" << folder << "\n";
    for (const auto& value : values)
        out << "value\t" << value.root << "\t" << U8(value.key) << "\t" << U8(value.name) << "\n";
    for (const auto& transform : transforms)
        out << "transform\t" << transform << "\n";
    return out.str();
}

std::optional<CManifest> ReadManifest(const std::string& cacheFolder)
{
    std::ifstream in(cacheFolder + "/" + kManifestName, std::ios::binary);
    if (!in)
        return std::nullopt;
    CManifest manifest;
    bool product = false;
    auto u16 = [](const std::string& text) { return Unicode::Utf8ToUtf16(text); };
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = Fields(line);
        if (f[0] == "product" && f.size() >= 8) {
            manifest.product.productCode = u16(f[1]);
            manifest.product.productName = u16(f[2]);
            manifest.product.version = u16(f[3]);
            manifest.product.upgradeCode = u16(f[4]);
            manifest.product.installLocation = u16(f[5]);
            manifest.product.uninstallString = u16(f[6]);
            manifest.product.localPackage = u16(f[7]);
            product = true;
        } else if (f[0] == "source" && f.size() >= 2) {
            manifest.product.sources.push_back(u16(f[1]));
        } else if (f[0] == "feature" && f.size() >= 4) {
            manifest.product.features.push_back({u16(f[1]), u16(f[2]), std::atoi(f[3].c_str())});
        } else if (f[0] == "component" && f.size() >= 3) {
            manifest.product.components.push_back({u16(f[1]), u16(f[2])});
        } else if (f[0] == "file" && f.size() >= 2) {
            manifest.files.insert(f[1]);
        } else if (f[0] == "folder" && f.size() >= 2) {
            manifest.folders.insert(f[1]);
        } else if (f[0] == "transform" && f.size() >= 2) {
            manifest.transforms.push_back(f[1]);
        } else if (f[0] == "value" && f.size() >= 4) {
            manifest.values.insert({std::atoi(f[1].c_str()), u16(f[2]), u16(f[3])});
        } else {
            return std::nullopt;
        }
    }
    if (!product)
        return std::nullopt;
    return manifest;
}

} // namespace Installer::Runner
