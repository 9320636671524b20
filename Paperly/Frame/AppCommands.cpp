/*
 * Runs the program's menu commands. One table, kMap, drives everything: Install() registers its
 * ranges with the command target, IsEnabled() grays commands from it, and Run() takes the chosen
 * id to its handler. Handlers reach the document through document(), which throws when there is
 * none, and ask the site for dialogs and files. A cancelled dialog or a refused question ends a
 * handler early, so the order of questions and changes in each one decides what is left behind.
 * Nothing is remembered between commands here; lasting state is in the document and the site.
 */
#include "AppCommands.h"

#include "PaperlyDoc.h"
#include "ShellMessages.h"

#include "ERRORS.h"
#include "File.h"
#include "FileSystem.h"
#include "MessageHandlers.h"
#include "NimboObjects.h"
#include "UserException.h"

#include "Wnd/Commands.h"

using NObj::CArray;
using NObj::CString;
using NObj::CUnicodeString;
namespace FileSystem = NObj::FileSystem;

NObj::CMessage MSG_QW_FORM_HAS_ERRORS(u"MSG_QW_FORM_HAS_ERRORS", 0);
NObj::CMessage MSG_QW_FORM_HAS_CRITICAL_ERRORS(u"MSG_QW_FORM_HAS_CRITICAL_ERRORS", 0);
NObj::CMessage MSG_QW_UNIFICATION_FAILS(u"MSG_QW_UNIFICATION_FAILS", 2);
NObj::CMessage MSG_QW_HOW_TO_EDIT_PUBLISHED_FORM_DESCRIPTION(u"MSG_QW_HOW_TO_EDIT_PUBLISHED_FORM_DESCRIPTION", 0);
NObj::CMessage MSG_QW_FORM_CANNOT_BE_UNPUBLISHED_WITH_SAME_FILENAME(u"MSG_QW_FORM_CANNOT_BE_UNPUBLISHED_WITH_SAME_FILENAME", 0);
NObj::CMessage MSG_QW_CHANGE_PAGE_SOURCE_PROMPT(u"MSG_QW_CHANGE_PAGE_SOURCE_PROMPT", 0);
NObj::CMessage MSG_QW_DOCUMENT_WAS_NOT_SIGNED(u"MSG_QW_DOCUMENT_WAS_NOT_SIGNED", 0);
NObj::CMessage MSG_QW_REMOVE_SIGN(u"MSG_QW_REMOVE_SIGN", 0);

