#pragma once
// The PDF library's interfaces as the image library sees them: the reader
// object it creates under the class name "PDFExtractor", and what the reader
// hands out for a page. Virtual operations are declared in the order of
// their slots.
//
// Calling order: IsPDFFile; Open; GetPageCount; then, for any page and as
// often as wanted, GetPageInfo, GetPageText and GetPageImage; Close (also
// implied by the next Open and by destruction). Objects returned as pointers
// carry no reference of their own: the caller's CPtr takes the first.

#include "BinaryAttributes.h"
#include "Geometry.h"
#include "Object.h"
#include "UnicodeString.h"

class IMemoryImageCallback;
class IPDFAuxInfo;
class IPDFPageText;

// Asked for a password when a document needs one; only the converter path
// asks. fileName is the document's path; the answer goes into password.
class IPDFPasswordCallback {
public:
    virtual ~IPDFPasswordCallback() = default;
    virtual bool GetPassword(const NObj::CUnicodeString& fileName, NObj::CUnicodeString& password) = 0;
};

// Size and resolution of one page.
class IPDFPageInfo : public IBinaryAttributes {
public:
    // Pixels at the page's resolution, turned by the page's rotation.
    virtual NObj::CSize GetSize() const = 0;
    // Dots per inch.
    virtual int GetXResolution() const = 0;
    virtual int GetYResolution() const = 0;
};

// A picture of a page: in an image file, or delivered from memory. Exactly
// one of the two answers is non-empty.
class IPDFImage : public virtual NObj::IObject {
public:
    virtual NObj::CUnicodeString GetFileName() = 0;
    virtual IMemoryImageCallback* GetMemoryImage() = 0;
};

class IPDFExtractor : public virtual NObj::IObject {
public:
    virtual bool IsPDFFile(const NObj::CUnicodeString& path) = 0;
    // The callback may be null.
    virtual void Open(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback) = 0;
    virtual void Close() = 0;
    virtual int GetPageCount() = 0;
    // Pages count from 0. grey: the caller wants a greyscale picture.
    // The page info belongs to the extractor and lives until Close.
    virtual IPDFPageInfo* GetPageInfo(int page, bool grey) = 0;
    // Null when the page yields no text; auxInfo, when given, receives the
    // page's auxiliary information or null.
    virtual IPDFPageText* GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo) = 0;
    virtual IPDFImage* GetPageImage(int page, bool grey) = 0;
};
