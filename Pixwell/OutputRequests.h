#pragma once
// An image's output requests (files, bitmaps, bitmaps in memory): the
// division into groups that are read once each, the stream of a group with
// one branch per further request, and the stages that end each branch.

#include "Image.h"
#include "ImageModification.h"

#include "PipeLine.h"

#include <cstdint>
#include <functional>
#include <vector>

// Ordered groups of request indexes. With the debug switch one group per
// request; an image that is not a file one group; otherwise the requests
// whose areas need the same strips of the file share a group.
std::vector<std::vector<int>> DivideRequests(CImage& image, const std::vector<IImageModification*>& modifications);

// 4 × the bytes of w × h pixels of the format, within 1024 .. 0x80000.
// In 64 bits: large zoomed pages overflow 32.
int BranchPipeSize(int pixelFormat, int width, int height);

// The bytes of the pixels of the bitmap CreateBitmaps would make, in 64 bits.
int64_t BitmapBufferSize(CImage& image, IImageModification* modification, int flags);

// The request's own stages on its pipe, whose stream is the area's bounding
// box in the image's pump format.
using TRequestStages = std::function<void(int index, CImageModification& copy, const NObj::CRect& box,
                                          CPipeLine& line, CPipe* pipe, int pixelFormat)>;

// Every group in turn: read once for the union of its areas and branched to
// each request's stages.
void RunRequestGroups(CImage& image, const std::vector<IImageModification*>& modifications,
                      const TRequestStages& stages);