namespace {

// The second button, No, is the default, so pressing Enter without reading does not go ahead.
constexpr int kAskNoDefault = NObj::mbYesNo | NObj::mbDefaultButton2;

// The map in its order: a range of ids, whether they need a document.
struct CEntry {
    // Both ends are included; a single command has first equal to last.
    int first, last;
    bool needsDocument;
};

// A new command needs a row here and a case in Run(), or it falls through to PageCommand(). Ranges
// must not overlap, since the first match wins. The ID_PRINT row covers 57607 and 57608, and the
// recent-file row covers the 16 ids from 57616 to 57631.
const CEntry kMap[] = {
    {ID_HELP_KEY, ID_HELP_KEY, false},
    {ID_HELP_TOPICS, ID_HELP_TOPICS, false},
    {ID_NEW_FORM, ID_NEW_FORM, false},
    {ID_OPEN_FORM, ID_OPEN_FORM, false},
    {ID_CLOSE, ID_CLOSE, true},
    {ID_PRINT_SETUP, ID_PRINT_SETUP, false},
    {ID_SAVE_COPY, ID_SAVE_COPY, true},
    {ID_SAVE_AS, ID_SAVE_AS, true},
    {ID_SAVE_AS_MPTD, ID_SAVE_AS_MPTD, true},
    {ID_SAVE_DATA_AS, ID_SAVE_DATA_AS, true},
    {ID_SAVE_DATA, ID_SAVE_DATA, true},
    {ID_UNIFICATION, ID_UNIFICATION, true},
    {ID_LOAD_DATA, ID_LOAD_DATA, true},
    {ID_IMPORT_DATA, ID_IMPORT_DATA, true},
    {ID_TRANSFER_DATA, ID_TRANSFER_DATA, true},
    {ID_CLEAR_FORM, ID_CLEAR_FORM, true},
    {ID_PRINT, ID_PRINT_DIRECT, true},
    {ID_PRINT_PREVIEW, ID_PRINT_PREVIEW, true},
    {ID_RECENT_FIRST, ID_RECENT_LAST, false},
    {ID_OPTIONS, ID_OPTIONS, false},
    {ID_FORM_PROPERTIES, ID_FORM_PROPERTIES, true},
    {ID_USER_SETTINGS, ID_USER_SETTINGS, true},
    {ID_PAGE_ORDER, ID_PAGE_ORDER, true},
    {ID_PAGE_PROPERTIES, ID_PAGE_PROPERTIES, true},
    {ID_EDIT_SCRIPT, ID_EDIT_SCRIPT, true},
    {ID_CHECK_FORM, ID_CHECK_FORM, true},
    {ID_PUBLISH, ID_PUBLISH, true},
    {ID_EDIT_PUBLISHED, ID_EDIT_PUBLISHED, true},
    {ID_CHANGE_SOURCE, ID_CHANGE_SOURCE, true},
    {ID_INSERT_PAGE, ID_INSERT_PAGE, true},
    {ID_DUPLICATE_PAGE, ID_DUPLICATE_PAGE, true},
    {ID_DELETE_PAGE, ID_DELETE_PAGE, true},
    {ID_INSERT_SUBFORM, ID_INSERT_SUBFORM, true},
    {ID_SUBFORM_UP, ID_SUBFORM_UP, true},
    {ID_SUBFORM_DOWN, ID_SUBFORM_DOWN, true},
    {ID_APPLY_PROFILE, ID_APPLY_PROFILE, true},
    {ID_DUPLICATE_SUBFORM, ID_DUPLICATE_SUBFORM, true},
    {ID_DELETE_SUBFORM, ID_DELETE_SUBFORM, true},
    {ID_PAGE_VALUES_TO_TEMPLATE, ID_PAGE_VALUES_TO_TEMPLATE, true},
    {ID_SIGN, ID_SIGN, true},
    {ID_SEND, ID_SEND, true},
    {ID_EDIT_SIGNED, ID_EDIT_SIGNED, true},
    {ID_SIGN_INFO_CORRECT, ID_SIGN_INFO_CORRECT, true},
    {ID_SIGN_INFO_INCORRECT, ID_SIGN_INFO_INCORRECT, true},
    {ID_SETTINGS, ID_SETTINGS, false},
    {ID_CONTEXT_HELP, ID_CONTEXT_HELP, false},
    {ID_SUPPORT, ID_SUPPORT, false},
    {ID_CHECK_UPDATES, ID_CHECK_UPDATES, false},
    {ID_ABOUT, ID_ABOUT, false},
    {ID_EXPORT_EXCEL, ID_EXPORT_EXCEL, true},
    {ID_SELECT_SCAN_SOURCE, ID_SELECT_SCAN_SOURCE, false},
};

// Gives the row whose range holds the id, or null for an id outside the map. For example, 57608
// (ID_PRINT_DIRECT) finds the ID_PRINT row.
const CEntry* EntryOf(int id)
{
    for (const CEntry& entry : kMap)
        if (id >= entry.first && id <= entry.last)
            return &entry;
    return nullptr;
}

// The name of a file without its folder and extension, as the dialogs suggest it.
CUnicodeString ProposedDataName(IAppDocument& document)
{
    CUnicodeString name = FileSystem::GetName(document.DataPath());
    // Until the data have a file of their own, the form's name is suggested.
    if (name.IsEmpty())
        name = FileSystem::GetName(document.FormPath());
    return name;
}

// Accepts only a path that is not empty, is not a folder and names an existing file.
bool Usable(const CUnicodeString& path)
{
    return !path.IsEmpty() && !FileSystem::AccessDir(path) && FileSystem::AccessFile(path, FileSystem::kExists);
}

} // namespace

