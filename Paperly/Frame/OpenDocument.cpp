// Opening a form or a filled-data file as the document: the data find their
// form by its identifier, the newest version of it beside them, and are
// loaded, transferred or refused.

#include "PaperlyApp.h"

#include "AppWindows.h"
#include "DocumentCore.h"
#include "FormDateBlock.h"
#include "FormService.h"
#include "MPTDParser.h"
#include "ParsedFiles.h"
#include "QWDataParser.h"
#include "ShellMessages.h"
#include "ShellSettings.h"
#include "WindowServices.h"

#include "Exceptions.h"
#include "File.h"
#include "FileSystem.h"
#include "MessageHandlers.h"
#include "TempFile.h"

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_CANNOT_OPEN_DIRECTORY(u"MSG_QW_CANNOT_OPEN_DIRECTORY", 0);
NObj::CMessage MSG_QW_SIGNED_OLD_QWDATA(u"MSG_QW_SIGNED_OLD_QWDATA", 0);
NObj::CMessage MSG_SH_DOCUMENT_FILES_FILTER(u"MSG_SH_DOCUMENT_FILES_FILTER", 0);

namespace {

using NObj::FileSystem::GetDrivePath;

// The content of signed data, for the readers: a file of its own that only
// this user may read, deleted on every path.
class CSignedContent {
public:
    CSignedContent() = default;
    ~CSignedContent()
    {
        if (!m_path.IsEmpty())
            NObj::TempFile::Delete(m_path);
    }
    CSignedContent(const CSignedContent&) = delete;
    CSignedContent& operator=(const CSignedContent&) = delete;

    const CUnicodeString& Write(const NObj::CString& content)
    {
        m_path = NObj::TempFile::New(u"sig");
        // Written into the new file itself, which keeps its mode.
        NObj::CFile file(m_path, NObj::ofWrite | NObj::ofCreate | NObj::ofNoTruncate);
        file.Write(content.Ptr(), content.Length());
        file.Close();
        return m_path;
    }
    bool IsUsed() const { return !m_path.IsEmpty(); }

private:
    CUnicodeString m_path;
};

// "YYYY-MM-DD" into the version's date.
void SetDate(TFormVersion& version, const NObj::SYSTEMTIME& date)
{
    version.year = date.wYear;
    version.month = date.wMonth;
    version.dayOfWeek = date.wDayOfWeek;
    version.day = date.wDay;
}

bool IsNewer(const TFormVersion& a, const TFormVersion& b)
{
    if (a.year != b.year)
        return a.year > b.year;
    if (a.month != b.month)
        return a.month > b.month;
    return a.day > b.day;
}

void StoreFolder(CUnicodeString& setting, int fixed, const CUnicodeString& path)
{
    if (!fixed)
        setting = GetDrivePath(path);
}

} // namespace

// ---------------------------------------------------------------- form versions

TFormVersion ReadFormVersion(const CUnicodeString& formPath, const CUnicodeString& formDefId)
{
    MPTDParser parser;
    parser.Load(formPath);
    TFormVersion version;
    if (parser.GetFormDefId() == formDefId) {
        version.kind = TFormVersion::same;
        SetDate(version, parser.GetCreatedOn());
        return version;
    }
    NObj::CArray<CUnicodeString> history;
    parser.FindHistoryItem(history, formDefId);
    if (history.Size() < 2)
        return version;
    version.kind = TFormVersion::older;
    SetDate(version, ParseIsoDate(history[1]));
    return version;
}

CUnicodeString FindNewestForm(const CUnicodeString& pattern, const CUnicodeString& formDefId)
{
    const CUnicodeString folder = GetDrivePath(pattern);
    NObj::CArray<NObj::FileSystem::CFileEntry> entries;
    try {
        // In name order, so that equal dates resolve alike on every file system.
        NObj::FileSystem::FindFiles(folder, NObj::FileSystem::GetNameExt(pattern), entries);
    } catch (NObj::CException* e) {
        e->Delete();
        return CUnicodeString();
    }
    CUnicodeString newest;
    TFormVersion kept;
    for (const NObj::FileSystem::CFileEntry& entry : entries) {
        if (entry.attributes & NObj::faDirectory)
            continue;
        const CUnicodeString path = folder + entry.name;
        TFormVersion version;
        try {
            version = ReadFormVersion(path, formDefId);
        } catch (NObj::CException* e) {
            // A file that is no form does not stop the search.
            e->Delete();
            continue;
        }
        if (version.kind != TFormVersion::unrelated && IsNewer(version, kept)) {
            kept = version;
            newest = path;
        }
    }
    return newest;
}

