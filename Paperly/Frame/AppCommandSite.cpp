/*
 * Carries out the program's commands by passing them to the active document, the main frame, the
 * dialogs and the stored settings. One adapter serves the program as a whole and hands out a
 * second one that wraps the active document; that one is cached and replaced when another document
 * becomes active. The frame and the form view are looked up anew at each use and may be absent, in
 * which case a command does nothing or gives a neutral answer such as false or 0. Most methods
 * only forward, so the rules worth knowing are in the lookups, the cache and the few methods that
 * choose between cases.
 */
#include "AppCommandSite.h"

#include "AppWindows.h"
#include "ContainerView.h"
#include "DocumentRules.h"
#include "FormDialogs.h"
#include "HelpSupport.h"
#include "HttpUpdateRequest.h"
#include "ImageManager.h"
#include "MainFrame.h"
#include "PaperlyApp.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "QWDataParser.h"
#include "ShellSettings.h"
#include "SubmitAddIn.h"
#include "WindowAdapters.h"

#include "FileSystem.h"

#include "Wnd/Application.h"
#include "Wnd/Printing.h"

#include <QWidget>

using NObj::CArray;
using NObj::CString;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// Used by TemplateExtension when the document template gives no extension. The dot is part of it.
constexpr char16_t kFormExtension[] = u".qwf";

