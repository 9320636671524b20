#pragma once
// The program's one document: the window library's document over the
// document core. It owns the renderer of the current page, finds its
// container and form views, and carries the form-wide commands: saving,
// data export, publishing and signing.

#include "DocumentCore.h"
#include "DocumentViews.h"
#include "ViewMessages.h"

#include "Wnd/Document.h"

#include <memory>
#include <vector>

class CPageDef;
class CPageTreeItem;
class CRenderSystem;
class ILayout;

extern NObj::CMessage MSG_QW_EXPORTING_DATA;
extern NObj::CMessage MSG_QW_SAVE_QWDATA_ON_CLOSE;
extern NObj::CMessage MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING;
extern NObj::CMessage MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS;
extern NObj::CMessage MSG_QW_ERRORS_EXIST_CANT_SIGN;
extern NObj::CMessage MSG_QW_CLEAR_FORM_DATA_PROMPT;
extern NObj::CMessage MSG_QW_BY_APPLYING_PROFILE;
extern NObj::CMessage MSG_QW_WAITING_FOR_EXT_EDITOR;
extern NObj::CError ERR_QW_CANT_RUN_EXT_EDITOR;
extern NObj::CError ERR_QW_DATA_OVER_FORM_FILE;
extern NObj::CError ERR_QW_FORM_OVER_DATA_FILE;

// The document template's string and its save command.
constexpr int IDR_PAPERLY_DOCUMENT = 101;
constexpr int ID_FILE_SAVE = 57603;

class CPaperlyDoc : public Wnd::Document, public CDocumentCore {
public:
    // The application's signing wrapper.
    CPaperlyDoc();
    explicit CPaperlyDoc(CDSCDllWraper* signing);
    ~CPaperlyDoc() override;

    // The single template of the program's documents.
    static std::unique_ptr<Wnd::SingleDocTemplate> MakeTemplate(Wnd::SingleDocTemplate::FrameMaker makeFrame);

    // ---- the window library's slots
    // The title and path are the core's; the library reads and sets them there.
    QString GetTitle() const override;
    QString GetPathName() const override;
    using Wnd::Document::SetTitle;
    void SetTitle(const NObj::CUnicodeString& title) override;
    using Wnd::Document::SetPathName;
    void SetPathName(const NObj::CUnicodeString& path) override;
    bool IsModified() override;
    void SetModifiedFlag(bool modified = true) override;
    void DeleteContents() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    bool SaveModified() override;
    bool DoSave(const QString& path, bool replace = true) override;
    // In place when the form was last saved as a writable form file, else
    // with the prompt.
    bool DoFileSave() override;
    virtual CRenderSystem* CreateRenderSystem();

    // ---- views and the current page
    CRenderSystem* GetRenderSystem() const { return m_renderSystem.get(); }
    // The first view when it is a container view.
    IContainerView* GetContainerView() const;
    IFormView* GetFormView() const;
    void UpdateModifiedFlag();
    void SetCurrentPage(int index, bool selectInTree);
    // "Clear Form": the pages made again, after the question.
    void ClearForm();

    // ---- saving and export
    void OnFileSave();
    // Save as: the open form file in place, another path after a test that
    // it can be written.
    void SaveFormFile(const NObj::CUnicodeString& path);
    void ExportData(const NObj::CUnicodeString& path);
    // The filled data as ExportData writes them; the modified state stays.
    NObj::CString DataFileBytes();
    void WriteDataBytes(const NObj::CUnicodeString& path, const NObj::CString& bytes);
    void SaveDataBytes(const NObj::CUnicodeString& path, const NObj::CString& bytes);
    NObj::CUnicodeString GetPackageText() const;
    void SaveAsPackage(const NObj::CUnicodeString& path);
    bool Publish();
    bool EditPublishedForm();

    // ---- signing; false or 0 at once without the component
    bool SignData(NObj::CString& signedData);
    bool IsSignedDocument(const NObj::CUnicodeString& path);
    int SendData(const NObj::CString& bytes, const NObj::CString& target);
    int ShowSignatureInfo(const NObj::CString& bytes);