CUnicodeString GetLongPath(const CUnicodeString& path)
{
    CUnicodeString full = path;
    NObj::FileSystem::MakeFullPath(full);
    return full;
}

// ---------------------------------------------------------------- opening

CDocumentCore* CPaperlyApp::OpenDocumentFile(const CUnicodeString& path)
{
    // Each file the opening looks at is read once.
    CParsedFilesScope reading;
    try {
        return openDocumentFile(path);
    } catch (NObj::CCheckException* e) {
        // The form file reported why it could not open.
        if (&e->Error() != &ERR_CANT_OPEN_DOCUMENT)
            ReportException(e);
        e->Delete();
    } catch (NObj::CException* e) {
        ReportException(e);
        e->Delete();
    }
    return nullptr;
}

CDocumentCore* CPaperlyApp::openThroughTemplate(const CUnicodeString& path)
{
    if (IAppWindows* side = windows())
        return side->OpenDocument(path);
    // Without windows the template's one document is made on the first open.
    if (!m_document)
        m_document = std::make_unique<CDocumentCore>(&m_signing);
    if (!m_document->OnOpenDocument(path))
        return nullptr;
    m_document->SetPathName(path);
    return m_document.get();
}

CDocumentCore* CPaperlyApp::openDocumentFile(const CUnicodeString& given)
{
    using namespace NObj::FileSystem;
    const CUnicodeString path = GetLongPath(given);
    if (AccessDir(path)) {
        NObj::MessageBoxW(MSG_QW_CANNOT_OPEN_DIRECTORY, NObj::mbIconExclamation);
        return nullptr;
    }
    if (!AccessFile(path, kExists)) {
        NObj::MessageBoxW(MSG_QW_FILE_PATH_IS_NOT_VALID.SubstParam(path).Ptr(), NObj::mbIconStop);
        return nullptr;
    }

    InitSigningComponent();
    CSignedContent signedContent;
    CUnicodeString source = path;
    int verdict = 0;
    NObj::CString content;
    if (m_signing.IsCreated() && m_signing.VerifySignature(path, content, verdict) && verdict != 0) {
        source = signedContent.Write(content);
    } else if (!TestImportQWData(path)) {
        CDocumentCore* document = openThroughTemplate(path);
        if (!document)
            return nullptr;
        document->SetTitle(document->GetTitleText());
        if (document->ScriptProcedureExists(CUnicodeString(u"OnInit")))
            document->RunScriptProcedure(CUnicodeString(u"OnInit"));
        document->AfterOpen();
        AddToRecentFileList(path);
        return document;
    }

    // Filled data: their form first.
    ShellSettings& settings = GetShellSettings();
    StoreFolder(settings.SaveQWDataPath, settings.QWDataPathFixed, path);
    CQWDataParser parser;
    const CUnicodeString formDefId = parser.ReadFormDefId(source);
    const CUnicodeString recorded = parser.GetFormLocation(source);
    CUnicodeString form;
    if (!recorded.IsEmpty())
        form = FindNewestForm(recorded, formDefId);
    if (form.IsEmpty())
        form = FindNewestForm(GetDrivePath(path) + u"*.mptd", formDefId);
    if (form.IsEmpty()) {
        NObj::MessageBoxW(MSG_QW_FORM_NOT_FOUND, NObj::mbOk);
        if (!AskFormPath(form))
            return nullptr;
        if (ReadFormVersion(form, formDefId).kind == TFormVersion::unrelated) {
            NObj::MessageBoxW(MSG_QW_NEED_OPEN_ANOTHER_DOCUMENT.SubstParam(form, path).Ptr(), NObj::mbOk);
            OpenDocumentFile(path);
            return nullptr;
        }
    }
    CDocumentCore* document = OpenDocumentFile(form);
    if (!document)
        return nullptr;
    switch (ReadFormVersion(document->GetFormFile().GetPath(), formDefId).kind) {
    case TFormVersion::older:
        if (signedContent.IsUsed()) {
            NObj::MessageBoxW(MSG_QW_SIGNED_OLD_QWDATA, NObj::mbOk);
            return nullptr;
        }
        document->TransferData(source);
        break;
    case TFormVersion::same:
        StoreFolder(settings.SaveQWDataPath, settings.QWDataPathFixed, document->GetFormFile().GetPath());
        if (signedContent.IsUsed())
            document->SetSignatureState(verdict);
        document->ImportData(source);
        break;
    case TFormVersion::unrelated:
        NObj::MessageBoxW(MSG_QW_NEED_OPEN_ANOTHER_DOCUMENT.SubstParam(form, path).Ptr(), NObj::mbOk);
        OpenDocumentFile(path);
        return nullptr;
    default:
        NOBJ_ASSERT(!"an unknown form version");
        return nullptr;
    }
    document->SetDataFileName(path);
    document->SetTitle(document->GetTitleText());
    document->CheckForm();
    document->AfterOpen();
    return document;
}

