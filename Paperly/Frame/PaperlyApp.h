#pragma once
// The program's application object: start-up in its order with every
// failure path, the batch mode with its log, the opening of forms and filled
// data, and shut-down. One lives for the program's whole run.

#include "AppServices.h"
#include "AppWindows.h"
#include "HttpFormService.h"
#include "LogFile.h"
#include "NimboApp.h"
#include "SigningComponent.h"

#include "Time.h"
#include "UnicodeString.h"

#include <functional>
#include <memory>

class CDocumentCore;
class CHttpUpdateRequest;
class CMainFrame;
class CDocTemplate;
class CPaperlyView;

extern NObj::CMessage MSG_SH_NO_MAIN_WINDOW;

// Exit codes. The window layer would answer 0 whatever happened; a batch
// run tells its caller how far it came.
enum : int {
    exitCompleted = 0,     // the command ran to its end; the log holds what the check found
    exitRefused = 1,       // command line or log refused, or no main window
    exitNotLoaded = 2,     // the form or the data did not load
    exitNotCompleted = 3,  // the check or the print did not complete
};

// What reading a form file against a form identifier tells.
struct TFormVersion {
    enum TKind : int { older = 0, same = 1, unrelated = 2 };
    int kind = unrelated;
    // Year, month, day of week and day; all zero when not known.
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
};

TFormVersion ReadFormVersion(const NObj::CUnicodeString& formPath, const NObj::CUnicodeString& formDefId);
// The newest related form among the files matching pattern (a folder and a
// name pattern such as "*.mptd"); empty when none.
NObj::CUnicodeString FindNewestForm(const NObj::CUnicodeString& pattern, const NObj::CUnicodeString& formDefId);
// The absolute form of a path.
NObj::CUnicodeString GetLongPath(const NObj::CUnicodeString& path);

class CPaperlyApp : public CNimboApp {
public:
    CPaperlyApp();
    ~CPaperlyApp() override;

    // ---- own operations
    void LoadSettings() override;
    void SaveSettings() override;
    NObj::CUnicodeString GetTitleText() override;
    bool InitApplicationInstance() override;
    void ExitApplicationInstance() override;
    virtual bool OpenFileWithDialog();

    // ---- documents
    CMainFrame* GetMainFrame();
    CDocTemplate* GetDocTemplate();
    CDocumentCore* GetDocument();
    CPaperlyView* GetFormView();
    CDocumentCore* OpenDocumentFile(const NObj::CUnicodeString& path);
    void AddToRecentFileList(const NObj::CUnicodeString& path);
    // The entry of the recent-file list (0 the newest), opened.
    void OpenRecentFile(int index);
    // False only when signed data of an older form version were refused.
    bool LoadDataFile(const NObj::CUnicodeString& path, bool& loaded);
    bool AskFormPath(NObj::CUnicodeString& path);
    bool UnpackGzipFile(const NObj::CUnicodeString& source, const NObj::CUnicodeString& target);

    // ---- batch mode
    TBatchCommand GetBatchCommand() const { return ::GetBatchCommand(); }
    const NObj::CUnicodeString& GetBatchFormPath() const { return m_batchFormPath; }
    const NObj::CUnicodeString& GetBatchDataPath() const { return m_batchDataPath; }
    bool OpenBatchLog();
    void CloseBatchLog();
    bool ParseBatchCommand(const NObj::CUnicodeString& line);
    bool LoadBatchDocument();
    void WriteToLog(const NObj::CUnicodeString& text);
    void ReportException(const NObj::CException* e);
    // The log's full path.
    static NObj::CUnicodeString GetLogPath();

    // ---- services
    bool InitSigningComponent();
    // The scanner chosen in its dialog, remembered for later scans; false
    // when the user chose none.
    bool SelectScanSource();
    // The request of the last update check; none before start-up made one.
    CHttpUpdateRequest* GetUpdateRequest() { return m_updateRequest.get(); }
    // While a check waits for its answer; a request that is done or was
    // never sent (no check due) is not running.
    bool IsUpdateCheckRunning() const;
    // The user's check: the last request goes (its worker stops) and a new
    // one takes its place.
    void RestartUpdateCheck();
    CDSCDllWraper& GetSigningComponent() { return m_signing; }
    // Set while the application's own commands scan a page.
    int m_scanActive = 0;

protected:
    void RunMessageLoop() override;
    bool HasMainWindow() override;
    void DestroyMainWindow() override;
    void SaveWindowProfile(bool ending) override;

private:
    // The main window's side; none in batch check and print, which never
    // ask for a window.
    IAppWindows* windows() const { return m_withoutWindows ? nullptr : GetAppWindows(); }
    // Step 17's request for a newer program, on the schedule of the shell
    // settings; nothing of it can end start-up.
    void StartUpdateCheck();
    // Batch check and print: the document loads, then the work; the
    // exit code says how far it came.
    void RunBatchCheck();
    void RunBatchPrint();
    void runBatchWork(const std::function<bool(CDocumentCore&)>& work);
    static bool extractBatchValue(const NObj::CUnicodeString& line, int from, int to, NObj::CUnicodeString& value);
    // The document of a form opened through the template, or the
    // window-less document.
    CDocumentCore* openThroughTemplate(const NObj::CUnicodeString& path);
    CDocumentCore* openDocumentFile(const NObj::CUnicodeString& path);

    CLogFile m_log;
    NObj::CUnicodeString m_batchFormPath;
    NObj::CUnicodeString m_batchDataPath;
    CDSCDllWraper m_signing;
    CHttpFormService m_formService;
    IFormService* m_previousFormService = nullptr;
    std::unique_ptr<CHttpUpdateRequest> m_updateRequest;
    bool m_withoutWindows = false;
    // The one document while there is no window side, from the first open on.
    std::unique_ptr<CDocumentCore> m_document;
    // The application name of the window layer's own boxes, kept until exit.
    NObj::CUnicodeString m_windowLibraryName;
};

// The program's application object.
CPaperlyApp* GetPaperlyApp();
// The command line after one pair of surrounding quotes went: in window mode
// the form to open.
NObj::CUnicodeString CommandLineFile(NObj::CUnicodeString line);
