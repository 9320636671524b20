// The station features of a workstation and their check boxes, and the
// server's connection string copied into this workstation's registry.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "ServerConventions.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <File.h>
#include <FileSystem.h>
#include <NimboObjects.h>
#include <RegistryKey.h>

#include <string>
#include <vector>

namespace {

using U = NObj::CUnicodeString;
namespace FS = NObj::FileSystem;

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that failed.
#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr int kLocal = 3;
constexpr int kAbsent = 2;

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

// Builds the name of a feature's check box property. Just the letters a to z are raised, whatever
// the locale, and other characters pass unchanged: "ScaningStation" becomes "IS_SCANINGSTATION".
U StationProperty(const U& feature)
{
    std::u16string name(u"IS_");
    for (const char16_t* c = feature; *c; ++c)
        name += (*c >= u'a' && *c <= u'z') ? char16_t(*c - u'a' + u'A') : *c;
    return U(name.c_str());
}

// The features below the root follow their check boxes; the root is local
// when one of them was chosen. The number chosen.
int ApplyCheckBoxes(Installer::Handle install, const char16_t* root)
{
    int chosen = 0;
    for (const Setup::CFeatureEntry& feature : Setup::WalkFeatures(install, U(root), false, {}, false)) {
        const bool on = Msi::IsPropertySet(install, StationProperty(feature.name));
        Msi::SetFeatureState(install, feature.name, on ? kLocal : kAbsent);
        chosen += on ? 1 : 0;
    }
    // The root comes last because its state depends on the count: with nothing chosen it is set
    // absent like the features below it.
    Msi::SetFeatureState(install, U(root), chosen > 0 ? kLocal : kAbsent);
    return chosen;
}

} // namespace

// The reverse of ApplyCheckBoxes: the boxes are filled from what will be installed. Unless
// Installed is set, the properties keep their values.
REDBROOK_ACTION(GetStationSettings, Msi::ENameLine::Paragraph)
{
    if (!Msi::IsPropertySet(install, U(u"Installed")))
        return 0;
    for (const Setup::CFeatureEntry& feature : Setup::WalkFeatures(install, U(u"Stations"), false, {}, true))
        Msi::SetBoolProperty(install, StationProperty(feature.name), Setup::WillBeInstalled(feature));
    return 0;
}

REDBROOK_ACTION(SetStationSettings, Msi::ENameLine::Paragraph)
{
    // This count is dropped: a choice below ForAdvertisement does not make up for a missing
    // station.
    ApplyCheckBoxes(install, u"ForAdvertisement");
    const int stations = ApplyCheckBoxes(install, u"Stations");
    const Setup::TProductType type = Setup::GetProductType(install);
    // A client or client-server needs at least one station; for other product types zero stations
    // is valid.
    const bool valid = stations > 0 || (type != Setup::ptClient && type != Setup::ptClientServer);
    if (!valid)
        Setup::ShowPropertyMessage(install, U(u"MT_NoOneStationSelected"), 0x40);
    // Written for both outcomes. The action returns 0 either way, so the answer lies in this
    // property and not in the result.
    Msi::SetBoolProperty(install, U(u"STATION_SETTINGS_VALID"), valid);
    return 0;
}

// The string holds the database's credentials: only its length is logged.
REDBROOK_ACTION(WriteWorkstationConnectionStringInRegistry, Msi::ENameLine::Paragraph)
{
    U folder;
    // The product type decides where the file is looked for. A server copies nothing and ends with
    // success; an unknown type fails.
    switch (Setup::GetProductType(install)) {
    case Setup::ptClient:
        folder = Msi::GetProperty(install, U(u"SERVER_PATH"));
        break;
    case Setup::ptClientServer:
        folder = Msi::GetProperty(install, U(Setup::kServerFolderProperty));
        break;
    case Setup::ptServer:
        return 0;
    default:
        Fail();
    }
    // Logged before the checks, so that a failure below leaves the folder in the log.
    Log().Write("dir=").Write(folder).Write("\r\n");
    const U file = FS::Merge(folder, Msi::GetProperty(install, U(u"DBF_Template")));
    if (folder.IsEmpty() || !FS::AccessDir(folder) || !FS::AccessFile(file, FS::kExists))
        Fail();
    NObj::CFile in(file, NObj::ofRead);
    // The file is read whole into memory; an empty file skips the read and gives an empty string.
    std::string bytes(std::size_t(in.GetLength()), '\0');
    if (!bytes.empty())
        in.Read(bytes.data(), int(bytes.size()));
    in.Close();
    Log().Write("WriteWorkstationConnectionStringInRegistry : length=").Write(int(bytes.size())).Write("\r\n");
    Log().Write("WriteWorkstationConnectionStringInRegistry =").Write("\r\n");
    // Here the bytes go to the registry as they were read. The other branch first converts them to
    // UTF-16 from code page 0, the system's ANSI code page.
    if (NObj::IsWindows9x()) {
        NObj::CRegistryKey key(false);
        key.Open(NObj::ERoot::LocalMachine, u"SOFTWARE\\Quorvel\\Redbrook\\6.5\\EnterpriseEdition");
        if (key.IsOpen())
            key.SetValue(u"ConnectionString", NObj::regString, bytes.data(), int(bytes.size()));
        return 0;
    }
    Setup::SetProductSetting(u"ConnectionString", U(bytes.c_str(), 0));
    Log().Write("ConnectString=").Write("\r\n");
    return 0;
}
