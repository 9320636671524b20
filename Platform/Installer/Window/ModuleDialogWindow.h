// A module's dialog template with the texts and lists of its content: each
// selection the user makes is handed back to the content's onSelect and the
// texts shown anew.
#pragma once

#include "Installer/UserInterface.h"

class QWidget;

namespace Installer::Window {

// The id of the button that closed it (2 for the close button); -1 when it cannot be built.
int RunModuleDialog(QWidget* owner, const NObjDialog& dialog, CDialogContent& content);

} // namespace Installer::Window
