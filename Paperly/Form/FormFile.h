#pragma once
// The form document: the template (page definitions, the group tree, the
// script, the form's identity and publication data) and the filled document
// (document pages, their tree, the error list). One instance serves the whole
// run of the program; opening another file clears it first.

#include "FormError.h"
#include "KRVParser.h"
#include "PageDef.h"
#include "PageGroupTree.h"

#include "Messages.h"
#include "PointerArray.h"
#include "Time.h"
#include "UnicodeString.h"

#include <cstdint>
#include <optional>

namespace NObj {
class CArchive;
class CFile;
} // namespace NObj
class MPTDParser;

extern NObj::CError ERR_QW_FORM_FORMAT_NOT_SUPPORTED;
extern NObj::CError ERR_QW_UNPUBLISHED_FORM;
extern NObj::CError ERR_QW_READ_ONLY_FILE;
extern NObj::CError ERR_QW_CHEKING_BEFORE_PUBLISHING_FAILED;
extern NObj::CError ERR_QW_INVALID_PTD_RESOLUTION;
extern NObj::CError ERR_QW_FORM_RESOLUTION_NOT_SUPPORTED;
extern NObj::CMessage MSG_QW_NEW_PAGE_TITLE;
extern NObj::CMessage MSG_QW_PAGE_TITLE_COPY;
extern NObj::CMessage MSG_QW_RADIOGROUP_HAS_LESS_THAN_TWO_CHECKMARKS;
extern NObj::CMessage MSG_QW_BLOCK_CHECKINHG_ERROR;
extern NObj::CMessage MSG_QW_SUBFORM_TITLE;
extern NObj::CMessage MSG_QW_RESOLUTION_WILL_BE_CHANGED;

// The text of an XML file of the form files: the declaration, then the root.
NObj::CUnicodeString XmlFileText(const NObj::CUnicodeString& root);
// Writes it as UTF-8 without a byte-order mark; the old file stays as it was
// until the new one is complete.
void WriteXmlFile(const NObj::CUnicodeString& path, const NObj::CUnicodeString& root);

// Every page layout of a form is at this resolution (dots per inch).
constexpr int FORM_RESOLUTION = 300;
// The highest form-definition version a package may carry.
constexpr int MAX_FORM_DEF_VERSION = 7;

// The 20 bytes that end a native form file, or a picture that carries a
// page layout.
struct CNativeTrailer {
    int32_t length = 0;        // 0: any file length
    int32_t archiveOffset = 0; // where an appended layout starts
    int32_t reserved = 0;
    int32_t version = 7;
};

class CFormFile {
public:
    enum TMode : int { modeNone = 0, modeDefinition = 1, modeFilling = 2 };
    enum TFileKind : int { fileOther = 0, fileNative = 1, filePackage = 2 };
    enum TTreeOrigin : int { treeNone = 0, treeGenerated = 1, treeOwn = 2 };

    CFormFile();
    virtual ~CFormFile();
    CFormFile(const CFormFile&) = delete;
    CFormFile& operator=(const CFormFile&) = delete;

    void Clear();

    // ---- opening and saving
    // Tries a picture, a form package, a PTD definition and a native form
    // file, in this order. A failure is reported, leaves the document empty
    // and gives false.
    bool Open(const NObj::CUnicodeString& path, bool refuseSinglePage);
    // The native form file: binary archive and trailer.
    bool Save(const NObj::CUnicodeString& path);
    void WriteBinary(const NObj::CUnicodeString& path);
    virtual void Serialize(NObj::CArchive& archive, int version);
    // None when the file is too short, its length field is wrong or its
    // magic does not match.
    static std::optional<CNativeTrailer> ReadTrailer(NObj::CFile& file);

    bool IsModified() const;
    void ClearModified();
    void SetModified() { m_modified = 1; }
    // ERR_QW_READ_ONLY_FILE when the file exists and may not be written.
    static void CheckNotReadOnly(const NObj::CUnicodeString& path);
    // False, after a warning, when the file cannot be written.
    static bool CanWriteFile(const NObj::CUnicodeString& path);
    // The silent user exception when the file cannot be written.
    static void RequireWritableFile(const NObj::CUnicodeString& path);

