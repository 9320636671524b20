// The product's own database engine: its folders must be empty, and its
// set-up runs with the instance, the folders and the administrator's
// password, which reaches the set-up's command line and nothing else.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "ServerConventions.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>

#include <string>

namespace {

using U = NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr std::uint32_t kInformation = 0x40;
constexpr std::uint32_t kInstallFailure = 1603;

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

bool IsFilledFolder(Installer::Handle install, const char16_t* property)
{
    Setup::CFolderPath folder;
    folder.Set(Msi::GetProperty(install, U(property)));
    return FS::AccessDir(folder.Path()) && !folder.IsEmptyFolder();
}

bool Holds(const U& text, const char16_t* characters)
{
    return std::u16string_view(static_cast<const char16_t*>(text)).find_first_of(characters) != std::u16string_view::npos;
}

U Quoted(const U& text)
{
    return U(u"\"").Append(text).Append(u"\"");
}

std::uint32_t Failed(Installer::Handle install)
{
    Setup::ShowPropertyMessage(install, U(u"MT_MSDEInstallationFailed"), kInformation);
    return kInstallFailure;
}

} // namespace

REDBROOK_ACTION(CheckMSDEFolders, Msi::ENameLine::Line)
{
    bool serverValid = true;
    bool dataValid = true;
    if (IsFilledFolder(install, u"SERVER_OPTIONS_MSDE_SERVERPATH")) {
        Log().Write("serverPath not empty").Write("\r\n");
        Setup::ShowPropertyMessage(install, U(u"MT_SERVER_PATH_NOT_EMPTY"), kInformation);
        serverValid = false;
    }
    if (IsFilledFolder(install, u"SERVER_OPTIONS_MSDE_DATAPATH")) {
        Log().Write("dataPath not empty").Write("\r\n");
        Setup::ShowPropertyMessage(install, U(u"MT_DATA_PATH_NOT_EMPTY"), kInformation);
        dataValid = false;
    }
    Msi::SetBoolProperty(install, U(u"MSDEDATAPATH_VALID"), dataValid);
    Msi::SetBoolProperty(install, U(u"MSDESERVERPATH_VALID"), serverValid);
    return 0;
}

REDBROOK_ACTION(InstallMSDE, Msi::ENameLine::Paragraph)
{
    if (Msi::IsPropertySet(install, U(u"SERVER_MSDE_INSTALLED")))
        return 0;
    Setup::CFolderPath media;
    media.Set(Msi::GetSourcePath(install, U(u"MSDE")));
    if (media.Path().IsEmpty() || !FS::AccessDir(media.Path()))
        Fail();
    const U setup = FS::Merge(media.GetNormalized(), U(u"setup.exe"));
    if (!FS::AccessFile(setup, FS::kExists))
        Fail();
    // Media on a share are a download: the set-up runs only as the package knows it.
    Setup::CCheckedProgram checked;
    if (!Setup::IsTrustedProgram(install, setup, checked))
        return Failed(install);
    const U serverPath = Msi::GetProperty(install, U(u"SERVER_OPTIONS_MSDE_SERVERPATH"));
    const U dataPath = Msi::GetProperty(install, U(u"SERVER_OPTIONS_MSDE_DATAPATH"));
    const U password = Msi::GetProperty(install, U(u"SERVER_OPTIONS_MSDE_SAPWD"));
    if (Holds(serverPath, u"\"") || Holds(dataPath, u"\"") || Holds(password, u" \""))
        return Failed(install);
    // The logged form has the password left out.
    auto commandLine = [&](const U& shownPassword) {
        U line = Quoted(setup);
        line.Append(u" SECURITYMODE=SQL REBOOT=ReallySuppress SAPWD=").Append(shownPassword);
        line.Append(u" DISABLENETWORKPROTOCOLS=0 INSTANCENAME=RB6Enterprise TARGETDIR=").Append(Quoted(serverPath));
        line.Append(u" DATADIR=").Append(Quoted(dataPath));
        return line;
    };
    U logged = commandLine(U());
    U command = commandLine(password);
    const U logFile = Setup::ServerLogFile(install, u"InstallMSDE");
    if (!logFile.IsEmpty()) {
        const U option = U(u" /Liwrmo!vepacu ").Append(Quoted(logFile));
        logged.Append(option);
        command.Append(option);
    }
    Log().Write("InstallMSDE log = ").Write(logFile).Write(logged).Write("\r\n\r\n");
    Log().Write("InstallMSDE = ").Write(logged).Write("\r\n\r\n");
    std::uint32_t exitCode = 0;
    if (!Setup::RunProcess(command, exitCode, true, checked.Descriptor()))
        return Failed(install);
    Msi::SetProperty(install, U(u"MSDE_INSTALLATION_RETURN"), U(std::to_string(exitCode).c_str(), 65001));
    if (exitCode == 3010)
        Msi::SetBoolProperty(install, U(u"MSDE_INSTALLATION_RETURN_REBOOTREQUIRED"), true);
    else if (exitCode == 3011)
        Msi::SetBoolProperty(install, U(u"MSDE_INSTALLATION_RETURN_RESTARTREQUIRED"), true);
    else if (exitCode != 0)
        return Failed(install);
    return 0;
}
