// The product's server database through the server component: finding and
// adopting one, creating or attaching it, and registering a workstation.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "ServerComponent.h"
#include "ServerConventions.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>

#include <string>

namespace {

using U = NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr std::uint32_t kInstallFailure = 1603;

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

std::u16string Text(const U& text)
{
    return static_cast<const char16_t*>(text);
}


// Outputs arrive in 256 characters that the component fills.
std::u16string Output()
{
    return std::u16string(256, u'\0');
}

U Returned(const std::u16string& text)
{
    return U(std::u16string(text.c_str()).c_str());
}

U SystemError(std::int32_t hr)
{
    return U(u"System Error :").Append(U(std::to_string(hr).c_str(), 65001));
}

int NumberOf(Installer::Handle install, const char16_t* property)
{
    int value = 0;
    if (!Msi::GetProperty(install, U(property)).Value(value, 10))
        Fail();
    return value;
}

std::u16string LogFileFor(Installer::Handle install, const char16_t* operation)
{
    return Text(Setup::ServerLogFile(install, operation));
}

void Adopt(Installer::Handle install, const U& server, const U& path, const U& database)
{
    Msi::SetProperty(install, U(u"SERVER_OPTIONS_SERVERNAME"), server);
    Msi::SetProperty(install, U(u"SERVER_OPTIONS_OLD_FILESERVERPATH"), path);
    Msi::SetProperty(install, U(u"SERVER_OPTIONS_OLD_DATABASENAME"), database);
    Msi::SetProperty(install, U(u"SERVER_OPTIONS_FILESERVERPATH"), path);
    Msi::SetProperty(install, U(u"SERVER_OPTIONS_DATABASENAME"), database);
    Msi::SetBoolProperty(install, U(u"USE_OLDDB"), true);
    Msi::SetBoolProperty(install, U(u"OLDDB_EXIST"), true);
    Msi::SetBoolProperty(install, U(u"SERVER_OPTIONS_VALID"), true);
    Msi::SetProperty(install, U(u"NEWDB"), U(u"No"));
}

void Line(const char* text, const U& value = U())
{
    Log().Write(text).Write(value).Write("\r\n\r\n");
}

// The steps up to adopting; false when the database is not adopted.
bool FindDatabase(Installer::Handle install, IServerSetup& server, int packageLanguage, int interfaceLanguage)
{
    std::u16string serverName = Output(), databaseName = Output(), path = Output(), error = Output();
    std::int16_t result = 0;
    Setup::CServerComponent::Check(server.CheckIfRBE6DBExists(packageLanguage, serverName, databaseName, path,
                                                              LogFileFor(install, u"CheckIfRBE6DBExists"), result));
    if (!result)
        return false;
    Line("CheckDatabaseExistence Server=", Returned(serverName));
    std::int32_t databaseLanguage = 0;
    Setup::CServerComponent::Check(
        server.GetDBLanguage(packageLanguage, databaseLanguage, error, LogFileFor(install, u"GetDBLanguage"), result));
    if (!result) {
        Line("GetDBLanguage Error: ", Returned(error));
        return false;
    }
    if (databaseLanguage != interfaceLanguage) {
        Log().Write("dbLangId=").Write(int(databaseLanguage)).Write("\r\n\r\n");
        return false;
    }
    Line("CheckDatabaseExistence 1");
    std::int16_t earlier = 0;
    error = Output();
    Setup::CServerComponent::Check(server.CheckIfRBE6DBFromOldRelease(
        packageLanguage, earlier, error, LogFileFor(install, u"CheckIfRBE6DBFromOldRelease"), result));
    if (!result) {
        Line("CheckIfRBE6DBFromOldRelease Error: ", Returned(error));
        return false;
    }
    Line("CheckDatabaseExistence 2");
    if (earlier) {
        Line("CheckDatabaseExistence 3");
        error = Output();
        Setup::CServerComponent::Check(
            server.UpdateDBFromOldRelease(packageLanguage, error, LogFileFor(install, u"UpdateDBFromOldRelease"), result));
        if (!result) {
            Line("UpdateDBFromOldRelease: ", Returned(error));
            return false;
        }
    } else {
        Line("CheckDatabaseExistence 4");
    }
    Adopt(install, Returned(serverName), Returned(path), Returned(databaseName));
    return true;
}

} // namespace

REDBROOK_ACTION(CheckDatabaseExistence, Msi::ENameLine::Paragraph)
{
    Setup::CServerComponent component;
    if (std::int32_t hr = component.Create(); hr != 0) {
        Log().Write("CreateInstance Error=").Write(U(std::to_string(hr).c_str(), 65001)).Write("\r\n\r\n");
        return kInstallFailure;
    }
    const int packageLanguage = NumberOf(install, u"QUORVELLANGID");
    const int interfaceLanguage = NumberOf(install, u"INTERFACE_LANGUAGE");
    FindDatabase(install, component.Get(), packageLanguage, interfaceLanguage);
    Line("CheckDatabaseExistence 5");
    return 0;
}

