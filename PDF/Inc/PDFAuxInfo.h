#pragma once
// Auxiliary information about a page, as the image library sees it: where
// the page's pictures lie, which fonts the document uses, and for every
// character of the page's text its position and whether a picture drawn
// later covers it. All coordinates are pixels of the page image, origin top
// left. Virtual operations are declared in the order of their slots.

#include "BinaryAttributes.h"
#include "Geometry.h"
#include "Object.h"
#include "UnicodeString.h"

#include <cstdint>

// A read-only list of items. An index outside 0 to Size() - 1 is an
// internal error.
template <class T>
class IArray : public virtual NObj::IObject {
public:
    virtual int Size() const = 0;
    virtual T* GetAt(int index) const = 0;
};

// One picture placed on the page. Attributes: 1 inline image, 2 masked.
class IPDFPicture : public IBinaryAttributes {
public:
    // In pixels of the picture itself.
    virtual NObj::CSize GetSize() const = 0;
    // Where the picture's corners land on the page; a turned or sheared
    // picture gives no rectangle.
    virtual NObj::CPoint GetTopLeft() const = 0;
    virtual NObj::CPoint GetTopRight() const = 0;
    virtual NObj::CPoint GetBottomLeft() const = 0;
    virtual NObj::CPoint GetBottomRight() const = 0;
};

// One font of the document. Attributes: 1 TrueType program, 2 two-byte
// codes, 4 a ToUnicode map.
class IPDFFont : public IBinaryAttributes {
public:
    // The object number of the font dictionary.
    virtual int GetObjectNumber() const = 0;
    virtual int GetKind() const = 0;
    virtual int GetEncoding() const = 0;
};

// One UTF-16 unit of a page string.
struct CPDFAuxCharInfo {
    uint16_t unit = 0;
    // The page interpretation's flags, plus 0x08 when a later picture covers
    // the character's box whole and 0x10 when it covers part of it.
    int32_t flags = 0;
    // The box reaches from (x, y - size) to (x + size, y + size).
    int32_t size = 0;
    // The object number of the font that showed it.
    int32_t font = 0;
    // The character's origin.
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const CPDFAuxCharInfo&, const CPDFAuxCharInfo&) = default;
};

// One string of the page. Attributes: the string's own bits, plus 0x20 when
// a later picture covers it whole, 0x40 when it covers part of it, 0x80 when
// every character is invisible.
class IPDFStringInfo : public IBinaryAttributes {
public:
    virtual int GetCount() const = 0;
    virtual void GetChar(int index, CPDFAuxCharInfo& out) const = 0;
};

using IPDFPictures = IArray<IPDFPicture>;
using IPDFFonts = IArray<IPDFFont>;
using IPDFStringsInfo = IArray<IPDFStringInfo>;

// Four texts about the document; only the converter path fills them.
struct CPDFDocumentStrings {
    NObj::CUnicodeString texts[4];
};

class IPDFAuxInfo : public IBinaryAttributes {
public:
    // The page image's size in pixels.
    virtual NObj::CSize GetPageSize() const = 0;
    // Never null; owned by the aux info.
    virtual IPDFPictures* GetPictures() const = 0;
    virtual IPDFFonts* GetFonts() const = 0;
    virtual IPDFStringsInfo* GetStringsInfo() const = 0;
    virtual void GetDocumentStrings(CPDFDocumentStrings& out) const = 0;
};
