#include "PaperlyApp.h"

#include "AppWindows.h"
#include "DocumentCore.h"
#include "HttpUpdateRequest.h"
#include "ImageManager.h"
#include "ImageServices.h"
#include "ShellSettings.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"

#include <cstdio>

using NObj::CUnicodeString;

NObj::CMessage MSG_SH_NO_MAIN_WINDOW(u"MSG_SH_NO_MAIN_WINDOW", 0);

namespace {

constexpr int kWindowLibraryTitle = 0xE000;
constexpr unsigned kNoMessageFilterDebugFlag = 0x100;

void ReportToApplication(const NObj::CException* e)
{
    if (CPaperlyApp* app = GetPaperlyApp())
        app->ReportException(e);
    else
        e->Warning();
}

void WriteToApplicationLog(const CUnicodeString& text)
{
    if (CPaperlyApp* app = GetPaperlyApp())
        app->WriteToLog(text);
}

} // namespace

CUnicodeString CommandLineFile(CUnicodeString line)
{
    line.Trim();
    if (!line.IsEmpty() && line[0] == u'"') {
        line = line.Mid(1);
        const int quote = line.CharPos(u'"');
        if (quote >= 0 && quote == line.Length() - 1)
            line = line.Left(quote);
    }
    return line;
}

CPaperlyApp* GetPaperlyApp()
{
    return dynamic_cast<CPaperlyApp*>(GetNimboApp());
}

CPaperlyApp::CPaperlyApp()
{
    // The settings' dates default to the moment the program starts.
    GetShellSettings();
    SetBatchCommand(bcNone);
    SetExceptionReporter(&ReportToApplication);
    SetLogWriter(&WriteToApplicationLog);
    m_previousFormService = SetFormService(&m_formService);
    ImageManager::SetPreparer(&ImageManager::PrepareImageThroughLibrary);
}

CPaperlyApp::~CPaperlyApp()
{
    m_updateRequest.reset();
    SetFormService(m_previousFormService);
    ImageManager::SetPreparer(nullptr);
    SetLogWriter(nullptr);
    SetExceptionReporter(nullptr);
}

// ---------------------------------------------------------------- settings

void CPaperlyApp::LoadSettings()
{
    GetShellSettings().Load();
    if (IAppWindows* side = windows())
        side->LoadProfileSettings(8, 48);
}

void CPaperlyApp::SaveSettings()
{
    if (IAppWindows* side = windows())
        side->SaveProfileSettings();
    GetShellSettings().Save();
}

void CPaperlyApp::SaveWindowProfile(bool ending)
{
    IAppWindows* side = windows();
    if (side && ending)
        side->EndSession();
}

CUnicodeString CPaperlyApp::GetTitleText()
{
    return GetProgramTitle();
}

// ---------------------------------------------------------------- start-up

bool CPaperlyApp::InitApplicationInstance()
{
    m_exitCode = exitRefused;
    if (!Initialize(u"PaperlyRes", u"PaperlyBrisk", u"Quorvel\\Paperly\\2.5", u"Quorvel Quillet 2.5"))
        return false;
    NObj::LoadStringW(kWindowLibraryTitle, m_windowLibraryName);
    SetAppName(m_windowLibraryName);

    const CUnicodeString line = CommandLineFile(GetCommandLine());
    if (!line.IsEmpty() && !NObj::FileSystem::AccessFile(line, NObj::FileSystem::kExists)) {
        if (!OpenBatchLog())
            return false;
        if (!ParseBatchCommand(GetCommandLine())) {
            CloseBatchLog();
            return false;
        }
    }
    const TBatchCommand command = GetBatchCommand();
    m_withoutWindows = command == bcCheck || command == bcPrint;
    IAppWindows* side = windows();
    struct CStartupEnd {
        IAppWindows* side;
        ~CStartupEnd()
        {
            if (side)
                side->EndStartup();
        }
    } startupEnd{side};
    if (side)
        side->BeginStartup(command);

    NObj::SetDebugFlags(NObj::GetDebugFlags() & ~kNoMessageFilterDebugFlag);
    // Without the image library every image operation fails later.
    try {
        NObj::TModuleHandle image = NObj::LoadModule(u"Image.dll");
        if (image && side)
            side->ImageLibraryLoaded(image);
    } catch (NObj::CException* e) {
        e->Delete();
    }

    try {
        InitSigningComponent();
        if (side)
            side->CreateMainWindow(command);
    } catch (NObj::CCheckException* e) {
        e->Warning();
        e->Delete();
        CloseBatchLog();
        return false;
    }

    // Batch check and print go on without one.
    if (side) {
        if (!side->HasMainWindow()) {
            CloseBatchLog();
            return false;
        }
        side->ShowMainWindow();
    }

    if (command == bcCheck) {
        RunBatchCheck();
        CloseBatchLog();
        return false;
    }
    if (command == bcPrint) {
        RunBatchPrint();
        CloseBatchLog();
        return false;
    }
    StartUpdateCheck();
    if (command == bcOpen) {
        try {
            LoadBatchDocument();
        } catch (NObj::CException* e) {
            ReportException(e);
            e->Delete();
        }
    }
    CloseBatchLog();
    if (!side) {
        const NObj::CString text(MSG_SH_NO_MAIN_WINDOW.UnicodeStr() + u"\n", 65001);
        std::fputs(text.Ptr(), stderr);
        return false;
    }
    m_exitCode = exitCompleted;
    return true;
}