CUnicodeString NewFormScript()
{
    // An apostrophe starts a comment in the script, so this is a ruled comment line of 70 hyphens.
    // It is used twice, above and below the heading of the standard functions.
    const CUnicodeString hyphens = u"'" + CUnicodeString(u'-', 70) + u"\r\n";
    // The first literal is wrapped in a CUnicodeString because two plain literals cannot be joined
    // with +. The heading comes last since NewForm() appends the functions chosen in the dialog
    // right after it. The onExportToExcel stub consists of comment lines only, so it defines no
    // procedure until they are uncommented.
    return CUnicodeString(u"Option Explicit\r\n\r\n' This function starts execution of the script\r\nSub Main()\r\n"
                          u"\t'Add your code here\r\nEnd Sub\r\n\r\n") +
           u"Sub onAppend()\r\n\t'Add your code here\r\nEnd Sub\r\n\r\n" +
           u"Sub onInit()\r\n\t'Add your code here\r\nEnd Sub\r\n\r\n" +
           u"' Sub onExportToExcel()\r\n\t'Add your code here\r\n' End Sub\r\n\r\n" +
           u"' Add your procedures and functions here\r\n\r\n" + hyphens +
           u"' Description: Standard functions for processing form fields\r\n" + hyphens + u"\r\n";
}

// ---------------------------------------------------------------- the map

std::vector<int> CAppCommands::Ids()
{
    std::vector<int> ids;
    // One id for each row, so a range gives only its first: 57607 is listed and 57608 is not.
    for (const CEntry& entry : kMap)
        ids.push_back(entry.first);
    return ids;
}

bool CAppCommands::NeedsDocument(int id)
{
    const CEntry* entry = EntryOf(id);
    // An id outside the map is a programming error; where the assertion does not stop, the answer
    // is false.
    NOBJ_ASSERT(entry != nullptr);
    return entry && entry->needsDocument;
}

void CAppCommands::Install(Wnd::CommandTarget& target)
{
    for (const CEntry& entry : kMap) {
        // The handlers capture this, so the CAppCommands object must live as long as the target
        // can call them. The id is passed on because one handler serves a whole range.
        target.OnRange(entry.first, entry.last, [this](int id) { Run(id); });
        target.OnUpdateRange(entry.first, entry.last, [this](Wnd::CmdUI& ui) {
            // With a document the views' rules decide; the command is there.
            if (!IsEnabled(ui.id))
                ui.Enable(false);
        });
    }
}

bool CAppCommands::IsEnabled(int id)
{
    // Checked first, so the rules below are reached only when a needed document is there.
    if (NeedsDocument(id) && !m_site.Document())
        return false;
    switch (id) {
    case ID_OPTIONS:
    case ID_SETTINGS:
        // Without a sheet for the id there is nothing to open, and the command is grayed.
        return m_site.HasSheet(id);
    default:
        break;
    }
    if (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST) {
        // The placeholder of an empty list stays grayed.
        if (!m_site.HasRecentFile(id - ID_RECENT_FIRST))
            return false;
        // The recent files need no document, so null is a normal answer here. The entries are
        // grayed only while the open document has signed data but signature state 0; with state 1
        // or 2 they stay available.
        IAppDocument* document = m_site.Document();
        return !(document && document->IsSignedData() && document->SignatureState() == 0);
    }
    return true;
}

IAppDocument& CAppCommands::document()
{
    // Throwing here lets the handlers use the reference without a null test. The reference is for
    // the document active now; after a step that may replace it, call document() again.
    IAppDocument* document = m_site.Document();
    if (!document)
        NObj::ThrowUserException();
    return *document;
}