    // ---- modes and pages
    int GetMode() const { return m_mode; }
    void SetMode(int mode);
    int GetCurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int page) { m_currentPage = page; }
    const CPageDefs& GetPageDefs() const { return m_pageDefs; }
    CPageDef& GetPageDef(int index);
    const CDocumentPages& GetDocumentPages() const { return m_documentPages; }
    CDocumentPage& GetDocumentPage(int index);
    void AddDocumentPage(int pageDefIndex);
    // A new page of the definition of the given document page.
    void InsertDocumentPage(int position, int documentPageIndex);
    int CountDocumentPages(int pageDefIndex) const;
    // Positions first + i receive the pages that stood at first + order[i].
    void ReorderDocumentPages(int first, const NObj::CArray<int>& order, int modified);
    // The order of the document-page tree's page names: each name takes the
    // first page of its definition not yet placed; pages the tree does not
    // name follow in their order.
    void ReorderDocumentPagesByTree(int modified);
    // Definition i becomes the former order[i].
    void ReorderPageDefs(const NObj::CArray<int>& order);
    NObj::CUnicodeString NewPageTitle() const;
    NObj::CUnicodeString CopyPageTitle(const NObj::CUnicodeString& name) const;
    bool InsertPagesFromFile(int position, const NObj::CUnicodeString& path);
    // Design mode: the definition goes, with its name from the group tree;
    // the current page keeps its page, or takes the one after, or the last.
    void DeletePageDef(int index);
    // Appends a definition made elsewhere (the form readers).
    void AddPageDef(const CPageDef& pageDef) { m_pageDefs.Add(pageDef); }

    // ---- script and export
    const NObj::CUnicodeString& GetScript() const { return m_script; }
    void SetScript(const NObj::CUnicodeString& script);
    // Used while the script has no "onExportToExcel": noted when the script
    // is set and when filling starts, so that nobody parses it to ask.
    bool StoredExportInstructionsUsed() const { return m_storedExportInstructions != 0; }
    void SetStoredExportInstructionsUsed(bool used) { m_storedExportInstructions = used ? 1 : 0; }
    const NObj::CUnicodeString& GetExportInstructionText() const { return m_exportInstructionText; }
    void SetExportInstructionText(const NObj::CUnicodeString& text) { m_exportInstructionText = text; }
    NObj::CArray<CXlsExpInstruction>& GetExportInstructions() { return m_exportInstructions; }

    // ---- checks, errors and publication
    void CheckFields();
    const NObj::CArray<CFormError>& GetErrors() const { return m_errors; }
    void AddError(const CFormError& error) { m_errors.Add(error); }
    // Empties the list and marks every field of the document valid.
    void ClearErrors();
    // -1 marks every field valid.
    void SelectError(int index);
    void CheckBeforePublishing() const;
    bool Publish();
    bool Unpublish();
    bool IsPublished() const { return !m_formDefId.IsEmpty(); }

    // ---- trees
    const CPageGroupTree& GetGroupTree() const { return m_groupTree; }
    const CPageGroupTree& GetDocumentPageTree() const { return m_documentPageTree; }
    void SetGroupTree(const CPageGroupTree& tree);
    void SetDocumentPageTree(const CPageGroupTree& tree);
    int GetGroupTreeOrigin() const { return m_groupTreeOrigin; }
    void SetGroupTreeOrigin(int origin) { m_groupTreeOrigin = origin; }
    // The group tree's text when the form has a tree of its own, else empty.
    NObj::CUnicodeString GroupPagesXml() const;
    void BuildDefaultGroupTree();

    // ---- user profile
    bool LoadUserProfile();
    KRVSetting GetUserSetting(const NObj::CUnicodeString& provider, const NObj::CUnicodeString& name);
    void GetUserSettings(NObj::CArray<KRVSetting>& settings);
    KRVParser& GetUserProfile() { return m_profile; }

    // ---- form-level data
    const NObj::CUnicodeString& GetPath() const { return m_path; }
    void SetPath(const NObj::CUnicodeString& path) { m_path = path; }
    const NObj::CUnicodeString& GetDataFilePath() const { return m_dataFilePath; }
    void SetDataFilePath(const NObj::CUnicodeString& path) { m_dataFilePath = path; }
    const NObj::CUnicodeString& GetFormDefId() const { return m_formDefId; }
    void SetFormDefId(const NObj::CUnicodeString& id) { m_formDefId = id; }
    const NObj::SYSTEMTIME& GetPackageDate() const { return m_packageDate; }
    void SetPackageDate(const NObj::SYSTEMTIME& date) { m_packageDate = date; }
    const NObj::SYSTEMTIME& GetCreatedOn() const { return m_createdOn; }
    void SetCreatedOn(const NObj::SYSTEMTIME& date) { m_createdOn = date; }
    const NObj::CUnicodeString& GetCreatedBy() const { return m_createdBy; }
    void SetCreatedBy(const NObj::CUnicodeString& text);
    const NObj::CUnicodeString& GetURLUpdateForm() const { return m_urlUpdateForm; }
    void SetURLUpdateForm(const NObj::CUnicodeString& text);
    const NObj::CUnicodeString& GetQWDataCollectServer() const { return m_qwDataCollectServer; }
    void SetQWDataCollectServer(const NObj::CUnicodeString& text);
    const NObj::CUnicodeString& GetServiceProvider() const { return m_serviceProvider; }
    void SetServiceProvider(const NObj::CUnicodeString& text);
    const NObj::CUnicodeString& GetFormDescription() const { return m_formDescription; }
    void SetFormDescription(const NObj::CUnicodeString& text);
    int32_t GetFormAttributes() const { return m_formAttributes; }
    void SetFormAttributes(int32_t attributes);
    const NObj::CArray<NObj::CUnicodeString>& GetHistoryIds() const { return m_historyIds; }
    const NObj::CArray<NObj::SYSTEMTIME>& GetHistoryDates() const { return m_historyDates; }
    void AppendHistoryIds(const NObj::CArray<NObj::CUnicodeString>& ids);
    void AppendHistoryDates(const NObj::CArray<NObj::SYSTEMTIME>& dates);
    const NObj::CUnicodeString& GetPackageVersion() const { return m_packageVersion; }
    void SetPackageVersion(const NObj::CUnicodeString& version) { m_packageVersion = version; }
    bool IsNewForm() const { return m_newForm != 0; }
    int GetFileKind() const { return m_fileKind; }

    // ---- reading pages from files
    // False when the file is no picture; version receives the trailer's
    // version when the file carries one.
    bool LoadPictureAsPageDef(const NObj::CUnicodeString& path, CPageDef& pageDef, int& version);
    // False when the file is no usable PTD definition.
    bool LoadPtdAsPageDef(const NObj::CUnicodeString& path, CPageDef& pageDef);
    // Reads the layout a picture carries behind its image; version -1 when
    // it carries none.
    static void LoadEmbeddedLayout(ILayout* layout, const NObj::CUnicodeString& path, int& version);

    // ---- form package
    // False when the file is no form package, so that Open tries the next
    // kind; a package's own errors are thrown.
    bool LoadMptd(const NObj::CUnicodeString& path, bool updateCheckAllowed);
    // Minor receives the file's minor number; error, naming the file
    // version, when it is no version of major number 1. False when the file
    // is newer than supported.
    static bool CompareVersions(const NObj::CUnicodeString& fileVersion, const NObj::CUnicodeString& supported,
                                int& minor, const NObj::CError& error);
    // Asks the form service for a newer definition and, when the user wants
    // it, goes on with the downloaded package.
    void CheckForFormUpdate(MPTDParser& parser, const NObj::CUnicodeString& path);
    // The group tree's pages, depth first, are none or the page definitions'.
    bool IsGroupTreeConsistent() const;
    // False when the user stops a save over fields of bound pages that no
    // PTD item stands behind.
    bool CheckUntiedFields() const;
    // The FormDef element of a form package, and the whole package root.
    NObj::CUnicodeString WriteFormDefXml() const;
    NObj::CUnicodeString WriteMptdXml() const;
    // Saves the form as a package file; false when the user stopped it over
    // untied fields. File errors are thrown.
    bool SaveMptd(const NObj::CUnicodeString& path);

    // ---- filled data (qwdata)
    // The QWData root element; a published form in filling mode only.
    NObj::CUnicodeString WriteQWDataXml() const;
    // The text of the file, and the file written (XmlFileText, WriteXmlFile).
    NObj::CUnicodeString QWDataFileText() const;
    void WriteQWDataFile(const NObj::CUnicodeString& path) const;
    // Each part begins with a line feed; an absent part is "".
    NObj::CUnicodeString DocumentPagesXml() const;
    NObj::CUnicodeString WriteQWDataFormXml(const NObj::CUnicodeString& documentPages) const;
    NObj::CUnicodeString WriteFormErrorsXml() const;
    NObj::CUnicodeString WriteFieldOnPageRefsXml(const CFormError& error) const;
    NObj::CUnicodeString WriteQWDataPagesXml() const;
    NObj::CUnicodeString WriteQWDataFieldsXml(ILayout* layout) const;
    // The importer's: pages become the document. The errors referred to the
    // pages replaced and are emptied; pages no longer in the document are
    // detached; the current page stays when it still exists.
    void ReplaceDocumentPages(const CDocumentPages& pages);

