/*
 * Reads a filled-data XML file into a form in three ways: loading replaces the pages and requires
 * the same form id, transferring takes what fits without comparing ids, and appending adds pages
 * to those present. Each way goes through load, which keeps the parsed document, its root and its
 * path as members, and collects the pages in a list of its own before handing them to the form.
 * Notes on what was and was not taken gather in m_log, which the user may save at the end;
 * LoadData also uses the log as its sign of trouble.
 */
#include "QWDataParser.h"

#include "AppServices.h"
#include "BlockText.h"
#include "FormNumberBlock.h"
#include "ParsedFiles.h"
#include "QWDataNames.h"
#include "QwMessages.h"
#include "ScriptRunner.h"
#include "StringHelpers.h"
#include "WindowServices.h"
#include "XmlDom.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "MessageHandlers.h"

#include <deque>
#include <vector>

using NObj::CArray;
using NObj::CUnicodeString;
using Xml::CXmlNode;
using Xml::CXmlNodeList;

NObj::CError ERR_CANT_LOAD_QWDATA_FILE(u"ERR_CANT_LOAD_QWDATA_FILE", 0);
NObj::CError ERR_QW_ANOTHER_FORM_DEF_ID(u"ERR_QW_ANOTHER_FORM_DEF_ID", 0);
NObj::CError ERR_QW_INCORRECT_QWDATA_PAGES_COUNT(u"ERR_QW_INCORRECT_QWDATA_PAGES_COUNT", 0);
NObj::CError ERR_QW_INCORRECT_QWDATA_FIELDS_COUNT(u"ERR_QW_INCORRECT_QWDATA_FIELDS_COUNT", 0);
NObj::CError ERR_QW_INVALID_DEF_PAGE_NAME(u"ERR_QW_INVALID_DEF_PAGE_NAME", 1);
NObj::CError ERR_QW_INVALID_FIELD_NAME(u"ERR_QW_INVALID_FIELD_NAME", 1);
NObj::CMessage MSG_QW_REACH_MAXIMUM(u"MSG_QW_REACH_MAXIMUM", 2);
NObj::CMessage MSG_QW_REACH_MAXIMUM2(u"MSG_QW_REACH_MAXIMUM2", 2);
NObj::CMessage MSG_QW_STRUCTURE_ERROR(u"MSG_QW_STRUCTURE_ERROR", 0);
NObj::CMessage MS_QW_FORM_IDENTIFIER(u"MS_QW_FORM_IDENTIFIER", 0);
NObj::CMessage MS_QW_QWDATA_IDENTIFIER(u"MS_QW_QWDATA_IDENTIFIER", 0);
NObj::CMessage MS_QW_PAGE_TRANSFERRED(u"MS_QW_PAGE_TRANSFERRED", 1);
NObj::CMessage MS_QW_FIELD_TRANSFERRED(u"MS_QW_FIELD_TRANSFERRED", 1);
NObj::CMessage MS_QW_FIELD_NOT_TRANSFERRED_FORMAT_ERROR(u"MS_QW_FIELD_NOT_TRANSFERRED_FORMAT_ERROR", 1);
NObj::CMessage MSG_QW_ADD_PAGE(u"MSG_QW_ADD_PAGE", 3);
NObj::CMessage MSG_QW_DONOT_ADD_PAGE(u"MSG_QW_DONOT_ADD_PAGE", 3);
NObj::CMessage MS_QW_SAVE_LOG_QUESTION(u"MS_QW_SAVE_LOG_QUESTION", 0);
NObj::CMessage MS_QW_OPEN_LOG_QUESTION(u"MS_QW_OPEN_LOG_QUESTION", 0);
// The English text stands in until the resource modules are loaded.
NObj::CMessage MSG_QW_FIELD_VALUE_REFUSED(u"MSG_QW_FIELD_VALUE_REFUSED", 3,
                                          u"The field '%1' of the page '%0' did not accept the value '%2'.");

