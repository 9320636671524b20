// The checks of the server folder and server options the package's dialogs
// ask for, and the station choice the first workstation keeps on the server.
#include "Frame.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "ServerConventions.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <File.h>
#include <FileSystem.h>
#include <IniFile.h>
#include <RegistryKey.h>

namespace {

using U = NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr std::uint32_t kInformation = 0x40;
constexpr int kLocal = 3;
constexpr int kAbsent = 2;

const char16_t* const kOtherProducts[] = {u"Quillard", u"ePaperly", u"Tessmoor", u"Quillet"};

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

void Show(Installer::Handle install, const char16_t* key)
{
    Setup::ShowPropertyMessage(install, U(key), kInformation);
}

// Separators made single and one "\" put in front; only a UNC result goes
// back into the user's field, so an empty or local entry stays as typed.
U NormalizeUNCPath(Installer::Handle install, const char16_t* property)
{
    Log().Write("normalizeUNCPath ").Write("\r\n");
    std::u16string path(static_cast<const char16_t*>(Msi::GetProperty(install, U(property))));
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    for (std::size_t at; (at = path.find(u"\\\\")) != std::u16string::npos;)
        path.erase(at, 1);
    U normalized(std::u16string(u"\\" + path).c_str());
    if (FS::CountLeadingSeparators(normalized) == 2)
        Msi::SetProperty(install, U(property), normalized);
    return normalized;
}

bool IsUNCPath(const U& folder)
{
    return FS::CountLeadingSeparators(folder) == 2;
}

bool HasFile(const U& folder, const U& name)
{
    return !name.IsEmpty() && FS::AccessDir(folder) && FS::AccessFile(FS::Merge(folder, name), FS::kExists);
}

Setup::CFolderPath Folder(const U& path)
{
    Setup::CFolderPath folder;
    folder.Set(path);
    return folder;
}

U ServerFolderOf(Installer::Handle install, Setup::TProductType type)
{
    if (type == Setup::ptClient)
        return Msi::GetProperty(install, U(u"SERVER_PATH"));
    return Msi::GetProperty(install, U(Setup::kServerFolderProperty));
}

// The section of the saved station choice, empty when there is none.
U SavedSection(const U& folder)
{
    const U ini = FS::Merge(folder, U(u"Settings.ini"));
    if (!FS::AccessFile(ini, FS::kExists))
        return U();
    return NObj::CIniFile(ini).GetString(U(u"Settings"), U(u"Section"), U());
}

bool ApplySavedChoice(Installer::Handle install, const U& folder, bool absentToo)
{
    const U section = SavedSection(folder);
    if (section.IsEmpty())
        return false;
    NObj::CIniFile ini(FS::Merge(folder, U(u"Settings.ini")));
    std::vector<U> excluded(std::begin(kOtherProducts), std::end(kOtherProducts));
    for (const Setup::CFeatureEntry& feature : Setup::WalkFeatures(install, U(u"Redbrook"), true, excluded, false)) {
        const bool installed = ini.GetString(section, feature.name, U()).CompareNoCase(u"Installed") == 0;
        if (installed || absentToo)
            Msi::SetFeatureState(install, feature.name, installed ? kLocal : kAbsent);
    }
    return true;
}

void SetAllAbsent(Installer::Handle install)
{
    for (const Setup::CFeatureEntry& feature : Setup::WalkFeatures(install, U(u"Redbrook"), true, {}, false))
        Msi::SetFeatureState(install, feature.name, kAbsent);
}

void SetSettingsProperties(Installer::Handle install, bool serverSettings)
{
    Msi::SetBoolProperty(install, U(u"SERVER_SETTINGS"), serverSettings);
    Msi::SetBoolProperty(install, U(u"IS_TUNINGSTATION_REQUIRED"), !serverSettings);
}

} // namespace

REDBROOK_ACTION(CheckServerPath, Msi::ENameLine::Paragraph)
{
    const U folder = NormalizeUNCPath(install, u"RB_SERVER_SELECTED_PATH");
    bool valid = false;
    if (!IsUNCPath(folder)) {
        Show(install, u"MT_NotUNCPath");
    } else if (!FS::AccessDir(folder)) {
        Show(install, u"MT_ServerPathNotExists");
    } else if (!HasFile(folder, Msi::GetProperty(install, U(u"DBF_Template"))) ||
               !HasFile(folder, Msi::GetProperty(install, U(u"LF_Template"))) || !HasFile(folder, U(u"Settings.ini"))) {
        Show(install, u"MT_ServerPathNotContainsServer");
    } else if (!Folder(folder).IsWritable()) {
        Show(install, u"MT_ServerPathNotWritable");
    } else {
        const U compat = FS::Merge(folder, U(u"Compat.ini"));
        valid = FS::AccessFile(compat, FS::kExists) &&
                NObj::CIniFile(compat).GetString(U(u"Version"), U(u"VersionID"), U()) ==
                    Msi::GetProperty(install, U(u"ServerVersionToCheck"));
        if (!valid) {
            Log().Write("server version is not valid").Write("\r\n");
            Show(install, u"MT_ServerPathNotContainsServer");
        }
    }
    Msi::SetBoolProperty(install, U(u"SERVER_PATH_VALID"), valid);
    return 0;
}

