#include "FormFile.h"

#include "AppServices.h"
#include "FormBlockBase.h"
#include "FormRadioGroupBlock.h"
#include "LayoutVersion.h"
#include "QwMessages.h"
#include "ScriptRunner.h"
#include "ShellSettings.h"
#include "StringHelpers.h"

#include "Archive.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "FileSystem.h"
#include "UserException.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using NObj::CArray;
using NObj::CUnicodeString;

NObj::CError ERR_QW_FORM_FORMAT_NOT_SUPPORTED(u"ERR_QW_FORM_FORMAT_NOT_SUPPORTED", 0);
NObj::CError ERR_QW_UNPUBLISHED_FORM(u"ERR_QW_UNPUBLISHED_FORM", 0);
NObj::CError ERR_QW_READ_ONLY_FILE(u"ERR_QW_READ_ONLY_FILE", 1);
NObj::CError ERR_QW_CHEKING_BEFORE_PUBLISHING_FAILED(u"ERR_QW_CHEKING_BEFORE_PUBLISHING_FAILED", 1);
NObj::CMessage MSG_QW_NEW_PAGE_TITLE(u"MSG_QW_NEW_PAGE_TITLE", 1);
NObj::CMessage MSG_QW_PAGE_TITLE_COPY(u"MSG_QW_PAGE_TITLE_COPY", 2);
NObj::CMessage MSG_QW_RADIOGROUP_HAS_LESS_THAN_TWO_CHECKMARKS(u"MSG_QW_RADIOGROUP_HAS_LESS_THAN_TWO_CHECKMARKS", 0);
NObj::CMessage MSG_QW_BLOCK_CHECKINHG_ERROR(u"MSG_QW_BLOCK_CHECKINHG_ERROR", 3);
NObj::CMessage MSG_QW_SUBFORM_TITLE(u"MSG_QW_SUBFORM_TITLE", 1);

namespace {

const char16_t kDefaultExportInstructions[] = u"<XlsExpInstructions>\r\n</XlsExpInstructions>";

CUnicodeString Lowered(CUnicodeString text)
{
    text.MakeLower();
    return text;
}

// Every value from 0 to size - 1 exactly once.
bool IsPermutation(const CArray<int>& order, int size)
{
    if (order.Size() != size)
        return false;
    std::vector<bool> seen(size_t(size), false);
    for (int k : order) {
        if (k < 0 || k >= size || seen[size_t(k)])
            return false;
        seen[size_t(k)] = true;
    }
    return true;
}

// Moves the elements at first + order[i] to first + i; answers where the
// element at current went (fallback when it did not move).
template <class T>
int Reorder(CArray<T>& items, int first, const CArray<int>& order, int current, int fallback)
{
    NOBJ_ASSERT(first >= 0 && first + order.Size() <= items.Size() && IsPermutation(order, order.Size()));
    const CArray<T> old = items;
    int moved = fallback;
    for (int i = 0; i < order.Size(); ++i) {
        items[first + i] = old[first + order[i]];
        if (first + order[i] == current)
            moved = first + i;
    }
    return moved;
}

} // namespace

CFormFile::CFormFile()
{
    Clear();
}

CFormFile::~CFormFile()
{
    Clear();
}

void CFormFile::removePages()
{
    for (CDocumentPage& page : m_documentPages)
        page.Detach();
    m_documentPages.DeleteAll();
    for (CPageDef& pageDef : m_pageDefs)
        if (pageDef.HasLayout())
            pageDef.Release();
    m_pageDefs.DeleteAll();
}

void CFormFile::Clear()
{
    m_fileKind = fileOther;
    clearFormLevelData();
    m_path = CUnicodeString();
    m_modified = 0;
    m_storedExportInstructions = 1;
    m_groupTreeOrigin = treeNone;
    m_currentPage = -1;
    m_mode = modeNone;
    removePages();
    m_script = CUnicodeString();
    ClearErrors();
    m_exportInstructionText = kDefaultExportInstructions;
    m_groupTree.Clear();
    m_documentPageTree.Clear();
    m_dataFilePath = CUnicodeString();
}

// ---------------------------------------------------------------- opening

bool CFormFile::Open(const CUnicodeString& path, bool refuseSinglePage)
{
    return open(path, refuseSinglePage, true);
}

