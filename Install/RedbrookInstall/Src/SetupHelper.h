// Helpers of the actions: the installer's window.
#pragma once

#include "Installer/Installer.h"
#include "Installer/UserInterface.h"

namespace Setup {

// The first visible top window of the process CLIENTPROCESSID names; 0 when
// the property is empty, not a number, or no such window is shown.
Installer::WindowId GetInstallerWindow(Installer::Handle install);

} // namespace Setup
