// Installed products of the family: describing them, whether this package
// may upgrade one, the earlier versions it finds and their removal.
#include "Frame.h"
#include "InstalledProducts.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <MessageHandlers.h>

#include <vector>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr std::uint32_t kInformation = 0x40;
constexpr std::uint32_t kYesNoQuestion = 0x24;
constexpr int kYes = 6;
constexpr int kLocal = 3;

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

void Show(Installer::Handle install, const char16_t* message, bool silent = false)
{
    if (!silent)
        Setup::ShowPropertyMessage(install, U(message), kInformation);
}

bool IsSilentUILevel(Installer::Handle install)
{
    int level = 0;
    return Msi::GetProperty(install, U(u"UILevel")).Value(level, 10) && (level == 2 || level == 3);
}

// A limit that is not a whole number of at least 0 is warned about and
// makes the version invalid: any build would otherwise pass.
bool IsUpgradeVersionValid(Installer::Handle install, int build)
{
    try {
        U lower = Msi::GetProperty(install, U(u"UPGRADEPRODUCTINFO_MinVersion"));
        U upper = Msi::GetProperty(install, U(u"UPGRADEPRODUCTINFO_MaxVersion"));
        if (std::u16string_view(Msi::GetProperty(install, U(u"ISReleaseFlags"))).find(u"CheckBuild") != std::u16string_view::npos)
            lower = upper = NObj::UnicodeStr(GetBuildNumber(Msi::GetProperty(install, U(u"ProductVersion"))), 10);
        for (const auto& [limit, below] : {std::pair{lower, true}, std::pair{upper, false}}) {
            int value = 0;
            if (limit.IsEmpty())
                continue;
            if (!limit.Value(value, 10) || value < 0)
                Fail();
            if (below ? build < value : build > value)
                return false;
        }
        return true;
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
        return false;
    }
}

std::vector<U> GetUpgradeActionProperties(Installer::Handle install)
{
    std::vector<U> properties;
    for (const std::vector<U>& row : Msi::SelectRows(install, U(u"SELECT ActionProperty FROM Upgrade"), 1))
        properties.push_back(row[0]);
    return properties;
}

// FindRelatedProducts joins several codes with ";": each counts on its own.
std::vector<U> ProductCodes(const U& value)
{
    std::vector<U> codes;
    Setup::SplitList(value, codes, u';');
    return codes;
}

// "IS_" + prefix + feature: "Yes" for every listed feature installed locally.
void WriteFeatures(Installer::Handle install, const CInstalledProduct& product, const U& list, const U& prefix)
{
    std::vector<U> features;
    Setup::SplitList(list, features, u',');
    for (const U& listed : features) {
        U property = U(u"IS_").Append(prefix).Append(listed);
        Msi::SetProperty(install, property, U());
        for (const CProductFeature& feature : product.Features())
            if (feature.name == static_cast<const char16_t*>(listed) && feature.state == kLocal)
                Msi::SetBoolProperty(install, property, true);
    }
}

} // namespace

REDBROOK_ACTION(GetUpgradeProductInfo, Msi::ENameLine::Paragraph)
{
    U code = Msi::GetProperty(install, U(u"UPGRADEPRODUCTINFO_ProductCode"));
    if (code.IsEmpty())
        Fail();
    U mainComponent = Msi::GetProperty(install, U(u"UPGRADEPRODUCTINFO_MainComponentCode"));
    bool silent = IsSilentUILevel(install);
    bool installed = IsProductInstalled(code);
    Msi::SetBoolProperty(install, U(u"UPGRADEPRODUCTINFO_Installed"), installed);
    if (!installed) {
        Show(install, u"MT_UpgradeProductIsNotFound", silent);
        return 1602;
    }
    CInstalledProduct product(code, mainComponent);
    Msi::SetProperty(install, U(u"UPGRADEPRODUCTINFO_ProductName"), product.GetProductName());
    U location = product.GetInstallLocation();
    Msi::SetProperty(install, U(u"UPGRADEPRODUCTINFO_InstallLocation"), location);
    if (location.IsEmpty()) {
        Show(install, u"MT_UpgradeProductIsNotInstalledCorrectly", silent);
        return 1602;
    }
    U version = product.GetVersionString();
    Msi::SetProperty(install, U(u"UPGRADEPRODUCTINFO_Version"), version);
    int build = GetBuildNumber(version);
    Msi::SetProperty(install, U(u"UPGRADEPRODUCTINFO_Build"), NObj::UnicodeStr(build, 10));
    if (build < 0) {
        Show(install, u"MT_UpgradeProductIsNotInstalledCorrectly", silent);
        return 1602;
    }
    bool valid = IsUpgradeVersionValid(install, build);
    Msi::SetBoolProperty(install, U(u"UPGRADEPRODUCTINFO_ValidVersion"), valid);
    if (!valid) {
        Show(install, u"MT_UpgradeProductHasNotValidVersion", silent);
        return 1602;
    }
    WriteFeatures(install, product, Msi::GetProperty(install, U(u"UPGRADEPRODUCTINFO_FeatureList")), U());
    return 0;
}