void CAppCommands::Run(int id)
{
    NOBJ_ASSERT(EntryOf(id) != nullptr);
    // Ids of the map without a case here, such as ID_PAGE_ORDER or ID_DELETE_PAGE, end in
    // PageCommand() at the bottom.
    switch (id) {
    case ID_HELP_KEY:
    case ID_HELP_TOPICS:
    case ID_CONTEXT_HELP:
    case ID_PRINT_SETUP:
        m_site.WindowLibraryCommand(id);
        return;
    case ID_NEW_FORM: NewForm(); return;
    case ID_OPEN_FORM: m_site.OpenFormWithDialog(); return;
    case ID_CLOSE: Close(); return;
    case ID_SAVE_COPY: SaveFormAs(true); return;
    case ID_SAVE_AS: SaveFormAs(false); return;
    case ID_SAVE_AS_MPTD: SaveAsPackage(); return;
    case ID_SAVE_DATA_AS: SaveDataAs(); return;
    case ID_SAVE_DATA: SaveData(); return;
    case ID_UNIFICATION: Unification(); return;
    case ID_LOAD_DATA: LoadData(); return;
    case ID_IMPORT_DATA: ImportData(); return;
    case ID_TRANSFER_DATA: TransferData(); return;
    case ID_OPTIONS:
    case ID_SETTINGS:
        Sheet(id);
        return;
    case ID_FORM_PROPERTIES: {
        IAppDocument& doc = document();
        doc.RunCommand(id);
        // Form properties stand apart from the group below because all views are updated after the
        // command.
        doc.UpdateAllViews();
        return;
    }
    case ID_CLEAR_FORM:
    case ID_PRINT:
    // Has no row of its own and arrives through the ID_PRINT range. The id is passed on unchanged,
    // so the document can tell the two print commands apart.
    case ID_PRINT_DIRECT:
    case ID_PRINT_PREVIEW:
    case ID_USER_SETTINGS:
    case ID_EDIT_SCRIPT:
    case ID_CHECK_FORM:
    case ID_PUBLISH:
        document().RunCommand(id);
        return;
    case ID_EDIT_PUBLISHED: EditPublishedForm(); return;
    case ID_CHANGE_SOURCE: ChangePageSource(); return;
    case ID_INSERT_PAGE:
    case ID_INSERT_SUBFORM:
        InsertPage(id);
        return;
    case ID_SIGN: Sign(); return;
    case ID_SEND: Send(); return;
    case ID_EDIT_SIGNED: RemoveSignature(); return;
    case ID_SIGN_INFO_CORRECT:
    case ID_SIGN_INFO_INCORRECT:
        ViewSignatureInfo();
        return;
    case ID_SUPPORT: m_site.ShowHelpTopic(u"Support"); return;
    case ID_CHECK_UPDATES: CheckForUpdates(); return;
    case ID_ABOUT: m_site.ShowAbout(); return;
    case ID_EXPORT_EXCEL: ExportToExcel(); return;
    case ID_SELECT_SCAN_SOURCE: m_site.SelectScanSource(); return;
    default:
        break;
    }
    if (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST) {
        // The index counts from the first id of the range: 57618 gives 2, the third newest file.
        m_site.OpenRecentFile(id - ID_RECENT_FIRST);
        return;
    }
    PageCommand(id);
}

// ---------------------------------------------------------------- checks

bool CAppCommands::CheckBeforeExport(IAppDocument& document)
{
    // Fills the error list that the next line reads, so it has to come first.
    document.CheckForm();
    const int level = document.HighestErrorLevel();
    // An empty list gives -1 and passes without a question. Level 0 asks with the warning text,
    // levels 1 and 2 with the failure text, and only Yes continues.
    if (level < 0)
        return true;
    const NObj::CMessage& question =
        level == 0 ? MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING : MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS;
    return NObj::MessageBoxW(question, kAskNoDefault) == NObj::idYes;
}

