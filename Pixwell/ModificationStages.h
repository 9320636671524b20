#pragma once
// Turning an image modification into stages of an image's pixel stream: the
// working copy fitted to the image, the automatic dust levels the document
// measures, colours adapted to the stream, and the stages in their fixed
// order (crop, paint, invert, change points, dust, bitmap callback).

#include "Image.h"
#include "ImageModification.h"
#include "PointRecolorPumps.h"

#include "PipeLine.h"

#include <vector>

// A copy of the modification (an empty one for null) whose area is the
// whole image when it had none, with every edit cut to the area; the
// caller's modification is never changed.
NObj::CPtr<CImageModification> NormalizeModification(CImage& image, IImageModification* modification);
// One working copy per modification; dust edits only on black-and-white images.
std::vector<NObj::CPtr<CImageModification>> PrepareRequestModifications(
    CImage& image, const std::vector<IImageModification*>& modifications);
// Dust edits of level -1 in all copies get one level, measured once by the
// document over the union of their regions.
void ResolveAutomaticDustLevels(CImage& image, const std::vector<NObj::CPtr<CImageModification>>& copies);
void OffsetModification(CImageModification& copy, int dx, int dy);
// On a black-and-white stream the points edits become black or white paint.
void ConvertChangePointsToPaint(int streamColorClass, CImageModification& copy);
std::vector<CPointEntry> BuildChangePointList(int imageColorClass, const CImageModification& copy);
// The stages for the stream of the rectangle, w × h, in pixel format f.
void AppendModificationStages(CImage& image, const NObj::CRect& rect, const CImageModification& copy,
                              std::vector<CPointEntry> records, CPipeLine& line, CPipe* pipe, int pixelFormat,
                              int& width, int& height);

// (77 R + 150 G + 29 B) >> 8 of a colour 0x00BBGGRR.
int ColorLuminance(TColor color);
