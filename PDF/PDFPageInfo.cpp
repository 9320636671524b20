#include "PDFPageInfo.h"

#include "PDFGeometry.h"

NObj::CSize CPDFPageInfo::GetSize() const
{
    const int width = RoundHalfAwayFromZero((x2 - x1) * resolution / 72);
    const int height = RoundHalfAwayFromZero((y2 - y1) * resolution / 72);
    if (rotation == 1 || rotation == 3)
        return NObj::CSize(height, width);
    return NObj::CSize(width, height);
}

int CPDFPageInfo::GetXResolution() const
{
    return TruncateToInt(resolution);
}

int CPDFPageInfo::GetYResolution() const
{
    return TruncateToInt(resolution);
}