// ---------------------------------------------------------------- data

void CAppCommands::SaveData()
{
    // The data go to their own file; the document's path is the form's.
    IAppDocument& doc = document();
    const CUnicodeString path = doc.DataPath();
    // Tested before the check because SaveDataAs() runs the check itself; the other order would
    // ask the user twice.
    if (path.IsEmpty()) {
        SaveDataAs();
        return;
    }
    if (!CheckBeforeExport(doc))
        return;
    doc.ExportData(path);
}

void CAppCommands::SaveDataAs()
{
    IAppDocument& doc = document();
    if (!CheckBeforeExport(doc))
        return;
    CUnicodeString path;
    if (!m_site.AskDataSavePath(ProposedDataName(doc), path))
        return;
    // The file is written before its name is recorded, so an exception during the export leaves
    // the document with its former data file name.
    doc.ExportData(path);
    doc.SetDataFileName(path);
    doc.RenewTitle();
}

void CAppCommands::TransferData()
{
    IAppDocument& doc = document();
    doc.CheckForm();
    // Stricter than CheckBeforeExport(): levels 1 and 2 refuse the transfer outright, level 0 lets
    // the user decide, and -1 goes straight to the submission.
    switch (doc.HighestErrorLevel()) {
    case 1:
        NObj::MessageBoxW(MSG_QW_FORM_HAS_ERRORS, NObj::mbOk);
        return;
    case 2:
        NObj::MessageBoxW(MSG_QW_FORM_HAS_CRITICAL_ERRORS, NObj::mbOk);
        return;
    case 0:
        if (NObj::MessageBoxW(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING, kAskNoDefault) != NObj::idYes)
            return;
        break;
    default:
        break;
    }
    m_site.Submit(doc.DataText());
}

void CAppCommands::LoadData()
{
    IAppDocument& doc = document();
    // The question about unsaved changes comes before the file dialog; if the document stays, no
    // file is asked for.
    if (!doc.SaveModified())
        return;
    CArray<CUnicodeString> paths;
    if (!m_site.AskDataPaths(false, paths) || paths.Size() == 0)
        return;
    const CUnicodeString path = paths[0];
    bool loaded = false;
    // There are three outcomes: false stops, true with loaded set finishes the load below, and
    // true without it opens the path as a document.
    if (!m_site.LoadDataFile(path, loaded))
        return;
    if (loaded) {
        // Fetched again because loading may have made another document active, and doc would then
        // refer to the old one.
        IAppDocument& now = document();
        now.SetDataFileName(path);
        now.RenewTitle();
        now.CheckForm();
        return;
    }
    m_site.OpenDocumentFile(path);
}

void CAppCommands::ImportData()
{
    IAppDocument& doc = document();
    CArray<CUnicodeString> paths;
    if (!m_site.AskDataPaths(false, paths) || paths.Size() == 0)
        return;
    // Unlike LoadData(), this handler records no data file name and does not renew the title.
    doc.ImportData(paths[0]);
    doc.CheckForm();
    doc.RefreshFormView();
}

