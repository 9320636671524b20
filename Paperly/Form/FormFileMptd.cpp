// Opening a form package, its version check and the update from the form
// service, and the package's root text.

#include "FormFile.h"

#include "AppServices.h"
#include "FormDateBlock.h"
#include "FormService.h"
#include "ImageServices.h"
#include "MPTDNames.h"
#include "MPTDParser.h"
#include "QwMessages.h"
#include "xmlSup.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "FileSystem.h"
#include "String.h"
#include "MessageHandlers.h"

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_VALIDATING_FORM(u"MSG_QW_VALIDATING_FORM", 0);
NObj::CMessage MSG_QW_FORM_IS_OUT_OF_DATE(u"MSG_QW_FORM_IS_OUT_OF_DATE", 0);
NObj::CMessage MSG_QW_DOWNLOADING_FORM(u"MSG_QW_DOWNLOADING_FORM", 0);
NObj::CMessage MSG_QW_OLD_FORM_LOAD(u"MSG_QW_OLD_FORM_LOAD", 0);
NObj::CMessage MSG_QW_OPEN_DOWNLOADED_FORM(
    u"MSG_QW_OPEN_DOWNLOADED_FORM", 2,
    u"A new version of the form was downloaded from %0.\nIt will be saved as '%1' and opened. Continue?");
NObj::CMessage MSG_QW_REPLACE_WITH_DOWNLOADED_FORM(
    u"MSG_QW_REPLACE_WITH_DOWNLOADED_FORM", 2,
    u"A new version of the form was downloaded from %0.\nThe file '%1' exists already and will be replaced by it. "
    u"Continue?");
NObj::CMessage MSG_QW_DOWNLOAD_NAME_REFUSED(
    u"MSG_QW_DOWNLOAD_NAME_REFUSED", 1,
    u"The downloaded form is named '%0', which cannot be used here. Loading the old form version.");
NObj::CMessage MSG_QW_SAVING_MPTD(u"MSG_QW_SAVING_MPTD", 0);
NObj::CMessage MSG_UNTIED_FIELDS(u"MSG_UNTIED_FIELDS", 0);
NObj::CMessage MSG_PAGE(u"MSG_PAGE", 1);
NObj::CMessage MSG_FIELD(u"MSG_FIELD", 1);
NObj::CMessage MSG_CONTINUE_SAVE(u"MSG_CONTINUE_SAVE", 0);

namespace {

constexpr int kUpdateWaitMs = 30000;

// "1" reads as "1.0"; false when the text is no version.
bool SplitVersion(CUnicodeString version, int& major, int& minor)
{
    if (version.Find(u".") < 0)
        version += u".0";
    const int dot = version.Find(u".");
    return dot > 0 && version.Left(dot).Value(major) && version.Mid(dot + 1).Value(minor);
}

// The package path a download becomes: the download's name in the package's
// folder with the package extension. None when the download does not lie in
// that folder or its name could reach elsewhere.
bool PackagePathOfDownload(const CUnicodeString& downloaded, const CUnicodeString& folder, CUnicodeString& path)
{
    using namespace NObj::FileSystem;
    const CUnicodeString nameExt = GetNameExt(downloaded);
    const CUnicodeString name = GetName(downloaded);
    CUnicodeString downloadFolder = GetDrivePath(downloaded);
    CUnicodeString packageFolder = folder;
    UnifySeparators(downloadFolder);
    UnifySeparators(packageFolder);
    if (name.IsEmpty() || nameExt.Find(u"..") >= 0 || AddSeparatorIfNone(downloadFolder) != AddSeparatorIfNone(packageFolder))
        return false;
    for (const char16_t* p = nameExt.Ptr(); *p; ++p)
        if (*p < 0x20 || *p == u'/' || *p == u'\\' || *p == u':')
            return false;
    path = Merge(folder, name, CUnicodeString(u".MPTD"));
    return true;
}

} // namespace

bool CFormFile::CompareVersions(const CUnicodeString& fileVersion, const CUnicodeString& supported, int& minor,
                                const NObj::CError& error)
{
    int supportedMajor = 0, supportedMinor = 0;
    NOBJ_ASSERT(SplitVersion(supported, supportedMajor, supportedMinor));
    int major = 0;
    if (!SplitVersion(fileVersion, major, minor) || major != 1)
        NObj::GenerateCheck(error, fileVersion);
    return minor <= supportedMinor;
}

