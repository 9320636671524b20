#pragma once
// The image operations as pumps for a caller's pipeline. Each builder checks
// the pixel format of the stream (1, 9, 11 or 12 unless said) and the image
// size, chooses the pump of that format, writes the size of its output into
// the size arguments, and returns the pump, or null when the operation would
// not change the image. A returned pump belongs to the caller until it is
// attached to a pipe. Broken arguments are internal errors.
//
// Widths are 1..32511; so are heights, and where a builder reads a stream of
// unknown length the height may be kUnknownHeight, which stays unknown.

#include "ImageFile.h"
#include "ImageResolution.h"
#include "Region.h"
#include "RLELines.h"

#include "Geometry.h"
#include "PointerArray.h"
#include "rational.h"

#include <cstdint>
#include <vector>

CPump* CreateFlipHorizontalPump(int format, int width, int height);
// Rotation codes 0 none, 1 right, 2 left, 3 upside down; the height must be known.
CPump* CreateRotatePump(int format, int rotation, int& width, int& height);
CPump* CreateInvertPump(int format, int width, int height);

// Any formats 1..12: a reduction, an enlargement or, when one axis grows and
// the other shrinks, both in turn, with the conversions into and out of the
// formats the scaling works in. The resolution is scaled with the image.
CPump* CreateScalePump(int sourceFormat, int targetFormat, int& width, int& height, CImageResolution& resolution,
                       const NObj::rational& factor);
CPump* CreateScalePumpXY(int sourceFormat, int targetFormat, int& width, int& height, CImageResolution& resolution,
                         const NObj::rational& xFactor, const NObj::rational& yFactor);

// Keeps the region's bounding rectangle, and inside it the pixels of the
// region; the rest gets the fill pixel (GetBackgroundPixel of the format).
CPump* CreateRegionCropPump(int format, const Rgn::CRegion& region, const NObj::CArray<uint8_t>& fillPixel, int& width,
                            int& height);
CPump* CreateRectsCropPump(int format, const std::vector<NObj::CRect>& rects, const NObj::CArray<uint8_t>& fillPixel,
                           int& width, int& height);
// One colour per box, red in the low byte.
CPump* CreatePaintBoxesPump(int format, const std::vector<Rgn::CRegion>& boxes, const NObj::CArray<uint32_t>& colours,
                            int width, int height);
CPump* CreateInvertBoxesPump(int format, const Rgn::CRegion& region, int width, int height);

// The columns [left, right), 0 <= left < right <= width.
CPump* CreateColumnCutPump(int format, int left, int right, int& width);
// White columns on either side.
CPump* CreateExpandWidthPump(int format, int left, int right, int& width);
// The columns [left, right) of a range that may reach beyond the image, the
// outside white.
CPump* CreateColumnRangePump(int format, int left, int right, int& width);
// The lines [first, last), 0 <= first < last <= height.
CPump* CreateLineRangeFilterPump(int format, int first, int last, int width, int& height);
// The whole image on, the lines [first, last) to a pump attached at output 1:
// always a pump.
CPump* CreateBranchLineFilterPump(int format, int first, int last, int width, int& height);
// White lines above and below: always a pump.
CPump* CreateExpandHeightPump(int format, int top, int bottom, int width, int& height);
CPump* CreateLineRangePump(int format, int top, int bottom, int width, int& height);

// Black-and-white only: level 0 nothing, 1 isolated points, above 1 also
// specks of up to level pixels inside the region.
CPump* CreateDustFilterPumpForImage(int format, int level, int width, int height);
CPump* CreateDustFilterPump(int format, int level, const Rgn::CRegion& region, int width, int height);

// The page's lines as run-length data in memory.
CRLEImage ReadRLEImage(CImageFile& page);
