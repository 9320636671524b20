#include "ServerConventions.h"

#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <RegistryKey.h>
#include <Setup.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Setup {

namespace {

using U = NObj::CUnicodeString;

bool Contains(const std::vector<U>& names, const U& name)
{
    return std::any_of(names.begin(), names.end(), [&](const U& known) { return known == name; });
}

} // namespace

std::vector<CFeatureEntry> WalkFeatures(Installer::Handle install, const U& root, bool repeated,
                                        const std::vector<U>& excluded, bool withStates)
{
    std::vector<U> known{root};
    std::vector<CFeatureEntry> entries;
    for (bool added = true; added;) {
        added = false;
        for (const auto& row : Msi::SelectRows(install, U(u"SELECT Feature, Feature_Parent, Title FROM Feature"), 3)) {
            if (!Contains(known, row[1]) || Contains(known, row[0]) || Contains(excluded, row[0]))
                continue;
            known.push_back(row[0]);
            CFeatureEntry entry{row[0]};
            if (withStates) {
                try {
                    Msi::GetFeatureState(install, row[0], entry.installed, entry.action);
                } catch (NObj::CException* e) {
                    e->Delete();
                    entry.installed = entry.action = -1;
                }
            }
            entries.push_back(entry);
            added = true;
        }
        if (!repeated)
            break;
    }
    return entries;
}

bool WillBeInstalled(const CFeatureEntry& feature)
{
    auto local = [](int state) { return state == 3 || state == 5; };
    if (local(feature.installed))
        return feature.action == -1 || local(feature.action);
    return (feature.installed == -1 || feature.installed == 1 || feature.installed == 2) && local(feature.action);
}

U ComputerName()
{
    std::string name;
    if (const char* set = std::getenv("PAPERLY_COMPUTER_NAME"))
        name = set;
    else {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            name = host;
        name = name.substr(0, name.find('.'));
    }
    return U(name.substr(0, 15).c_str(), 65001);
}

U ServerLogFile(Installer::Handle install, const char16_t* operation)
{
    U path;
    if (!CreateTempLogFile(MakeProductPrefix(install, U(operation)), path))
        return U();
    return path;
}

void ShowServerMessage(Installer::Handle install, const char16_t* key, const U& suffix, const U& silentSuffix)
{
    if (Msi::IsPropertySet(install, U(u"CLIENTPROCESSID"))) {
        ShowPropertyMessage(install, U(key), 0x40, suffix);
        return;
    }
    Msi::GetMsiLogFile().Write("ShowMessage supressed").Write("\r\n").Write(U(key)).Write(silentSuffix).Write("\r\n");
}

namespace {

U ProductKey(const char16_t* subKey)
{
    U key(u"SOFTWARE\\Quorvel\\Redbrook\\6.5\\EnterpriseEdition");
    if (*subKey)
        key.Append(u"\\").Append(subKey);
    return key;
}

} // namespace

U ProductSetting(const char16_t* value, const char16_t* defaultValue, const char16_t* subKey)
{
    NObj::CSetup<U> setting(static_cast<const char16_t*>(ProductKey(subKey)), value, U(defaultValue), NObj::stMachine);
    return setting.Get();
}

void SetProductSetting(const char16_t* value, const U& text)
{
    NObj::CSetup<U> setting(static_cast<const char16_t*>(ProductKey(u"")), value, U(), NObj::stMachine);
    setting.Set(text);
}

U SqlDataRoot()
{
    NObj::CRegistryKey key(true);
    key.Open(NObj::ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Microsoft SQL Server\\RB6Enterprise\\Setup");
    return key.IsOpen() ? key.QueryStringValue(u"SQLDataRoot", u"") : U();
}

} // namespace Setup