    // ---- data
    // Another data file's pages and subforms added; false, the tree as it
    // was, when the reader refused or failed (a failure was shown).
    bool MergeData(const NObj::CUnicodeString& path);

    // ---- the user profile
    // Every field bound to a setting takes the profile's value, after the question.
    void ApplyProfile();
    void EditUserSettings();

    // ---- pages and subforms
    void DeletePage();
    // Without the questions; filling mode leaves the group tree alone.
    void DeleteCurrentPage();
    // The selected subform with its pages; never the top one.
    void DeleteSubform();
    void EditPageProperties();
    void ChangePageOrder();
    // A new empty instance of the selected subform after it.
    void DuplicateSubform();
    void InsertPages();
    void MoveSubformUp();
    void MoveSubformDown();
    void ReplacePageSource(const NObj::CUnicodeString& path);
    void SetPageSource(const NObj::CUnicodeString& path);
    // The pages of a form file after the first group's; false, after a
    // warning, when it cannot be read.
    bool InsertFile(const NObj::CUnicodeString& path);
    // The current page's values into its definition's fields, as one undo step.
    void CopyPageValuesToTemplate();
    void EditFormProperties();

    // ---- the script
    // The program's dialog for a published form or without an external
    // editor; else the editor on a private temporary copy.
    void EditScript();
    void EditScriptExternally(const NObj::CUnicodeString& editorPath);
    // False when the user stopped waiting: the script stays as it was.
    bool RunExternalEditor(const NObj::CUnicodeString& editorPath, const NObj::CUnicodeString& scriptFile);
    // UTF-16LE after its byte order mark.
    static bool WriteScriptFile(const NObj::CUnicodeString& path, const NObj::CUnicodeString& script);
    // UTF-16LE, UTF-16BE or UTF-8 by the byte order mark, UTF-8 without one;
    // a line feed alone becomes carriage return and line feed.
    static bool ReadScriptFile(const NObj::CUnicodeString& path, NObj::CUnicodeString& script);

protected:
    void StoreTitle(const QString& title) override;
    // Whether the form counts as modified follows the path too.
    void StorePathName(const QString& path) override;
    // The window library's save prompt, starting from name; false when cancelled.
    virtual bool PromptSaveName(NObj::CUnicodeString& name, bool replace);

private:
    class CViewSteps;

    // The page shown: false without one.
    bool currentPage(CPageDef*& pageDef, ILayout*& layout);
    void renewRenderSystem();
    void storePageTree();
    void destroyActiveEditor();
    // The form file the save command writes: the document's path when it
    // names a form file, else none.
    NObj::CUnicodeString formFilePath() const;
    NObj::CUnicodeString formExtension() const;
    // The form file a save proposes: the package's or definition's path
    // with the form file's extension.
    NObj::CUnicodeString proposedFormPath() const;
    // The close-time check, question and save of filling mode.
    bool saveModifiedData();
    // Writes bytes over path; the old file stays until they are all written.
    static void writeBytes(const NObj::CUnicodeString& path, const NObj::CString& bytes);

    // A setting's value: the form's provider first, a blank value or none
    // there taking the general one; or the general settings first.
    NObj::CUnicodeString profileValue(const NObj::CUnicodeString& setting, bool generalFirst);
    // The page tab the form view shows.
    int shownPage();
    void refreshAfterPageChange();
    void dropRenderSystem();
    // The current page then is the one that followed, or the new last one.
    void removePage(int index);
    // Whether a copy of these pages stays within their definitions' maximum.
    bool duplicateFits(const std::vector<CPageTreeItem*>& pages);
    void moveSubform(bool up);
    void changePageSource(const NObj::CUnicodeString& path);

    std::unique_ptr<CViewSteps> m_viewSteps;
    std::unique_ptr<CRenderSystem> m_renderSystem;
};
