/*
 * Connects the command handlers of CAppCommands to the running program through two adapters. The
 * site adapter answers for the application and hands out the document adapter, which wraps the
 * active document. The handlers see them as IAppCommandSite and IAppDocument, so they need neither
 * CPaperlyApp nor CPaperlyDoc. Neither adapter owns what it wraps: both hold plain references. The
 * site does own the document adapter, and a pointer got from it is good only as long as the site
 * keeps that adapter.
 */
#pragma once
// The application's commands over the program itself: the application
// object, the main frame's active document, the form's dialogs and the
// window layer's services.

#include "AppCommands.h"
#include "ShellSettingsEvent.h"

#include <memory>

// Forward declarations are enough because the adapters hold only references and pointers; code
// that calls into either class needs its full definition.
class CPaperlyApp;
class CPaperlyDoc;

// The program's document as the commands use it.
class CPaperlyDocCommands : public IAppDocument {
public:
    // Binds to the document for the adapter's whole life. The reference cannot be moved to another
    // document, so a different document needs a new adapter.
    explicit CPaperlyDocCommands(CPaperlyDoc& document) : m_doc(document) {}

    int Mode() override;
    bool IsPublished() override;
    bool HasPages() override;
    NObj::CUnicodeString FormPath() override;
    NObj::CUnicodeString DataPath() override;
    NObj::CUnicodeString Title() override;
    bool IsSignedData() override;
    int SignatureState() override;
    bool CurrentPageHasImage() override;
    NObj::CUnicodeString SendTarget() override;
    void CheckForm() override;
    // The handlers call CheckForm() just before they read this, so that the level belongs to the
    // form as it is now.
    int HighestErrorLevel() override;
    void SetDataFileName(const NObj::CUnicodeString& path) override;
    void RenewTitle() override;
    void ExportData(const NObj::CUnicodeString& path) override;
    NObj::CUnicodeString DataText() override;
    bool ImportData(const NObj::CUnicodeString& path) override;
    bool UniteData(const NObj::CUnicodeString& path) override;
    void RefreshFormView() override;
    void RunCommand(int id) override;
    void UpdateAllViews() override;
    bool SaveModified() override;
    void DeleteContents() override;
    void SaveForm(const NObj::CUnicodeString& path) override;
    void SetPathName(const NObj::CUnicodeString& path) override;
    void SaveAsPackage(const NObj::CUnicodeString& path) override;
    bool MakeEditable() override;
    bool InsertFile(const NObj::CUnicodeString& path) override;
    void InsertPageCopy() override;
    void SetPageSource(const NObj::CUnicodeString& path) override;
    void BeginNewForm(const NObj::CUnicodeString& title, const NObj::CUnicodeString& script) override;
    bool SignData(NObj::CString& signedData) override;
    void SaveDataBytes(const NObj::CUnicodeString& path, const NObj::CString& bytes) override;
    void SetSignatureState(int state) override;
    void SendData(const NObj::CString& bytes, const NObj::CString& target) override;
    void ShowSignatureInfo(const NObj::CString& bytes) override;
    void RunScriptProcedure(const NObj::CUnicodeString& name) override;
    void ShowDocumentPane() override;

private:
    CPaperlyDoc& m_doc;
    // Lives in the adapter, so each new adapter starts again at 0, the state without a signature.
    int m_signatureState = 0;
};

class CPaperlyAppCommandSite : public IAppCommandSite {
public:
    // The application is not owned and must outlive the site.
    explicit CPaperlyAppCommandSite(CPaperlyApp& app) : m_app(app) {}

    // The result belongs to m_document. Handlers ask again after a step that may change the active
    // document instead of keeping the old pointer.
    IAppDocument* Document() override;
    void WindowLibraryCommand(int id) override;
    void OpenFormWithDialog() override;
    bool NewDocument() override;
    void FocusFormView() override;
    void CloseModelessDialogs() override;
    void RefreshFindDialog() override;
    // On success source must be sourceFile or sourceScanner; CAppCommands::pageImage() asserts on
    // other values.
    bool AskNewForm(NObj::CUnicodeString& title, int& source, NObj::CUnicodeString& functions) override;
    bool AskPageSource(int& source) override;
    bool AskImagePath(NObj::CUnicodeString& path) override;
    bool AskDataPaths(bool multiple, NObj::CArray<NObj::CUnicodeString>& paths) override;
    bool AskDataSavePath(const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) override;
    bool AskTemplatePath(bool copy, const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) override;
    bool AskPackagePath(const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) override;
    bool AskFormPath(NObj::CUnicodeString& path) override;
    NObj::CUnicodeString TemplateExtension() override;
    void ShowAbout() override;
    bool RunSheet(int id) override;
    bool HasSheet(int id) override;
    bool ScanImage(NObj::CUnicodeString& path) override;
    // Called in pairs around ScanImage(), true before and false after, the second also when the
    // scan throws.
    void SetScanning(bool scanning) override;
    bool SelectScanSource() override;
    void AddToRecentFileList(const NObj::CUnicodeString& path) override;
    void OpenRecentFile(int index) override;
    bool HasRecentFile(int index) override;
    // Gives two answers. A false return ends the load command; a true return with loaded false
    // makes the handler open the same path as a document.
    bool LoadDataFile(const NObj::CUnicodeString& path, bool& loaded) override;
    bool OpenDocumentFile(const NObj::CUnicodeString& path) override;
    NObj::CUnicodeString ReadDataFormId(const NObj::CUnicodeString& path) override;
    NObj::CUnicodeString FindNewestForm(const NObj::CUnicodeString& pattern,
                                        const NObj::CUnicodeString& formDefId) override;
    // Unification() refuses a form the user picked when this returns 2 and goes on with other
    // values.
    int FormVersionKind(const NObj::CUnicodeString& form, const NObj::CUnicodeString& formDefId) override;
    void RememberDataFolder(const NObj::CUnicodeString& folder) override;
    void Submit(const NObj::CUnicodeString& dataText) override;
    bool DocumentPaneShown() override;
    void SaveShellSettings() override;
    void BroadcastShellSettings() override;
    void ClearFirstLineFeedDialog() override;
    void ShowHelpTopic(const NObj::CUnicodeString& topic) override;
    bool UpdateCheckRunning() override;
    void StartUpdateCheck() override;

private:
    CPaperlyApp& m_app;
    // The adapter of the document the last Document() found.
    std::unique_ptr<CPaperlyDocCommands> m_document;
    // Not owned. It starts null together with m_document, so the pair begins without an adapter,
    // and the two must change together.
    CPaperlyDoc* m_adapted = nullptr;
};
