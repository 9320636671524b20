#include "PumpBuilders.h"

#include "BoxPumps.h"
#include "ColorFlipRotatePumps.h"
#include "ExpandPumps.h"
#include "FilterLinesPumps.h"
#include "PixelFormats.h"
#include "RLEFlipRotatePumps.h"
#include "ZoomPumps.h"

#include "ColorPumps.h"
#include "DustFilterPumps.h"
#include "FormatConvertPump.h"
#include "PipeLineHelpers.h"
#include "RLEPumps.h"
#include "StandardPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <memory>

using NObj::CArray;
using NObj::CRect;
using NObj::rational;

namespace {

// The working memory of a run-length quarter turn, in bytes.
constexpr int kRotationMemory = 250000;

bool CheckFormat(int format)
{
    return NOBJ_ASSERT(format == 1 || format == 9 || format == 11 || format == 12);
}

bool CheckWidth(int width)
{
    return NOBJ_ASSERT(width >= 1 && width <= kMaxPageSide);
}

bool CheckHeight(int height, bool mayBeUnknown)
{
    return NOBJ_ASSERT((height >= 1 && height <= kMaxPageSide) || (mayBeUnknown && height == kUnknownHeight));
}

bool CheckSize(int format, int width, int height, bool mayBeUnknown)
{
    return CheckFormat(format) && CheckWidth(width) && CheckHeight(height, mayBeUnknown);
}

int Samples(int format)
{
    return format == 9 ? 1 : 3;
}

CArray<uint8_t> BackgroundPixel(int format)
{
    CArray<uint8_t> pixel;
    GetBackgroundPixel(format, pixel);
    return pixel;
}

// A compound pump being built: destroyed with what it holds if the building
// fails, handed out only when it holds a pump.
using CCompoundOwner = std::unique_ptr<CCompoundPump>;

CCompoundOwner NewCompound()
{
    return std::make_unique<CCompoundPump>();
}

CPump* Finish(CCompoundOwner pump)
{
    return pump->IsEmpty() ? nullptr : pump.release();
}

// The format a scaling works in: run-length lines, 8-bit grey or the colour itself.
int WorkingFormat(int format)
{
    switch (GetPixelFormatColorClass(format)) {
    case ccBlackWhite:
        return PF_RLE;
    case ccGrey:
        return PF_Gray8;
    default:
        return format;
    }
}

CPump* Converter(int from, int to, int width, const CImageResolution& resolution)
{
    return new CFormatConvertPump(static_cast<TPixelFormat>(from), static_cast<TPixelFormat>(to), width, resolution,
                                  false);
}

} // namespace

CPump* CreateFlipHorizontalPump(int format, int width, int height)
{
    if (!CheckSize(format, width, height, true))
        return nullptr;
    if (format == 1)
        return new CRLEFlipHorizontalPump(width);
    return new CColorFlipHorizontalPump(width, Samples(format));
}

CPump* CreateRotatePump(int format, int rotation, int& width, int& height)
{
    if (!CheckSize(format, width, height, false) || !NOBJ_ASSERT(rotation >= 0 && rotation <= 3))
        return nullptr;
    if (rotation == 0)
        return nullptr;
    CPump* pump;
    if (format == 1) {
        pump = rotation == 1   ? static_cast<CPump*>(new CRLERotateRightPump(width, height, kRotationMemory))
               : rotation == 2 ? static_cast<CPump*>(new CRLERotateLeftPump(width, height, kRotationMemory))
                               : new CRLERotateDownPump(width, height, kRotationMemory);
    } else {
        const int samples = Samples(format);
        pump = rotation == 1   ? static_cast<CPump*>(new CColorRotateRightStreamPump(width, height, samples))
               : rotation == 2 ? static_cast<CPump*>(new CColorRotateLeftStreamPump(width, height, samples))
                               : new CColorRotateDownStreamPump(width, height, samples);
    }
    CCompoundOwner compound = NewCompound();
    compound->AddPump(pump);
    if (rotation != 3)
        std::swap(width, height);
    return compound.release();
}

CPump* CreateInvertPump(int format, int width, int height)
{
    if (!CheckSize(format, width, height, true))
        return nullptr;
    return new CFormatConvertPump(static_cast<TPixelFormat>(format), static_cast<TPixelFormat>(format), width,
                                  CImageResolution(300, 300), true);
}

CPump* CreateScalePump(int sourceFormat, int targetFormat, int& width, int& height, CImageResolution& resolution,
                       const rational& factor)
{
    return CreateScalePumpXY(sourceFormat, targetFormat, width, height, resolution, factor, factor);
}

