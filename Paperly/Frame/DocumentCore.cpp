#include "DocumentCore.h"
#include "DocumentRules.h"
#include "ShellMessages.h"

#include "AppServices.h"
#include "EventManager.h"
#include "ImageServices.h"
#include "OLEObjects.h"
#include "PaperlyApp.h"
#include "QWDataNames.h"
#include "QWDataParser.h"
#include "QwMessages.h"
#include "XmlDom.h"
#include "ScriptRunner.h"
#include "SigningComponent.h"

#include "Exceptions.h"
#include "FileSystem.h"

using NObj::CUnicodeString;

NObj::CError ERR_CANT_OPEN_DOCUMENT(u"ERR_CANT_OPEN_DOCUMENT", 0, u"The document cannot be opened.");
NObj::CMessage MSG_QW_OPENING_FILE(u"MSG_QW_OPENING_FILE", 0);
NObj::CMessage MSG_QW_IMOPRTING_DATA(u"MSG_QW_IMOPRTING_DATA", 0);
NObj::CMessage QW_MSG_START_CHECK_FORM(u"QW_MSG_START_CHECK_FORM", 0);

namespace {

IDocumentViews& NoViews()
{
    static IDocumentViews views;
    return views;
}

// The text with every line break taken out, so that lines run together.
CUnicodeString JoinedLines(CUnicodeString text)
{
    for (int at; (at = text.Find(u"\r\n")) >= 0;)
        text.StrDel(at, 2);
    return text;
}

// A fired change handler runs in the application's active document.
void RunInActiveDocument(const DispReffer& handler)
{
    CPaperlyApp* app = GetPaperlyApp();
    if (!NOBJ_ASSERT(app != nullptr))
        return;
    if (CDocumentCore* document = app->GetDocument())
        document->FireChangeHandler(handler);
}

} // namespace

CDocumentCore::CDocumentCore(CDSCDllWraper* signing) : m_signing(signing), m_views(&NoViews())
{
    m_form.LoadUserProfile();
    SetChangeHandlerHost(&RunInActiveDocument);
}

CDocumentCore::~CDocumentCore() = default;

void CDocumentCore::SetViews(IDocumentViews* views)
{
    m_views = views ? views : &NoViews();
}

// ---------------------------------------------------------------- opening

bool CDocumentCore::OnOpenDocument(const CUnicodeString& path)
{
    if (!NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists))
        return false;
    DeleteContents();
    SetPathName(CUnicodeString());
    SetTitle(Views().DefaultTitle());
    if (!OpenFormFile(path, true))
        NObj::GenerateCheck(ERR_CANT_OPEN_DOCUMENT);
    return true;
}

bool CDocumentCore::OpenFormFile(const CUnicodeString& path, bool refusePictures)
{
    SetSignatureState(0);
    CLongOperation operation(MSG_QW_OPENING_FILE.UnicodeStr(), true);
    NOBJ_ASSERT(NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists));
    if (m_form.Open(path, refusePictures)) {
        SetMode(CFormFile::modeFilling);
        UpdateRenderSystem();
        Views().UpdateAllViews();
        RefreshErrorList();
        Views().RebuildDocumentPane();
        return true;
    }
    SetTitle(Views().DefaultTitle());
    UpdateRenderSystem();
    Views().UpdateAllViews();
    RefreshErrorList();
    return false;
}

void CDocumentCore::DeleteContents()
{
    // The renderer's boxes refer to the form's fields.
    Views().ReleaseRenderSystem();
    m_form.Clear();
    SetTitle(Views().DefaultTitle());
    UpdateRenderSystem();
    Views().UpdateAllViews();
    RefreshErrorList();
    Views().RebuildDocumentPane();
}

void CDocumentCore::UpdateRenderSystem()
{
    Views().UpdateRenderSystem();
}

CUnicodeString CDocumentCore::GetTitleText() const
{
    return ::GetTitleText(m_form, m_signedData);
}

void CDocumentCore::SetDataFileName(const CUnicodeString& path)
{
    m_form.SetDataFilePath(path);
}

// ---------------------------------------------------------------- modes and checks

void CDocumentCore::SetMode(int mode)
{
    if (mode == m_form.GetMode())
        return;
    if (mode == CFormFile::modeFilling)
        Views().StorePageTree();
    // The renderer's boxes refer to the pages' fields, which the switch replaces.
    Views().ReleaseRenderSystem();
    m_form.SetMode(mode);
    RefreshErrorList();
    Views().RebuildDocumentPane();
    UpdateRenderSystem();
    Views().UpdateAllViews();
    if (mode == CFormFile::modeFilling) {
        // Registrations of the previous filling belong to it.
        GetEventManager().RemoveAllHandlers();
        startFilling();
    }
}

void CDocumentCore::startFilling()
{
    // The one look at the script while it fills: a syntax error is reported
    // here, once, and stays in the list; what the commands ask of the
    // script later is noted now, so the idle passes parse nothing.
    bool parses = false;
    {
        const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(m_form, m_form.GetScript());
        parses = runner->ParseOnly(nullptr, nullptr);
    }
    if (!parses) {
        m_form.SetStoredExportInstructionsUsed(true);
        RefreshErrorList();
        return;
    }
    if (ScriptProcedureExists(CUnicodeString(u"OnInit")))
        RunScriptProcedure(CUnicodeString(u"OnInit"));
    m_form.SetStoredExportInstructionsUsed(!ScriptProcedureExists(CUnicodeString(u"OnExportToExcel")));
}

