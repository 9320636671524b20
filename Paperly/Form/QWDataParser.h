#pragma once
// Reading filled-data files into the open form in filling mode: the strict
// load of the same form's data, the transfer of any form's data by page and
// field names, and the append of another file's pages and subforms, which
// the form's script may veto. What is not taken is written to an import log
// that the user may save.

#include "FormFile.h"

#include "XmlDocument.h"

#include "UnicodeString.h"

extern NObj::CError ERR_CANT_LOAD_QWDATA_FILE;
extern NObj::CError ERR_QW_ANOTHER_FORM_DEF_ID;
extern NObj::CError ERR_QW_INCORRECT_QWDATA_PAGES_COUNT;
extern NObj::CError ERR_QW_INCORRECT_QWDATA_FIELDS_COUNT;
extern NObj::CError ERR_QW_INVALID_DEF_PAGE_NAME;
extern NObj::CError ERR_QW_INVALID_FIELD_NAME;

// Language pairs of group names, from the data's language to the form's.
enum : int {
    TRANSLATE_RUSSIAN_TO_ENGLISH = 0,
    TRANSLATE_RUSSIAN_TO_LITHUANIAN = 1,
    TRANSLATE_ENGLISH_TO_RUSSIAN = 2,
    TRANSLATE_ENGLISH_TO_LITHUANIAN = 3,
    TRANSLATE_LITHUANIAN_TO_RUSSIAN = 4,
    TRANSLATE_LITHUANIAN_TO_ENGLISH = 5,
    TRANSLATE_NONE = 6,
};

// When both are general-form names of different languages, dataName becomes
// the form language's one and the pair is answered; else TRANSLATE_NONE.
int TranslateGeneralFormName(const NObj::CUnicodeString& formGeneralName, NObj::CUnicodeString& dataName);
// Replaces the data language's word for "subform" by the form language's.
void TranslateSubformWord(NObj::CUnicodeString& name, int code);
// The first page definition of exactly that name; -1 when none.
int FindPageDefIndex(const CFormFile& form, const NObj::CUnicodeString& name);
// The first field of exactly that name; none when there is none.
IBlock* FindBlockByName(IBlocks* blocks, const NObj::CUnicodeString& name);

class CQWDataParser {
public:
    CQWDataParser() = default;
    // Hands its parse on to the next reader of the same file.
    ~CQWDataParser();
    CQWDataParser(const CQWDataParser&) = delete;
    CQWDataParser& operator=(const CQWDataParser&) = delete;

    NObj::CUnicodeString ReadFormDefId(const NObj::CUnicodeString& path);
    // "" when the file names no form file.
    NObj::CUnicodeString GetFormLocation(const NObj::CUnicodeString& path);

    // 1: the pages and the document-page tree were loaded; 0: the pages were
    // loaded (possibly fewer) and the tree was reset to the group tree. Bad
    // files are refused before anything of the form changes.
    int LoadData(const NObj::CUnicodeString& path, CFormFile& form);
    void TransferData(const NObj::CUnicodeString& path, CFormFile& form);
    // 1 when the pages were appended; groupMode becomes 2 when subforms were
    // merged, 1 when the form's tree was generated, and is kept otherwise.
    // On 0 the pages are as they were; the caller restores its tree. With
    // groupMode 1 the pages follow the document's, outside the tree.
    int AppendData(const NObj::CUnicodeString& path, CFormFile& form, int& groupMode);

    const NObj::CUnicodeString& GetLog() const { return m_log; }
    void AppendLog(const NObj::CUnicodeString& line);
    // Asks whether to save the log, where, and whether to open it then.
    void OfferToSaveLog();

private:
    // Loads the file and answers its Form element.
    Xml::CXmlNode load(const NObj::CUnicodeString& path);
    void appendIdentifiers(const CFormFile& form, const Xml::CXmlNode& formNode);
    // The fields of one Page element, names and values strict; a value a
    // field refuses is logged. False when any was.
    bool loadPageFields(const Xml::CXmlNode& page, CDocumentPage& documentPage, const NObj::CUnicodeString& pageName);
    void logFieldLines(const Xml::CXmlNode& page);
    // The report of every field set by name; refused numbers are reported.
    NObj::CUnicodeString transferPageFields(const Xml::CXmlNode& page, CDocumentPage& documentPage);

    // The document-page tree as the file's DocumentPages gives it for the
    // form's groups; false when the file has none or no group matched.
    static bool readDocumentPages(const Xml::CXmlNode& formNode, const CFormFile& form, CPageGroupTree& tree);
    static void readNestedGroups(const Xml::CXmlNode& group, CItem& parent, const CFormFile& form, int code);
    static void buildDefaultDocumentTree(CFormFile& form);
    // Both trees name the pages of the document, and every subform of the
    // document stands under a subform of the same name as in the group tree.
    static bool treeMatchesPages(const CFormFile& form, const CDocumentPages& pages);
    static bool groupsMatch(const CFormFile& form);
    bool mergeSubforms(const Xml::CXmlNode& formNode, CFormFile& form, NObj::CArray<NObj::CUnicodeString>& removed);

    Xml::CXmlDocument m_document;
    Xml::CXmlNode m_root;
    NObj::CUnicodeString m_dataPath;
    NObj::CUnicodeString m_log;
};