void CAppCommands::Unification()
{
    // Called only for its exception, so that a missing document is noticed before the file dialog
    // opens.
    document();
    CArray<CUnicodeString> chosen;
    if (!m_site.AskDataPaths(true, chosen))
        return;
    std::vector<CUnicodeString> paths;
    // Leaves out paths that are not existing files and keeps the order of the rest; the first one
    // left may decide which form is opened.
    for (const CUnicodeString& path : chosen)
        if (Usable(path))
            paths.push_back(path);
    if (paths.empty())
        return;

    // The index of the first file still to be united. With a form open it stays 0 and all files
    // are united. Without pages, file 0 is imported into a newly opened form and uniting starts at
    // 1, so of three files the second and third are united.
    size_t next = 0;
    if (!document().HasPages()) {
        const CUnicodeString& first = paths[0];
        const CUnicodeString formDefId = m_site.ReadDataFormId(first);
        // Looks beside the first data file for the newest form with its form id. The pattern is
        // joined without a separator, so GetPath() has to end with one.
        CUnicodeString form = m_site.FindNewestForm(FileSystem::GetPath(first) + u"*.mptd", formDefId);
        if (form.IsEmpty()) {
            NObj::MessageBoxW(MSG_QW_FORM_NOT_FOUND, NObj::mbOk);
            if (!m_site.AskFormPath(form))
                return;
            // Only a form picked by hand is checked here, as it may not fit the form id read from
            // the data.
            if (m_site.FormVersionKind(form, formDefId) == 2) {
                NObj::MessageBoxW(MSG_QW_NEED_OPEN_ANOTHER_DOCUMENT.SubstParam(form, first).Ptr(), NObj::mbOk);
                return;
            }
        }
        if (!m_site.OpenDocumentFile(form))
            return;
        m_site.RememberDataFolder(FileSystem::GetPath(form));
        // Opening the form may have changed the active document, so it is fetched anew here and
        // again below.
        document().ImportData(first);
        next = 1;
    }
    IAppDocument& doc = document();
    for (; next < paths.size(); ++next)
        if (!doc.UniteData(paths[next])) {
            NObj::MessageBoxW(MSG_QW_UNIFICATION_FAILS.SubstParam(CUnicodeString(), paths[next]).Ptr(),
                              NObj::mbOk | NObj::mbIconExclamation);
            // The first failure ends the loop. Files united before it stay in the document and
            // later ones are not tried: if the second of three fails, the third is skipped.
            break;
        }
    // The result gets this fixed name, also after a failure, so it no longer carries the name of
    // one of its source files.
    doc.SetDataFileName(u"Unification.qwdata");
    doc.RenewTitle();
}

// ---------------------------------------------------------------- forms

bool CAppCommands::scan(CUnicodeString& path)
{
    m_site.SetScanning(true);
    // The destructor clears the scanning flag on each way out, an exception from ScanImage()
    // included; otherwise the program would go on believing that a scan is running.
    struct CRestore {
        IAppCommandSite& site;
        ~CRestore() { site.SetScanning(false); }
    } restore{m_site};
    return m_site.ScanImage(path);
}

bool CAppCommands::pageImage(int source, CUnicodeString& path)
{
    // The values are the control ids of the dialogs' choices. The callers start with 0, so a
    // dialog that succeeds without setting the source ends in the assertion.
    switch (source) {
    case sourceFile:
        return m_site.AskImagePath(path);
    case sourceScanner:
        return scan(path);
    default:
        NOBJ_ASSERT(false);
        return false;
    }
}

void CAppCommands::NewForm()
{
    // A refusal here leaves the old document and its dialogs untouched. Cancelling a later dialog
    // leaves the new empty document open.
    if (!m_site.NewDocument())
        return;
    m_site.CloseModelessDialogs();
    CUnicodeString title, functions;
    int source = 0;
    if (!m_site.AskNewForm(title, source, functions))
        return;
    CUnicodeString path;
    if (!pageImage(source, path) || path.IsEmpty())
        return;
    // Taken only now, because NewDocument() above may have changed the active document.
    IAppDocument& doc = document();
    doc.BeginNewForm(title, NewFormScript() + functions);
    if (doc.InsertFile(path)) {
        m_site.FocusFormView();
        return;
    }
    // A new empty document again, without a question about the one that failed.
    doc.DeleteContents();
    // The find dialog is given the document again only when a new one was really made.
    if (m_site.NewDocument())
        m_site.RefreshFindDialog();
}

void CAppCommands::Close()
{
    IAppDocument& doc = document();
    doc.CheckForm();
    doc.SetDataFileName(CUnicodeString());
    if (doc.SaveModified()) {
        // Answered once: the new document's opening finds nothing to ask about.
        doc.DeleteContents();
        m_site.NewDocument();
    }
    // Done whether the document was closed or stayed.
    m_site.CloseModelessDialogs();
}

