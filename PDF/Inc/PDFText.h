#pragma once
// The text of one page as the image library sees it: positioned strings
// that turn and mirror with the page image. Virtual operations are declared
// in the order of their slots.

#include "PDFAuxInfo.h"

// One run of text. Attributes: 1 mirrored, 2 approximate Unicode, 4 a
// TrueType program, 8 a code fell back to the standard encoding, 0x10 a
// character without a Unicode value.
class IPDFString : public IBinaryAttributes {
public:
    // Quarter turns of the reading direction, clockwise: 0 upright,
    // 1 reading downwards, 2 upside down, 3 reading upwards.
    virtual int GetOrientation() const = 0;
    // The start of the string's line in pixels of the page image.
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
    // The font height in pixels.
    virtual int GetHeight() const = 0;
    virtual NObj::CUnicodeString GetText() const = 0;
};

using IPDFStrings = IArray<IPDFString>;

class IPDFPageText : public virtual NObj::IObject {
public:
    // kind: 0 none, 1, 2, 3 quarter turns clockwise; mirror: then left to
    // right. Moves every string and turns the page box.
    virtual void TransformText(int kind, bool mirror) = 0;
    // Owned by the page text.
    virtual IPDFStrings* GetStrings() const = 0;
};
