#include "Frame.h"

#include "MsiLog.h"
#include "UnicodeLayerHook.h"

#include "Installer/UserInterface.h"

#include <ModuleStart.h>
#include <Exceptions.h>
#include <ResourceInfo.h>
#include <ThreadData.h>

namespace Msi {

namespace {

// The installer's own box: what the host offers for a message.
class CPortMessageHandler : public NObj::CMessageHandler {
public:
    using NObj::CMessageHandler::ShowMessage;
    int ShowMessage(void* owner, const char16_t* text, const char16_t* caption, int flags) override
    {
        return Installer::UserInterface()->MessageBox(reinterpret_cast<Installer::WindowId>(owner), text ? text : u"",
                                                      caption ? caption : u"", std::uint32_t(flags));
    }
};

CPortMessageHandler& PortHandler()
{
    static CPortMessageHandler handler;
    return handler;
}

} // namespace

std::uint32_t RunAction(const char* name, ENameLine line, Installer::Handle install,
                        std::uint32_t (*body)(Installer::Handle))
{
    bool log = IsMsiLogEnabled();
    NObj::CMessageHandlerSwitcher port(&PortHandler(), true, false);
    NObj::CMessageHandlerSwitcher logged(&GetMsiLogMessageHandler(), log, false);
    try {
        NObj::AddResourceModule(GetModuleInstance());
        if (line != ENameLine::None)
            GetMsiLogFile().Write(name).Write(line == ENameLine::Paragraph ? "\r\n\r\n" : "\r\n");
        std::uint32_t status = body(install);
        return status == 0 || status == 1602 ? status : 1603;
    } catch (NObj::CException* e) {
        try {
            NObj::Warning(e);
        } catch (NObj::CException* inner) {
            inner->Delete();
        }
        e->Delete();
        return 1603;
    }
}

} // namespace Msi

// The host asks before its first call: a module whose static objects
// reported an error has not started. On Windows 9x the Unicode layer comes
// first.
extern "C" NOBJ_MODULE_EXPORT int CustomActionModuleStarted()
{
    if (NObj::IsWindows9x())
        Msi::LoadUnicodeLayer();
    return NObj::GetErrorFlag() ? 0 : 1;
}

namespace {

// The module's own start and end have nothing to do.
void StartUp() {}
void CleanUp() {}

} // namespace

NOBJ_MODULE_CALLBACKS(StartUp, CleanUp);
