#pragma once
// The cells of the adaptive binarizer: vertical strips and horizontal bands of
// about a quarter of an inch, made from the image's resolution.

#include "ImageResolution.h"

#include <cstdint>

struct CBinarGeometry {
    int32_t Width = 0;
    // The width rounded up to the row alignment: the stride of grey rows.
    int32_t PaddedWidth = 0;
    // S: a multiple of 8.
    int32_t StripWidth = 0;
    // H: rows per band.
    int32_t BandHeight = 0;
    int32_t CellArea = 0;
    // Q: the truncated square root of the cell area.
    int32_t CellSide = 0;
    // N: strips across the width; the last one may be narrower.
    int32_t StripCount = 0;
    int32_t LastStripWidth = 0;

    // The width of strip i.
    int StripWidthOf(int i) const { return i == StripCount - 1 ? LastStripWidth : StripWidth; }
};

// Both resolutions must be positive and the width at least 1; every size is
// formed in 64 bits and must fit the fields (internal errors otherwise).
CBinarGeometry ComputeBinarGeometry(int width, const CImageResolution& resolution, int alignment);
