#pragma once
// Mapping of points, rectangles and regions through a transformation in a
// frame of a given size: the rotation first, then the mirror. Part
// documents map between their own scan and their parent's with these.

#include "ImageTransformation.h"
#include "Region.h"

#include "Geometry.h"

NObj::CPoint MapPointThrough(const CImageTransformation& t, NObj::CPoint p, NObj::CSize frame);
NObj::CRect MapRectThrough(const CImageTransformation& t, const NObj::CRect& r, NObj::CSize frame);
// Rectangle by rectangle, rebuilt from the mapped rectangles.
Rgn::CRegion MapRegionThrough(const CImageTransformation& t, const Rgn::CRegion& region, NObj::CSize frame);
