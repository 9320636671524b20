#pragma once
// The document's window-independent half: the open form with its opening,
// modes, checks, script procedures, data import and signature state. What
// the views do in between goes through IDocumentViews; without views it is
// nothing, which is all batch mode needs.

#include "FormFile.h"

#include "Messages.h"
#include "String.h"
#include "UnicodeString.h"

#include <functional>

class CDSCDllWraper;
class CQWDataParser;
class DispReffer;

extern NObj::CError ERR_CANT_OPEN_DOCUMENT;
extern NObj::CMessage QW_MSG_START_CHECK_FORM;

// What the document asks of its views: the container view with its error
// list and page tree, the form view and the page renderer.
class IDocumentViews {
public:
    virtual ~IDocumentViews() = default;
    virtual void UpdateAllViews() {}
    // The error-list pane refilled from the form's errors.
    virtual void RefreshErrorList() {}
    // The page tree built again from the form's document-page tree.
    virtual void RebuildDocumentPane() {}
    // The page tree made again from the pages, or taken from the stored tree.
    virtual void RebuildPageTree() {}
    virtual void BuildPageTreeFromDocumentTree() {}
    // The page tree stored into the form when filling starts.
    virtual void StorePageTree() {}
    // The renderer of the current page made again, and the form view told.
    virtual void UpdateRenderSystem() {}
    // The renderer dropped before the pages it shows go.
    virtual void ReleaseRenderSystem() {}
    virtual void SetSignatureState(int /*state*/) {}
    virtual void DestroyActiveEditor() {}
    // After a document opened: the find dialog and the field properties.
    virtual void AfterOpen() {}
    // The document template's default title.
    virtual NObj::CUnicodeString DefaultTitle() { return NObj::CUnicodeString(); }
};

class CDocumentCore {
public:
    // signing: the application's wrapper; the user profile loads here.
    explicit CDocumentCore(CDSCDllWraper* signing);
    virtual ~CDocumentCore();
    CDocumentCore(const CDocumentCore&) = delete;
    CDocumentCore& operator=(const CDocumentCore&) = delete;

    CFormFile& GetFormFile() { return m_form; }
    const CFormFile& GetFormFile() const { return m_form; }
    // None restores the empty views.
    void SetViews(IDocumentViews* views);

    // The path the document was opened from, and its title.
    const NObj::CUnicodeString& GetPathName() const { return m_pathName; }
    // A document with a window shows them in its frame too.
    virtual void SetPathName(const NObj::CUnicodeString& path) { m_pathName = path; }
    const NObj::CUnicodeString& GetTitle() const { return m_title; }
    virtual void SetTitle(const NObj::CUnicodeString& title) { m_title = title; }

    // ---- opening
    // False for a missing file; ERR_CANT_OPEN_DOCUMENT when the form file
    // refused it (it told the user already).
    bool OnOpenDocument(const NObj::CUnicodeString& path);
    bool OpenFormFile(const NObj::CUnicodeString& path, bool refusePictures);
    void DeleteContents();
    void UpdateRenderSystem();
    // "Data.qwdata(Read-Only) - Form.mptd".
    NObj::CUnicodeString GetTitleText() const;
    void SetDataFileName(const NObj::CUnicodeString& path);
    // The views' clean-up once the application opened a file into it.
    void AfterOpen() { Views().AfterOpen(); }

    // ---- modes, checks and script procedures
    void SetMode(int mode);
    void CheckForm();
    int RunScriptProcedure(const NObj::CUnicodeString& name);
    // A query: the error list, the fields' marks and the user are left alone,
    // also when the script does not parse.
    bool ScriptProcedureExists(const NObj::CUnicodeString& name);
    // Runs a registered change handler on the current page, then checks the
    // fields again; the error list then holds both.
    void FireChangeHandler(const DispReffer& handler);
    bool HasOnlyWarnings() const;
    // The error list refilled, and in batch mode written to the log.
    void RefreshErrorList();

    // The filled data as the data file holds them: the qwdata XML with its
    // declaration.
    NObj::CUnicodeString GetDataText() const { return m_form.QWDataFileText(); }

    // ---- data; false when the reader failed (the failure was reported)
    bool ImportData(const NObj::CUnicodeString& path);
    bool TransferData(const NObj::CUnicodeString& path);
    // 0 without a signing component; else whether the component gave a
    // verdict (1 valid, 0 not valid, 2 failed) and the signed content.
    int VerifySignature(const NObj::CUnicodeString& path, NObj::CString& content, int& verdict);
    bool IsSignedData() const { return m_signedData; }
    // The data's signature state: 0 none (not signed), 1 valid, 2 failed.
    void SetSignatureState(int state);

protected:
    IDocumentViews& Views() { return *m_views; }
    // None when the application has no signing component.
    CDSCDllWraper* Signing() const;
    void SetSignedData(bool signedData) { m_signedData = signedData; }
    // The error list emptied, then "Main" and every field's own check.
    void RunFormChecks(bool clearExportInstructions);
    // The import's frame: no page shown while the data change, the first
    // page afterwards; a failure is reported. The document-page tree is
    // emptied before read.
    bool importFrame(const std::function<void(CQWDataParser&)>& read);

private:
    // Filling begins: the script looked at once, then "OnInit".
    void startFilling();

    CFormFile m_form;
    bool m_signedData = false;
    CDSCDllWraper* m_signing;
    IDocumentViews* m_views;
    NObj::CUnicodeString m_pathName;
    NObj::CUnicodeString m_title;
};

// Whether the file reads as filled data of some form.
bool TestImportQWData(const NObj::CUnicodeString& path);
