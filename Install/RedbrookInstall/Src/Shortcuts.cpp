// The icons of the advertised shortcuts, the trigram files, the
// installation notes and the run counter.
#include "Frame.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "SetupHelper.h"
#include "ShellLinkFile.h"

#include <Exceptions.h>
#include <FileSystem.h>
#include <Setup.h>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr int kLocal = 3;

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

// The text goes in as a parameter: a quote in it is part of the key.
bool featureId(const Msi::CMsiDatabase& database, const U& text)
{
    Log().Write("featureId").Write(text).Write("\r\n");
    Msi::CMsiView view;
    view.Open(database, U(u"SELECT `Feature` FROM `Feature` WHERE `Feature`=?"));
    Msi::CMsiHandle parameters(Installer::CreateRecord(1));
    Msi::RecordSetString(parameters, 1, text);
    view.Execute(parameters);
    Msi::CMsiRecord row;
    return row.Fetch(view);
}

// "SHORT|Long" gives "Long"; a bar at either end, or no name, is malformed.
U LongName(const U& field)
{
    std::u16string name = static_cast<const char16_t*>(field);
    const std::size_t bar = name.find(u'|');
    if (name.empty() || bar == 0 || (bar != std::u16string::npos && bar + 1 == name.size()))
        Fail();
    return bar == std::u16string::npos ? field : U(name.substr(bar + 1).c_str());
}

void resolveShortcuts(Installer::Handle install, const Msi::CMsiDatabase& database)
{
    Msi::CMsiView view;
    view.Open(database, U(u"SELECT `Directory_`, `Name`, `Component_`, `Target`, `Icon_` FROM `Shortcut`"));
    view.Execute();
    Log().Write("resolveShortcuts").Write("\r\n\r\n");
    for (;;) {
        Msi::CMsiRecord row;
        if (!row.Fetch(view))
            return;
        Log().Write("resolveShortcuts 1").Write("\r\n\r\n");
        Log().Write("resolveShortcuts 2").Write("\r\n\r\n");
        if (!featureId(database, row.GetString(4)))
            continue;
        U component = row.GetString(3);
        int installed = 0, action = 0;
        if (Installer::GetComponentState(install, static_cast<const char16_t*>(component), &installed, &action) != 0)
            Fail();
        Log().Write(component).Write(" - ").Write(action).Write("\r\n");
        if (action < kLocal)
            continue;
        U folder = Msi::GetProperty(install, row.GetString(1));
        U path = NObj::FileSystem::Merge(folder, LongName(row.GetString(2)).Append(u".desktop"));
        if (!NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists)) {
            Log().Write("link not access( ").Write(path).Write(" ) : ").Write("\r\n");
            continue;
        }
        CShellLinkFile link(path);
        Log().Write("link( ").Write(path).Write(" ) : ").Write("\r\n");
        bool resolved = link.ResolveIcon();
        Log().Write("link.ResolveIcon() = ").Write(resolved ? "true" : "false").Write("\r\n");
        link.Save();
    }
}

} // namespace

REDBROOK_ACTION(ResolveAdvertisedShortcuts, Msi::ENameLine::None)
{
    Log().Write("resolveShortcuts").Write("\r\n\r\n");
    Msi::CMsiDatabase database;
    database.OpenActive(install);
    try {
        resolveShortcuts(install, database);
    } catch (NObj::CCOMException* e) {
        Log().Write("CCOMException:").Write("\r\n").Write(e->GetMessageText()).Write("\r\n");
        e->Delete();
    }
    database.Close();
    return 0;
}

REDBROOK_ACTION(RemoveTrigramms, Msi::ENameLine::Paragraph)
{
    U folder = Msi::GetProperty(install, U(u"INSTALLDIR"));
    NObj::CArray<U> names;
    NObj::FileSystem::GetFileNames(folder, U(u"*.amt"), names);
    for (int i = 0; i < names.Size(); ++i)
        Setup::RemoveFile(NObj::FileSystem::Merge(folder, names[i]), true);
    return 0;
}

// The notes open in the desktop's program for text files.
REDBROOK_ACTION(LaunchInstallInfoTXT, Msi::ENameLine::Paragraph)
{
    U name = U(u"InstallInfo").Append(Msi::GetProperty(install, U(u"QUORVELLANGID")));
    U folder = Msi::IsPropertySet(install, U(u"Installed")) ? Msi::GetTargetPath(install, U(u"INSTALLDIR"))
                                                           : Msi::GetSourcePath(install, U(u"INSTALLDIR"));
    if (folder.IsEmpty())
        Fail();
    U file = NObj::FileSystem::Merge(folder, name, U(u"txt"));
    Log().Write(file).Write("\r\n\r\n");
    bool failed = Setup::RunCommand({U(u"xdg-open"), U(u"\"").Append(file).Append(u"\""), {}}, false);
    Log().Write("LaunchInstallInfoTXT2").Write("\r\n\r\n");
    Msi::SetBoolProperty(install, U(u"RUNSUCCEEDED"), !failed);
    Log().Write("LaunchInstallInfoTXT3").Write("\r\n\r\n");
    return 0;
}

REDBROOK_ACTION(WriteRunCounterInRegistry, Msi::ENameLine::None)
{
    for (const char16_t* key :
         {u"SOFTWARE\\Quorvel\\Redbrook\\6.5\\InstallationInfo\\", u"SOFTWARE\\Quorvel\\Tessmoor\\1.5\\InstallationInfo\\"}) {
        NObj::CSetup<int> counter(key, u"RunCounter", 0, NObj::stMachine);
        counter.Set(counter.Get() + 1);
    }
    return 0;
}
