#include "ProgramStart.h"

#include "DialogSeams.h"
#include "FormPrinting.h"
#include "HelpSupport.h"
#include "PaperlyApp.h"
#include "ProgramEntry.h"
#include "ProgramWindows.h"
#include "QueuedDispatcher.h"
#include "WindowAdapters.h"

namespace {

// The main window's side with the seams the window program shows through,
// each installed at the step of start-up that makes it possible and taken
// out again when the side goes.
class CWiredWindows : public CProgramWindows {
public:
    explicit CWiredWindows(CPaperlyApp& app) : m_app(app) {}
    ~CWiredWindows() override
    {
        if (!m_installed)
            return;
        SetHelpFilePath(NObj::CUnicodeString());
        Unsup::RemoveLongOperationSink();
        RemoveQueuedRequestDispatcher();
        Dialogs::RemoveDialogs();
    }

    void BeginStartup(TBatchCommand command) override
    {
        // The Qt application and the window layer's own services first: the
        // dialogs go over them.
        CProgramWindows::BeginStartup(command);
        if (m_installed)
            return;
        m_installed = true;
        Dialogs::InstallDialogs();
        // Update checks and form downloads deliver their states on the GUI thread.
        InstallQueuedRequestDispatcher();
        Unsup::InstallLongOperationSink();
        // The interface language is chosen by now, and with it the help file.
        SetHelpFilePath(m_app.GetHelpFilePath());
    }

    // The cursor stays with the module: it may be unloaded before this side
    // goes, and the cursor it holds lives as long as the process.
    void ImageLibraryLoaded(void* module) override { Unsup::InstallImageWaitCursor(module); }

private:
    CPaperlyApp& m_app;
    bool m_installed = false;
};

} // namespace

int StartPaperly(CPaperlyApp& app, int argc, char** argv)
{
    // Batch printing runs without windows too.
    InstallBatchPrinting();
    if (!CMainWindowSide::DisplayAvailable())
        return RunProgram(app, argc, argv);
    CWiredWindows windows(app);
    IAppWindows* previous = SetAppWindows(&windows);
    const int code = RunProgram(app, argc, argv);
    SetAppWindows(previous);
    return code;
}
