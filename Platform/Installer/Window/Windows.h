// What the installer's windows share.
#pragma once

#include "ModuleData.h"

#include <Wnd/DialogTemplate.h>

#include <string_view>

class QWidget;

namespace Installer::Window {

// Centred on the primary screen, as the window system centres by the screen's size.
void CentreOnScreen(QWidget& window);
// The layer's template of a module's dialog.
Wnd::DialogTemplate TemplateOf(const NObjDialog& dialog);
QString ToQt(std::u16string_view text);

} // namespace Installer::Window
