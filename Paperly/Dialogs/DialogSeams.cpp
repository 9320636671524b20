#include "DialogSeams.h"

#include "AboutDialog.h"
#include "BlocksPropertiesSheet.h"
#include "LineFeedFilter.h"
#include "PasswordPrompts.h"
#include "FileDialogs.h"
#include "FindInBlocksDialog.h"
#include "FormDownloadDialog.h"
#include "FormPropertiesSheet.h"
#include "GotoFieldDialog.h"
#include "InsertPagesDialog.h"
#include "NewFormDialog.h"
#include "NewVersionDialog.h"
#include "OptionsSheets.h"
#include "PageDialogs.h"
#include "PageProperties.h"
#include "ReminderDialog.h"
#include "ScriptEditorDialog.h"
#include "ServiceWaitDialog.h"
#include "UserSettingsSheet.h"

#include "FormDialogs.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "HttpRequestHandler.h"
#include "SigningComponent.h"
#include "RequestDialogs.h"
#include "ScanWindowSide.h"
#include "WindowServices.h"
#include "WindowAdapters.h"

#include "DefFunParser.h"

#include "Wnd/Application.h"
#include "Wnd/Document.h"
#include "Wnd/FrameWindow.h"

#include <memory>

using NObj::CArray;
using NObj::CUnicodeString;

