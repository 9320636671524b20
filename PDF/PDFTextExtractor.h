#pragma once
// The library's own PDF reader and the document access through which every
// other piece of it reaches the open file: indirect objects, dictionary
// values that may be references, the fonts and image objects that the
// current page's resources name, and the report of a damaged file.

#include "PDFDocumentFile.h"
#include "PDFFileFont.h"
#include "PDFPageInfo.h"
#include "PDFScanners.h"

#include "Map.h"
#include "Object.h"
#include "PointerArray.h"
#include "String.h"
#include "UnicodeString.h"

#include <memory>

// Whether a page is one scanned picture, and at what resolution; all zero
// when the analysis failed.
struct CPDFImagePage {
    bool isImagePage = false;
    int imageObject = 0;
    // As placed on the page, in points.
    double placedWidth = 0;
    double placedHeight = 0;
    // Dots per inch.
    double imageResolution = 0;
};

class CPDFTextExtractor : public virtual NObj::IObject {
public:
    CPDFTextExtractor();
    ~CPDFTextExtractor() override;
    CPDFTextExtractor(const CPDFTextExtractor&) = delete;
    CPDFTextExtractor& operator=(const CPDFTextExtractor&) = delete;

    // Forgets the open document, then opens the file and reads its
    // cross-reference chain; a file without a document catalog is damaged.
    void LoadDocument(const NObj::CUnicodeString& path);
    // Forgets the open document and everything read from it.
    void CloseDocument();

    // CPDFDocumentFile::ReadObject of the open document; with none open, an
    // internal error.
    bool ReadObject(CPDFByteBuffer& buffer, int objectNumber, bool stopAtStream);
    // When ok is false: ERR_PDF_INVALID_PDF_FILE with the file's path.
    void ReportDamage(bool ok) const;
    // Empty when no document is open.
    NObj::CUnicodeString GetFilePath() const;
    // A value of a dictionary in object: a reference is followed to the
    // bytes between its object's "obj" and last "endobj", anything else is
    // copied whole. The value buffer is replaced; false only when the
    // referenced object cannot be read.
    bool ReadValue(const CPDFByteBuffer& object, CPDFByteBuffer& value, const CPDFValueSpan& span);
    // The font that the current page's resources name so, or null.
    CPDFFileFont* FindFont(const NObj::CString& name) const;
    // The named image or form object of the current page, read to its
    // "stream" keyword; false when the page names no such object.
    bool ReadXObject(CPDFByteBuffer& buffer, const NObj::CString& name);
    // The object number under the name in the page's "XObject" resources, 0
    // when there is none.
    int FindImageObject(int pageObject, const NObj::CString& name);

    bool IsEncrypted() const { return m_document && m_document->IsEncrypted(); }
    // Given to every page; 300 unless set before the document opens.
    double GetResolution() const { return m_resolution; }
    void SetResolution(double resolution) { m_resolution = resolution; }

private:
    std::unique_ptr<CPDFDocumentFile> m_document;
    // The largest "Count" of the page tree; 0 when nothing is open.
    int m_pageCount = 0;
    // Every font loaded since the document opened, shared by all pages.
    NObj::CPointerArray<CPDFFileFont> m_fonts;
    // The current page's resources: font name to index into m_fonts, image
    // or form name to object number.
    NObj::CMap<NObj::CString, int> m_fontNames;
    // The font last selected by page content, carried from one run to the next.
    NObj::CString m_currentFontName;
    double m_currentFontSize = 0;
    double m_resolution = 300.0;
    NObj::CMap<NObj::CString, int> m_xobjectNames;
    NObj::CArray<NObj::CPtr<CPDFPageInfo>> m_pageInfos;
    NObj::CArray<CPDFImagePage> m_imagePages;
};
