#pragma once
// What start-up and the application's operations need of the main window:
// the splash, the document template with the main frame and its views, the
// message loop, the recent-file list and the window layer's own profile.
// The main window's side fills this in; without it the program has no
// window, which batch check and print never ask for.

#include "AppServices.h"

#include "UnicodeString.h"

class CDocumentCore;
class CMainFrame;
class CDocTemplate;
class CPaperlyView;

class IAppWindows {
public:
    virtual ~IAppWindows() = default;

    // Before the main window: the command line's information (in window
    // mode only) and the splash when it asks for one.
    virtual void BeginStartup(TBatchCommand command) = 0;
    // The document template, the main frame with its views and, in window
    // mode, the document the command line names (through the application's
    // OpenDocumentFile). Check exceptions pass to the caller.
    virtual void CreateMainWindow(TBatchCommand command) = 0;
    virtual bool HasMainWindow() = 0;
    // Shown, updated and open to dropped files.
    virtual void ShowMainWindow() = 0;
    virtual void EnableMainWindow(bool enable) = 0;
    // The splash and the command line's information are released.
    virtual void EndStartup() = 0;
    // The image library was loaded (its module handle): the window side
    // hands it what it shows through, the wait cursor of long runs.
    virtual void ImageLibraryLoaded(void* /*module*/) {}
    virtual void RunMessageLoop() = 0;
    virtual void DestroyMainWindow() = 0;

    // The window layer's profile ("Mfc" below the application's key) with
    // its recent-file list.
    virtual void LoadProfileSettings(int recentFiles, int displayLength) = 0;
    virtual void SaveProfileSettings() = 0;
    // The window layer's steps when the session ends.
    virtual void EndSession() = 0;
    virtual void AddToRecentFileList(const NObj::CUnicodeString& path) = 0;
    // The entry of the list, 0 the newest; empty past its end.
    virtual NObj::CUnicodeString RecentFile(int /*index*/) { return NObj::CUnicodeString(); }

    // The template's own opening of a form: the document, or none.
    virtual CDocumentCore* OpenDocument(const NObj::CUnicodeString& path) = 0;
    // The main frame's active document; the silent user exception when the
    // frame has no active view.
    virtual CDocumentCore* ActiveDocument() = 0;
    virtual CMainFrame* MainFrame() = 0;
    virtual CDocTemplate* DocTemplate() = 0;
    virtual CPaperlyView* FormView() = 0;
};

// None: the program has no window.
IAppWindows* GetAppWindows();
// Returns the previous one; the caller keeps ownership.
IAppWindows* SetAppWindows(IAppWindows* windows);
