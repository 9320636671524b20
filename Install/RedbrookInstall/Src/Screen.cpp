// ShowSplashScreen and GetScreenSize.
#include "Frame.h"
#include "ModuleResources.h"
#include "Msi.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <MessageHandlers.h>
#include <Exceptions.h>

namespace {

constexpr std::uint16_t kSplashPicture = 104;

} // namespace

// The picture for five seconds over the installer's window; never a failure.
REDBROOK_ACTION(ShowSplashScreen, Msi::ENameLine::None)
{
    try {
        Installer::WindowId owner = Setup::GetInstallerWindow(install);
        if (auto* picture = static_cast<const NObjImage*>(FindModuleResource(NOBJ_RT_BITMAP, kSplashPicture)))
            Installer::UserInterface()->ShowPicture(owner, {picture->bytes, picture->size}, picture->format, 5000);
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
    }
    return 0;
}

// IS_SCREEN_WIDTH_NLE_1280 is "Yes" on a screen at least 1280 pixels wide.
REDBROOK_ACTION(GetScreenSize, Msi::ENameLine::None)
{
    int width = Installer::UserInterface()->ScreenWidth();
    if (width <= 0) {
        Msi::GetMsiLogFile().Write("GetScreenSize err=").Write(0).Write("\r\n");
        return 0;
    }
    int height = Installer::UserInterface()->ScreenHeight();
    Msi::GetMsiLogFile().Write("GetScreenSize width=").Write(width).Write("\r\n");
    Msi::GetMsiLogFile().Write("GetScreenSize height=").Write(height).Write("\r\n");
    Msi::SetBoolProperty(install, NObj::CUnicodeString(u"IS_SCREEN_WIDTH_NLE_1280"), width >= 1280);
    return 0;
}
