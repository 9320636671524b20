// The database choice of the server dialog and the database language kept
// in the server folder, the registry and INTERFACE_LANGUAGE.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "ServerConventions.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <File.h>
#include <FileSystem.h>
#include <IniFile.h>
#include <Languages.h>

namespace {

using U = NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

void Marker(int n)
{
    Log().Write("GetDatabaseLanguage ").Write(n).Write("\r\n\r\n");
}

U RegistryLanguage()
{
    Log().Write("getServerOptionsDatabaseLanguage").Write("\r\n\r\n");
    return Setup::ProductSetting(u"ServerOptionsDatabaseLanguage", u"0");
}

std::uint32_t CheckLanguageBody(Installer::Handle install, const U& text)
{
    int code = 0;
    if (!text.Value(code, 10)) {
        Setup::ShowServerMessage(install, u"MT_InterfaceLanguageIsNotValid", U(), U());
        return 1602;
    }
    if (NObj::CanDisplayLanguage(code))
        return 0;
    Log().Write("strLang= ").Write(text).Write("\r\n");
    if (!Msi::IsPropertySet(install, U(u"CLIENTPROCESSID")))
        Setup::ShowServerMessage(install, u"MT_InterfaceLanguageIsCantBeDisplaied", U(), U());
    else if (Setup::GetProductType(install) == Setup::ptClient)
        Setup::ShowServerMessage(install, u"MT_CannotInstallWrkstation", U(), U());
    else
        Setup::ShowServerMessage(install, u"MT_InterfaceLanguageIsCantBeDisplaied", U(), U());
    return 1602;
}

// Its own frame: an escaping error gives 1603 to the caller.
std::uint32_t CheckLanguage(Installer::Handle install, const U& text)
{
    try {
        return CheckLanguageBody(install, text);
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
        return 1603;
    }
}

} // namespace

REDBROOK_ACTION(SetRButtonUseOldOrNewDB, Msi::ENameLine::Paragraph)
{
    const bool useOld = Msi::GetProperty(install, U(u"USE_OLDDB")) == u"Yes";
    Msi::GetProperty(install, U(u"USE_NEWDB"));
    Msi::SetBoolProperty(install, U(u"USE_OLDDB"), !useOld);
    Msi::SetBoolProperty(install, U(u"USE_NEWDB"), useOld);
    if (useOld)
        Msi::SetProperty(install, U(u"SERVER_OPTIONS_FILESERVERPATH"), U());
    Msi::SetProperty(install, U(u"NEWDB"), U(useOld ? u"No" : u"Yes"));
    Msi::SetBoolProperty(install, U(u"SERVER_OPTIONS_VALID"), !useOld);
    return 0;
}

REDBROOK_ACTION(CheckInterfaceLanguage, Msi::ENameLine::None)
{
    Log().Write("CheckDatabaseLanguage").Write("\r\n\r\n");
    const std::uint32_t result = CheckLanguage(install, Msi::GetProperty(install, U(u"INTERFACE_LANGUAGE")));
    Msi::SetBoolProperty(install, U(u"SERVER_OPTIONS_INTLANG_VALID"), result == 0);
    return 0;
}

REDBROOK_ACTION(GetDatabaseLanguage, Msi::ENameLine::Paragraph)
{
    U language;
    switch (Setup::GetProductType(install)) {
    case Setup::ptServer:
        return 0;
    case Setup::ptClient: {
        U folder = Msi::GetProperty(install, U(u"SERVER_PATH"));
        if (folder.IsEmpty()) {
            Marker(1);
            folder = Setup::ProductSetting(u"ServerPath", u"", u"Common");
            if (!folder.IsEmpty())
                Msi::SetProperty(install, U(u"SERVER_PATH"), folder);
        }
        if (!folder.IsEmpty() && FS::AccessDir(folder)) {
            Marker(2);
            const U ini = FS::Merge(folder, U(u"Settings.ini"));
            if (!FS::AccessFile(ini, FS::kExists)) {
                Marker(3);
                return 0;
            }
            language = NObj::CIniFile(ini).GetString(U(u"Settings"), U(u"DatabaseLanguage"), U());
        }
        if (language.IsEmpty()) {
            Marker(4);
            language = RegistryLanguage();
        }
        break;
    }
    case Setup::ptClientServer:
        Marker(5);
        language = RegistryLanguage();
        break;
    default:
        Fail();
    }
    const std::uint32_t result = CheckLanguage(install, language);
    if (result == 0) {
        Msi::SetProperty(install, U(u"INTERFACE_LANGUAGE"), language);
        Setup::SetProductSetting(u"ServerOptionsDatabaseLanguage", language);
    }
    return result;
}

REDBROOK_ACTION(SaveDatabaseLanguage, Msi::ENameLine::Paragraph)
{
    const Setup::TProductType type = Setup::GetProductType(install);
    if (type == Setup::ptClient)
        return 0;
    if (type != Setup::ptServer && type != Setup::ptClientServer)
        Fail();
    const U folder = Msi::GetProperty(install, U(Setup::kServerFolderProperty));
    const U language = Msi::GetProperty(install, U(u"INTERFACE_LANGUAGE"));
    int code = 0;
    if (!language.Value(code, 10))
        Fail();
    try {
        if (!FS::AccessDir(folder))
            FS::MakeDir(folder);
        const U file = FS::Merge(folder, U(u"Settings.ini"));
        if (!FS::AccessFile(file, FS::kExists))
            NObj::CFile(file, NObj::ofWrite | NObj::ofCreate).Close();
        NObj::CIniFile ini(file);
        ini.SetString(U(u"Settings"), U(u"DatabaseLanguage"), language);
        Setup::SetProductSetting(u"ServerOptionsDatabaseLanguage", language);
        ini.Save();
    } catch (NObj::CFileException* e) {
        e->Delete();
    }
    return 0;
}