REDBROOK_ACTION(CheckIsWindowsVersionValidForServerInstallation, Msi::ENameLine::Paragraph)
{
    if (!Msi::IsPropertySet(install, U(u"WINDOWS_VERSION_IS_VALID")))
        Show(install, u"MT_OSVersionIsNotValidForServerInstallation");
    return 0;
}

REDBROOK_ACTION(CheckServerOptions, Msi::ENameLine::Paragraph)
{
    U name = Msi::GetProperty(install, U(u"SERVER_OPTIONS_DATABASENAME"));
    name.Trim();
    bool nameValid = false;
    if (name.IsEmpty()) {
        Show(install, u"MT_DatabaseNameIsEmpty");
    } else if (name.CompareNoCase(u"master") == 0 || name.CompareNoCase(u"tempdb") == 0 ||
               name.CompareNoCase(u"model") == 0 || name.CompareNoCase(u"msdb") == 0) {
        Show(install, u"MT_DatabaseNameIsInvalid");
    } else if (!Msi::IsPropertySet(install, U(u"SERVER_MSDE_INSTALLED"))) {
        nameValid = true;
    } else {
        const U data = FS::Merge(Setup::SqlDataRoot(), U(u"Data"));
        const bool taken = !Setup::SqlDataRoot().IsEmpty() && FS::AccessDir(Setup::SqlDataRoot()) && FS::AccessDir(data) &&
                           (FS::AccessFile(FS::Merge(data, name, U(u"mdf")), FS::kExists) ||
                            FS::AccessFile(FS::Merge(data, name, U(u"ldf")), FS::kExists));
        if (taken)
            Show(install, u"MT_DatabaseNameAlreadyExists");
        nameValid = !taken;
    }
    bool pathValid = false;
    if (nameValid) {
        const U path = NormalizeUNCPath(install, u"SERVER_OPTIONS_FILESERVERPATH");
        const Setup::CFolderPath folder = Folder(path);
        if (!FS::AccessDir(path))
            Show(install, u"MT_DefaultFileServerPathIsNotAccessible");
        else if (!IsUNCPath(path))
            Show(install, u"MT_DefaultFileServerPathIsNotUNCPath");
        else if (!folder.IsEmptyFolder())
            Show(install, u"MT_DefaultFileServerPathIsNotEmpty");
        else if (!folder.IsWritable())
            Show(install, u"MT_DefaultFileServerPathIsNotWriteble");
        else
            pathValid = true;
    }
    Msi::SetBoolProperty(install, U(u"SERVER_OPTIONS_VALID"), nameValid && pathValid);
    return 0;
}

REDBROOK_ACTION(LoadServerSettings, Msi::ENameLine::Paragraph)
{
    bool serverSettings = false;
    switch (Setup::GetProductType(install)) {
    case Setup::ptClient: {
        const U folder = Msi::GetProperty(install, U(u"SERVER_PATH"));
        if (folder.IsEmpty() || !FS::AccessDir(folder))
            Fail();
        serverSettings = ApplySavedChoice(install, folder, true);
        break;
    }
    case Setup::ptClientServer:
        break;
    case Setup::ptServer:
        SetAllAbsent(install);
        break;
    default:
        Fail();
    }
    SetSettingsProperties(install, serverSettings);
    return 0;
}

REDBROOK_ACTION(RestoreServerSettings, Msi::ENameLine::Paragraph)
{
    bool serverSettings = false;
    switch (Setup::GetProductType(install)) {
    case Setup::ptClient: {
        const U folder = Msi::GetProperty(install, U(u"SERVER_PATH"));
        if (folder.IsEmpty())
            Fail();
        serverSettings = ApplySavedChoice(install, folder, false);
        break;
    }
    case Setup::ptClientServer: {
        int language = 0;
        if (!Msi::GetProperty(install, U(u"INTERFACE_LANGUAGE")).Value(language, 10))
            Fail();
        U feature;
        feature.Format(u"UILang%d", language);
        Installer::SetFeatureState(install, static_cast<const char16_t*>(feature), kLocal);
        break;
    }
    case Setup::ptServer:
        SetAllAbsent(install);
        break;
    default:
        Fail();
    }
    SetSettingsProperties(install, serverSettings);
    return 0;
}

REDBROOK_ACTION(SaveServerSettings, Msi::ENameLine::Paragraph)
{
    const Setup::TProductType type = Setup::GetProductType(install);
    if (type == Setup::ptServer)
        return 0;
    if (type != Setup::ptClient && type != Setup::ptClientServer)
        Fail();
    const U folder = ServerFolderOf(install, type);
    if (Msi::IsPropertySet(install, U(u"SERVER_SETTINGS")))
        return 0;
    if (folder.IsEmpty())
        Fail();
    if (!FS::AccessDir(folder))
        FS::MakeDir(folder);
    const U file = FS::Merge(folder, U(u"Settings.ini"));
    if (!FS::AccessFile(file, FS::kExists))
        NObj::CFile(file, NObj::ofWrite | NObj::ofCreate).Close();
    const U computer = Setup::ComputerName();
    if (computer.IsEmpty())
        Fail();
    NObj::CIniFile ini(file);
    ini.SetString(U(u"Settings"), U(u"Section"), computer);
    for (const Setup::CFeatureEntry& feature : Setup::WalkFeatures(install, U(u"Redbrook"), true, {}, true))
        ini.SetString(computer, feature.name, U(Setup::WillBeInstalled(feature) ? u"Installed" : u"Absent"));
    return 0;
}
