// Saving the form, the filled data and packages; publishing; the document's
// side of the signing component.

#include "FormDialogs.h"
#include "PaperlyDoc.h"

#include "DocumentRules.h"
#include "LongOperation.h"
#include "SigningComponent.h"
#include "WindowAdapters.h"

#include "ShellSettings.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "FileSystem.h"
#include "MessageHandlers.h"

#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"
#include "Wnd/FrameWindow.h"

using NObj::CString;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;
namespace FileSystem = NObj::FileSystem;

NObj::CMessage MSG_QW_EXPORTING_DATA(u"MSG_QW_EXPORTING_DATA", 0);
NObj::CMessage MSG_QW_SAVE_QWDATA_ON_CLOSE(u"MSG_QW_SAVE_QWDATA_ON_CLOSE", 1);
NObj::CMessage MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING(u"MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING", 0);
NObj::CMessage MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS(u"MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS", 0);
NObj::CMessage MSG_QW_ERRORS_EXIST_CANT_SIGN(u"MSG_QW_ERRORS_EXIST_CANT_SIGN", 0);
NObj::CError ERR_QW_DATA_OVER_FORM_FILE(u"ERR_QW_DATA_OVER_FORM_FILE", 1);
NObj::CError ERR_QW_FORM_OVER_DATA_FILE(u"ERR_QW_FORM_OVER_DATA_FILE", 1);

namespace {

constexpr char16_t kFormExtension[] = u".qwf";
// The window library's strings of the save prompts.
constexpr int kSaveAsCaption = 0xF001;
constexpr int kSaveCopyCaption = 0xF004;
constexpr int kAskToSave = 0xF103; // "Save changes to %1?"

bool HasExtension(const CUnicodeString& path, const CUnicodeString& extension)
{
    return FileSystem::GetExt(path).CompareNoCase(extension) == 0;
}

// A missing file, or no path at all, reads as read-only, as its attributes
// then do.
bool IsReadOnlyTarget(const CUnicodeString& path)
{
    return path.IsEmpty() || !FileSystem::AccessFile(path, FileSystem::kExists) ||
           (FileSystem::GetAttributes(path) & NObj::faReadOnly);
}

// Filled data never go over the open form's file, nor a form over its data
// file: either would lose the other.
void RefuseToOverwrite(const CUnicodeString& path, const CUnicodeString& other, const NObj::CError& error)
{
    if (!other.IsEmpty() && FileSystem::CmpNames(&path, &other) == 0)
        NObj::GenerateCheck(error, path);
}

// Yes, No or Cancel.
int AskYesNoCancel(const CUnicodeString& text)
{
    return NObj::MessageBoxW(text.Ptr(), NObj::mbYesNoCancel | NObj::mbIconExclamation);
}

} // namespace

// ---------------------------------------------------------------- the form file

CUnicodeString CPaperlyDoc::formExtension() const
{
    if (Wnd::SingleDocTemplate* docTemplate = GetDocTemplate()) {
        const CUnicodeString extension = FromQt(docTemplate->GetDocString(Wnd::SingleDocTemplate::filterExt));
        if (!extension.IsEmpty())
            return extension;
    }
    return CUnicodeString(kFormExtension);
}

CUnicodeString CPaperlyDoc::formFilePath() const
{
    CUnicodeString path = CDocumentCore::GetPathName();
    // A form opened from a package or a definition is never overwritten
    // by a form file: it counts as never saved.
    if (!path.IsEmpty() && FileSystem::GetExt(path).IsEmpty())
        FileSystem::AddExtIfNone(path, formExtension());
    return HasExtension(path, formExtension()) ? path : CUnicodeString();
}

CUnicodeString CPaperlyDoc::proposedFormPath() const
{
    CUnicodeString path = formFilePath();
    if (path.IsEmpty() && !CDocumentCore::GetPathName().IsEmpty()) {
        path = CDocumentCore::GetPathName();
        FileSystem::ReplaceExt(path, formExtension());
    }
    return path;
}

void CPaperlyDoc::OnFileSave()
{
    CLongOperation operation(CUnicodeString(), true);
    SetModifiedFlag(true);
    DoFileSave();
}

bool CPaperlyDoc::DoFileSave()
{
    const CUnicodeString path = formFilePath();
    return DoSave(IsReadOnlyTarget(path) ? QString() : ToQt(path), true);
}

