#pragma once
// One run of text found on a page: held in points, reported in pixels of a
// page image at the string's resolution, halves rounded away from zero.

#include "PDFText.h"

#include "Archive.h"
#include "PointerArray.h"

class CPDFFileString : public IPDFString {
public:
    int GetOrientation() const override { return orientation; }
    int GetX() const override;
    int GetY() const override;
    // In pixels at the resolution, then divided by 20 without the fraction.
    int GetHeight() const override;
    NObj::CUnicodeString GetText() const override { return text; }

    // Turns the string with its page by rotation quarter turns clockwise,
    // then mirrors it left to right when flip is set. width and height are
    // the page's extents in points before the turn.
    void Transform(int rotation, bool flip, double width, double height);

    // Quarter turns of the reading direction, 0 to 3.
    int orientation = 0;
    // The start of the line in points; the page text keeps them measured
    // from the page box's top left, y downwards.
    double x = 0;
    double y = 0;
    // Dots per inch of the image that the pixel values refer to.
    double resolution = 0;
    // Twentieths of a point.
    int height = 0;
    NObj::CUnicodeString text;
};

using CPDFFileStringArray = NObj::CArray<NObj::CPtr<CPDFFileString>>;

// A page's strings in the archive: the count as a small value, then per
// string its attribute bits, orientation (small value), x and y, from
// version 2 on the resolution (older records read as 300), the height and
// the text. Loading replaces the array's content; an orientation outside 0
// to 3 makes the archive bad.
void SerializeStrings(NObj::CArchive& archive, CPDFFileStringArray& strings, int version);
