#pragma once
// The dialogs of this folder where the rest of the program reaches them: the
// form view's, the pages', the form's sheets, the file dialogs and the
// application's (FormDialogs.h), the update check's reminder, new-version and
// download dialogs (RequestDialogs.h), the scanner source and the wait of a
// scan (ScanWindows.h) and the open dialog of the window services. The window
// face installs them once its application object exists; everything else
// stays with what was installed before.

namespace Dialogs {

void InstallDialogs();
// Puts back what was there before InstallDialogs.
void RemoveDialogs();

} // namespace Dialogs
