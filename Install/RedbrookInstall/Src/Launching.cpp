// The product-family installer's command line, starting a program of the
// package and the product type of an installed product.
#include "Frame.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "SetComLines.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>
#include <String.h>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr int kLocal = 3;
const char16_t* const kTypeNames[] = {u"LOCAL", u"CLIENT", u"SERVER", u"CLIENTSERVER"};

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

} // namespace

namespace SetComLines {

void Quote(U& text)
{
    if (text.IsEmpty() || text[0] != u'"')
        text = U(u"\"").Append(text);
    if (text.Length() < 2 || text[text.Length() - 1] != u'"')
        text.Append(u"\"");
}

void AppendSwitch(U& commandLine, const U& name, const U& value)
{
    if (name.IsEmpty())
        NObj::GenerateInternalError(NObj::ieAssert, u"", u"SetComLines", __LINE__, 0);
    commandLine.Append(u" /").Append(name);
    if (value.IsEmpty())
        return;
    U quoted = value;
    Quote(quoted);
    commandLine.Append(u":").Append(quoted);
}

int GetProductType(Installer::Handle install)
{
    U type = Msi::GetProperty(install, U(u"PRTYPE"));
    for (int i = 0; i < 4; ++i)
        if (type.CompareNoCase(kTypeNames[i]) == 0)
            return i;
    Fail();
    return -1;
}

void SetProductTypeProperty(Installer::Handle install, int type)
{
    if (type < 0 || type > 3)
        Fail();
    Msi::SetProperty(install, U(u"PRTYPE"), U(kTypeNames[type]));
}

} // namespace SetComLines

REDBROOK_ACTION(SetRedbrookInstallComLine, Msi::ENameLine::Paragraph)
{
    int type = SetComLines::GetProductType(install);
    Log().Write("SetRedbrookInstallComLine - prType = ").Write("\r\n\r\n");
    Log().Write("SetRedbrookInstallComLine - prType = ").Write(U(kTypeNames[type])).Write("\r\n\r\n");
    U commandLine;
    if (type != Setup::ptServer)
        SetComLines::AppendSwitch(commandLine, U(u"install"), U());
    if (type == Setup::ptClient)
        Log().Write(commandLine).Write("\r\n\r\n");
    Msi::SetProperty(install, U(u"REDBROOKINSTALLCOMLINE"), commandLine);
    return 0;
}

REDBROOK_ACTION(Launch, Msi::ENameLine::Paragraph)
{
    U folder = Msi::GetProperty(install, U(u"LaunchSourceDir"));
    U name = Msi::GetProperty(install, U(u"LaunchExeName"));
    if (folder.IsEmpty() || name.IsEmpty())
        Fail();
    U parameters = Msi::GetProperty(install, U(u"LaunchComLine"));
    U program = NObj::FileSystem::Merge(folder, name);
    bool notStarted = true;
    Setup::CCheckedProgram checked;
    if (Setup::IsTrustedProgram(install, program, checked))
        notStarted = Setup::RunCommand({program, parameters, {}}, true, checked.Descriptor()); // true: not started
    Log().Write("Launch").Write("\r\n\r\n").Write(parameters).Write("\r\n\r\n");
    if (notStarted) {
        Log().Write("Launch ret= ").Write(1).Write("\r\n\r\n");
        return 1603;
    }
    return 0;
}

// The package names its server-side marker feature in PRTYPE_SERVER_FEATURE.
REDBROOK_ACTION(SetPrTypeInstalled, Msi::ENameLine::Paragraph)
{
    if (!Msi::IsPropertySet(install, U(u"Installed")))
        Fail();
    int markerInstalled = 0, markerAction = 0, hiddenInstalled = 0, hiddenAction = 0;
    Msi::GetFeatureState(install, Msi::GetProperty(install, U(u"PRTYPE_SERVER_FEATURE")), markerInstalled, markerAction);
    Msi::GetFeatureState(install, U(u"NotVisible"), hiddenInstalled, hiddenAction);
    if (markerInstalled != kLocal)
        SetComLines::SetProductTypeProperty(install, Setup::ptClient);
    else
        SetComLines::SetProductTypeProperty(install, hiddenInstalled == kLocal ? Setup::ptLocal : Setup::ptServer);
    return 0;
}