bool CFormFile::open(const CUnicodeString& path, bool refuseSinglePage, bool onlyPublished)
{
    try {
        if (m_mode != modeNone)
            Clear();
        int version = -1;
        CPageDef pageDef;
        bool made = LoadPictureAsPageDef(path, pageDef, version);
        if (!made) {
            const TBatchCommand batch = GetBatchCommand();
            if (LoadMptd(path, batch == bcNone || batch == bcOpen)) {
                m_currentPage = 0;
                m_mode = modeDefinition;
                m_modified = 0;
                m_fileKind = filePackage;
                m_newForm = 0;
                return true;
            }
            made = LoadPtdAsPageDef(path, pageDef);
        }
        if (made) {
            if (refuseSinglePage) {
                pageDef.Release();
                NObj::GenerateCheck(ERR_QW_FORM_FORMAT_NOT_SUPPORTED);
            }
            SetLayoutVersion(CURRENT_LAYOUT_VERSION);
            pageDef.GetLayout()->m_layoutVersion = CURRENT_LAYOUT_VERSION;
            pageDef.SetName(NewPageTitle());
            m_pageDefs.Add(pageDef);
            m_mode = modeDefinition;
            m_currentPage = 0;
        } else {
            if (version == -1)
                NObj::GenerateCheck(ERR_QW_FORM_FORMAT_NOT_SUPPORTED);
            openNative(path, version);
        }
        if (onlyPublished && m_formDefId.IsEmpty())
            NObj::GenerateCheck(ERR_QW_UNPUBLISHED_FORM);
        m_path = path;
        ClearModified();
        return true;
    } catch (NObj::CException* e) {
        ReportException(e);
        e->Delete();
        Clear();
        return false;
    }
}

void CFormFile::openNative(const CUnicodeString& path, int version)
{
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    NObj::CArchive archive(&file, NObj::CArchive::load, 4096);
    Serialize(archive, version);
    m_newForm = 0;
    m_fileKind = fileNative;
}

bool CFormFile::IsModified() const
{
    if (m_mode == modeNone)
        return false;
    if (m_modified)
        return true;
    for (const CPageDef& pageDef : m_pageDefs)
        if (pageDef.IsModified())
            return true;
    for (const CDocumentPage& page : m_documentPages)
        if (page.IsModified())
            return true;
    return false;
}

void CFormFile::ClearModified()
{
    m_modified = 0;
    for (CPageDef& pageDef : m_pageDefs)
        pageDef.ClearModified();
    for (CDocumentPage& page : m_documentPages)
        page.ClearModified();
}

void CFormFile::CheckNotReadOnly(const CUnicodeString& path)
{
    if (NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists) &&
        (NObj::FileSystem::GetAttributes(path) & NObj::faReadOnly))
        NObj::GenerateCheck(ERR_QW_READ_ONLY_FILE, path);
}

bool CFormFile::CanWriteFile(const CUnicodeString& path)
{
    try {
        CheckNotReadOnly(path);
        // Opening without truncating leaves an existing file as it is.
        NObj::CFile file(path, NObj::ofWrite | NObj::ofCreate | NObj::ofNoTruncate);
        file.Close();
        return true;
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        return false;
    }
}

void CFormFile::RequireWritableFile(const CUnicodeString& path)
{
    if (!CanWriteFile(path))
        NObj::ThrowUserException();
}

// ---------------------------------------------------------------- modes and pages

CPageDef& CFormFile::GetPageDef(int index)
{
    NOBJ_ASSERT(index >= 0 && index < m_pageDefs.Size());
    return m_pageDefs[index];
}

CDocumentPage& CFormFile::GetDocumentPage(int index)
{
    NOBJ_ASSERT(index >= 0 && index < m_documentPages.Size());
    return m_documentPages[index];
}

void CFormFile::markAllFieldsValid()
{
    for (const CDocumentPage& page : m_documentPages) {
        IBlocks* blocks = page.GetLayout()->GetBlocks();
        for (int f = 0; f < blocks->Size(); ++f)
            blocks->GetAt(f)->SetValid(true);
    }
}

void CFormFile::ClearErrors()
{
    m_errors.DeleteAll();
    markAllFieldsValid();
}