bool CPaperlyApp::LoadDataFile(const CUnicodeString& path, bool& loaded)
{
    CDocumentCore* document = GetDocument();
    document->SetSignatureState(0);
    loaded = false;
    CSignedContent signedContent;
    CUnicodeString source = path;
    int verdict = 0;
    NObj::CString content;
    if (document->VerifySignature(path, content, verdict) && verdict != 0) {
        document->SetSignatureState(verdict);
        source = signedContent.Write(content);
    }
    const CFormFile& form = document->GetFormFile();
    const CUnicodeString formDefId = CQWDataParser().ReadFormDefId(source);
    if (formDefId == form.GetFormDefId()) {
        loaded = true;
        return document->ImportData(source);
    }
    for (const CUnicodeString& older : form.GetHistoryIds()) {
        if (older != formDefId)
            continue;
        if (signedContent.IsUsed()) {
            NObj::MessageBoxW(MSG_QW_SIGNED_OLD_QWDATA, NObj::mbOk);
            document->SetSignatureState(0);
            return false;
        }
        loaded = true;
        return document->TransferData(source);
    }
    return true;
}

// ---------------------------------------------------------------- dialogs and lists

bool CPaperlyApp::AskFormPath(CUnicodeString& path)
{
    ShellSettings& settings = GetShellSettings();
    // The template's own files, then the packages.
    const COpenFileRequest request{MSG_SH_OPEN_CAPTION.UnicodeStr(), settings.LoadTemplatePath,
                                   MSG_SH_DOCUMENT_FILES_FILTER.UnicodeStr(), CUnicodeString(u"*.qwf;*.mptd")};
    if (!GetWindowServices().AskOpenFilePath(request, path))
        return false;
    if (!settings.TemplatePathFixed)
        settings.LoadTemplatePath = GetDrivePath(path);
    return true;
}

bool CPaperlyApp::OpenFileWithDialog()
{
    CUnicodeString path;
    return AskFormPath(path) && OpenDocumentFile(path) != nullptr;
}

void CPaperlyApp::AddToRecentFileList(const CUnicodeString& path)
{
    IAppWindows* side = windows();
    if (!side)
        return;
    CDocumentCore* document = side->ActiveDocument();
    side->AddToRecentFileList(document && !document->GetPathName().IsEmpty() ? document->GetPathName()
                                                                                : GetLongPath(path));
    side->SaveProfileSettings();
}

bool CPaperlyApp::UnpackGzipFile(const CUnicodeString& source, const CUnicodeString& target)
{
    return ::UnpackGzipFile(source, target, kMaxPackageBytes);
}