bool CPaperlyDoc::PromptSaveName(CUnicodeString& name, bool replace)
{
    Wnd::FileDialogRequest request;
    request.caption = Wnd::LoadString(replace ? kSaveAsCaption : kSaveCopyCaption);
    request.folder = ToQt(FileSystem::GetDrivePath(name));
    request.fileName = ToQt(FileSystem::GetNameExt(name));
    if (Wnd::SingleDocTemplate* docTemplate = GetDocTemplate())
        request.nameFilters << docTemplate->GetDocString(Wnd::SingleDocTemplate::filterName);
    const CUnicodeString extension = formExtension();
    request.defaultSuffix = ToQt(extension.Mid(extension.Length() && extension[0] == u'.' ? 1 : 0));
    Wnd::SingleDocTemplate* docTemplate = GetDocTemplate();
    QString chosen;
    if (!Wnd::AskSaveFile(docTemplate ? docTemplate->GetFrame() : nullptr, request, chosen))
        return false;
    name = FromQt(chosen);
    return true;
}

bool CPaperlyDoc::DoSave(const QString& path, bool replace)
{
    CUnicodeString name = FromQt(path);
    if (name.IsEmpty()) {
        if (!NOBJ_ASSERT(GetDocTemplate() != nullptr))
            return false;
        name = DefaultSaveName(proposedFormPath(), CDocumentCore::GetTitle(), replace, formExtension(),
                               GetShellSettings().SaveTemplatePath);
        if (!PromptSaveName(name, replace))
            return false;
    }
    if (!OnSaveDocument(ToQt(name)))
        return false;
    if (replace)
        SetPathName(name);
    SetModifiedFlag(false);
    return true;
}

bool CPaperlyDoc::OnSaveDocument(const QString& path)
{
    const CUnicodeString name = FromQt(path);
    RefuseToOverwrite(name, GetFormFile().GetDataFilePath(), ERR_QW_FORM_OVER_DATA_FILE);
    CFormFile::CheckNotReadOnly(name);
    storePageTree();
    return GetFormFile().Save(name);
}

void CPaperlyDoc::SaveFormFile(const CUnicodeString& path)
{
    const CUnicodeString open = GetFormFile().GetPath();
    if (FileSystem::CmpNames(&path, &open) == 0) {
        OnSaveDocument(ToQt(path));
        return;
    }
    RefuseToOverwrite(path, GetFormFile().GetDataFilePath(), ERR_QW_FORM_OVER_DATA_FILE);
    CFormFile::CheckNotReadOnly(path);
    CFormFile::RequireWritableFile(path);
    GetFormFile().Save(path);
}

// ---------------------------------------------------------------- closing

bool CPaperlyDoc::SaveModified()
{
    if (!IsModified() || IsSignedData())
        return true;
    if (GetFormFile().GetMode() == CFormFile::modeFilling)
        return saveModifiedData();
    const CUnicodeString path = proposedFormPath();
    const CUnicodeString name = path.IsEmpty() ? CDocumentCore::GetTitle() : FileSystem::GetNameExt(path);
    switch (AskYesNoCancel(FromQt(Wnd::LoadString(kAskToSave).replace(QLatin1String("%1"), ToQt(name))))) {
    case NObj::idCancel:
        return false;
    case NObj::idYes:
        return DoFileSave();
    default:
        return true;
    }
}

bool CPaperlyDoc::saveModifiedData()
{
    RunFormChecks(false);
    const int keepOpen = NObj::mbYesNo | NObj::mbDefaultButton2;
    if (HasOnlyWarnings()) {
        if (NObj::MessageBoxW(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING, keepOpen) != NObj::idYes)
            return false;
    } else if (!(GetFormFile().GetErrors().Size() == 0)) {
        if (NObj::MessageBoxW(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS, keepOpen) != NObj::idYes)
            return false;
    }
    CUnicodeString name = FileSystem::GetName(GetFormFile().GetDataFilePath());
    if (name.IsEmpty())
        name = FileSystem::GetName(GetFormFile().GetPath());
    switch (AskYesNoCancel(MSG_QW_SAVE_QWDATA_ON_CLOSE.SubstParam(name))) {
    case NObj::idCancel:
        return false;
    case NObj::idNo:
        SetDataFileName(CUnicodeString());
        return true;
    case NObj::idYes: {
        CUnicodeString path;
        if (!GetFileDialogs().SaveQWData(name, path))
            return false;
        ExportData(path);
        SetDataFileName(CUnicodeString());
        return true;
    }
    default:
        NOBJ_ASSERT(false);
        return false;
    }
}

