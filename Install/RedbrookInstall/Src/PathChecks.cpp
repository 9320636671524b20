// The checks of the folders and stations the package's dialogs ask for, the
// choice of a network folder, the applications to close and the outside
// product the installation needs.
#include "BrowseForFolderDlg.h"
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <Process/Process.h>

#include <ERRORS.h>
#include <Exceptions.h>
#include <String.h>
#include <FileSystem.h>
#include <RegistryKey.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr int kDefaultMaxLength = 180;
constexpr std::uint32_t kInformation = 0x40;
constexpr std::uint32_t kRetryCancel = 0x35;
constexpr int kCancel = 2;

Setup::CFolderPath FolderOf(Installer::Handle install, const char16_t* property)
{
    Setup::CFolderPath folder;
    folder.Set(Msi::GetProperty(install, U(property)));
    return folder;
}

std::string Utf8(const U& text)
{
    return static_cast<const char*>(text.CreateString(65001));
}

// A class is known by the program file of a process of this user (a Qt
// program's window class is its program name) or by a window of this
// process; a title only by a window of this process: other programs'
// titles cannot be seen on every desktop.
bool WindowExists(const U& key, bool byClass)
{
    if (byClass && Process::IsProgramRunning(Utf8(key)))
        return true;
    const int self = int(getpid());
    for (const Installer::CTopWindow& window : Installer::UserInterface()->TopLevelWindows()) {
        if (window.processId != self)
            continue;
        if (byClass ? U(window.className.c_str()).CompareNoCase(key) == 0 : window.title == static_cast<const char16_t*>(key))
            return true;
    }
    return false;
}

// Line feed and display name of every running entry of the list.
U RunningApplications(const U& list, bool byClass)
{
    U names;
    U rest = list;
    for (U entry = Setup::SplitFirst(rest, u';'); !entry.IsEmpty(); entry = Setup::SplitFirst(rest, u';')) {
        U key = Setup::SplitFirst(entry, u'|');
        if (WindowExists(key, byClass))
            names.Append(u"\n").Append(entry);
    }
    return names;
}

} // namespace

// The browsed path: the value of the property "_BrowseProperty" names.
REDBROOK_ACTION(CheckPathLength, Msi::ENameLine::Paragraph)
{
    U property = Msi::GetProperty(install, U(u"_BrowseProperty"));
    U path = property.IsEmpty() ? U() : Msi::GetProperty(install, property);
    int limit = kDefaultMaxLength;
    if (!Msi::GetProperty(install, U(u"MAX_LENGTH")).Value(limit, 10))
        limit = kDefaultMaxLength;
    if (path.Length() <= limit) {
        Msi::SetBoolProperty(install, U(u"PATHLENGTH_VALID"), true);
        return 0;
    }
    // Until answered with OK; a box that cannot be shown (0) ends it too.
    for (int answer = -1; answer != 1 && answer != 0;)
        answer = Setup::ShowPropertyMessage(install, U(u"MT_PathTooLong"), kInformation);
    return 0;
}

REDBROOK_ACTION(CheckIsInstalldirRemote, Msi::ENameLine::Paragraph)
{
    Setup::CFolderPath folder;
    folder.Set(Msi::GetTargetPath(install, U(u"INSTALLDIR")));
    Msi::SetBoolProperty(install, U(u"INSTALLDIR_REMOTE"), folder.IsRemote());
    return 0;
}

// A folder that cannot be made falls back to the home folder: Linux has no
// drive of the Windows folder, and a root would become the target.
REDBROOK_ACTION(CheckBrowseProperty, Msi::ENameLine::Paragraph)
{
    U property = Msi::GetProperty(install, U(u"_BrowseProperty"));
    if (property.IsEmpty())
        Fail();
    Setup::CFolderPath folder;
    folder.Set(Msi::GetProperty(install, property));
    if (folder.CanCreate())
        Msi::SetProperty(install, property, folder.GetNormalized());
    else
        Msi::SetProperty(install, property, NObj::FileSystem::GetSpecialFolder(NObj::FileSystem::sfProfile));
    return 0;
}

REDBROOK_ACTION(CheckInstalldir, Msi::ENameLine::Paragraph)
{
    Msi::GetProperty(install, U(u"ProductName"));
    Setup::CFolderPath folder = FolderOf(install, u"INSTALLDIR");
    bool empty = folder.Path().IsEmpty();
    bool valid = !empty && folder.CanCreate();
    if (empty)
        Setup::ShowPropertyMessage(install, U(u"MT_InstalldirIsEmpty"), kInformation);
    else if (!valid)
        Setup::ShowPropertyMessage(install, U(u"MT_InstalldirIsInvalid"), kInformation);
    Msi::SetBoolProperty(install, U(u"INSTALLDIR_VALID"), valid);
    return 0;
}

