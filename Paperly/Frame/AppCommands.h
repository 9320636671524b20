#pragma once
// The application's own commands: the commands of the whole program and of
// the open document as a file, in the order of the application's command
// map, with their handlers and their enabling. The handlers keep no state;
// they reach the document and the program's services through the two
// interfaces below, which the program fills in over its application object.

#include "Messages.h"
#include "String.h"
#include "UnicodeString.h"
#include "PointerArray.h"

#include <vector>

namespace Wnd {
class CommandTarget;
}

extern NObj::CMessage MSG_QW_FORM_HAS_ERRORS;
extern NObj::CMessage MSG_QW_FORM_HAS_CRITICAL_ERRORS;
extern NObj::CMessage MSG_QW_UNIFICATION_FAILS;
extern NObj::CMessage MSG_QW_HOW_TO_EDIT_PUBLISHED_FORM_DESCRIPTION;
extern NObj::CMessage MSG_QW_FORM_CANNOT_BE_UNPUBLISHED_WITH_SAME_FILENAME;
extern NObj::CMessage MSG_QW_CHANGE_PAGE_SOURCE_PROMPT;
extern NObj::CMessage MSG_QW_DOCUMENT_WAS_NOT_SIGNED;
extern NObj::CMessage MSG_QW_REMOVE_SIGN;

// The command ids of the application's map.
enum TAppCommand : int {
    ID_HELP_KEY = 57669,
    ID_HELP_TOPICS = 40004,
    ID_NEW_FORM = 40074,
    ID_OPEN_FORM = 57601,
    ID_CLOSE = 40133,
    ID_PRINT_SETUP = 57606,
    ID_SAVE_COPY = 57611,
    ID_SAVE_AS = 40113,
    ID_SAVE_AS_MPTD = 40173,
    ID_SAVE_DATA_AS = 40155,
    ID_SAVE_DATA = 40195,
    ID_UNIFICATION = 40200,
    ID_LOAD_DATA = 40202,
    ID_IMPORT_DATA = 40161,
    ID_TRANSFER_DATA = 40186,
    ID_CLEAR_FORM = 40177,
    ID_PRINT = 57607,
    ID_PRINT_DIRECT = 57608,
    ID_PRINT_PREVIEW = 57609,
    ID_RECENT_FIRST = 57616,
    ID_RECENT_LAST = 57631,
    ID_OPTIONS = 40007,
    ID_FORM_PROPERTIES = 40158,
    ID_USER_SETTINGS = 40162,
    ID_PAGE_ORDER = 40128,
    ID_PAGE_PROPERTIES = 40129,
    ID_EDIT_SCRIPT = 40144,
    ID_CHECK_FORM = 40143,
    ID_PUBLISH = 40159,
    ID_EDIT_PUBLISHED = 40160,
    ID_CHANGE_SOURCE = 40180,
    ID_INSERT_PAGE = 1104,
    ID_DUPLICATE_PAGE = 40163,
    ID_DELETE_PAGE = 40127,
    ID_INSERT_SUBFORM = 40209,
    ID_SUBFORM_UP = 40221,
    ID_SUBFORM_DOWN = 40220,
    ID_APPLY_PROFILE = 40230,
    ID_DUPLICATE_SUBFORM = 40210,
    ID_DELETE_SUBFORM = 40211,
    ID_PAGE_VALUES_TO_TEMPLATE = 40140,
    ID_SIGN = 40218,
    ID_SEND = 40229,
    ID_EDIT_SIGNED = 40219,
    ID_SIGN_INFO_CORRECT = 40222,
    ID_SIGN_INFO_INCORRECT = 40225,
    ID_SETTINGS = 40169,
    ID_CONTEXT_HELP = 57670,
    ID_SUPPORT = 40005,
    ID_CHECK_UPDATES = 40006,
    ID_ABOUT = 57664,
    ID_EXPORT_EXCEL = 40208,
    ID_SELECT_SCAN_SOURCE = 40231,
};

// The page source choices of the new-form and page-source dialogs.
enum : int { sourceFile = 40075, sourceScanner = 40076 };

// The open document as the commands use it.
class IAppDocument {
public:
    virtual ~IAppDocument() = default;