void CFormFile::SetMode(int mode)
{
    NOBJ_ASSERT(mode == modeDefinition || mode == modeFilling);
    if (mode == m_mode)
        return;
    ClearErrors();
    if (mode == modeDefinition) {
        m_currentPage = m_pageDefs.Size() ? 0 : -1;
        if (m_documentPages.Size())
            m_modified = 1;
        if (m_mode == modeFilling && !IsPublished())
            valuesBackIntoDefinitions();
        for (CDocumentPage& page : m_documentPages)
            page.Detach();
        m_documentPages.DeleteAll();
    } else {
        createDocumentPages();
        m_currentPage = m_documentPages.Size() ? 0 : -1;
    }
    m_mode = mode;
}

void CFormFile::valuesBackIntoDefinitions()
{
    int previous = -1;
    for (const CDocumentPage& page : m_documentPages) {
        const int index = page.GetPageDefIndex();
        if (index == previous)
            continue;
        previous = index;
        const CPageDef& pageDef = GetPageDef(index);
        IBlocks* definition = pageDef.GetLayout()->GetBlocks();
        IBlocks* filled = page.GetLayout()->GetBlocks();
        NOBJ_ASSERT(definition->Size() == filled->Size());
        IUndoStack* stack = pageDef.GetUndoStack();
        if (stack)
            stack->BeginGroup();
        CUndoGroupGuard group(stack);
        for (int f = 0; f < definition->Size(); ++f) {
            NOBJ_ASSERT(definition->GetAt(f)->GetKind() == filled->GetAt(f)->GetKind());
            definition->GetAt(f)->CopyValue(filled->GetAt(f));
        }
    }
}

void CFormFile::createDocumentPages()
{
    for (int d = 0; d < m_pageDefs.Size(); ++d)
        for (int n = 0; n < m_pageDefs[d].GetDefOccur(); ++n)
            m_documentPages.Add(MakeDocumentPage(m_pageDefs, d));
    ReorderDocumentPagesByTree(0);
}

void CFormFile::ReorderDocumentPagesByTree(int modified)
{
    CPageNameList names;
    CPageGroupTree::CollectPageNames(names, m_documentPageTree.GetRoot());
    std::vector<bool> taken(size_t(m_documentPages.Size()), false);
    CArray<int> order;
    for (const CUnicodeString& name : names) {
        for (int p = 0; p < m_documentPages.Size(); ++p) {
            if (!taken[size_t(p)] && GetPageDef(m_documentPages[p].GetPageDefIndex()).GetName() == name) {
                taken[size_t(p)] = true;
                order.Add(p);
                break;
            }
        }
    }
    // Pages the tree does not name keep their order after the named ones:
    // none is lost or shown twice.
    for (int p = 0; p < m_documentPages.Size(); ++p)
        if (!taken[size_t(p)])
            order.Add(p);
    ReorderDocumentPages(0, order, modified);
}

void CFormFile::AddDocumentPage(int pageDefIndex)
{
    m_documentPages.Add(MakeDocumentPage(m_pageDefs, pageDefIndex));
    m_modified = 1;
}

void CFormFile::InsertDocumentPage(int position, int documentPageIndex)
{
    const int pageDefIndex = GetDocumentPage(documentPageIndex).GetPageDefIndex();
    NOBJ_ASSERT(position >= 0 && position <= m_documentPages.Size());
    NOBJ_ASSERT(CountDocumentPages(pageDefIndex) < GetPageDef(pageDefIndex).GetMaxOccur());
    m_documentPages.InsertAt(MakeDocumentPage(m_pageDefs, pageDefIndex), position);
    m_modified = 1;
}

int CFormFile::CountDocumentPages(int pageDefIndex) const
{
    int count = 0;
    for (const CDocumentPage& page : m_documentPages)
        if (page.GetPageDefIndex() == pageDefIndex)
            ++count;
    return count;
}

void CFormFile::ReorderDocumentPages(int first, const CArray<int>& order, int modified)
{
    const int fallback = order.Size() ? 0 : -1;
    m_currentPage = Reorder(m_documentPages, first, order, m_currentPage, fallback);
    m_modified = modified;
}