REDBROOK_ACTION(InstallDatabase, Msi::ENameLine::Paragraph)
{
    const int language = NumberOf(install, u"INTERFACE_LANGUAGE");
    const U database = Msi::GetProperty(install, U(u"SERVER_OPTIONS_DATABASENAME"));
    const U folder = Msi::GetProperty(install, U(Setup::kServerFolderProperty));
    if (database.IsEmpty() || folder.IsEmpty())
        Fail();
    Setup::CServerComponent component;
    if (std::int32_t hr = component.Create(); hr != 0) {
        Setup::ShowPropertyMessage(install, U(u"MT_DatabaseInstallationFailed"), 0x40, SystemError(hr));
        return kInstallFailure;
    }
    std::u16string error = Output();
    std::int16_t result = 0;
    if (Msi::GetProperty(install, U(u"NEWDB")) == u"Yes") {
        const U fileServer = Msi::GetProperty(install, U(u"SERVER_OPTIONS_FILESERVERPATH"));
        if (fileServer.IsEmpty())
            Fail();
        U templateFolder;
        if (Msi::IsPropertySet(install, U(u"SERVER_OPTIONS_SUMPLEBATCHTYPE"))) {
            Setup::CFolderPath demo;
            demo.Set(Msi::GetProperty(install, U(u"SERVER_OPTIONS_DEMOBATCHDEFSPATH")));
            if (demo.Path().IsEmpty())
                Fail();
            Setup::CFolderPath merged;
            merged.Set(FS::MergePath(FS::MergePath(demo.GetNormalized(), U(std::to_string(language).c_str(), 65001)),
                                     U(u"Template")));
            templateFolder = merged.GetNormalized();
        }
        Setup::CServerComponent::Check(component.Get().CreateNewDatabase(
            LogFileFor(install, u"CreateNewDatabase"), Text(Setup::ComputerName()), Text(database), language,
            Text(folder), Text(fileServer), Text(templateFolder), error, result));
    } else {
        Line("ConnectToExistingDB");
        const U serverName = Msi::GetProperty(install, U(u"SERVER_OPTIONS_SERVERNAME"));
        if (serverName.IsEmpty())
            Fail();
        Setup::CServerComponent::Check(component.Get().ConnectToExistingDB(
            language, Text(serverName), Text(database), Text(folder), error, LogFileFor(install, u"ConnectToExistingDB"),
            result));
    }
    if (!result) {
        Setup::ShowPropertyMessage(install, U(u"MT_DatabaseInstallationFailed"), 0x40, Returned(error));
        return kInstallFailure;
    }
    return 0;
}

REDBROOK_ACTION(RegistrationWorkstation, Msi::ENameLine::Paragraph)
{
    const int language = NumberOf(install, u"INTERFACE_LANGUAGE");
    Setup::CFolderPath installFolder, batchFolder;
    installFolder.Set(Msi::GetProperty(install, U(u"INSTALLDIR")));
    batchFolder.Set(Msi::GetProperty(install, U(u"BATCHWORKINGDIR")));
    Setup::CServerComponent component;
    if (std::int32_t hr = component.Create(); hr != 0) {
        Setup::ShowServerMessage(install, u"MT_RegistrationWorkstationFailed", SystemError(hr), SystemError(hr));
        return kInstallFailure;
    }
    const std::u16string logFile = LogFileFor(install, u"RegistrationWorkstation");
    std::u16string error = Output();
    auto flag = [&](const char16_t* property) -> std::int16_t { return Msi::IsPropertySet(install, U(property)) ? 1 : 0; };
    const std::int16_t tuning = flag(u"IS_TUNINGSTATION"), exporting = flag(u"IS_EXPORTSTATION"),
                       scanning = flag(u"IS_SCANINGSTATION"), recognition = flag(u"IS_RECOGNITIONSTATION"),
                       verification = flag(u"IS_VERIFICATIONSTATION"), correction = flag(u"IS_CORRECTIONSTATION");
    std::int16_t result = 0;
    Setup::CServerComponent::Check(component.Get().RegistrationWorkstation(
        logFile, language, Text(Setup::ComputerName()), Text(installFolder.GetNormalized()),
        Text(batchFolder.GetNormalized()), Text(Msi::GetProperty(install, U(u"ProductVersion"))), tuning, exporting,
        scanning, recognition, verification, correction, error, result));
    if (result)
        return 0;
    Setup::ShowServerMessage(install, u"MT_RegistrationWorkstationFailed", Returned(error), SystemError(0));
    return kInstallFailure;
}
