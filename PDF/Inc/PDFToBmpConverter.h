#pragma once
// The outside converter library's objects, as the converter-library path
// calls them: the converter made by class name, a document it opened and a
// page it rendered. Only the operations the path uses, in the order of their
// slots. Objects returned as pointers carry no reference of their own.

#include "PDFAuxInfo.h"
#include "PDFExtractor.h"

#include "Geometry.h"
#include "Object.h"
#include "UnicodeString.h"

#include <cstdint>

// The class name the library registers while it is loaded, its file in the
// PDF library's folder, and its two entry points (no arguments, no result).
inline constexpr const char16_t* kConverterClassName = u"PDFToBmpAConverterClass";
inline constexpr const char16_t* kConverterLibraryName = u"Pdf2BmpA.dll";
inline constexpr const char* kConverterInitializeName = "InitializePdf2Bmp";
inline constexpr const char* kConverterDeinitializeName = "DeinitializePdf2Bmp";

// Rendering modes of GetPage.
enum TPdf2BmpMode { pmGrey = 1, pmColour = 2 };

// One rendering of a page. Pixels come top row first in chunks: colour as
// red, green, blue, rows padded to four bytes.
class IPDFToBmpAPage : public virtual NObj::IObject {
public:
    virtual NObj::CSize GetSize() = 0;
    // Dots per inch.
    virtual void GetResolution(double* x, double* y) = 0;
    virtual void GetSampleLayout(int* bitsPerComponent, int* componentsPerPixel) = 0;
    // Bytes one Read delivers at most, and bytes of the whole picture.
    virtual int64_t GetChunkSize() = 0;
    virtual int64_t GetTotalSize() = 0;
    // The next Read starts at the first row.
    virtual void Start() = 0;
    // The next chunk into target (room for GetChunkSize bytes); count 0 at the end.
    virtual void Read(uint8_t* target, int* count) = 0;
};

class IPDFToBmpADocument : public virtual NObj::IObject {
public:
    virtual NObj::CUnicodeString GetFileName() = 0;
    virtual int GetPageCount() = 0;
    // native: the page's own resolution rather than the one for text.
    virtual void GetPageResolution(int page, bool native, double* x, double* y) = 0;
    // mode: TPdf2BmpMode; toFile: the picture is meant for a file.
    virtual IPDFToBmpAPage* GetPage(int page, double xResolution, double yResolution, int mode, bool toFile) = 0;
    // Title, author, subject and keywords.
    virtual void GetDocumentStrings(CPDFDocumentStrings& strings) = 0;
};

class IPDFToBmpAConverter : public virtual NObj::IObject {
public:
    // The callback is asked when the document needs a password.
    virtual IPDFToBmpADocument* OpenDocument(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback) = 0;
    virtual bool IsPDFFile(const NObj::CUnicodeString& path) = 0;
    // No document or page of the library lives.
    virtual bool CanUnload() = 0;
};
