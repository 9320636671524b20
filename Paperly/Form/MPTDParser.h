#pragma once
// The form package reader: form-level data, page definitions with their
// images and fields, the script module and the page-group trees, read into a
// form document. Every operation starts again from the document's root.

#include "PageDef.h"

#include "XmlDocument.h"

#include "Messages.h"
#include "PointerArray.h"
#include "Time.h"
#include "UnicodeString.h"

class CFormFile;

extern NObj::CError ERR_CANT_LOAD_MPTD_FILE;
extern NObj::CError ERR_INCORRECT_MPTD_VERSION_CODE;
extern NObj::CError ERR_QW_MPTD_VERSION_TO_HIGH;
extern NObj::CError ERR_QW_FORM_DEF_TO_HIGH;
extern NObj::CError ERR_INCORRECT_VB_VERSION_CODE;
extern NObj::CError ERR_QW_VB_VERSION_TO_HIGH;
extern NObj::CError ERR_QW_INVALID_MPTD_FORM_RESOLUTION;
extern NObj::CError ERR_QW_INCORRECT_MPTD_PAGES_COUNT;
extern NObj::CError ERR_QW_UNKNOWN_LAYOUT_TYPE;

class MPTDParser {
public:
    // Hands its parse on to the next reader of the same file.
    virtual ~MPTDParser();

    // ERR_CANT_LOAD_MPTD_FILE when the file is no acceptable XML.
    void Load(const NObj::CUnicodeString& path);
    const NObj::CUnicodeString& GetPath() const { return m_path; }
    // Whether the loaded document's root is a package's.
    bool IsPackage() const;

    NObj::CUnicodeString GetVersion() const;
    void ReadFormDef(CFormFile& form) const;
    NObj::CUnicodeString GetFormDefId() const;
    NObj::SYSTEMTIME GetCreatedOn() const;
    // Appends the identifier and date text of the history item with that
    // identifier; nothing when there is none.
    void FindHistoryItem(NObj::CArray<NObj::CUnicodeString>& history, const NObj::CUnicodeString& id) const;
    void ReadPageDefs(CPageDefs& pageDefs) const;
    void ReadScriptModule(CFormFile& form) const;
    void ReadGroupPages(CFormFile& form) const;
    // Trees kept as text: nothing is handed over when the text has no such tree.
    static void ReadGroupPagesText(const NObj::CUnicodeString& text, CFormFile& form);
    static void ReadDocumentPagesText(const NObj::CUnicodeString& text, CFormFile& form);

private:
    Xml::CXmlNode formDef() const;

    Xml::CXmlDocument m_document;
    bool m_loaded = false;
    NObj::CUnicodeString m_path;
};