void CFormFile::ReorderPageDefs(const CArray<int>& order)
{
    NOBJ_ASSERT(m_mode == modeDefinition);
    NOBJ_ASSERT(order.Size() == m_pageDefs.Size());
    m_currentPage = Reorder(m_pageDefs, 0, order, m_currentPage, 0);
    m_modified = 1;
}

bool CFormFile::hasPageDefNamed(const CUnicodeString& name) const
{
    const CUnicodeString lowered = Lowered(name);
    for (const CPageDef& pageDef : m_pageDefs)
        if (Lowered(pageDef.GetName()) == lowered)
            return true;
    return false;
}

CUnicodeString CFormFile::NewPageTitle() const
{
    for (int n = 1;; ++n) {
        const CUnicodeString title = MSG_QW_NEW_PAGE_TITLE.SubstParam(NObj::UnicodeStr(n));
        if (!hasPageDefNamed(title))
            return title;
    }
}

CUnicodeString CFormFile::CopyPageTitle(const CUnicodeString& name) const
{
    if (!hasPageDefNamed(name))
        return name;
    for (int n = 2;; ++n) {
        const CUnicodeString title = MSG_QW_PAGE_TITLE_COPY.SubstParam(name, NObj::UnicodeStr(n));
        if (!hasPageDefNamed(title))
            return title;
    }
}

CPageDefs CFormFile::takePageDefs()
{
    CPageDefs pageDefs = m_pageDefs;
    m_pageDefs.DeleteAll();
    return pageDefs;
}

bool CFormFile::InsertPagesFromFile(int position, const CUnicodeString& path)
{
    NOBJ_ASSERT(m_mode == modeDefinition);
    NOBJ_ASSERT(position >= 0 && position <= m_pageDefs.Size());
    // The pages of a picture, a scan or a definition being drawn up come from
    // files that were never published.
    CFormFile other;
    if (!other.open(path, false, false)) {
        other.Clear();
        return false;
    }
    CPageDefs inserted = other.takePageDefs();
    if (other.IsNewForm())
        NOBJ_ASSERT(inserted.Size() <= 1);
    for (CPageDef& pageDef : inserted) {
        // Each name is checked against the pages before it too.
        pageDef.SetName(other.IsNewForm() ? NewPageTitle() : CopyPageTitle(pageDef.GetName()));
        pageDef.SetDefOccur(1);
        pageDef.SetMaxOccur(1);
        pageDef.SetMinOccur(1);
        m_groupTree.AddPageToGeneralSubform(pageDef.GetName());
        m_pageDefs.InsertAt(pageDef, position++);
    }
    m_modified = 1;
    return true;
}

void CFormFile::DeletePageDef(int index)
{
    // Document pages refer to definitions by index; design mode has none.
    NOBJ_ASSERT(m_mode == modeDefinition && m_documentPages.Size() == 0);
    NOBJ_ASSERT(index >= 0 && index < m_pageDefs.Size());
    m_groupTree.RemovePage(m_pageDefs[index].GetName());
    if (m_pageDefs[index].HasLayout())
        m_pageDefs[index].Release();
    m_pageDefs.DeleteAt(index);
    if (m_currentPage > index || m_currentPage >= m_pageDefs.Size())
        --m_currentPage;
    ClearErrors();
    m_modified = 1;
}

// ---------------------------------------------------------------- script

void CFormFile::SetScript(const CUnicodeString& script)
{
    if (script == m_script)
        return;
    m_modified = 1;
    m_script = script;
    const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(*this, m_script);
    // Quietly: a script that does not parse is reported once, as filling starts.
    m_storedExportInstructions = runner->HasProcedure(CUnicodeString(u"onExportToExcel")) ? 0 : 1;
    ClearErrors();
}

// ---------------------------------------------------------------- checks and publication

void CFormFile::CheckFields()
{
    NOBJ_ASSERT(m_mode == modeFilling);
    for (int p = 0; p < m_documentPages.Size(); ++p) {
        IBlocks* blocks = m_documentPages[p].GetLayout()->GetBlocks();
        for (int f = 0; f < blocks->Size(); ++f) {
            CStrings messages;
            blocks->GetAt(f)->Check(messages);
            for (const CUnicodeString& message : messages) {
                CFormError error;
                error.fields.Add(CFieldRef{p, f});
                error.level = CFormError::Error;
                error.message = message;
                m_errors.Add(error);
            }
        }
    }
}