namespace {

void RequireFilledForm(const CFormFile& form)
{
    NOBJ_ASSERT(form.GetMode() == CFormFile::modeFilling && !form.GetFormDefId().IsEmpty());
}

// The children of that name, which must be as many as the parent's Count.
CXmlNodeList CountedChildren(const CXmlNode& parent, const char16_t* name, const NObj::CError& mismatch)
{
    const int32_t count = GetAttributeInt(parent, QWData::Count);
    CXmlNodeList children = SelectAll(parent, name);
    // A negative count is refused before the cast turns it into a huge size. The comparison
    // catches missing or surplus elements before the caller reads any of them.
    if (count < 0 || size_t(count) != children.Length())
        NObj::GenerateCheck(mismatch);
    return children;
}

CXmlNodeList FieldsOf(const CXmlNode& page)
{
    return CountedChildren(GetTag(page, QWData::Fields), QWData::Field, ERR_QW_INCORRECT_QWDATA_FIELDS_COUNT);
}

CUnicodeString FieldValue(const CXmlNode& field)
{
    return NormalizeLineBreaks(GetTagText(field));
}

// A new page of the definition filled by read. Its undo stack ends empty,
// also when reading fails, so that no recorded change holds the fields.
template <class Read>
CDocumentPage ReadNewPage(const CFormFile& form, int pageDefIndex, Read&& read)
{
    CDocumentPage page = MakeDocumentPage(form.GetPageDefs(), pageDefIndex);
    struct CEmptyUndo {
        IUndoStack* stack;
        ~CEmptyUndo() { stack->Clear(); }
    } emptied{page.GetUndoStack()};
    read(page);
    return page;
}

// The blank pages the form holds, by definition, in their order: the data
// fill them in place instead of new copies of the definitions. What the
// reading does to them stays on their undo stacks until it is over: undone
// when it fails, so that they are blank and unchanged again, as the form had
// them; dropped when it succeeds.
class CBlankPages {
public:
    explicit CBlankPages(const CFormFile& form) : m_pages(size_t(form.GetPageDefs().Size()))
    {
        // Kept in document order, since Fill takes from the front; the vector is indexed by page
        // definition.
        for (const CDocumentPage& page : form.GetDocumentPages())
            if (page.IsBlank())
                m_pages[size_t(page.GetPageDefIndex())].push_back(page);
    }
    // Only pages handed out by Fill are touched. Without Done their recorded changes are undone,
    // also when an exception ends the reading; the stack is then emptied in both cases.
    ~CBlankPages()
    {
        for (CDocumentPage& page : m_taken) {
            IUndoStack* stack = page.GetUndoStack();
            while (!m_done && stack->CanUndo())
                stack->Undo();
            stack->Clear();
        }
    }

    // A page of definition pageDefIndex filled by read: a blank one while
    // there are, then a new one.
    template <class Read>
    CDocumentPage Fill(const CFormFile& form, int pageDefIndex, Read&& read)
    {
        std::deque<CDocumentPage>& blank = m_pages[size_t(pageDefIndex)];
        if (blank.empty())
            return ReadNewPage(form, pageDefIndex, read);
        CDocumentPage page = blank.front();
        blank.pop_front();
        // Noted before read runs: if read throws halfway, the destructor still finds the page and
        // undoes the part already filled. This relies on copies of a CDocumentPage standing for
        // the same page.
        m_taken.push_back(page);
        read(page);
        return page;
    }