REDBROOK_ACTION(SearchForInstalledProducts, Msi::ENameLine::Paragraph)
{
    U list;
    for (int n = 0; n < 100; ++n) {
        U prefix = U(u"PRODUCT").Append(NObj::UnicodeStr(n, 10)).Append(u"_");
        U code = Msi::GetProperty(install, U(prefix).Append(u"ProductCode"));
        U mainComponent = Msi::GetProperty(install, U(prefix).Append(u"MainComponentCode"));
        if (code.IsEmpty())
            break;
        if (!IsProductInstalled(code))
            continue;
        Msi::SetBoolProperty(install, U(prefix).Append(u"Installed"), true);
        CInstalledProduct product(code, mainComponent);
        U name = product.GetProductName();
        Msi::SetProperty(install, U(prefix).Append(u"Name"), name);
        if (!list.IsEmpty())
            list.Append(u", ");
        list.Append(u"\"").Append(name).Append(u"\"");
        Msi::SetProperty(install, U(prefix).Append(u"Location"), product.GetInstallLocation());
        U version = product.GetVersionString();
        Msi::SetProperty(install, U(prefix).Append(u"Version"), version);
        Msi::SetProperty(install, U(prefix).Append(u"Build"), NObj::UnicodeStr(GetBuildNumber(version), 10));
        WriteFeatures(install, product, Msi::GetProperty(install, U(prefix).Append(u"FeatureList")), prefix);
    }
    Msi::SetProperty(install, U(u"LISTOFPREVIOUSVERSIONS"), list);
    return 0;
}

REDBROOK_ACTION(GetListOfProductsForUpgrade, Msi::ENameLine::Paragraph)
{
    U list;
    for (const U& property : GetUpgradeActionProperties(install)) {
        for (const U& code : ProductCodes(Msi::GetProperty(install, property))) {
            if (!IsProductInstalled(code))
                continue;
            U name = CInstalledProduct(code, U()).GetProductName();
            if (name.IsEmpty())
                continue;
            if (!list.IsEmpty())
                list.Append(u", ");
            list.Append(name);
        }
    }
    Msi::SetProperty(install, U(u"LISTOFPREVIOUSVERSIONS"), list);
    return 0;
}

// Asked at any interface level.
REDBROOK_ACTION(RemovePrevPaperly, Msi::ENameLine::Paragraph)
{
    U action(u"install");
    for (const U& property : GetUpgradeActionProperties(install)) {
        if (property.Left(6) != u"UP_QW_")
            continue;
        U value = Msi::GetProperty(install, property);
        Log().Write("pCode= ").Write(value).Write("\r\n");
        for (const U& code : ProductCodes(value)) {
            if (Setup::ShowPropertyMessage(install, U(u"MT_OldPaperlyFound"), kYesNoQuestion) == kYes) {
                Log().Write("RemovePrevPaperly- will remove").Write("\r\n");
                Msi::SetProperty(install, U(u"RemoveProductCode"), code);
                if (!Msi::TryDoAction(install, U(u"Launch_PrevPaperly_uninstall"))) {
                    Show(install, u"MT_ePaperlyCannotBeInstalled");
                    action = U();
                }
            } else {
                action = U();
                Log().Write("RemovePrevPaperly- will not remove").Write("\r\n");
            }
        }
    }
    Msi::SetProperty(install, U(u"eQW_ACTION"), action);
    return 0;
}

REDBROOK_ACTION(RemoveExistingProducts, Msi::ENameLine::Paragraph)
{
    bool removed = Msi::TryDoAction(install, U(u"RemoveExistingProducts"));
    Log().Write("remove success = ").Write(removed ? 1 : 0).Write("\r\n");
    if (removed)
        return 0;
    Show(install, u"MT_UpgradeFailed");
    return 1603;
}
