#include "SetupHelper.h"

#include "Msi.h"

namespace Setup {

Installer::WindowId GetInstallerWindow(Installer::Handle install)
{
    NObj::CUnicodeString text = Msi::GetProperty(install, NObj::CUnicodeString(u"CLIENTPROCESSID"));
    long process = 0;
    if (text.IsEmpty() || !text.Value(process, 10) || process <= 0)
        return 0;
    for (const Installer::CTopWindow& window : Installer::UserInterface()->TopLevelWindows())
        if (window.processId == process && window.visible)
            return window.id;
    return 0;
}

} // namespace Setup
