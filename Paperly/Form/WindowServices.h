#pragma once
// What the importer needs of the main window and the dialogs, until those
// exist: disabling the main window while it asks, the save-file dialog and
// opening a file with the desktop's program. Without a window the dialog is
// cancelled and nothing is opened.

#include "UnicodeString.h"

// The save-file dialog's start: it asks before overwriting, wants an existing
// folder and hides the read-only box.
struct CSaveFileRequest {
    NObj::CUnicodeString folder;
    NObj::CUnicodeString fileName;
    NObj::CUnicodeString filter;           // shown and matched: "*.txt"
    NObj::CUnicodeString defaultExtension; // without the dot
};

class IWindowServices {
public:
    virtual ~IWindowServices() = default;
    virtual void EnableMainWindow(bool enable) = 0;
    // False when the user cancelled.
    virtual bool AskSaveFilePath(const CSaveFileRequest& request, NObj::CUnicodeString& path) = 0;
    virtual void OpenFile(const NObj::CUnicodeString& path) = 0;
};

IWindowServices& GetWindowServices();
// Null restores the window-less services. Returns the previous ones.
IWindowServices* SetWindowServices(IWindowServices* services);

// The main window is disabled while this lives.
class CMainWindowDisabler {
public:
    CMainWindowDisabler() { GetWindowServices().EnableMainWindow(false); }
    ~CMainWindowDisabler() { GetWindowServices().EnableMainWindow(true); }
    CMainWindowDisabler(const CMainWindowDisabler&) = delete;
    CMainWindowDisabler& operator=(const CMainWindowDisabler&) = delete;
};
