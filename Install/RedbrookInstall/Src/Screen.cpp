// ShowSplashScreen and GetScreenSize.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"
#include "SetupHelper.h"

#include <MessageHandlers.h>
#include <Exceptions.h>
#include <ModuleStart.h>

#include <cstring>
#include <dlfcn.h>

namespace {

constexpr std::uint16_t kBitmap = NOBJ_RT_BITMAP;
constexpr std::uint16_t kSplashPicture = 104;

// The splash picture among the module's own resources.
const NObjImage* SplashPicture()
{
    auto resources = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(GetModuleInstance(), "NObjGetModuleResources"));
    const NObjResources* table = resources ? resources() : nullptr;
    for (std::uint32_t i = 0; table && i < table->resourceCount; ++i) {
        const NObjResource& resource = table->resources[i];
        if (resource.type == kBitmap && resource.number == kSplashPicture && !resource.name)
            return static_cast<const NObjImage*>(resource.data);
    }
    return nullptr;
}

} // namespace

// The picture for five seconds over the installer's window; never a failure.
REDBROOK_ACTION(ShowSplashScreen, Msi::ENameLine::None)
{
    try {
        Installer::WindowId owner = Setup::GetInstallerWindow(install);
        if (const NObjImage* picture = SplashPicture())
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