void CAppCommands::SaveFormAs(bool copy)
{
    IAppDocument& doc = document();
    CUnicodeString path;
    // A copy gets no suggested name, while saving under a new name suggests the title.
    if (!m_site.AskTemplatePath(copy, copy ? CUnicodeString() : doc.Title(), path))
        return;
    // The template extension replaces whatever was typed, and the form is saved under the
    // corrected path.
    FileSystem::ReplaceExt(path, m_site.TemplateExtension());
    doc.SaveForm(path);
    // A copy ends here: the document keeps its own path, and the recent files do not change.
    if (copy)
        return;
    doc.SetPathName(path);
    m_site.AddToRecentFileList(path);
}

void CAppCommands::SaveAsPackage()
{
    IAppDocument& doc = document();
    CUnicodeString path;
    if (!m_site.AskPackagePath(FileSystem::GetName(doc.FormPath()), path))
        return;
    doc.SaveAsPackage(path);
}

void CAppCommands::EditPublishedForm()
{
    IAppDocument& doc = document();
    NObj::MessageBoxW(MSG_QW_HOW_TO_EDIT_PUBLISHED_FORM_DESCRIPTION, NObj::mbOk);
    const CUnicodeString own = doc.FormPath();
    CUnicodeString path;
    if (!m_site.AskTemplatePath(false, FileSystem::GetNameExt(own), path))
        return;
    FileSystem::ReplaceExt(path, m_site.TemplateExtension());
    // Compared after the extension is replaced, because only then is the path final: the form's
    // own name typed with another extension can turn into the original path.
    if (FileSystem::CmpNames(&path, &own) == 0) {
        NObj::MessageBoxW(MSG_QW_FORM_CANNOT_BE_UNPUBLISHED_WITH_SAME_FILENAME, NObj::mbOk);
        return;
    }
    // Has to come before the save, so that the new file holds the editable form. The published
    // file keeps its place because the target path differs.
    if (!doc.MakeEditable())
        return;
    doc.SaveForm(path);
    doc.SetPathName(path);
}

void CAppCommands::InsertPage(int id)
{
    IAppDocument& doc = document();
    // In design mode (1) a page is made from a chosen image; in filling mode (2) the current page
    // is copied. Without a form (0) the command should not have been available.
    switch (doc.Mode()) {
    case 1: {
        int source = 0;
        CUnicodeString path;
        // Evaluated from left to right, so cancelling the source question opens no image dialog or
        // scan.
        if (!m_site.AskPageSource(source) || !pageImage(source, path) || path.IsEmpty())
            return;
        doc.InsertFile(path);
        break;
    }
    case 2:
        doc.InsertPageCopy();
        break;
    default:
        NOBJ_ASSERT(false);
        return;
    }
    if (id == ID_INSERT_SUBFORM && m_site.DocumentPaneShown())
        doc.ShowDocumentPane();
}

void CAppCommands::ChangePageSource()
{
    IAppDocument& doc = document();
    // The command must be kept disabled outside design mode and for published forms.
    NOBJ_ASSERT(doc.Mode() == 1 && !doc.IsPublished());
    if (NObj::MessageBoxW(MSG_QW_CHANGE_PAGE_SOURCE_PROMPT, NObj::mbYesNo) != NObj::idYes)
        return;
    CUnicodeString path;
    // A page that already has an image can take a new one only from a file; a page without one
    // also offers the scanner.
    if (doc.CurrentPageHasImage()) {
        if (!m_site.AskImagePath(path))
            return;
    } else {
        int source = 0;
        if (!m_site.AskPageSource(source) || !pageImage(source, path))
            return;
    }
    if (!path.IsEmpty())
        doc.SetPageSource(path);
}