void CPaperlyApp::ExitApplicationInstance()
{
    // Its worker ends before the library does.
    m_updateRequest.reset();
    m_document.reset();
    if (m_signing.IsCreated())
        m_signing.Release();
}

void CPaperlyApp::RunMessageLoop()
{
    if (IAppWindows* side = windows())
        side->RunMessageLoop();
}

bool CPaperlyApp::HasMainWindow()
{
    IAppWindows* side = windows();
    return side && side->HasMainWindow();
}

void CPaperlyApp::DestroyMainWindow()
{
    if (IAppWindows* side = windows())
        side->DestroyMainWindow();
}

void CPaperlyApp::StartUpdateCheck()
{
    if (m_updateRequest)
        return;
    try {
        m_updateRequest = std::make_unique<CHttpUpdateRequest>();
        m_updateRequest->CheckForUpdate(false);
    } catch (NObj::CException* e) {
        ReportException(e);
        e->Delete();
    }
}

bool CPaperlyApp::IsUpdateCheckRunning() const
{
    const uint8_t* flag = GetUpdateCheckInProgressFlag();
    return flag && *flag != 0;
}

void CPaperlyApp::RestartUpdateCheck()
{
    m_updateRequest.reset();
    m_updateRequest = std::make_unique<CHttpUpdateRequest>();
    m_updateRequest->CheckForUpdate(true);
}

bool CPaperlyApp::SelectScanSource()
{
    return ImageManager::SelectScanSource() == NObj::idOk;
}

bool CPaperlyApp::InitSigningComponent()
{
    if (m_signing.IsCreated())
        return true;
    try {
        m_signing.Create();
        const int language = NObj::GetCurrentLanguageCode();
        m_signing.SetLanguage(language == 1 ? "RU" : language == 18 ? "LT" : "EN");
        return true;
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
}

// ---------------------------------------------------------------- documents

CMainFrame* CPaperlyApp::GetMainFrame()
{
    IAppWindows* side = windows();
    CMainFrame* frame = side ? side->MainFrame() : nullptr;
    NOBJ_ASSERT(frame != nullptr);
    return frame;
}

CDocTemplate* CPaperlyApp::GetDocTemplate()
{
    IAppWindows* side = windows();
    CDocTemplate* docTemplate = side ? side->DocTemplate() : nullptr;
    NOBJ_ASSERT(docTemplate != nullptr);
    return docTemplate;
}

CDocumentCore* CPaperlyApp::GetDocument()
{
    if (IAppWindows* side = windows())
        return side->ActiveDocument();
    // Without windows the one document has no frame around it.
    NOBJ_ASSERT(m_document != nullptr);
    return m_document.get();
}

CPaperlyView* CPaperlyApp::GetFormView()
{
    IAppWindows* side = windows();
    // A document without windows has no view.
    NOBJ_ASSERT(side != nullptr);
    return side ? side->FormView() : nullptr;
}

void CPaperlyApp::OpenRecentFile(int index)
{
    IAppWindows* side = windows();
    const CUnicodeString path = side ? side->RecentFile(index) : CUnicodeString();
    if (!path.IsEmpty())
        OpenDocumentFile(path);
}
