// An installed product as the installer's product store has it.
#pragma once

#include <UnicodeString.h>

#include <vector>

struct CProductFeature {
    NObj::CUnicodeString parent, name;
    int state = 0; // as the store answers it; 3 is installed locally
};

class CInstalledProduct {
public:
    CInstalledProduct(const NObj::CUnicodeString& productCode, const NObj::CUnicodeString& mainComponentCode);

    // A product-information property; empty when the store has none.
    NObj::CUnicodeString GetInfo(const char16_t* property) const;
    NObj::CUnicodeString GetProductName() const { return GetInfo(u"ProductName"); }
    NObj::CUnicodeString GetVersionString() const { return GetInfo(u"VersionString"); }
    // InstallLocation, else the folder of the main component's key path.
    NObj::CUnicodeString GetInstallLocation() const;
    NObj::CUnicodeString GetMainComponentFolder() const;
    const std::vector<CProductFeature>& Features() const { return m_features; }

private:
    std::vector<CProductFeature> m_features;
    NObj::CUnicodeString m_productCode, m_mainComponentCode;
};

bool IsProductInstalled(const NObj::CUnicodeString& productCode);
// The third dot-separated field of the version as a number; -1 when it is none.
int GetBuildNumber(const NObj::CUnicodeString& version);