    // 0 no form, 1 design, 2 filling.
    virtual int Mode() = 0;
    virtual bool IsPublished() = 0;
    virtual bool HasPages() = 0;
    // The open form file's path and the data file's (empty before one is named).
    virtual NObj::CUnicodeString FormPath() = 0;
    virtual NObj::CUnicodeString DataPath() = 0;
    virtual NObj::CUnicodeString Title() = 0;
    virtual bool IsSignedData() = 0;
    // The form view's signature state: 0 none, 1 correct, 2 incorrect.
    virtual int SignatureState() = 0;
    virtual bool CurrentPageHasImage() = 0;
    // The address the data are sent to.
    virtual NObj::CUnicodeString SendTarget() = 0;

    virtual void CheckForm() = 0;
    // The highest level of the error list (0 warning, 1 error, 2 critical);
    // -1 when it is empty.
    virtual int HighestErrorLevel() = 0;
    virtual void SetDataFileName(const NObj::CUnicodeString& path) = 0;
    virtual void RenewTitle() = 0;
    virtual void ExportData(const NObj::CUnicodeString& path) = 0;
    virtual NObj::CUnicodeString DataText() = 0;
    virtual bool ImportData(const NObj::CUnicodeString& path) = 0;
    virtual bool UniteData(const NObj::CUnicodeString& path) = 0;
    virtual void RefreshFormView() = 0;
    // The document's own operation of a command: clearing, the form and
    // user properties, the page and subform commands, the script, the check,
    // publishing, printing.
    virtual void RunCommand(int id) = 0;
    virtual void UpdateAllViews() = 0;
    // The save-modified question; false: the document stays.
    virtual bool SaveModified() = 0;
    // The form goes; nothing is left to ask about.
    virtual void DeleteContents() = 0;
    virtual void SaveForm(const NObj::CUnicodeString& path) = 0;
    virtual void SetPathName(const NObj::CUnicodeString& path) = 0;
    virtual void SaveAsPackage(const NObj::CUnicodeString& path) = 0;
    // The form becomes editable (unpublished).
    virtual bool MakeEditable() = 0;
    virtual bool InsertFile(const NObj::CUnicodeString& path) = 0;
    // Filling mode: a copy of the current page.
    virtual void InsertPageCopy() = 0;
    virtual void SetPageSource(const NObj::CUnicodeString& path) = 0;
    // A new form: no current page, design mode, the title and the script.
    virtual void BeginNewForm(const NObj::CUnicodeString& title, const NObj::CUnicodeString& script) = 0;
    virtual bool SignData(NObj::CString& signedData) = 0;
    virtual void SaveDataBytes(const NObj::CUnicodeString& path, const NObj::CString& bytes) = 0;
    // 0 also clears the signed-data flag.
    virtual void SetSignatureState(int state) = 0;
    virtual void SendData(const NObj::CString& bytes, const NObj::CString& target) = 0;
    virtual void ShowSignatureInfo(const NObj::CString& bytes) = 0;
    virtual void RunScriptProcedure(const NObj::CUnicodeString& name) = 0;
    virtual void ShowDocumentPane() = 0;
};

// The program around the commands.
class IAppCommandSite {
public:
    virtual ~IAppCommandSite() = default;

    // None while the main frame has no active document.
    virtual IAppDocument* Document() = 0;
    // The window library's own commands: help, help topics, context help,
    // print set-up.
    virtual void WindowLibraryCommand(int id) = 0;
    virtual void OpenFormWithDialog() = 0;
    // The template's new empty document; false when it was refused.
    virtual bool NewDocument() = 0;
    // The form view's find dialog and field-properties sheet.
    virtual void CloseModelessDialogs() = 0;
    // The find dialog takes the document again.
    virtual void RefreshFindDialog() = 0;
    // The keys go to the form view, which had no page to show before.
    virtual void FocusFormView() = 0;

