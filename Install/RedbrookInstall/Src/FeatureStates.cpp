// Feature states: dictionaries that need the installation source, the
// resource modules of the interface languages, and the final dialog.
#include "BrowseForFolderDlg.h"
#include "Frame.h"
#include "ListDialogs.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>

#include <vector>

namespace {

using U = NObj::CUnicodeString;

constexpr int kNone = -1, kAbsent = 2, kLocal = 3;
constexpr int kOk = 1, kCancel = 2;

struct CFeatureRow {
    U feature, parent, title;
};

struct CStates {
    int installed = kNone, action = kNone;
};

// Both -1 when the installer does not know the feature.
CStates StatesOf(Installer::Handle install, const U& feature)
{
    CStates states;
    if (Installer::GetFeatureState(install, static_cast<const char16_t*>(feature), &states.installed, &states.action) != 0)
        states = {};
    return states;
}

bool IsBeingAdded(const CStates& s)
{
    return s.installed == kAbsent && s.action != kNone && s.action != kAbsent;
}

bool WillBePresent(const CStates& s)
{
    return (s.installed == kLocal && (s.action == kNone || s.action == kLocal)) || IsBeingAdded(s);
}

std::vector<CFeatureRow> FeatureRows(Installer::Handle install)
{
    std::vector<CFeatureRow> rows;
    for (const std::vector<U>& row : Msi::SelectRows(install, U(u"SELECT Feature, Feature_Parent, Title FROM Feature"), 3))
        rows.push_back({row[0], row[1], row[2]});
    return rows;
}

// The dictionaries being added: name, title and cabinet, in table order.
std::vector<CListItem> DictionariesBeingAdded(Installer::Handle install)
{
    std::vector<CListItem> items;
    for (const CFeatureRow& row : FeatureRows(install))
        if ((row.parent == u"MainDictLangOcrIcr" || row.parent == u"MainDictLangOcr") && IsBeingAdded(StatesOf(install, row.feature)))
            items.push_back({row.feature, row.title, U(row.feature).Append(u".Cab")});
    return items;
}

void SetFeaturesAbsent(Installer::Handle install, const std::vector<CListItem>& items)
{
    for (const CListItem& item : items)
        Msi::SetFeatureState(install, item.key, kAbsent);
}

bool IsCabinetPresent(const U& folder, const U& cabinet)
{
    return NObj::FileSystem::AccessFile(NObj::FileSystem::Merge(folder, cabinet), NObj::FileSystem::kExists);
}

std::uint32_t ConfirmAbsent(Installer::Handle install, const std::vector<CListItem>& items, int answer)
{
    if (answer == kOk) {
        SetFeaturesAbsent(install, items);
        return 0;
    }
    if (answer != kCancel)
        NObj::GenerateInternalError(NObj::ieAssert, u"", u"SetFeaturesAbsent", __LINE__, 0);
    return 1603;
}

} // namespace

REDBROOK_ACTION(IsModifyResolveSourceNeeded, Msi::ENameLine::Paragraph)
{
    Msi::SetBoolProperty(install, U(u"ModifyResolveSourceNeeded"), !DictionariesBeingAdded(install).empty());
    return 0;
}

REDBROOK_ACTION(SetFeaturesAbsentDialog, Msi::ENameLine::Paragraph)
{
    std::vector<CListItem> added = DictionariesBeingAdded(install);
    if (added.empty())
        return 0;
    Installer::WindowId owner = Setup::GetInstallerWindow(install);
    bool cancelled = false;
    while (Installer::DoAction(install, u"ResolveSource") != 0 && !cancelled) {
        CBrowseForFolderDlg browse(Msi::GetProperty(install, U(u"MT_BrowseForFolder_TEXT")));
        U folder;
        if (browse.Browse(folder, owner))
            Installer::SourceListAddSource(static_cast<const char16_t*>(Msi::GetProperty(install, U(u"ProductCode"))), u"", 0,
                                           static_cast<const char16_t*>(folder));
        else
            cancelled = true;
    }
    U caption = Msi::GetProperty(install, U(u"ProductName"));
    if (cancelled) {
        CSourceListDialog dialog;
        dialog.Set(added, caption, Msi::GetProperty(install, U(u"MT_SourceNotResolved_TEXT")), owner);
        return ConfirmAbsent(install, added, dialog.Run());
    }
    U source = Msi::GetSourcePath(install, U(u"TARGETDIR"));
    if (source.IsEmpty())
        NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0);
    std::vector<CListItem> missing;
    for (const CListItem& item : added)
        if (!IsCabinetPresent(source, item.description))
            missing.push_back(item);
    if (missing.empty())
        return 0;
    CFeatureListDialog dialog;
    dialog.Set(missing, caption, Msi::GetProperty(install, U(u"MT_SetFeaturesAbsent_TEXT")),
               Msi::GetProperty(install, U(u"MT_SetFeaturesAbsent_CMT")), owner);
    return ConfirmAbsent(install, missing, dialog.Run());
}

REDBROOK_ACTION(SetFeaturesResModulesState, Msi::ENameLine::Paragraph)
{
    for (const CFeatureRow& row : FeatureRows(install)) {
        std::u16string name = static_cast<const char16_t*>(row.feature);
        const std::size_t bar = name.find(u'_');
        if (!name.starts_with(u"UILang") || bar == std::u16string::npos || bar == 0 || bar + 1 == name.size())
            continue;
        const U language(name.substr(0, bar).c_str()), module(name.substr(bar + 1).c_str());
        int installed = 0, action = 0;
        if (Installer::GetFeatureState(install, static_cast<const char16_t*>(language), &installed, &action) != 0 ||
            Installer::GetFeatureState(install, static_cast<const char16_t*>(module), &installed, &action) != 0)
            continue;
        bool present = WillBePresent(StatesOf(install, language)) && WillBePresent(StatesOf(install, module));
        Installer::SetFeatureState(install, name, present ? kLocal : kAbsent);
    }
    return 0;
}

REDBROOK_ACTION(ShowSetupComplete_Success_InstallServer_Registration, Msi::ENameLine::Paragraph)
{
    const char16_t* dialog = u"SetupCompleteSuccess";
    if (!Msi::IsPropertySet(install, U(u"Installed")) && Msi::GetProperty(install, U(u"ACTION")).CompareNoCase(u"INSTALL") == 0 &&
        Msi::IsPropertySet(install, U(u"SHOW_INSTALLSERVER_DIALOG")))
        dialog = u"SetupCompleteInstallServer";
    Msi::DoAction(install, U(dialog), true);
    return 0;
}