CPump* CreateScalePumpXY(int sourceFormat, int targetFormat, int& width, int& height, CImageResolution& resolution,
                         const rational& xFactor, const rational& yFactor)
{
    if (!NOBJ_ASSERT(sourceFormat >= kFirstPixelFormat && sourceFormat <= kLastPixelFormat) ||
        !NOBJ_ASSERT(targetFormat >= kFirstPixelFormat && targetFormat <= kLastPixelFormat) || !CheckWidth(width) ||
        !CheckHeight(height, true) || !NOBJ_ASSERT(resolution.x.Numerator() >= 1 && resolution.y.Numerator() >= 1) ||
        !NOBJ_ASSERT(xFactor.Numerator() > 0 && yFactor.Numerator() > 0))
        return nullptr;
    const rational one(1);
    if (xFactor == one && yFactor == one)
        return sourceFormat == targetFormat ? nullptr : Converter(sourceFormat, targetFormat, width, resolution);

    int source = WorkingFormat(sourceFormat);
    if (IsBlackWhitePixelFormat(targetFormat) && !IsBlackWhitePixelFormat(sourceFormat))
        source = PF_RLE;
    const int target = WorkingFormat(targetFormat);
    CCompoundOwner pump = NewCompound();
    if (sourceFormat != source)
        pump->AddPump(Converter(sourceFormat, source, width, resolution));
    const bool reduce = xFactor <= one && yFactor <= one;
    if (reduce || (xFactor >= one && yFactor >= one)) {
        const int xn = xFactor.Numerator32(), xd = xFactor.Denominator32();
        const int yn = yFactor.Numerator32(), yd = yFactor.Denominator32();
        if (reduce) {
            pump->AddPump(new CStretchPump(source, target, width, xn, xd, yn, yd));
            width = GetReducedLength(width, xn, xd);
            if (height != kUnknownHeight)
                height = GetReducedLength(height, yn, yd);
        } else {
            pump->AddPump(new CZoomPump(source, target, width, xn, xd, yn, yd));
            width = GetEnlargedLength(width, xn, xd);
            if (height != kUnknownHeight)
                height = GetEnlargedLength(height, yn, yd);
        }
        resolution.x *= xFactor;
        resolution.y *= yFactor;
    } else {
        // One axis grows, the other shrinks: the lines first, then the columns.
        pump->AddPump(CreateScalePumpXY(source, target, width, height, resolution, one, yFactor));
        pump->AddPump(CreateScalePumpXY(target, target, width, height, resolution, xFactor, one));
    }
    if (targetFormat != target)
        pump->AddPump(Converter(target, targetFormat, width, resolution));
    return Finish(std::move(pump));
}

CPump* CreateRegionCropPump(int format, const Rgn::CRegion& region, const CArray<uint8_t>& fillPixel, int& width,
                            int& height)
{
    if (!CheckFormat(format) || !NOBJ_ASSERT(!region.IsEmpty()) || !CheckWidth(width) || !CheckHeight(height, true))
        return nullptr;
    const CRect box = region.GetBoundingRect();
    if (region.IsRect() && box == CRect(0, 0, width, height))
        return nullptr;
    Rgn::CRegion moved(region);
    moved.Offset(-box.left, -box.top);
    CCompoundOwner pump = NewCompound();
    pump->AddPump(CreateLineRangePump(format, box.top, box.bottom, width, height));
    pump->AddPump(CreateColumnRangePump(format, box.left, box.right, width));
    if (format == 1) {
        pump->AddPump(new CRLECutBoxesPump(width, height, moved));
    } else {
        if (!NOBJ_ASSERT(fillPixel.Size() == Samples(format)))
            return nullptr;
        pump->AddPump(new CColorCutBoxesPump(width, height, Samples(format), fillPixel, moved));
    }
    return pump.release();
}

CPump* CreateRectsCropPump(int format, const std::vector<CRect>& rects, const CArray<uint8_t>& fillPixel, int& width,
                           int& height)
{
    Rgn::CRegion region;
    region.SetRects(rects);
    return CreateRegionCropPump(format, region, fillPixel, width, height);
}

CPump* CreatePaintBoxesPump(int format, const std::vector<Rgn::CRegion>& boxes, const CArray<uint32_t>& colours,
                            int width, int height)
{
    if (!CheckFormat(format) || !NOBJ_ASSERT(colours.Size() == static_cast<int>(boxes.size())) ||
        !CheckWidth(width) || !CheckHeight(height, true))
        return nullptr;
    if (boxes.empty())
        return nullptr;
    if (format == 1)
        return new CRLEPaintBoxesPump(width, height, boxes, colours);
    if (format != 12)
        return new CColorPaintBoxesPump(width, height, Samples(format), boxes, colours);
    // The colours as Y, Cb, Cr from the lowest byte up.
    CArray<uint32_t> ycc;
    for (const uint32_t c : colours) {
        int y, cb, cr;
        RGBToYCC(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, y, cb, cr);
        ycc.Add(static_cast<uint32_t>(y) | static_cast<uint32_t>(static_cast<uint8_t>(cb)) << 8 |
                static_cast<uint32_t>(static_cast<uint8_t>(cr)) << 16);
    }
    return new CColorPaintBoxesPump(width, height, 3, boxes, ycc);
}

CPump* CreateInvertBoxesPump(int format, const Rgn::CRegion& region, int width, int height)
{
    if (!CheckSize(format, width, height, true))
        return nullptr;
    if (region.IsEmpty())
        return nullptr;
    if (format == 1)
        return new CRLEInvertBoxesPump(width, height, region);
    return new CColorInvertBoxesPump(width, height, Samples(format), region);
}

