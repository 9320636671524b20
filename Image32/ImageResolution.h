#pragma once
// The resolution of an image: dots per inch on each axis as exact fractions.

#include "UnicodeString.h"
#include "rational.h"

struct CImageResolution {
    NObj::rational x{300};
    NObj::rational y{300};

    CImageResolution() = default;
    CImageResolution(NObj::rational xDpi, NObj::rational yDpi) : x(xDpi), y(yDpi) {}
};

// The resolutions the library works at: 1..9600 dpi on each axis. Sizes are
// derived from resolutions (cells, histograms, scale factors), so finer or
// coarser ones, which a file or a caller may state, would drive allocations
// beyond any page.
constexpr int kMaxImageResolution = 9600;

bool IsWorkableResolution(const NObj::rational& dpi);
// Whole dots per inch, rounded up, as pages are listed and bitmaps record
// them. Never raises: a listed page may state a resolution beyond the range.
int RoundedUpResolution(const NObj::rational& dpi);
bool IsWorkableResolution(const CImageResolution& resolution);
// ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, with the path as %0 when one is
// given, unless both axes are workable.
void CheckWorkableResolution(const CImageResolution& resolution, const NObj::CUnicodeString& path = {});