namespace {

QWidget* MainWindow()
{
    Wnd::Application* app = Wnd::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

// The form view of the main window's document; null without one.
CPaperlyView* ActiveFormView()
{
    Wnd::Application* app = Wnd::Application::Instance();
    Wnd::FrameWindow* frame = app ? app->MainWindow() : nullptr;
    const auto* doc = frame ? dynamic_cast<const CPaperlyDoc*>(frame->GetActiveDocument()) : nullptr;
    return doc ? dynamic_cast<CPaperlyView*>(doc->GetFormView()) : nullptr;
}

// The view's field properties sheet: made once and kept as the view's child
// for its life; null without a view, or when none was made and make is false.
CBlocksPropertiesSheet* FieldPropertiesOf(CPaperlyView* view, bool make)
{
    if (!view)
        return nullptr;
    auto* sheet = view->findChild<CBlocksPropertiesSheet*>(QString(), Qt::FindDirectChildrenOnly);
    if (!sheet && make)
        sheet = new CBlocksPropertiesSheet(view->GetFormatState(), [view] { view->ApplyFieldProperties(); }, view);
    return sheet;
}

class CFormViewDialogsImpl : public IFormViewDialogs {
public:
    std::unique_ptr<IFindInBlocks> CreateFindInBlocks(IFindInBlocksHost& host) override
    {
        return std::make_unique<CFindInBlocksDialog>(host);
    }
    void ShowBlocksProperties() override
    {
        if (CBlocksPropertiesSheet* sheet = FieldPropertiesOf(ActiveFormView(), true))
            sheet->Open();
    }
    bool IsBlocksPropertiesOpen() const override
    {
        const CBlocksPropertiesSheet* sheet = FieldPropertiesOf(ActiveFormView(), false);
        return sheet && sheet->HasWindow();
    }
    void CloseBlocksProperties() override
    {
        if (CBlocksPropertiesSheet* sheet = FieldPropertiesOf(ActiveFormView(), false))
            sheet->OnCancel();
    }
    void UpdateBlocksProperties() override
    {
        if (CBlocksPropertiesSheet* sheet = FieldPropertiesOf(ActiveFormView(), false); sheet && sheet->HasWindow())
            sheet->UpdatePages();
    }
    bool GotoField(ILayout* layout, IBlock* preselected, IBlock*& chosen) override
    {
        CGotoDialog dialog(layout, preselected, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        chosen = dialog.GetField();
        return true;
    }
};

class CPageDialogsImpl : public IPageDialogs {
public:
    bool GotoPage(const CArray<CUnicodeString>& titles, int current, int& chosen) override
    {
        CGotoPageDlg dialog(titles, current, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        chosen = dialog.GetPage();
        return true;
    }
    bool MovePages(const CArray<CUnicodeString>& titles, int current, bool locked, CArray<int>& order) override
    {
        CMovePagesDlg dialog(titles, current, locked, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        order = dialog.GetOrder();
        return true;
    }
    bool InsertPages(CFormFile& form, CPageTreeModel& tree) override
    {
        CInsertPagesDlg dialog(form, tree, MainWindow());
        return dialog.DoModal() == IDOK;
    }
    bool PageProperties(CPageDef& pageDef, const CArray<CUnicodeString>& groupNames,
                        const CArray<CUnicodeString>& otherPageNames, bool readOnly, bool& imageChanged) override
    {
        CPagePropertiesSheet sheet(pageDef, groupNames, otherPageNames, PageImageInfoOf(pageDef), readOnly,
                                   MainWindow());
        if (sheet.DoModal() != IDOK)
            return false;
        imageChanged = sheet.IsNewlyLinked();
        return true;
    }
};

class CFormSheetsImpl : public IFormSheets {
public:
    bool FormProperties(CFormFile& form, bool readOnly) override
    {
        CFormPropertiesSheet sheet(form, readOnly, MainWindow());
        return sheet.DoModal() == IDOK;
    }
    bool UserProperties(CFormFile& form) override
    {
        CUserPropertiesSheet sheet(form, MainWindow());
        return sheet.DoModal() == IDOK;
    }
    bool ScriptEditor(CFormFile& form, bool readOnly) override
    {
        CScriptEditorDlg editor(MainWindow(), &form, readOnly);
        editor.DoModal();
        return true;
    }
};

class CFileDialogsImpl : public IFileDialogs {
public:
    bool SaveImage(const CUnicodeString& proposedName, CUnicodeString& path) override
    {
        CSaveImageDialog dialog(proposedName, 0, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetFilePath();
        return true;
    }
    bool SaveQWData(const CUnicodeString& proposedName, CUnicodeString& path) override
    {
        CSaveQWDataDialog dialog(proposedName, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetFilePath();
        return true;
    }
    bool SaveTemplate(bool copy, const CUnicodeString& proposed, const CUnicodeString& extension,
                      CUnicodeString& path) override
    {
        const CUnicodeString description = TemplateDescription();
        return copy ? SaveTemplateCopy(path, description, extension, MainWindow())
                    : SaveTemplateAs(path, description, extension, proposed, MainWindow());
    }
    bool SavePackage(const CUnicodeString& proposed, CUnicodeString& path) override
    {
        CSaveXMLDialog dialog(proposed, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetFilePath();
        return true;
    }
    bool OpenImage(CUnicodeString& path) override
    {
        COpenImageDialog dialog(OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetImagePath();
        return true;
    }
    bool OpenQWData(bool multiple, CArray<CUnicodeString>& paths) override
    {
        const uint32_t flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
        COpenQWDataDialog dialog(multiple ? flags | OFN_ALLOWMULTISELECT : flags, MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        paths.SetSize(0);
        if (multiple)
            dialog.GetFilePaths(paths);
        else
            paths.Add(dialog.GetFilePath());
        return true;
    }

private:
    // The document template's filter name.
    static CUnicodeString TemplateDescription()
    {
        Wnd::Application* app = Wnd::Application::Instance();
        Wnd::FrameWindow* frame = app ? app->MainWindow() : nullptr;
        Wnd::SingleDocTemplate* docTemplate = frame ? frame->GetDocTemplate() : nullptr;
        return docTemplate ? Unsup::FromQt(docTemplate->GetDocString(Wnd::SingleDocTemplate::filterName))
                           : CUnicodeString();
    }
};

class CAppDialogsImpl : public IAppDialogs {
public:
    bool NewForm(CUnicodeString& title, int& source, CUnicodeString& functions) override
    {
        CNewFormDlg dialog(MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        title = dialog.GetTitle();
        source = dialog.GetChoice();
        functions = CUnicodeString();
        for (const CVBFunItem& item : dialog.GetFunctions())
            if (item.AutoInclude)
                functions += item.Text + u"\r\n\r\n";
        return true;
    }
    bool PageSource(int& source) override
    {
        CPageSourceDlg dialog(MainWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        source = dialog.GetChoice();
        return true;
    }
    void About() override
    {
        CAboutDialog dialog(MainWindow());
        dialog.DoModal();
    }
    bool HasOptionSheet(int id) const override { return IsOptionSheetCommand(id); }
    bool OptionSheet(int id) override { return RunOptionSheet(id); }
};

class CRequestDialogs : public IRequestDialogs {
public:
    bool AskCheckNow() override
    {
        CReminderDlg dialog(MainWindow());
        dialog.DoModal();
        return dialog.IsCheckRequested();
    }
    void ShowNewVersion(const CUnicodeString& text, const CUnicodeString& address) override
    {
        CUpdateCheckMsgDialog dialog(text, address, MainWindow());
        dialog.DoModal();
    }
    std::unique_ptr<IFormDownload> CreateFormDownload(CHttpCheckFormIdAsynchron& check,
                                                      const CUnicodeString& folder) override
    {
        return std::make_unique<CFormDownLoadingDlg>(check, folder, MainWindow());
    }
    EServiceWait WaitForService(const std::function<bool(int)>& answered, int milliseconds) override
    {
        return WaitForServiceWithProgress(answered, milliseconds, MainWindow());
    }
};

class CTemplateOpening : public IWindowServices {
public:
    explicit CTemplateOpening(IWindowServices& previous) : m_previous(previous) {}
    void EnableMainWindow(bool enable) override { m_previous.EnableMainWindow(enable); }
    bool AskSaveFilePath(const CSaveFileRequest& request, CUnicodeString& path) override
    {
        return m_previous.AskSaveFilePath(request, path);
    }
    bool AskOpenFilePath(const COpenFileRequest& request, CUnicodeString& path) override
    {
        // "*.qwf;*.mptd": the template's extension and what follows it.
        CUnicodeString extension = request.filter;
        if (!extension.IsEmpty() && extension[0] == u'*')
            extension = extension.Mid(1);
        return OpenTemplate(path, request.filterTitle, extension, MainWindow());
    }
    void OpenFile(const CUnicodeString& path) override { m_previous.OpenFile(path); }

private:
    IWindowServices& m_previous;
};

struct CInstalled {
    CFormViewDialogsImpl viewDialogs;
    IFormViewDialogs* previousViewDialogs;
    CPageDialogsImpl pageDialogs;
    IPageDialogs* previousPageDialogs;
    CFormSheetsImpl formSheets;
    IFormSheets* previousFormSheets;
    CFileDialogsImpl fileDialogs;
    IFileDialogs* previousFileDialogs;
    CAppDialogsImpl appDialogs;
    IAppDialogs* previousAppDialogs;
    IRequestDialogs* requestDialogs;
    CRequestDialogs ownRequestDialogs;
    IScanWindows* scanWindows;
    std::unique_ptr<CScanWindowSide> scanSide;
    IWindowServices* windowServices;
    std::unique_ptr<CTemplateOpening> templateOpening;
    TCredentialsPrompt credentialsPrompt;
    TSigningPasswordPrompt signingPrompt;
};

std::unique_ptr<CInstalled> g_installed;

} // namespace

namespace Dialogs {

void InstallDialogs()
{
    if (g_installed)
        return;
    auto installed = std::make_unique<CInstalled>();
    installed->previousViewDialogs = SetFormViewDialogs(&installed->viewDialogs);
    installed->previousPageDialogs = SetPageDialogs(&installed->pageDialogs);
    installed->previousFormSheets = SetFormSheets(&installed->formSheets);
    installed->previousFileDialogs = SetFileDialogs(&installed->fileDialogs);
    installed->previousAppDialogs = SetAppDialogs(&installed->appDialogs);
    installed->requestDialogs = SetRequestDialogs(&installed->ownRequestDialogs);
    installed->scanWindows = &GetScanWindows();
    installed->scanSide = std::make_unique<CScanWindowSide>();
    SetScanWindows(installed->scanSide.get());
    installed->templateOpening = std::make_unique<CTemplateOpening>(GetWindowServices());
    installed->windowServices = SetWindowServices(installed->templateOpening.get());
    installed->credentialsPrompt = SetCredentialsPrompt(&AskHttpCredentials);
    installed->signingPrompt = SetSigningPasswordPrompt(&AskSigningPassword);
    g_installed = std::move(installed);
    InstallLineFeedFilter();
}

void RemoveDialogs()
{
    if (!g_installed)
        return;
    RemoveLineFeedFilter();
    SetCredentialsPrompt(g_installed->credentialsPrompt);
    SetSigningPasswordPrompt(g_installed->signingPrompt);
    SetWindowServices(g_installed->windowServices);
    SetScanWindows(g_installed->scanWindows);
    SetRequestDialogs(g_installed->requestDialogs);
    SetAppDialogs(g_installed->previousAppDialogs);
    SetFileDialogs(g_installed->previousFileDialogs);
    SetFormSheets(g_installed->previousFormSheets);
    SetPageDialogs(g_installed->previousPageDialogs);
    SetFormViewDialogs(g_installed->previousViewDialogs);
    g_installed.reset();
}

} // namespace Dialogs