REDBROOK_ACTION(NormCheckBoxProperties, Msi::ENameLine::Paragraph)
{
    for (const char16_t* station : {u"IS_TUNINGSTATION", u"IS_SCANINGSTATION", u"IS_RECOGNITIONSTATION",
                                    u"IS_VERIFICATIONSTATION", u"IS_CORRECTIONSTATION", u"IS_EXPORTSTATION"})
        Msi::SetBoolProperty(install, U(station), Msi::IsPropertyYes(install, U(station)));
    return 0;
}

REDBROOK_ACTION(CheckBatchworkingdir, Msi::ENameLine::Paragraph)
{
    bool valid = true;
    Setup::TProductType type = Setup::GetProductType(install);
    if (type == Setup::ptClient || type == Setup::ptClientServer) {
        bool needed = false;
        for (const char16_t* station :
             {u"IS_SCANINGSTATION", u"IS_RECOGNITIONSTATION", u"IS_VERIFICATIONSTATION", u"IS_CORRECTIONSTATION"})
            if (!needed && Msi::IsPropertyYes(install, U(station)))
                needed = true;
        if (needed) {
            Msi::GetProperty(install, U(u"ProductName"));
            Setup::CFolderPath folder = FolderOf(install, u"BATCHWORKINGDIR");
            if (folder.Path().IsEmpty()) {
                Setup::ShowPropertyMessage(install, U(u"MT_BatchworkingdirIsEmpty"), kInformation);
                valid = false;
            } else if (!folder.CanCreate()) {
                Setup::ShowPropertyMessage(install, U(u"MT_BatchworkingdirIsInvalid"), kInformation);
                valid = false;
            }
        }
    } else if (type != Setup::ptServer) {
        Fail();
    }
    Msi::SetBoolProperty(install, U(u"BATCHWORKINGDIR_VALID"), valid);
    return 0;
}

// The network neighbourhood is the desktop's network folder (gvfs) when
// there is one, else the desktop.
REDBROOK_ACTION(GetRemoteFolder, Msi::ENameLine::None)
{
    Installer::WindowId owner = Setup::GetInstallerWindow(install);
    U start;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        U network = NObj::FileSystem::JoinPath(U(runtime, 65001), U(u"gvfs"));
        if (NObj::FileSystem::AccessDir(network))
            start = network;
    }
    if (start.IsEmpty())
        start = NObj::FileSystem::GetSpecialFolder(NObj::FileSystem::sfDesktop);
    U title = Msi::GetProperty(install, U(u"MT_NetworkLocationPathIsEmpty"));
    std::optional<std::u16string> chosen = Installer::UserInterface()->ChooseFolder(
        owner, static_cast<const char16_t*>(title), static_cast<const char16_t*>(start), BrowseFlags());
    if (!chosen || chosen->empty())
        return 0;
    U path(chosen->c_str(), int(chosen->size()));
    NObj::FileSystem::NormalizePath(path);
    Msi::SetProperty(install, U(u"RB_SERVER_SELECTED_PATH"), path);
    Msi::GetMsiLogFile().Write("GetRemoteFolder=").Write(path).Write("\r\n\r\n");
    return 0;
}

REDBROOK_ACTION(CloseApplications, Msi::ENameLine::Paragraph)
{
    if (!Msi::IsPropertySet(install, U(u"AppsToCloseByClass")) && !Msi::IsPropertySet(install, U(u"AppsToCloseByName")))
        return 0;
    for (;;) {
        U names = RunningApplications(Msi::GetProperty(install, U(u"AppsToCloseByClass")), true);
        names.Append(RunningApplications(Msi::GetProperty(install, U(u"AppsToCloseByName")), false));
        if (names.IsEmpty())
            return 0;
        U text = Msi::GetProperty(install, U(u"MT_CloseApplications")).Append(names);
        U caption = Msi::GetProperty(install, U(u"ProductName"));
        Installer::WindowId owner = Setup::GetInstallerWindow(install);
        auto port = Installer::UserInterface();
        int answer = port->MessageBox(owner, static_cast<const char16_t*>(text), static_cast<const char16_t*>(caption), kRetryCancel);
        port->BringToFront(owner);
        // A box that cannot be shown (0) cannot be answered with Retry either.
        if (answer == kCancel || answer == 0)
            return 1602;
    }
}

REDBROOK_ACTION(CheckAutoStoreExistion, Msi::ENameLine::Paragraph)
{
    NObj::CRegistryKey key(true);
    key.Open(NObj::ERoot::LocalMachine, u"SOFTWARE\\NSI\\SYSCORE");
    U path = key.QueryStringValue(u"PATH", u"");
    Msi::GetMsiLogFile().Write("CheckAutoStoreExistion path=").Write(path).Write("\r\n\r\n");
    if (!path.IsEmpty() && NObj::FileSystem::AccessDir(path))
        return 0;
    Setup::ShowPropertyMessage(install, U(u"MT_AutoStore"), kInformation);
    return 1603;
}