private:
    void removePages();
    void clearFormLevelData();
    void checkPackageVersion(const MPTDParser& parser, int& minor);
    void readPackage(MPTDParser& parser, const NObj::CUnicodeString& path, bool updateCheckAllowed);
    // Registers every field's setting under the form's service provider.
    void registerProfileSettings();
    void openNative(const NObj::CUnicodeString& path, int version);
    void valuesBackIntoDefinitions();
    void createDocumentPages();
    bool hasPageDefNamed(const NObj::CUnicodeString& name) const;
    // Marks every field of every document page valid.
    void markAllFieldsValid();
    // The definitions, moved out of this document.
    CPageDefs takePageDefs();

    KRVParser m_profile;
    NObj::CUnicodeString m_path;
    CPageGroupTree m_groupTree;
    CPageGroupTree m_documentPageTree;
    NObj::CUnicodeString m_dataFilePath;
    NObj::CArray<NObj::CUnicodeString> m_historyIds;
    NObj::CArray<NObj::SYSTEMTIME> m_historyDates;
    int m_groupTreeOrigin = treeNone;
    NObj::CUnicodeString m_formDefId;
    NObj::SYSTEMTIME m_packageDate{};
    NObj::CUnicodeString m_script;
    int m_currentPage = -1;
    int m_mode = modeNone;
    CPageDefs m_pageDefs;
    CDocumentPages m_documentPages;
    int m_newForm = 1;
    int m_modified = 0;
    int m_storedExportInstructions = 1;
    NObj::CUnicodeString m_createdBy;
    NObj::CUnicodeString m_formDescription;
    NObj::SYSTEMTIME m_createdOn{};
    int32_t m_formAttributes = 0;
    NObj::CArray<CFormError> m_errors;
    int m_fileKind = fileOther;
    NObj::CUnicodeString m_exportInstructionText;
    NObj::CArray<CXlsExpInstruction> m_exportInstructions;
    NObj::CUnicodeString m_packageVersion;
    NObj::CUnicodeString m_qwDataCollectServer;
    NObj::CUnicodeString m_urlUpdateForm;
    NObj::CUnicodeString m_serviceProvider;
};