void CFormFile::SelectError(int index)
{
    markAllFieldsValid();
    if (index == -1)
        return;
    NOBJ_ASSERT(index >= 0 && index < m_errors.Size());
    for (const CFieldRef& ref : m_errors[index].fields) {
        IBlocks* blocks = GetDocumentPage(ref.page).GetLayout()->GetBlocks();
        NOBJ_ASSERT(ref.field >= 0 && ref.field < blocks->Size());
        blocks->GetAt(ref.field)->SetValid(false);
    }
}

void CFormFile::CheckBeforePublishing() const
{
    CUnicodeString report;
    for (const CPageDef& pageDef : m_pageDefs) {
        IBlocks* blocks = pageDef.GetLayout()->GetBlocks();
        for (int f = 0; f < blocks->Size(); ++f) {
            IBlock* block = blocks->GetAt(f);
            if (block->GetKind() != BLOCK_RADIO_GROUP)
                continue;
            const IFormRadioGroupBlock* group = dynamic_cast<const IFormRadioGroupBlock*>(block);
            NOBJ_ASSERT(group != nullptr);
            if (group->GetItemCount() >= 2)
                continue;
            report += MSG_QW_BLOCK_CHECKINHG_ERROR.SubstParam(
                pageDef.GetName(), block->GetName(), MSG_QW_RADIOGROUP_HAS_LESS_THAN_TWO_CHECKMARKS.UnicodeStr());
            report += u"\r\n";
        }
    }
    if (!report.IsEmpty())
        NObj::GenerateCheck(ERR_QW_CHEKING_BEFORE_PUBLISHING_FAILED, report);
}

bool CFormFile::Publish()
{
    NOBJ_ASSERT(!IsPublished() && m_documentPages.Size() == 0);
    CheckBeforePublishing();
    for (CPageDef& pageDef : m_pageDefs)
        pageDef.ClearFieldValues();
    m_formDefId = GuidToString(NewGuid());
    NObj::CTime::GetTickCount().GetAsUtcSystemTime(m_createdOn);
    for (CPageDef& pageDef : m_pageDefs)
        if (pageDef.GetUndoStack())
            pageDef.GetUndoStack()->Clear();
    return true;
}

bool CFormFile::Unpublish()
{
    NOBJ_ASSERT(IsPublished() && m_documentPages.Size() == 0);
    m_historyIds.Add(m_formDefId);
    m_historyDates.Add(m_createdOn);
    m_formDefId = CUnicodeString();
    m_createdOn = NObj::SYSTEMTIME{};
    return true;
}

// ---------------------------------------------------------------- trees

void CFormFile::SetGroupTree(const CPageGroupTree& tree)
{
    m_groupTree = tree;
    m_groupTree.BuildXml(true);
}

void CFormFile::SetDocumentPageTree(const CPageGroupTree& tree)
{
    m_documentPageTree = tree;
    m_documentPageTree.BuildXml(false);
}

CUnicodeString CFormFile::GroupPagesXml() const
{
    return m_groupTreeOrigin == treeOwn ? m_groupTree.GetXml() : CUnicodeString();
}

void CFormFile::BuildDefaultGroupTree()
{
    if (m_groupTree.GetRoot()) {
        m_groupTreeOrigin = treeOwn;
        return;
    }
    m_groupTreeOrigin = treeGenerated;
    CItem* general = nullptr;
    bool allSingle = true;
    for (const CPageDef& pageDef : m_pageDefs) {
        if (!general) {
            general = new CItem;
            general->SetName(MSG_QW_GENERAL_SUBFORM_TITLE.UnicodeStr());
            m_groupTree.AddTopItem(general);
        }
        allSingle = allSingle && pageDef.GetMinOccur() == 1 && pageDef.GetMaxOccur() == 1 &&
                    pageDef.GetDefOccur() == 1;
        if (allSingle) {
            general->AddPageName(pageDef.GetName());
            continue;
        }
        CItem* subform = new CItem;
        subform->SetName(MSG_QW_SUBFORM_TITLE.SubstParam(pageDef.GetName()));
        subform->SetDefOccur(pageDef.GetDefOccur());
        subform->SetMinOccur(pageDef.GetMinOccur());
        subform->SetMaxOccur(pageDef.GetMaxOccur());
        subform->AddPageName(pageDef.GetName());
        general->AddChild(subform);
    }
    m_groupTree.BuildXml(true);
}

