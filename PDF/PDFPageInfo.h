#pragma once
// The own reader's page info: the page's media box in points as the file
// gives it (lower left, upper right, not normalised), its rotation and the
// resolution its pixels are counted at. The reader fills the fields while it
// walks the page tree; a copy takes every field.

#include "PDFExtractor.h"

class CPDFPageInfo : public IPDFPageInfo {
public:
    // Width and height of the box at the resolution, halves rounded away
    // from zero, exchanged for a quarter turn.
    NObj::CSize GetSize() const override;
    // The resolution without its fraction.
    int GetXResolution() const override;
    int GetYResolution() const override;

    // 0, 1, 2, 3 for "Rotate" 0, 90, 180, 270.
    int rotation = 0;
    // The page dictionary's object number.
    int pageObject = 0;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    // Dots per inch.
    double resolution = 0;
};
