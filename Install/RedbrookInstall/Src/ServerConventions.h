// What the server actions share: the server folder's property, the feature
// walk with the will-be-installed rule, the computer name and the data root
// of the product's database engine.
#pragma once

#include "Installer/Installer.h"

#include <UnicodeString.h>

#include <vector>

namespace Setup {

// The server folder of a server-side installation.
inline constexpr const char16_t* kServerFolderProperty = u"SERVER_FOLDER";

struct CFeatureEntry {
    NObj::CUnicodeString name;
    int installed = -1;
    int action = -1;
};

// The features below the root: repeated passes until one adds nothing, or a
// single pass that finds a child only after its parent; the root is no entry.
std::vector<CFeatureEntry> WalkFeatures(Installer::Handle install, const NObj::CUnicodeString& root, bool repeated,
                                        const std::vector<NObj::CUnicodeString>& excluded, bool withStates);
bool WillBeInstalled(const CFeatureEntry& feature);
// PAPERLY_COMPUTER_NAME, else the host name up to its first "." and at most 15 characters.
NObj::CUnicodeString ComputerName();
// A fresh empty log file "<ProductName>_<operation>.log" in the temporary
// folder for an outside operation; empty when none could be made.
NObj::CUnicodeString ServerLogFile(Installer::Handle install, const char16_t* operation);
// The message with its suffix; in a silent run (CLIENTPROCESSID empty) its
// key and suffix go to the log after "ShowMessage supressed".
void ShowServerMessage(Installer::Handle install, const char16_t* key, const NObj::CUnicodeString& suffix,
                       const NObj::CUnicodeString& silentSuffix);
// The registry values of the product on this machine.
NObj::CUnicodeString ProductSetting(const char16_t* value, const char16_t* defaultValue, const char16_t* subKey = u"");
void SetProductSetting(const char16_t* value, const NObj::CUnicodeString& text);
// "SQLDataRoot" of the product's engine instance, empty when not stored.
NObj::CUnicodeString SqlDataRoot();

} // namespace Setup
