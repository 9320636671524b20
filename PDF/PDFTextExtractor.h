#pragma once
// The library's own PDF reader and the document access through which every
// other piece of it reaches the open file: indirect objects, dictionary
// values that may be references, the fonts and image objects that the
// current page's resources name, and the report of a damaged file.

#include "PDFDocumentFile.h"
#include "PDFExtractor.h"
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
// when the analysis failed, and damaged when it failed on bytes that the
// file does not hold as they claim.
struct CPDFImagePage {
    bool isImagePage = false;
    int imageObject = 0;
    // As placed on the page, in points.
    double placedWidth = 0;
    double placedHeight = 0;
    // Dots per inch.
    double imageResolution = 0;
    bool damaged = false;
};

class CPDFTextExtractor : public IPDFExtractor {
public:
    CPDFTextExtractor();
    ~CPDFTextExtractor() override;
    CPDFTextExtractor(const CPDFTextExtractor&) = delete;
    CPDFTextExtractor& operator=(const CPDFTextExtractor&) = delete;

    // Blanks, then "%PDF-" within the first 2048 bytes' start.
    bool IsPDFFile(const NObj::CUnicodeString& path) override;
    // Reads the cross-reference chain and walks the page tree; every
    // failure, and a file none of whose pages can be read, is
    // ERR_PDF_INVALID_PDF_FILE with the path. The callback is not asked:
    // this reader deciphers nothing.
    void Open(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback) override;
    void Close() override;
    int GetPageCount() override;
    IPDFPageInfo* GetPageInfo(int page, bool grey) override;
    // A new page text in pixels from the box's top left, turned by the
    // page's rotation; null for an encrypted document or a page whose
    // structure this reader does not take. A page whose bytes are damaged
    // raises ERR_PDF_INVALID_PDF_FILE with the path.
    IPDFPageText* GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo) override;
    // A new picture of the page: a page that is one picture is written
    // straight from it, any other (and every page of an encrypted document)
    // rendered by the converter program.
    IPDFImage* GetPageImage(int page, bool grey) override;

    // The page's content objects, and its fonts (loaded on first use) and,
    // with wantXObjects, its image and form objects as the current page's
    // resources.
    void PreparePage(NObj::CArray<int>& contents, int pageObject, bool wantXObjects);
    const CPDFImagePage& GetImagePage(int page) const { return m_imagePages[page]; }

    // Beyond these the page tree is taken as damaged.
    static constexpr int kMaxTreeDepth = 64;
    static constexpr int kMaxPages = 100000;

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
    struct CWalk;
    void walk(int object, const CPDFPageInfo& parent, int resourceOwner, int depth, CWalk& walk);
    void readRotateAndBox(const CPDFByteBuffer& node, const CPDFDictionary& dictionary, CPDFPageInfo& info);
    CPDFImagePage analyseImagePage(const CPDFPageInfo& info);
    // The resource dictionary that applies to the page: its own, else the
    // nearest ancestor's; false when there is none.
    bool readResources(int pageObject, CPDFByteBuffer& resources);
    int fontIndex(int objectNumber);
    void forgetPageResources();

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
    // A page without resources of its own to the page-tree node whose
    // resources it inherits.
    NObj::CMap<int, int> m_inheritedResources;
};