QWidget* MainWindow()
{
    // Null before the application object exists; the help, print setup and settings calls below
    // pass the result on unchecked.
    Wnd::Application* app = Wnd::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

CMainFrame* Frame()
{
    // Null when no windows object is registered, so callers must test the result before using it.
    IAppWindows* side = GetAppWindows();
    return side ? side->MainFrame() : nullptr;
}

CPaperlyView* FormView()
{
    CMainFrame* frame = Frame();
    // The form view is reached in two steps: the frame's active view must be a container, and the
    // container's inner view must be a form view. A different kind at either step gives null, just
    // as a missing frame does.
    auto* container = frame ? dynamic_cast<CContainerView*>(frame->GetActiveView()) : nullptr;
    return container ? dynamic_cast<CPaperlyView*>(container->FormView()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- the document

int CPaperlyDocCommands::Mode()
{
    return m_doc.GetFormFile().GetMode();
}

bool CPaperlyDocCommands::IsPublished()
{
    return m_doc.GetFormFile().IsPublished();
}

bool CPaperlyDocCommands::HasPages()
{
    return m_doc.GetFormFile().GetPageDefs().Size() != 0;
}

CUnicodeString CPaperlyDocCommands::FormPath()
{
    return m_doc.GetFormFile().GetPath();
}

CUnicodeString CPaperlyDocCommands::DataPath()
{
    return m_doc.GetFormFile().GetDataFilePath();
}

CUnicodeString CPaperlyDocCommands::Title()
{
    // The qualified call runs CDocumentCore's own GetTitle even if a derived class overrides it.
    // RenewTitle uses GetTitleText instead, so the two need not give the same string.
    return m_doc.CDocumentCore::GetTitle();
}

bool CPaperlyDocCommands::IsSignedData()
{
    return m_doc.IsSignedData();
}

int CPaperlyDocCommands::SignatureState()
{
    // Read from the view, whereas SetSignatureState writes to the document. Without a form view
    // the answer is 0, which a caller can't tell from a real state of 0.
    const CPaperlyView* view = FormView();
    return view ? view->GetSignatureState() : 0;
}

bool CPaperlyDocCommands::CurrentPageHasImage()
{
    CFormFile& form = m_doc.GetFormFile();
    const int current = form.GetCurrentPage();
    // The current page can be -1, as BeginNewForm sets it, so the index is checked before the page
    // is fetched. With three pages, 0 to 2 pass and 3 is refused.
    if (current < 0 || current >= form.GetPageDefs().Size())
        return false;
    return !form.GetPageDef(current).GetImagePath().IsEmpty();
}

CUnicodeString CPaperlyDocCommands::SendTarget()
{
    return m_doc.GetFormFile().GetQWDataCollectServer();
}

void CPaperlyDocCommands::CheckForm()
{
    m_doc.CheckForm();
}

int CPaperlyDocCommands::HighestErrorLevel()
{
    // Starts below 0, so a form without errors gives -1 and one whose worst error has level 0
    // gives 0. Levels 0, 2 and 1 give 2. The list is taken as it stands; CheckForm is not run
    // here.
    int level = -1;
    for (const CFormError& error : m_doc.GetFormFile().GetErrors())
        level = std::max(level, error.level);
    return level;
}

void CPaperlyDocCommands::SetDataFileName(const CUnicodeString& path)
{
    m_doc.SetDataFileName(path);
}

void CPaperlyDocCommands::RenewTitle()
{
    // Works the title text out again and sets it, for use after something that the text depends on
    // has changed.
    m_doc.SetTitle(m_doc.GetTitleText());
}

void CPaperlyDocCommands::ExportData(const CUnicodeString& path)
{
    m_doc.ExportData(path);
}

CUnicodeString CPaperlyDocCommands::DataText()
{
    return m_doc.GetDataText();
}

bool CPaperlyDocCommands::ImportData(const CUnicodeString& path)
{
    return m_doc.ImportData(path);
}

bool CPaperlyDocCommands::UniteData(const CUnicodeString& path)
{
    return m_doc.MergeData(path);
}

void CPaperlyDocCommands::RefreshFormView()
{
    // The same call as UpdateAllViews below, with no view named as the sender. A change to one of
    // the two methods doesn't reach the other.
    m_doc.Wnd::Document::UpdateAllViews(nullptr);
}

void CPaperlyDocCommands::RunCommand(int id)
{
    // Each known command returns from its own case, so only an unknown id gets to the assertion at
    // the end. A new command needs a case here.
    switch (id) {
    case ID_CLEAR_FORM: m_doc.ClearForm(); return;
    case ID_FORM_PROPERTIES: m_doc.EditFormProperties(); return;
    case ID_USER_SETTINGS: m_doc.EditUserSettings(); return;
    case ID_EDIT_SCRIPT: m_doc.EditScript(); return;
    case ID_CHECK_FORM: m_doc.CheckForm(); return;
    case ID_PUBLISH: m_doc.Publish(); return;
    case ID_DELETE_PAGE: m_doc.DeletePage(); return;
    case ID_PAGE_ORDER: m_doc.ChangePageOrder(); return;
    case ID_PAGE_PROPERTIES: m_doc.EditPageProperties(); return;
    case ID_PAGE_VALUES_TO_TEMPLATE: m_doc.CopyPageValuesToTemplate(); return;
    // Both ids lead to the same operation; the document isn't told which of them was chosen.
    case ID_DUPLICATE_PAGE:
    case ID_DUPLICATE_SUBFORM:
        m_doc.DuplicateSubform();
        return;
    case ID_DELETE_SUBFORM: m_doc.DeleteSubform(); return;
    case ID_SUBFORM_DOWN: m_doc.MoveSubformDown(); return;
    case ID_SUBFORM_UP: m_doc.MoveSubformUp(); return;
    case ID_APPLY_PROFILE: m_doc.ApplyProfile(); return;
    // Printing belongs to the container view, which gets the id to tell the three commands apart.
    // Without a container view the command is dropped silently.
    case ID_PRINT:
    case ID_PRINT_DIRECT:
    case ID_PRINT_PREVIEW:
        if (IContainerView* container = m_doc.GetContainerView())
            container->RunPrintCommand(id);
        return;
    default:
        NOBJ_ASSERT(false);
    }
}

void CPaperlyDocCommands::UpdateAllViews()
{
    m_doc.Wnd::Document::UpdateAllViews(nullptr);
}

bool CPaperlyDocCommands::SaveModified()
{
    return m_doc.SaveModified();
}

void CPaperlyDocCommands::DeleteContents()
{
    m_doc.DeleteContents();
}

void CPaperlyDocCommands::SaveForm(const CUnicodeString& path)
{
    m_doc.SaveFormFile(path);
}

void CPaperlyDocCommands::SetPathName(const CUnicodeString& path)
{
    m_doc.SetPathName(path);
}

void CPaperlyDocCommands::SaveAsPackage(const CUnicodeString& path)
{
    m_doc.SaveAsPackage(path);
}

bool CPaperlyDocCommands::MakeEditable()
{
    return m_doc.EditPublishedForm();
}

bool CPaperlyDocCommands::InsertFile(const CUnicodeString& path)
{
    return m_doc.InsertFile(path);
}

void CPaperlyDocCommands::InsertPageCopy()
{
    m_doc.InsertPages();
}

void CPaperlyDocCommands::SetPageSource(const CUnicodeString& path)
{
    m_doc.SetPageSource(path);
}

void CPaperlyDocCommands::BeginNewForm(const CUnicodeString& title, const CUnicodeString& script)
{
    // The page index is cleared first, so that by the time the mode changes the form no longer
    // points at a page. CurrentPageHasImage answers false from then on, until a page is chosen.
    m_doc.GetFormFile().SetCurrentPage(-1);
    m_doc.SetMode(CFormFile::modeDefinition);
    m_doc.SetTitle(title);
    m_doc.GetFormFile().SetScript(script);
}

bool CPaperlyDocCommands::SignData(CString& signedData)
{
    return m_doc.SignData(signedData);
}

void CPaperlyDocCommands::SaveDataBytes(const CUnicodeString& path, const CString& bytes)
{
    m_doc.SaveDataBytes(path, bytes);
}

void CPaperlyDocCommands::SetSignatureState(int state)
{
    // Named through CDocumentCore so that its own version runs and no override of a derived class
    // does.
    m_doc.CDocumentCore::SetSignatureState(state);
}

void CPaperlyDocCommands::SendData(const CString& bytes, const CString& target)
{
    m_doc.SendData(bytes, target);
}

void CPaperlyDocCommands::ShowSignatureInfo(const CString& bytes)
{
    m_doc.ShowSignatureInfo(bytes);
}

void CPaperlyDocCommands::RunScriptProcedure(const CUnicodeString& name)
{
    m_doc.RunScriptProcedure(name);
}

void CPaperlyDocCommands::ShowDocumentPane()
{
    CMainFrame* frame = Frame();
    // Shows the pane and never hides it. An active view that is not a container is left alone.
    if (auto* container = frame ? dynamic_cast<CContainerView*>(frame->GetActiveView()) : nullptr)
        container->ShowDocumentPane(true);
}

// ---------------------------------------------------------------- the program

IAppDocument* CPaperlyAppCommandSite::Document()
{
    CMainFrame* frame = Frame();
    auto* document = frame ? dynamic_cast<CPaperlyDoc*>(frame->GetActiveDocument()) : nullptr;
    if (!document) {
        // The adapter and the remembered address are cleared together. If m_adapted kept the old
        // address, a later document placed at that same address would pass for the known one, and
        // the caller would get null for it.
        m_document.reset();
        m_adapted = nullptr;
        return nullptr;
    }
    // Documents are told apart by address. While the same one is active the adapter is kept, so
    // pointers handed out earlier still work.
    if (document != m_adapted) {
        m_document = std::make_unique<CPaperlyDocCommands>(*document);
        m_adapted = document;
    }
    return m_document.get();
}

void CPaperlyAppCommandSite::WindowLibraryCommand(int id)
{
    switch (id) {
    case ID_HELP_TOPICS:
        HtmlWinHelp(MainWindow(), 0, helpFinder);
        return;
    // The key and the context command both open the help index; neither passes on a topic.
    case ID_HELP_KEY:
    case ID_CONTEXT_HELP:
        HtmlWinHelp(MainWindow(), 0, helpIndex);
        return;
    case ID_PRINT_SETUP:
        Wnd::DoPrintSetup(MainWindow());
        return;
    default:
        NOBJ_ASSERT(false);
        return;
    }
}

void CPaperlyAppCommandSite::OpenFormWithDialog()
{
    m_app.OpenFileWithDialog();
}

bool CPaperlyAppCommandSite::NewDocument()
{
    CMainFrame* frame = Frame();
    Wnd::SingleDocTemplate* docTemplate = frame ? frame->GetDocTemplate() : nullptr;
    // The empty path asks the template for a new document instead of a file. A missing frame, a
    // missing template and a failed creation all give false.
    return docTemplate && docTemplate->OpenDocumentFile(QString()) != nullptr;
}

void CPaperlyAppCommandSite::FocusFormView()
{
    if (CMainFrame* frame = Frame())
        frame->FocusActiveView();
}

void CPaperlyAppCommandSite::CloseModelessDialogs()
{
    // The Find dialog is reached through the form view, the properties dialog through an object of
    // its own. The second is therefore closed even when there is no form view.
    if (CPaperlyView* view = FormView())
        view->CloseFindDialog();
    IFormViewDialogs& dialogs = GetFormViewDialogs();
    if (dialogs.IsBlocksPropertiesOpen())
        dialogs.CloseBlocksProperties();
}

void CPaperlyAppCommandSite::RefreshFindDialog()
{
    // Called for its effect as well as its answer: it brings m_adapted in line with the active
    // document. Using m_adapted without this call could reach a document that is no longer the
    // active one.
    if (Document())
        m_adapted->AfterOpen();
}

bool CPaperlyAppCommandSite::AskNewForm(CUnicodeString& title, int& source, CUnicodeString& functions)
{
    return GetAppDialogs().NewForm(title, source, functions);
}

bool CPaperlyAppCommandSite::AskPageSource(int& source)
{
    return GetAppDialogs().PageSource(source);
}

bool CPaperlyAppCommandSite::AskImagePath(CUnicodeString& path)
{
    return GetFileDialogs().OpenImage(path);
}

bool CPaperlyAppCommandSite::AskDataPaths(bool multiple, CArray<CUnicodeString>& paths)
{
    return GetFileDialogs().OpenQWData(multiple, paths);
}

bool CPaperlyAppCommandSite::AskDataSavePath(const CUnicodeString& proposed, CUnicodeString& path)
{
    return GetFileDialogs().SaveQWData(proposed, path);
}

bool CPaperlyAppCommandSite::AskTemplatePath(bool copy, const CUnicodeString& proposed, CUnicodeString& path)
{
    // The extension is looked up at each call, so the dialog follows the document template in use
    // at that moment.
    return GetFileDialogs().SaveTemplate(copy, proposed, TemplateExtension(), path);
}

bool CPaperlyAppCommandSite::AskPackagePath(const CUnicodeString& proposed, CUnicodeString& path)
{
    return GetFileDialogs().SavePackage(proposed, path);
}

bool CPaperlyAppCommandSite::AskFormPath(CUnicodeString& path)
{
    return m_app.AskFormPath(path);
}

CUnicodeString CPaperlyAppCommandSite::TemplateExtension()
{
    CMainFrame* frame = Frame();
    if (Wnd::SingleDocTemplate* docTemplate = frame ? frame->GetDocTemplate() : nullptr) {
        // The template's own filter extension comes first. An empty one counts as none, so the
        // result is never an empty string.
        const CUnicodeString extension = FromQt(docTemplate->GetDocString(Wnd::SingleDocTemplate::filterExt));
        if (!extension.IsEmpty())
            return extension;
    }
    return CUnicodeString(kFormExtension);
}

void CPaperlyAppCommandSite::ShowAbout()
{
    GetAppDialogs().About();
}

bool CPaperlyAppCommandSite::RunSheet(int id)
{
    return GetAppDialogs().OptionSheet(id);
}

bool CPaperlyAppCommandSite::HasSheet(int id)
{
    return GetAppDialogs().HasOptionSheet(id);
}

bool CPaperlyAppCommandSite::ScanImage(CUnicodeString& path)
{
    // The caller's path is overwritten even when the scan gives nothing; it is then empty and the
    // answer is false.
    path = ImageManager::ScanImage();
    return !path.IsEmpty();
}

void CPaperlyAppCommandSite::SetScanning(bool scanning)
{
    // The two flags run opposite ways: scanning sets m_scanActive to 1 and commandsEnabled to 0,
    // and ending it swaps them. Each start needs its matching end, or the frame's commands stay
    // disabled. Without a frame only the program's flag changes.
    m_app.m_scanActive = scanning ? 1 : 0;
    if (CMainFrame* frame = Frame())
        frame->commandsEnabled = scanning ? 0 : 1;
}

bool CPaperlyAppCommandSite::SelectScanSource()
{
    return m_app.SelectScanSource();
}

void CPaperlyAppCommandSite::AddToRecentFileList(const CUnicodeString& path)
{
    m_app.AddToRecentFileList(path);
}

void CPaperlyAppCommandSite::OpenRecentFile(int index)
{
    m_app.OpenRecentFile(index);
}

bool CPaperlyAppCommandSite::HasRecentFile(int index)
{
    IAppWindows* side = GetAppWindows();
    // An empty entry means there is no file at that index, and so does a missing windows object.
    return side && !side->RecentFile(index).IsEmpty();
}

bool CPaperlyAppCommandSite::LoadDataFile(const CUnicodeString& path, bool& loaded)
{
    // Two separate results: the return value, and loaded, which the program fills in. Neither is
    // interpreted here.
    return m_app.LoadDataFile(path, loaded);
}

bool CPaperlyAppCommandSite::OpenDocumentFile(const CUnicodeString& path)
{
    return m_app.OpenDocumentFile(path) != nullptr;
}

CUnicodeString CPaperlyAppCommandSite::ReadDataFormId(const CUnicodeString& path)
{
    return CQWDataParser().ReadFormDefId(path);
}

CUnicodeString CPaperlyAppCommandSite::FindNewestForm(const CUnicodeString& pattern, const CUnicodeString& formDefId)
{
    // The leading colons are needed. Without them the name would find this method, which takes the
    // same arguments, and it would call itself without end.
    return ::FindNewestForm(pattern, formDefId);
}

int CPaperlyAppCommandSite::FormVersionKind(const CUnicodeString& form, const CUnicodeString& formDefId)
{
    // Only the kind is passed on; the rest of what was read about the version is dropped.
    return ReadFormVersion(form, formDefId).kind;
}

void CPaperlyAppCommandSite::RememberDataFolder(const CUnicodeString& folder)
{
    ShellSettings& settings = GetShellSettings();
    // A fixed data path wins: the folder is then ignored. Otherwise it changes only the settings
    // in memory, and SaveShellSettings is what stores them.
    if (settings.QWDataPathFixed == 0)
        settings.SaveQWDataPath = folder;
}

void CPaperlyAppCommandSite::Submit(const CUnicodeString& dataText)
{
    // A new add-in object for each submission, gone when the call returns, so nothing carries over
    // to the next one.
    CSubmitAddIn addIn;
    addIn.Submit(dataText);
}

bool CPaperlyAppCommandSite::DocumentPaneShown()
{
    return GetShellSettings().DocumentPaneDisplay != 0;
}

void CPaperlyAppCommandSite::SaveShellSettings()
{
    GetShellSettings().Save();
}

void CPaperlyAppCommandSite::BroadcastShellSettings()
{
    BroadcastShellSettingsUpdate(MainWindow());
}

void CPaperlyAppCommandSite::ClearFirstLineFeedDialog()
{
    m_app.m_firstLineFeedDialog = nullptr;
}

// The function called is the global one with three arguments, hence the colons: the plain name
// would find this method, which takes only one, and would not compile.
void CPaperlyAppCommandSite::ShowHelpTopic(const CUnicodeString& topic)
{
    ::ShowHelpTopic(MainWindow(), topic, nullptr);
}

bool CPaperlyAppCommandSite::UpdateCheckRunning()
{
    return m_app.IsUpdateCheckRunning();
}

void CPaperlyAppCommandSite::StartUpdateCheck()
{
    // Makes the call whether or not a check is under way. A caller for whom that matters asks
    // UpdateCheckRunning first.
    m_app.RestartUpdateCheck();
}
