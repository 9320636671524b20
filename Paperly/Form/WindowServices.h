#pragma once
// What the form files and the shell need of the main window and the dialogs,
// until those exist: disabling the main window while they ask, the open- and
// save-file dialogs and opening a file with the desktop's program. Without a
// window the dialogs are cancelled and nothing is opened.

#include "UnicodeString.h"

// The save-file dialog's start: it asks before overwriting, wants an existing
// folder and hides the read-only box.
struct CSaveFileRequest {
    NObj::CUnicodeString folder;
    NObj::CUnicodeString fileName;
    NObj::CUnicodeString filter;           // shown and matched: "*.txt"
    NObj::CUnicodeString defaultExtension; // without the dot
};

// The open-file dialog's start: the file must exist.
struct COpenFileRequest {
    NObj::CUnicodeString caption;
    NObj::CUnicodeString folder;
    NObj::CUnicodeString filterTitle;
    NObj::CUnicodeString filter; // "*.qwf;*.mptd"
};

class IWindowServices {
public:
    virtual ~IWindowServices() = default;
    virtual void EnableMainWindow(bool enable) = 0;
    // False when the user cancelled.
    virtual bool AskSaveFilePath(const CSaveFileRequest& request, NObj::CUnicodeString& path) = 0;
    virtual bool AskOpenFilePath(const COpenFileRequest& request, NObj::CUnicodeString& path) = 0;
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