    // The reading succeeded: the pages keep what it did.
    void Done() { m_done = true; }

private:
    std::vector<std::deque<CDocumentPage>> m_pages;
    std::vector<CDocumentPage> m_taken;
    bool m_done = false;
};

const CUnicodeString& PageDefName(const CFormFile& form, const CDocumentPage& page)
{
    return form.GetPageDefs()[page.GetPageDefIndex()].GetName();
}

void ResetDocumentTree(CFormFile& form)
{
    if (form.GetGroupTree().GetRoot())
        form.SetDocumentPageTree(form.GetGroupTree());
}

bool IsEmptyTree(const CPageGroupTree& tree)
{
    return !tree.GetRoot() || !tree.GetRoot()->GetFirstChild();
}

// Moves, for each position, the page the tree names there into it: the last
// later page of that definition. False when there is none.
bool OrderByNames(const CFormFile& form, CDocumentPages& pages, const CPageNameList& names)
{
    // names must have at least as many entries as pages, which AppendData checks first. Example:
    // for pages A, B, A and names A, A, B, the last A is moved in front of B at position 1. On a
    // false result pages may be partly reordered, so the caller has to discard them.
    for (int i = 0; i < pages.Size(); ++i) {
        if (PageDefName(form, pages[i]) == names[i])
            continue;
        int from = -1;
        for (int j = pages.Size() - 1; j > i && from < 0; --j)
            if (PageDefName(form, pages[j]) == names[i])
                from = j;
        if (from < 0)
            return false;
        // Copied out before the deletion. As from is greater than i, deleting it does not shift
        // the target position.
        const CDocumentPage moved = pages[from];
        pages.DeleteAt(from);
        pages.InsertAt(moved, i);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- free functions

int FindPageDefIndex(const CFormFile& form, const CUnicodeString& name)
{
    const CPageDefs& pageDefs = form.GetPageDefs();
    for (int d = 0; d < pageDefs.Size(); ++d)
        if (pageDefs[d].GetName() == name)
            return d;
    return -1;
}

IBlock* FindBlockByName(IBlocks* blocks, const CUnicodeString& name)
{
    for (int f = 0; f < blocks->Size(); ++f)
        if (blocks->GetAt(f)->GetName() == name)
            return blocks->GetAt(f);
    return nullptr;
}

// ---------------------------------------------------------------- loading

CQWDataParser::~CQWDataParser()
{
    HandOnParsedFile(std::move(m_document), m_dataPath);
}

CXmlNode CQWDataParser::load(const CUnicodeString& path)
{
    // A second question to the same reader reads nothing again.
    m_root = CXmlNode();
    // m_root comes out of this document and is therefore let go first. The path goes along with
    // the document and is cleared afterwards, so that a failed load leaves no old path behind.
    HandOnParsedFile(std::move(m_document), m_dataPath);
    m_dataPath = CUnicodeString();
    if (!LoadParsedFile(m_document, path))
        NObj::GenerateCheck(ERR_CANT_LOAD_QWDATA_FILE);
    m_dataPath = path;
    m_root = GetTag(m_document.Node(), QWData::QWData);
    return GetTag(m_root, QWData::Form);
}

CUnicodeString CQWDataParser::ReadFormDefId(const CUnicodeString& path)
{
    return GetAttribute(load(path), QWData::FormDefId);
}

CUnicodeString CQWDataParser::GetFormLocation(const CUnicodeString& path)
{
    const CXmlNode form = load(path);
    return HasAttribute(form, QWData::FormLocation) ? GetAttribute(form, QWData::FormLocation) : CUnicodeString();
}

void CQWDataParser::AppendLog(const CUnicodeString& line)
{
    // LoadData takes any line in the log as a sign that the file did not fit, so nothing purely
    // informative may be logged on its way.
    m_log += line + u"\r\n";
}

// Needs load to have run, because the creation date is read from m_root.
void CQWDataParser::appendIdentifiers(const CFormFile& form, const CXmlNode& formNode)
{
    const CUnicodeString dataId = GetAttribute(formNode, QWData::FormDefId);
    AppendLog(MS_QW_FORM_IDENTIFIER.UnicodeStr() + form.GetFormDefId());
    AppendLog(MS_QW_QWDATA_IDENTIFIER.UnicodeStr() + dataId);
    AppendLog(GetAttribute(m_root, QWData::CreatedOn));
}

// A field name the layout lacks ends the reading with an error, while a refused value is only
// logged and the remaining fields are still filled. The result is false if at least one value was
// refused; pageName serves the log alone.
bool CQWDataParser::loadPageFields(const CXmlNode& page, CDocumentPage& documentPage, const CUnicodeString& pageName)
{
    IBlocks* blocks = documentPage.GetLayout()->GetBlocks();
    bool allTaken = true;
    for (const CXmlNode& field : FieldsOf(page)) {
        const CUnicodeString name = GetAttribute(field, QWData::Name);
        IBlock* block = FindBlockByName(blocks, name);
        if (!block)
            NObj::GenerateCheck(ERR_QW_INVALID_FIELD_NAME, name);
        const CUnicodeString value = FieldValue(field);
        if (!block->SetText(value, 0)) {
            AppendLog(MSG_QW_FIELD_VALUE_REFUSED.SubstParam(pageName, name, value));
            allTaken = false;
        }
    }
    return allTaken;
}

void CQWDataParser::logFieldLines(const CXmlNode& page)
{
    // Puts the content of a page that found no place into the log, so that its values can still be
    // looked up there.
    for (const CXmlNode& field : FieldsOf(page))
        AppendLog(u"    " + GetAttribute(field, QWData::Name) + u" : " + GetTagText(field));
}

// Replaces the form's pages with those of the file. Returns 1 when the document tree fits the new
// pages and the form's groups, or has just been generated from the pages; otherwise it calls
// ResetDocumentTree and returns 0.
int CQWDataParser::LoadData(const CUnicodeString& path, CFormFile& form)
{
    RequireFilledForm(form);
    const CXmlNode formNode = load(path);
    if (GetAttribute(formNode, QWData::FormDefId) != form.GetFormDefId())
        NObj::GenerateCheck(ERR_QW_ANOTHER_FORM_DEF_ID);
    const CXmlNodeList pages =
        CountedChildren(GetTag(formNode, QWData::Pages), QWData::Page, ERR_QW_INCORRECT_QWDATA_PAGES_COUNT);

    std::vector<int> taken(size_t(form.GetPageDefs().Size()), 0);
    CDocumentPages loaded;
    CPageGroupTree documentTree;
    bool hasTree = false;
    {
        // The inner scope ends before ReplaceDocumentPages, so the blank pages are settled and
        // their undo stacks emptied by the time the form gets its new pages.
        CBlankPages blank(form);
        for (const CXmlNode& page : pages) {
            const CUnicodeString name = GetAttribute(page, QWData::PageDefName);
            const int d = FindPageDefIndex(form, name);
            // With a maximum of 2 the third page of a definition fails this test, as does a page
            // with an unknown name; both are logged with their fields instead of being loaded.
            if (d >= 0 && taken[size_t(d)] < form.GetPageDefs()[d].GetMaxOccur()) {
                loaded.Add(blank.Fill(form, d, [&](CDocumentPage& made) { loadPageFields(page, made, name); }));
                ++taken[size_t(d)];
                continue;
            }
            const CUnicodeString maximum = d >= 0 ? NObj::UnicodeStr(form.GetPageDefs()[d].GetMaxOccur()) : u"0";
            AppendLog(MSG_QW_REACH_MAXIMUM2.SubstParam(name, maximum));
            logFieldLines(page);
        }
        // Read before the pages change, so that a damaged tree changes nothing.
        hasTree = readDocumentPages(formNode, form, documentTree);
        blank.Done();
    }

    form.ReplaceDocumentPages(loaded);
    // The pages taken stay in the form. The tree read from the file is not used, as it may name
    // pages that were left out.
    if (!m_log.IsEmpty()) {
        NObj::MessageBoxW(MSG_QW_STRUCTURE_ERROR, NObj::mbOk);
        OfferToSaveLog();
        ResetDocumentTree(form);
        return 0;
    }
    // Without a usable tree in the file the form's present one stays and is tested below.
    if (hasTree)
        form.SetDocumentPageTree(documentTree);
    // The default tree is built from the form's document pages, so this has to come after they
    // were replaced.
    if (form.GetGroupTreeOrigin() == CFormFile::treeGenerated && IsEmptyTree(form.GetDocumentPageTree())) {
        buildDefaultDocumentTree(form);
        return 1;
    }
    if (IsEmptyTree(form.GetDocumentPageTree()) || !treeMatchesPages(form, form.GetDocumentPages()) ||
        !groupsMatch(form)) {
        ResetDocumentTree(form);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- transfer

CUnicodeString CQWDataParser::transferPageFields(const CXmlNode& page, CDocumentPage& documentPage)
{
    IBlocks* blocks = documentPage.GetLayout()->GetBlocks();
    CUnicodeString report;
    for (const CXmlNode& field : SelectAll(GetTag(page, QWData::Fields), QWData::Field)) {
        const CUnicodeString name = GetAttribute(field, QWData::Name);
        const CUnicodeString value = FieldValue(field);
        // There is no break after a match: each block of that name gets the value. A field without
        // a block, or a text refused by a block of another kind than number, leaves no line in the
        // report; a refused number is reported as an error.
        for (int f = 0; f < blocks->Size(); ++f) {
            IBlock* block = blocks->GetAt(f);
            if (block->GetName() != name)
                continue;
            if (block->GetKind() != BLOCK_NUMBER) {
                if (block->SetText(value, 0))
                    report += MS_QW_FIELD_TRANSFERRED.SubstParam(name) + u"\r\n";
                continue;
            }
            auto* number = dynamic_cast<CFormNumberBlock*>(block);
            NOBJ_ASSERT(number != nullptr);
            // Numbers of another form may be written with another separator.
            number->SetImportMode(true);
            const bool accepted = number->SetText(value, 0);
            number->SetImportMode(false);
            if (accepted)
                report += MS_QW_FIELD_TRANSFERRED.SubstParam(name) + u"\r\n";
            else
                report +=
                    MSG_QW_ERROR.UnicodeStr() + MS_QW_FIELD_NOT_TRANSFERRED_FORMAT_ERROR.SubstParam(name) + u"\r\n";
        }
    }
    return report;
}

// Takes over what fits and skips the rest: the form ids are logged but not compared, Count is not
// checked, and pages with an unknown name or above the maximum are passed over without a message.
void CQWDataParser::TransferData(const CUnicodeString& path, CFormFile& form)
{
    RequireFilledForm(form);
    const CXmlNode formNode = load(path);
    appendIdentifiers(form, formNode);

    const CPageDefs& pageDefs = form.GetPageDefs();
    std::vector<int> taken(size_t(pageDefs.Size()), 0);
    CDocumentPages transferred;
    for (const CXmlNode& page : SelectAll(GetTag(formNode, QWData::Pages), QWData::Page)) {
        const CUnicodeString name = GetAttribute(page, QWData::PageDefName);
        const int d = FindPageDefIndex(form, name);
        if (d < 0 || taken[size_t(d)] >= pageDefs[d].GetMaxOccur())
            continue;
        transferred.Add(ReadNewPage(form, d, [&](CDocumentPage& made) {
            AppendLog(MS_QW_PAGE_TRANSFERRED.SubstParam(name));
            const CUnicodeString report = transferPageFields(page, made);
            if (!report.IsEmpty())
                AppendLog(report);
        }));
        ++taken[size_t(d)];
    }

    // Puts the pages in the order of the definitions, keeping the file's order within each: pages
    // of definitions 1, 0, 1 become 0, 1, 1.
    CDocumentPages ordered;
    for (int d = 0; d < pageDefs.Size(); ++d)
        for (const CDocumentPage& page : transferred)
            if (page.GetPageDefIndex() == d)
                ordered.Add(page);
    ResetDocumentTree(form);
    form.ReplaceDocumentPages(ordered);
    OfferToSaveLog();
}

// ---------------------------------------------------------------- append

int CQWDataParser::AppendData(const CUnicodeString& path, CFormFile& form, int& groupMode)
{
    // Returns 1 when the appended pages are in the form, else 0. groupMode becomes 2 when the
    // subforms were merged from the file, or 1 when the form's group tree was generated; with
    // neither it is left as it was.
    RequireFilledForm(form);
    const CXmlNode formNode = load(path);
    if (GetAttribute(formNode, QWData::FormDefId) != form.GetFormDefId())
        NObj::GenerateCheck(ERR_QW_ANOTHER_FORM_DEF_ID);
    appendIdentifiers(form, formNode);

    const CXmlNodeList pages =
        CountedChildren(GetTag(formNode, QWData::Pages), QWData::Page, ERR_QW_INCORRECT_QWDATA_PAGES_COUNT);
    CDocumentPages loaded;
    bool allTaken = true;
    for (const CXmlNode& page : pages) {
        const CUnicodeString name = GetAttribute(page, QWData::PageDefName);
        const int d = FindPageDefIndex(form, name);
        if (d < 0)
            NObj::GenerateCheck(ERR_QW_INVALID_DEF_PAGE_NAME, name);
        // With &= loadPageFields runs for each page, also after an earlier one had a refused
        // value.
        loaded.Add(ReadNewPage(form, d, [&](CDocumentPage& made) { allTaken &= loadPageFields(page, made, name); }));
    }
    if (!allTaken)
        NObj::MessageBoxW(MSG_QW_STRUCTURE_ERROR, NObj::mbOk);

    CArray<CUnicodeString> removed;
    if (mergeSubforms(formNode, form, removed)) {
        groupMode = 2;
        // Walks backwards, so deleting does not shift the entries still to be visited. Each name
        // in removed drops one page: for loaded A, B, B and removed B, the last B goes and the
        // first stays.
        for (int i = loaded.Size() - 1; i >= 0; --i) {
            const CUnicodeString& name = PageDefName(form, loaded[i]);
            int at = removed.Size() - 1;
            while (at >= 0 && removed[at] != name)
                --at;
            if (at < 0)
                continue;
            removed.DeleteAt(at);
            AppendLog(MSG_QW_DONOT_ADD_PAGE.SubstParam(name, CUnicodeString(), m_dataPath));
            loaded.DeleteAt(i);
        }
    } else if (form.GetGroupTreeOrigin() == CFormFile::treeGenerated) {
        groupMode = 1;
    } else {
        return 0;
    }

    // Pages admitted in this run count too: the document never holds more
    // pages of a definition than it allows.
    const CDocumentPages old = form.GetDocumentPages();
    // The additions go into a second list; old keeps the previous pages so that a later failure
    // can put them back.
    CDocumentPages pagesAfter = old;
    std::vector<int> admitted(size_t(form.GetPageDefs().Size()), 0);
    for (const CDocumentPage& page : loaded) {
        const int d = page.GetPageDefIndex();
        const CPageDef& pageDef = form.GetPageDefs()[d];
        // CountDocumentPages sees just the form's pages, since pagesAfter is not handed over yet.
        // With a maximum of 3 and two pages present, the first new one passes as 2 + 0 and the
        // next fails as 2 + 1.
        if (form.CountDocumentPages(d) + admitted[size_t(d)] < pageDef.GetMaxOccur()) {
            pagesAfter.Add(page);
            ++admitted[size_t(d)];
            AppendLog(MSG_QW_ADD_PAGE.SubstParam(pageDef.GetName(), CUnicodeString(), m_dataPath));
        } else {
            AppendLog(MSG_QW_REACH_MAXIMUM.SubstParam(pageDef.GetName(), NObj::UnicodeStr(pageDef.GetMaxOccur())));
            AppendLog(MSG_QW_DONOT_ADD_PAGE.SubstParam(pageDef.GetName(), CUnicodeString(), m_dataPath));
        }
    }
    form.SetModified();

    // Pages added one by one are not in the tree yet: the caller places
    // their groups and orders the pages then.
    CPageNameList names;
    CPageGroupTree::CollectPageNames(names, form.GetDocumentPageTree().GetRoot());
    // The sizes are compared first because OrderByNames indexes names by page position. In mode 1
    // the test is skipped and the new pages stay behind the old ones.
    if (groupMode != 1 && (names.Size() != pagesAfter.Size() || !OrderByNames(form, pagesAfter, names)))
        return 0;
    form.ReplaceDocumentPages(pagesAfter);
    if (!groupsMatch(form)) {
        form.ReplaceDocumentPages(old);
        return 0;
    }

    // Cleared so that the count tested below includes only errors raised from here on.
    form.ClearErrors();
    const std::unique_ptr<IScriptRunner> runner = CreateScriptRunner(form, form.GetScript());
    const CUnicodeString procedure(u"OnAppend");
    // The check of the fields belongs to the script: a form without OnAppend skips CheckFields
    // too.
    if (runner->FunctionExists(procedure)) {
        const bool ran = runner->Run(procedure);
        form.CheckFields();
        if (!ran || form.GetErrors().Size() != 0) {
            // The errors name pages that are gone again.
            form.ReplaceDocumentPages(old);
            return 0;
        }
    }
    OfferToSaveLog();
    return 1;
}

// ---------------------------------------------------------------- the log

void CQWDataParser::OfferToSaveLog()
{
    // Held until the method returns, so it covers the file dialog and the last question too.
    CMainWindowDisabler disabled;
    if (NObj::MessageBoxW(MS_QW_SAVE_LOG_QUESTION, NObj::mbYesNo | NObj::mbDefaultButton2 | NObj::mbIconQuestion) !=
        NObj::idYes)
        return;
    CSaveFileRequest request;
    request.folder = NObj::FileSystem::GetDrivePath(m_dataPath);
    request.fileName = NObj::FileSystem::GetName(m_dataPath) + u"_Import_log.txt";
    request.filter = u"*.txt";
    request.defaultExtension = u"txt";
    CUnicodeString path;
    if (!GetWindowServices().AskSaveFilePath(request, path))
        return;
    try {
        WriteUnicodeTextFile(path, m_log);
    } catch (NObj::CException* e) {
        // The import stands; only the log is not saved.
        ReportException(e);
        // Caught by pointer, so the exception has to be released by hand once it has been
        // reported.
        e->Delete();
        return;
    }
    if (NObj::MessageBoxW(MS_QW_OPEN_LOG_QUESTION, NObj::mbYesNo | NObj::mbDefaultButton2 | NObj::mbIconQuestion) ==
        NObj::idYes)
        GetWindowServices().OpenFile(path);
}