// ---------------------------------------------------------------- user profile

namespace {

// The base profile: in the machine data folder, else in the data folders the
// desktop searches (where a user's installation puts it), else beside the
// program (a build tree's samples). Found nowhere, the machine's is named missing.
CUnicodeString BaseUserProfilePath()
{
    using namespace NObj::FileSystem;
    const CUnicodeString relative(u"Quorvel/PaperlyBrisk/KRV.xml");
    std::vector<CUnicodeString> folders{GetSpecialFolder(sfCommonAppData), GetSpecialFolder(sfLocalAppData)};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t colon = std::min(list.find(':', at), list.size());
        if (colon > at && list[at] == '/')
            folders.emplace_back(list.substr(at, colon - at).c_str(), 65001);
        at = colon + 1;
    }
    folders.push_back(JoinPath(GetEXEDir(), CUnicodeString(u"Samples/Common")));
    for (const CUnicodeString& folder : folders)
        if (!folder.IsEmpty() && AccessFile(JoinPath(folder, relative), kExists))
            return JoinPath(folder, relative);
    return JoinPath(folders.front(), relative);
}

} // namespace

bool CFormFile::LoadUserProfile()
{
    try {
        m_profile.CreateDocuments();
        m_profile.Load(BaseUserProfilePath());
        IShellSettings& shell = GetShellSettings();
        bool loaded = false;
        const CUnicodeString last = shell.LastUserProfile();
        if (!last.IsEmpty()) {
            try {
                loaded = m_profile.LoadUser(last);
            } catch (NObj::CException* e) {
                // The default profile stands in for a damaged one.
                e->Delete();
            }
        }
        if (!loaded) {
            const CUnicodeString fallback = shell.DataFolder() + u"DefaultUserProfile.xml";
            loaded = m_profile.LoadUser(fallback);
            shell.SetLastUserProfile(fallback);
        }
        return loaded;
    } catch (NObj::CException* e) {
        ReportException(e);
        e->Delete();
        return false;
    }
}

KRVSetting CFormFile::GetUserSetting(const CUnicodeString& provider, const CUnicodeString& name)
{
    return m_profile.GetSetting(name, provider);
}

void CFormFile::GetUserSettings(CArray<KRVSetting>& settings)
{
    m_profile.GetAllSettings(settings);
}

// ---------------------------------------------------------------- form-level data

namespace {
void SetText(CUnicodeString& member, const CUnicodeString& text, int& modified)
{
    if (member == text)
        return;
    member = text;
    modified = 1;
}
} // namespace

void CFormFile::SetCreatedBy(const CUnicodeString& text)
{
    SetText(m_createdBy, text, m_modified);
}

void CFormFile::SetURLUpdateForm(const CUnicodeString& text)
{
    SetText(m_urlUpdateForm, text, m_modified);
}

void CFormFile::SetQWDataCollectServer(const CUnicodeString& text)
{
    SetText(m_qwDataCollectServer, text, m_modified);
}

void CFormFile::SetServiceProvider(const CUnicodeString& text)
{
    SetText(m_serviceProvider, text, m_modified);
}

void CFormFile::SetFormDescription(const CUnicodeString& text)
{
    SetText(m_formDescription, text, m_modified);
}

void CFormFile::SetFormAttributes(int32_t attributes)
{
    if (m_formAttributes == attributes)
        return;
    m_formAttributes = attributes;
    m_modified = 1;
}

void CFormFile::AppendHistoryIds(const CArray<CUnicodeString>& ids)
{
    for (const CUnicodeString& id : ids)
        m_historyIds.Add(id);
    m_modified = 1;
}

void CFormFile::AppendHistoryDates(const CArray<NObj::SYSTEMTIME>& dates)
{
    for (const NObj::SYSTEMTIME& date : dates)
        m_historyDates.Add(date);
    m_modified = 1;
}