    // ---- dialogs; false when cancelled
    virtual bool AskNewForm(NObj::CUnicodeString& title, int& source, NObj::CUnicodeString& functions) = 0;
    virtual bool AskPageSource(int& source) = 0;
    virtual bool AskImagePath(NObj::CUnicodeString& path) = 0;
    virtual bool AskDataPaths(bool multiple, NObj::CArray<NObj::CUnicodeString>& paths) = 0;
    virtual bool AskDataSavePath(const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) = 0;
    virtual bool AskTemplatePath(bool copy, const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) = 0;
    virtual bool AskPackagePath(const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) = 0;
    virtual bool AskFormPath(NObj::CUnicodeString& path) = 0;
    // The template's extension, with its dot.
    virtual NObj::CUnicodeString TemplateExtension() = 0;
    virtual void ShowAbout() = 0;
    // The options (40007) or settings (40169) sheet; false when cancelled
    // or when the program has none.
    virtual bool RunSheet(int id) = 0;
    virtual bool HasSheet(int id) = 0;

    // ---- scanning
    virtual bool ScanImage(NObj::CUnicodeString& path) = 0;
    // The scan-active flag and the main frame's close guard.
    virtual void SetScanning(bool scanning) = 0;
    // The scanner's choice, remembered for later scans; false when cancelled.
    virtual bool SelectScanSource() = 0;

    // ---- files and data
    virtual void AddToRecentFileList(const NObj::CUnicodeString& path) = 0;
    virtual void OpenRecentFile(int index) = 0;
    // Whether the recent-file list has an entry at index (0 the newest).
    virtual bool HasRecentFile(int index) = 0;
    virtual bool LoadDataFile(const NObj::CUnicodeString& path, bool& loaded) = 0;
    virtual bool OpenDocumentFile(const NObj::CUnicodeString& path) = 0;
    virtual NObj::CUnicodeString ReadDataFormId(const NObj::CUnicodeString& path) = 0;
    virtual NObj::CUnicodeString FindNewestForm(const NObj::CUnicodeString& pattern, const NObj::CUnicodeString& formDefId) = 0;
    // TFormVersion's kind.
    virtual int FormVersionKind(const NObj::CUnicodeString& form, const NObj::CUnicodeString& formDefId) = 0;
    virtual void RememberDataFolder(const NObj::CUnicodeString& folder) = 0;
    virtual void Submit(const NObj::CUnicodeString& dataText) = 0;

    // ---- settings, help, updates
    // The option to display the changes: after a subform command the
    // document pane shows.
    virtual bool DocumentPaneShown() = 0;
    virtual void SaveShellSettings() = 0;
    virtual void BroadcastShellSettings() = 0;
    virtual void ClearFirstLineFeedDialog() = 0;
    virtual void ShowHelpTopic(const NObj::CUnicodeString& topic) = 0;
    virtual bool UpdateCheckRunning() = 0;
    // The current request goes and a new one, asked for by the user, runs.
    virtual void StartUpdateCheck() = 0;
};

// The script every new form starts with.
NObj::CUnicodeString NewFormScript();

class CAppCommands {
public:
    explicit CAppCommands(IAppCommandSite& site) : m_site(site) {}

    // Every command of the map with its handler and its enabling.
    void Install(Wnd::CommandTarget& target);

    // Whether a command of the map needs an open document.
    static bool NeedsDocument(int id);
    // The ids of the map in its order (a range by its first id).
    static std::vector<int> Ids();

    // ---- the handlers
    void Run(int id);
    // False when a command of the map is disabled now; a command outside the
    // map is an internal error.
    bool IsEnabled(int id);

    void NewForm();
    void Close();
    void SaveFormAs(bool copy);
    void SaveAsPackage();
    void SaveDataAs();
    void SaveData();
    void Unification();
    void LoadData();
    void ImportData();
    void TransferData();
    void EditPublishedForm();
    void InsertPage(int id);
    void ChangePageSource();
    void PageCommand(int id);
    void Sign();
    void RemoveSignature();
    void Send();
    void ViewSignatureInfo();
    void Sheet(int id);
    void CheckForUpdates();
    void ExportToExcel();

    // The check before saving or handing on the data; false: the user stopped.
    bool CheckBeforeExport(IAppDocument& document);

private:
    IAppDocument& document();
    // A page image from the chosen source; false without one.
    bool pageImage(int source, NObj::CUnicodeString& path);
    bool scan(NObj::CUnicodeString& path);
    // The whole file as bytes; the file error when it cannot all be read.
    static NObj::CString readWholeFile(const NObj::CUnicodeString& path);

    IAppCommandSite& m_site;
};