// ---------------------------------------------------------------- data and packages

void CPaperlyDoc::writeBytes(const CUnicodeString& path, const CString& bytes)
{
    // Written beside the old file and renamed over it when complete.
    NObj::CFile file(path, NObj::ofWrite | NObj::ofCreate | NObj::ofShareRead);
    file.Write(bytes.Ptr(), bytes.Length());
    file.Close();
}

void CPaperlyDoc::ExportData(const CUnicodeString& path)
{
    RefuseToOverwrite(path, GetFormFile().GetPath(), ERR_QW_DATA_OVER_FORM_FILE);
    CLongOperation operation(MSG_QW_EXPORTING_DATA.UnicodeStr(), true);
    if (IsSignedData()) {
        NObj::CFile file(GetFormFile().GetDataFilePath(), NObj::ofRead);
        CString bytes;
        const int length = file.GetLength();
        file.ReadRecord(bytes.GetBuffer(length), length);
        bytes.ReleaseBuffer(length);
        file.Close();
        WriteDataBytes(path, bytes);
        return;
    }
    storePageTree();
    // The XML writer encodes characters outside the basic plane as four bytes.
    GetFormFile().WriteQWDataFile(path);
    GetFormFile().ClearModified();
}

NObj::CString CPaperlyDoc::DataFileBytes()
{
    destroyActiveEditor();
    storePageTree();
    return GetDataText().CreateString(65001);
}

void CPaperlyDoc::WriteDataBytes(const CUnicodeString& path, const CString& bytes)
{
    RefuseToOverwrite(path, GetFormFile().GetPath(), ERR_QW_DATA_OVER_FORM_FILE);
    writeBytes(path, bytes);
    GetFormFile().ClearModified();
}

void CPaperlyDoc::SaveDataBytes(const CUnicodeString& path, const CString& bytes)
{
    RefuseToOverwrite(path, GetFormFile().GetPath(), ERR_QW_DATA_OVER_FORM_FILE);
    CLongOperation operation(MSG_QW_EXPORTING_DATA.UnicodeStr(), true);
    writeBytes(path, bytes);
}

CUnicodeString CPaperlyDoc::GetPackageText() const
{
    return XmlFileText(GetFormFile().WriteMptdXml());
}

void CPaperlyDoc::SaveAsPackage(const CUnicodeString& path)
{
    RefuseToOverwrite(path, GetFormFile().GetDataFilePath(), ERR_QW_FORM_OVER_DATA_FILE);
    GetFormFile().SaveMptd(path);
}

// ---------------------------------------------------------------- publishing

bool CPaperlyDoc::Publish()
{
    if (!DoFileSave())
        return false;
    if (!GetFormFile().Publish())
        return false;
    SetModifiedFlag(true);
    UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
    const bool saved = DoFileSave();
    UpdateModifiedFlag();
    return saved;
}

bool CPaperlyDoc::EditPublishedForm()
{
    if (!GetFormFile().Unpublish())
        return false;
    UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
    UpdateModifiedFlag();
    return true;
}

// ---------------------------------------------------------------- signing

bool CPaperlyDoc::SignData(CString& signedData)
{
    CDSCDllWraper* signing = Signing();
    if (!signing)
        return false;
    CheckForm();
    if (!(GetFormFile().GetErrors().Size() == 0) && !HasOnlyWarnings()) {
        NObj::MessageBoxW(MSG_QW_ERRORS_EXIST_CANT_SIGN, NObj::mbOk | NObj::mbIconStop);
        return false;
    }
    SetSignedData(true);
    destroyActiveEditor();
    if (signing->Sign(GetDataText().CreateString(65001), signedData))
        return true;
    SetSignedData(false);
    return false;
}

bool CPaperlyDoc::IsSignedDocument(const CUnicodeString& path)
{
    CString scratch;
    int state = 0;
    return VerifySignature(path, scratch, state) && (state == 1 || state == 2);
}

int CPaperlyDoc::SendData(const CString& bytes, const CString& target)
{
    CDSCDllWraper* signing = Signing();
    return signing && signing->SendToServer(bytes, target) ? 1 : 0;
}

int CPaperlyDoc::ShowSignatureInfo(const CString& bytes)
{
    CDSCDllWraper* signing = Signing();
    return signing && signing->ViewSignInfo(bytes) ? 1 : 0;
}