void CDocumentCore::CheckForm()
{
    if (!NOBJ_ASSERT(m_form.GetMode() == CFormFile::modeFilling))
        return;
    if (GetBatchCommand() == bcPrint)
        WriteToLog(QW_MSG_START_CHECK_FORM.UnicodeStr());
    RunFormChecks(true);
    Views().UpdateAllViews();
    RefreshErrorList();
    ResetDefaultDecimalSeparator(CUnicodeString());
    Views().DestroyActiveEditor();
}

void CDocumentCore::RunFormChecks(bool clearExportInstructions)
{
    m_form.ClearErrors();
    if (clearExportInstructions)
        m_form.GetExportInstructions().DeleteAll();
    {
        const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(m_form, m_form.GetScript());
        runner->Run(CUnicodeString(u"Main"));
    }
    m_form.CheckFields();
}

int CDocumentCore::RunScriptProcedure(const CUnicodeString& name)
{
    m_form.ClearErrors();
    bool ran = false;
    {
        const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(m_form, m_form.GetScript());
        ran = runner->Run(name);
    }
    Views().UpdateAllViews();
    RefreshErrorList();
    ResetDefaultDecimalSeparator(CUnicodeString());
    return ran ? 1 : 0;
}

void CDocumentCore::FireChangeHandler(const DispReffer& handler)
{
    m_form.ClearErrors();
    m_form.SelectError(-1);
    // Among the pages of a repeatable template the handler learns which copy.
    int pageNumber = 1;
    const int current = m_form.GetCurrentPage();
    if (current >= 0 && current < m_form.GetDocumentPages().Size()) {
        const int pageDef = m_form.GetDocumentPages()[current].GetPageDefIndex();
        if (m_form.GetPageDefs()[pageDef].GetMaxOccur() != 1)
            for (int p = 0; p < current; ++p)
                pageNumber += m_form.GetDocumentPages()[p].GetPageDefIndex() == pageDef;
    }
    {
        const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(m_form, m_form.GetScript());
        runner->CallChangeHandler(handler.handler, handler.templateName, pageNumber, handler.fieldName,
                                  handler.ex != 0);
    }
    m_form.CheckFields();
    Views().UpdateAllViews();
    RefreshErrorList();
    ResetDefaultDecimalSeparator(CUnicodeString());
}

bool CDocumentCore::ScriptProcedureExists(const CUnicodeString& name)
{
    return CreateScriptRunner(m_form, m_form.GetScript())->HasProcedure(name);
}

bool CDocumentCore::HasOnlyWarnings() const
{
    return ::HasOnlyWarnings(m_form.GetErrors());
}

void CDocumentCore::RefreshErrorList()
{
    for (const CFormError& error : m_form.GetErrors())
        WriteToLog(u"\t\t" + (error.level != CFormError::Warning ? MSG_QW_ERROR : MSG_QW_WARNING).UnicodeStr() +
                   JoinedLines(error.message) + u"\r\n");
    Views().RefreshErrorList();
}

// ---------------------------------------------------------------- data

bool CDocumentCore::importFrame(const std::function<void(CQWDataParser&)>& read)
{
    CLongOperation operation(MSG_QW_IMOPRTING_DATA.UnicodeStr(), true);
    CQWDataParser reader;
    m_form.SetCurrentPage(-1);
    UpdateRenderSystem();
    bool done = true;
    try {
        m_form.SetDocumentPageTree(CPageGroupTree());
        read(reader);
    } catch (NObj::CException* e) {
        // In batch mode the failure reaches the log, not only a box.
        ReportException(e);
        e->Delete();
        done = false;
    }
    m_form.SetCurrentPage(m_form.GetDocumentPages().Size() ? 0 : -1);
    UpdateRenderSystem();
    Views().UpdateAllViews();
    return done;
}

bool CDocumentCore::ImportData(const CUnicodeString& path)
{
    return importFrame([&](CQWDataParser& reader) {
        if (reader.LoadData(path, m_form) == 0)
            Views().RebuildPageTree();
        else if (m_form.GetDocumentPageTree().GetRoot())
            Views().BuildPageTreeFromDocumentTree();
    });
}

bool CDocumentCore::TransferData(const CUnicodeString& path)
{
    return importFrame([&](CQWDataParser& reader) {
        reader.TransferData(path, m_form);
        Views().RebuildPageTree();
    });
}

CDSCDllWraper* CDocumentCore::Signing() const
{
    return m_signing && m_signing->IsCreated() ? m_signing : nullptr;
}

int CDocumentCore::VerifySignature(const CUnicodeString& path, NObj::CString& content, int& verdict)
{
    if (!Signing())
        return 0;
    return m_signing->VerifySignature(path, content, verdict) ? 1 : 0;
}

void CDocumentCore::SetSignatureState(int state)
{
    m_signedData = state != 0;
    Views().SetSignatureState(state);
}

// ---------------------------------------------------------------- rules

bool TestImportQWData(const CUnicodeString& path)
{
    // Any other document is refused at its first tag: a form is not read
    // whole to learn that it is no data.
    if (Xml::ReadDocumentElementName(Utf16(path)) != QWData::QWData)
        return false;
    CLongOperation operation(MSG_QW_IMOPRTING_DATA.UnicodeStr(), true);
    try {
        CFormFile probe;
        probe.Publish();
        probe.SetMode(CFormFile::modeFilling);
        CQWDataParser().LoadData(path, probe);
        return true;
    } catch (NObj::CCheckException* e) {
        // Filled data of another form are filled data.
        const bool otherForm = &e->Error() == &ERR_QW_ANOTHER_FORM_DEF_ID;
        e->Delete();
        return otherForm;
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
}