CPump* CreateColumnCutPump(int format, int left, int right, int& width)
{
    if (!CheckFormat(format) || !CheckWidth(width) || !NOBJ_ASSERT(left >= 0 && left < right && right <= width))
        return nullptr;
    if (left == 0 && right == width)
        return nullptr;
    CPump* pump;
    if (format == 1) {
        pump = new CRLEGuillotinePump(width, left, right);
    } else {
        const int s = Samples(format);
        pump = new CGuillotinePump(s * left, s * right, s * width);
    }
    width = right - left;
    return pump;
}

CPump* CreateExpandWidthPump(int format, int left, int right, int& width)
{
    if (!CheckFormat(format) || !CheckWidth(width) || !NOBJ_ASSERT(left >= 0 && right >= 0))
        return nullptr;
    if (left == 0 && right == 0)
        return nullptr;
    CPump* pump;
    if (format == 1) {
        pump = new CRLEExpandPump(width, left, right);
    } else {
        const int s = Samples(format);
        pump = new CExpandPump(s * left, s * right, s * width, BackgroundPixel(format));
    }
    width += left + right;
    return pump;
}

CPump* CreateColumnRangePump(int format, int left, int right, int& width)
{
    if (!CheckFormat(format) || !CheckWidth(width) || !NOBJ_ASSERT(left < right && left < width && right > 0))
        return nullptr;
    const int padLeft = std::max(-left, 0), padRight = std::max(right - width, 0);
    const int keepRight = std::min(right, width);
    CCompoundOwner pump = NewCompound();
    if (left > 0 || keepRight < width)
        pump->AddPump(CreateColumnCutPump(format, std::max(left, 0), keepRight, width));
    if (padLeft > 0 || padRight > 0)
        pump->AddPump(CreateExpandWidthPump(format, padLeft, padRight, width));
    return Finish(std::move(pump));
}

CPump* CreateLineRangeFilterPump(int format, int first, int last, int width, int& height)
{
    if (!CheckSize(format, width, height, false) || !NOBJ_ASSERT(first >= 0 && first < last && last <= height))
        return nullptr;
    if (first == 0 && last == height)
        return nullptr;
    height = last - first;
    if (format == 1)
        return new CRLEFilterLinesPump(first, last);
    return new CColorFilterLinesPump(first, last, width, Samples(format));
}

CPump* CreateBranchLineFilterPump(int format, int first, int last, int width, int& height)
{
    if (!CheckSize(format, width, height, false) || !NOBJ_ASSERT(first >= 0 && first < last && last <= height))
        return nullptr;
    if (first == 0 && last == height)
        return new CBranchPump;
    height = last - first;
    if (format == 1)
        return new CRLEBranchFilterLinesPump(first, last);
    return new CBranchColorFilterLinesPump(first, last, width, Samples(format));
}

CPump* CreateExpandHeightPump(int format, int top, int bottom, int width, int& height)
{
    if (!NOBJ_ASSERT(top >= 0 && bottom >= 0) || !CheckSize(format, width, height, false))
        return nullptr;
    CPump* pump;
    if (format == 1)
        pump = new CRLEExpandHeightPump(top, bottom, height);
    else
        pump = new CExpandHeightPump(top, bottom, Samples(format), width, height, BackgroundPixel(format));
    height += top + bottom;
    return pump;
}

CPump* CreateLineRangePump(int format, int top, int bottom, int width, int& height)
{
    if (!NOBJ_ASSERT(top < bottom && top < height && bottom > 0))
        return nullptr;
    const int padTop = std::max(-top, 0), padBottom = std::max(bottom - height, 0);
    const int keepBottom = std::min(bottom, height);
    CCompoundOwner pump = NewCompound();
    if (top > 0 || keepBottom < height)
        pump->AddPump(CreateLineRangeFilterPump(format, std::max(top, 0), keepBottom, width, height));
    if (padTop > 0 || padBottom > 0)
        pump->AddPump(CreateExpandHeightPump(format, padTop, padBottom, width, height));
    return Finish(std::move(pump));
}

CPump* CreateDustFilterPumpForImage(int format, int level, int width, int height)
{
    Rgn::CRegion region;
    region.SetRect(CRect(0, 0, width, height));
    return CreateDustFilterPump(format, level, region, width, height);
}

CPump* CreateDustFilterPump(int format, int level, const Rgn::CRegion& region, int width, int height)
{
    if (!NOBJ_ASSERT(format == 1) || !NOBJ_ASSERT(level >= 0) || !CheckWidth(width) || !CheckHeight(height, false))
        return nullptr;
    return CreateDustFilterPump(width, height, region, level);
}

CRLEImage ReadRLEImage(CImageFile& page)
{
    CRLEImage image;
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line);
    pipe->Attach(page.CreateReadPump(0, 0));
    if (page.pixelFormat != PF_RLE)
        pipe->Attach(Converter(page.pixelFormat, PF_RLE, page.width, page.resolution));
    pipe->Attach(new CToRLEImage(&image, page.width, 1000));
    RunPipeLineToCompletion(*line);
    return image;
}