void CAppCommands::PageCommand(int id)
{
    IAppDocument& doc = document();
    doc.RunCommand(id);
    const bool treeChanged =
        id == ID_DUPLICATE_SUBFORM || id == ID_DELETE_SUBFORM || id == ID_SUBFORM_DOWN || id == ID_SUBFORM_UP;
    // Only the four commands above bring up the document pane, and only when the option is on;
    // other page commands leave it alone.
    if (treeChanged && m_site.DocumentPaneShown())
        doc.ShowDocumentPane();
}

// ---------------------------------------------------------------- signing

void CAppCommands::Sign()
{
    IAppDocument& doc = document();
    CString signedData;
    // The signed bytes exist only in memory until a path is chosen. Cancelling the path therefore
    // drops the signature, and the state goes back to 0.
    if (!doc.SignData(signedData))
        return;
    CUnicodeString path;
    if (!m_site.AskDataSavePath(ProposedDataName(doc), path)) {
        NObj::MessageBoxW(MSG_QW_DOCUMENT_WAS_NOT_SIGNED, NObj::mbOk);
        doc.SetSignatureState(0);
        return;
    }
    doc.SaveDataBytes(path, signedData);
    // Send() and ViewSignatureInfo() read the file back through DataPath(), so the name must point
    // to the bytes just written. State 1 is set last, after the file exists.
    doc.SetDataFileName(path);
    doc.RenewTitle();
    doc.SetSignatureState(1);
}

void CAppCommands::RemoveSignature()
{
    IAppDocument& doc = document();
    if (NObj::MessageBoxW(MSG_QW_REMOVE_SIGN, kAskNoDefault) != NObj::idYes)
        return;
    // Changes only the document's state; this handler does not touch the signed file on disk.
    doc.SetSignatureState(0);
    doc.RenewTitle();
}

CString CAppCommands::readWholeFile(const CUnicodeString& path)
{
    // Exactly the length it had when opened: a file that shrank meanwhile
    // is the end-of-file error, never a part of it.
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    const int length = file.GetLength();
    CString bytes;
    file.ReadRecord(bytes.GetBuffer(length), length);
    // The length is given explicitly because the bytes may contain zeros, which must not be taken
    // for the end.
    bytes.ReleaseBuffer(length);
    file.Close();
    return bytes;
}

void CAppCommands::Send()
{
    IAppDocument& doc = document();
    // The signed data file, as it was signed.
    const CString bytes = readWholeFile(doc.DataPath());
    // The bytes come from the file and are not exported again, since newly produced data might not
    // match the signature. The address is converted to the ANSI code page.
    doc.SendData(bytes, doc.SendTarget().CreateString(NObj::AnsiCodePage()));
}

void CAppCommands::ViewSignatureInfo()
{
    IAppDocument& doc = document();
    doc.ShowSignatureInfo(readWholeFile(doc.DataPath()));
}

// ---------------------------------------------------------------- the program

void CAppCommands::Sheet(int id)
{
    const bool confirmed = m_site.RunSheet(id);
    // Runs after the settings sheet even when it was cancelled, so it stands before the test
    // below.
    if (id == ID_SETTINGS)
        m_site.ClearFirstLineFeedDialog();
    if (!confirmed)
        return;
    // Saved before the broadcast, so a receiver that reads the stored settings finds the new ones.
    m_site.SaveShellSettings();
    m_site.BroadcastShellSettings();
}

void CAppCommands::CheckForUpdates()
{
    // StartUpdateCheck() would drop the current request, so a check already running is left to
    // finish.
    if (m_site.UpdateCheckRunning())
        return;
    m_site.StartUpdateCheck();
}

void CAppCommands::ExportToExcel()
{
    IAppDocument& doc = document();
    // The error level is not read here, so errors in the form do not stop the export.
    doc.CheckForm();
    // The name must match the procedure in the form's script; NewFormScript() provides the
    // commented stub for it.
    doc.RunScriptProcedure(u"onExportToExcel");
}
