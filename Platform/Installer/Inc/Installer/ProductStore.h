// The installed-product store: what the engine keeps about installed
// products, in the machine root of the registry, and their cached packages
// in "<Windows folder>/Installer/<ProductCode>/".
//
//   SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<ProductCode>
//       DisplayName, DisplayVersion, InstallLocation, UninstallString
//   SOFTWARE\Classes\Installer\Products\<packed>      ProductName, Version
//       SourceList: LastUsedSource; SourceList\Net: "1", "2", ...
//   SOFTWARE\Classes\Installer\Features\<packed>      feature = parent
//   SOFTWARE\Microsoft\Windows\CurrentVersion\Installer  InstallerLocation
//   ...\Installer\UserData\S-1-5-18\Products\<packed>\InstallProperties
//       DisplayName, DisplayVersion, InstallLocation, UninstallString, LocalPackage
//   ...\Installer\UserData\S-1-5-18\Products\<packed>\Features  feature = state
//   ...\Installer\UserData\S-1-5-18\Components\<packed component>  <packed product> = key path
//   SOFTWARE\Classes\Installer\UpgradeCodes\<packed upgrade code>  <packed product> = ""
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Installer {

struct CFeatureRegistration {
    std::u16string name;
    std::u16string parent; // empty for a top feature
    int state = 3;         // StateLocal
};

struct CComponentRegistration {
    std::u16string componentId; // a GUID in braces
    std::u16string keyPath;     // the installed key file or folder
};

struct CProductRegistration {
    std::u16string productCode;
    std::u16string productName;
    std::u16string version;
    std::u16string installLocation;
    std::u16string uninstallString;
    std::u16string localPackage; // the cached package
    std::u16string upgradeCode;  // a GUID in braces, or empty
    std::vector<CFeatureRegistration> features;
    std::vector<CComponentRegistration> components;
    std::vector<std::u16string> sources;
};

// Replaces what the store holds about the product. InvalidParameter for a
// code that is not a GUID in braces, FunctionFailed when the registry
// refuses a change.
std::uint32_t RegisterProduct(const CProductRegistration& product);
// Removes every key and value of the product and its cached-package folder;
// UnknownProduct when it is not registered.
std::uint32_t UnregisterProduct(std::u16string_view productCode);
bool IsProductRegistered(std::u16string_view productCode);
std::vector<std::u16string> ProductSources(std::u16string_view productCode);
// The registered products of an upgrade code, in the store's order.
std::vector<std::u16string> RelatedProducts(std::u16string_view upgradeCode);

// The engine's packed form of a GUID in braces (groups reversed, the last
// two by pairs), in upper case; empty for anything else.
std::u16string PackedCode(std::u16string_view code);
std::u16string UnpackedCode(std::u16string_view packed);

// "<Windows folder>/Installer/<ProductCode>/", the code in upper case; empty
// for a code that is not a GUID or when the Windows folder cannot be made.
std::string ProductCacheFolder(std::u16string_view productCode);
// Writes InstallerLocation: the folder that holds this engine.
std::uint32_t RegisterInstallerLocation();

} // namespace Installer