void CFormFile::clearFormLevelData()
{
    m_formDefId = CUnicodeString();
    m_createdBy = CUnicodeString();
    m_formDescription = CUnicodeString();
    m_qwDataCollectServer = CUnicodeString();
    m_urlUpdateForm = CUnicodeString();
    m_serviceProvider = CUnicodeString();
    m_createdOn = NObj::SYSTEMTIME{};
    m_formAttributes = 0;
    m_historyIds.DeleteAll();
    m_historyDates.DeleteAll();
}

bool CFormFile::LoadMptd(const CUnicodeString& path, bool updateCheckAllowed)
{
    NOBJ_ASSERT(!path.IsEmpty() && m_mode == modeNone);
    MPTDParser parser;
    try {
        parser.Load(path);
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
    // Any other kind of file is tried next; a package's own errors are the
    // user's to see.
    if (!parser.IsPackage())
        return false;
    try {
        readPackage(parser, path, updateCheckAllowed);
        return true;
    } catch (NObj::CException*) {
        removePages();
        throw;
    }
}

void CFormFile::checkPackageVersion(const MPTDParser& parser, int& minor)
{
    m_packageVersion = parser.GetVersion();
    parser.ReadFormDef(*this);
    if (!CompareVersions(m_packageVersion, CUnicodeString(Mptd::PackageVersion), minor,
                         ERR_INCORRECT_MPTD_VERSION_CODE))
        NObj::GenerateCheck(ERR_QW_MPTD_VERSION_TO_HIGH);
}

void CFormFile::readPackage(MPTDParser& parser, const CUnicodeString& path, bool updateCheckAllowed)
{
    int minor = 0;
    checkPackageVersion(parser, minor);
    m_formDefId = parser.GetFormDefId();
    m_packageDate = parser.GetCreatedOn();
    m_path = path;
    if (minor >= 2 && updateCheckAllowed)
        CheckForFormUpdate(parser, path);
    parser.ReadPageDefs(m_pageDefs);
    registerProfileSettings();
    parser.ReadScriptModule(*this);
    parser.ReadGroupPages(*this);
    if (!IsGroupTreeConsistent())
        NObj::GenerateCheck(ERR_QW_INVALID_FORM_DATA);
    BuildDefaultGroupTree();
    m_createdOn = parser.GetCreatedOn();
}

void CFormFile::registerProfileSettings()
{
    if (m_serviceProvider.IsEmpty())
        return;
    for (const CPageDef& pageDef : m_pageDefs) {
        if (!pageDef.GetLayout())
            continue;
        IBlocks* blocks = pageDef.GetLayout()->GetBlocks();
        for (int f = 0; f < blocks->Size(); ++f) {
            const IBlock* block = blocks->GetAt(f);
            if (!block->GetSettingName().IsEmpty())
                m_profile.RegisterSetting(
                    KRVSetting{m_serviceProvider, block->GetSettingName(), block->GetComment(), CUnicodeString()});
        }
    }
}

bool CFormFile::IsGroupTreeConsistent() const
{
    CPageNameList names;
    CPageGroupTree::CollectPageNames(names, m_groupTree.GetRoot());
    if (names.Size() == 0)
        return true;
    if (names.Size() != m_pageDefs.Size())
        return false;
    for (int i = 0; i < names.Size(); ++i)
        if (names[i] != m_pageDefs[i].GetName())
            return false;
    return true;
}

void CFormFile::CheckForFormUpdate(MPTDParser& parser, const CUnicodeString& path)
{
    CLongOperation validating(MSG_QW_VALIDATING_FORM.UnicodeStr(), true);
    IFormService* service = GetFormService();
    if (m_urlUpdateForm.IsEmpty() || !service)
        return;
    const std::unique_ptr<IFormUpdateRequest> request = service->CreateRequest();
    if (!request)
        return;
    request->Start(m_urlUpdateForm.CreateString(0), path, m_formDefId, m_packageDate);
    if (!request->Wait(kUpdateWaitMs))
        return;
    request->Complete();
    if (!request->Succeeded() || !request->HasNewerForm())
        return;
    if (NObj::MessageBoxW(MSG_QW_FORM_IS_OUT_OF_DATE, NObj::mbYesNo | NObj::mbIconQuestion) != NObj::idYes)
        return;

    CLongOperation downloading(MSG_QW_DOWNLOADING_FORM.UnicodeStr(), true);
    const CUnicodeString folder = NObj::FileSystem::GetDrivePath(path);
    const std::unique_ptr<IFormDownload> download = service->CreateDownload(*request, folder);
    if (download->DoModal() != NObj::idOk) {
        NObj::MessageBoxW(MSG_QW_OLD_FORM_LOAD, NObj::mbOk);
        return;
    }
    if (!download->Completed())
        return;
    const CUnicodeString downloaded = download->DownloadedPath();
    CUnicodeString newPath;
    if (!PackagePathOfDownload(downloaded, folder, newPath)) {
        // A file the service placed elsewhere is left alone.
        NObj::MessageBoxW(MSG_QW_DOWNLOAD_NAME_REFUSED.SubstParam(NObj::FileSystem::GetNameExt(downloaded)),
                          NObj::mbOk | NObj::mbIconExclamation);
        return;
    }
    const bool replaces = NObj::FileSystem::AccessFile(newPath, NObj::FileSystem::kExists);
    const NObj::CMessage& question = replaces ? MSG_QW_REPLACE_WITH_DOWNLOADED_FORM : MSG_QW_OPEN_DOWNLOADED_FORM;
    if (NObj::MessageBoxW(question.SubstParam(m_urlUpdateForm, newPath), NObj::mbYesNo | NObj::mbIconQuestion) !=
        NObj::idYes) {
        NObj::FileSystem::RemoveIgnoreErrors(downloaded);
        return;
    }
    const bool unpacked = UnpackGzipFile(downloaded, newPath, kMaxPackageBytes);
    NObj::FileSystem::RemoveIgnoreErrors(downloaded);
    if (!unpacked) {
        NObj::MessageBoxW(MSG_QW_OLD_FORM_LOAD, NObj::mbOk);
        return;
    }
    parser.Load(newPath);
    // Nothing of the first package may stay behind.
    clearFormLevelData();
    int minor = 0;
    checkPackageVersion(parser, minor);
    m_formDefId = parser.GetFormDefId();
    m_packageDate = parser.GetCreatedOn();
    m_path = newPath;
}

bool CFormFile::CheckUntiedFields() const
{
    CUnicodeString text = MSG_UNTIED_FIELDS.UnicodeStr();
    bool untied = false;
    for (const CPageDef& pageDef : m_pageDefs) {
        if (!pageDef.IsBoundToPtd())
            continue;
        bool pageNamed = false;
        IBlocks* blocks = pageDef.GetLayout()->GetBlocks();
        for (int f = 0; f < blocks->Size(); ++f) {
            const IBlock* block = blocks->GetAt(f);
            if (block->GetKind() == BLOCK_RADIO_GROUP || block->GetId() != 0)
                continue;
            if (!pageNamed) {
                text += MSG_PAGE.SubstParam(pageDef.GetName());
                pageNamed = true;
            }
            text += MSG_FIELD.SubstParam(block->GetName());
            untied = true;
        }
    }
    if (!untied)
        return true;
    text += u"\n" + MSG_CONTINUE_SAVE.UnicodeStr();
    return NObj::MessageBoxW(text.Ptr(), NObj::mbYesNo | NObj::mbIconQuestion) == NObj::idYes;
}

CUnicodeString CFormFile::WriteMptdXml() const
{
    NObj::SYSTEMTIME today{};
    NObj::CTime::GetTickCount().GetAsUtcSystemTime(today);
    CXmlAttributes attributes;
    attributes.Add(CXmlAttribute{Mptd::Version, Mptd::PackageVersion});
    attributes.Add(CXmlAttribute{Mptd::CreatedBy,
                                 GetProgramTitleWithBuild()});
    attributes.Add(CXmlAttribute{Mptd::CreatedOn, FormatIsoDate(today)});
    CUnicodeString content;
    if (NOBJ_ASSERT(m_mode == modeDefinition || m_mode == modeFilling))
        content = WriteFormDefXml();
    return XmlOpenTagWithAttributes(Mptd::MPTD, attributes, true) + content + XmlCloseTag(Mptd::MPTD, true);
}

CUnicodeString XmlFileText(const CUnicodeString& root)
{
    return CUnicodeString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + root;
}

void WriteXmlFile(const CUnicodeString& path, const CUnicodeString& root)
{
    const NObj::CString utf8 = XmlFileText(root).CreateString(65001);
    NObj::CFile file(path, NObj::ofWrite | NObj::ofCreate);
    file.Write(utf8.Ptr(), utf8.Length());
    file.Close();
}

bool CFormFile::SaveMptd(const CUnicodeString& path)
{
    if (!CheckUntiedFields())
        return false;
    CLongOperation saving(MSG_QW_SAVING_MPTD.UnicodeStr(), true);
    if (m_groupTreeOrigin == treeOwn)
        m_groupTree.BuildXml(true);
    WriteXmlFile(path, WriteMptdXml());
    return true;
}
