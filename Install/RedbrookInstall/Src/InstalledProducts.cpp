#include "InstalledProducts.h"

#include "SetupHelper.h"

#include "Installer/Installer.h"

#include <FileSystem.h>

namespace {

using U = NObj::CUnicodeString;

std::u16string Text(const U& text)
{
    return static_cast<const char16_t*>(text);
}

} // namespace

CInstalledProduct::CInstalledProduct(const U& productCode, const U& mainComponentCode)
    : m_productCode(productCode), m_mainComponentCode(mainComponentCode)
{
    char16_t feature[260], parent[260];
    for (std::uint32_t index = 0;
         Installer::EnumFeatures(Text(productCode), index, feature, 260, parent, 260) == Installer::Success; ++index)
        m_features.push_back({U(parent), U(feature), Installer::QueryFeatureState(Text(productCode), feature)});
}

U CInstalledProduct::GetInfo(const char16_t* property) const
{
    std::u16string buffer(256, u'\0');
    std::uint32_t size = 256;
    std::uint32_t status = Installer::GetProductInfo(Text(m_productCode), property, buffer.data(), &size);
    if (status == Installer::MoreData) {
        buffer.assign(size + 1, u'\0');
        size += 1;
        status = Installer::GetProductInfo(Text(m_productCode), property, buffer.data(), &size);
    }
    return status == Installer::Success ? U(buffer.substr(0, size).c_str()) : U();
}

U CInstalledProduct::GetInstallLocation() const
{
    U location = GetInfo(u"InstallLocation");
    return location.IsEmpty() ? GetMainComponentFolder() : location;
}

U CInstalledProduct::GetMainComponentFolder() const
{
    if (m_mainComponentCode.IsEmpty())
        return U();
    std::u16string buffer(260, u'\0');
    std::uint32_t size = 260;
    int state = Installer::GetComponentPath(Text(m_productCode), Text(m_mainComponentCode), buffer.data(), &size);
    if (state == Installer::StateMoreData) {
        buffer.assign(size + 1, u'\0');
        size += 1;
        state = Installer::GetComponentPath(Text(m_productCode), Text(m_mainComponentCode), buffer.data(), &size);
    }
    if (state != Installer::StateLocal && state != Installer::StateSource)
        return U();
    return NObj::FileSystem::GetDrivePath(U(buffer.substr(0, size).c_str()));
}

bool IsProductInstalled(const U& productCode)
{
    char16_t code[40];
    for (std::uint32_t index = 0; Installer::EnumProducts(index, code, 40) == Installer::Success; ++index)
        if (productCode.CompareNoCase(code) == 0)
            return true;
    return false;
}

int GetBuildNumber(const U& version)
{
    U rest = version;
    U field;
    for (int i = 0; i < 3; ++i)
        field = Setup::SplitFirst(rest, u'.');
    int build = -1;
    return field.Value(build, 10) ? build : -1;
}
