#include "RegionReadOut.h"

#include "Image.h"
#include "ImageDocument.h"
#include "ImageRegion.h"
#include "ModificationStages.h"
#include "TransferCallbackPumps.h"

#include "PipeLineHelpers.h"
#include "PixelFormat.h"
#include "PixelFormats.h"
#include "PumpBuilders.h"
#include "StandardPumps.h"

#include "ERRORS.h"

namespace {

constexpr int kReadRegionPipeSize = 0x80000;

bool Inside(const NObj::CRect& r, int width, int height)
{
    return r.IsRectEmpty() || (r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height);
}

} // namespace

int ChooseReadRegionFormat(int pumpPixelFormat, int flags)
{
    switch (GetPixelFormatColorClass(pumpPixelFormat)) {
    case ccBlackWhite:
        return PF_RLE;
    case ccGrey:
        return PF_Gray8;
    case ccColor:
        return flags & RRF_Grey ? PF_Gray8 : PF_RGB;
    }
    NOBJ_ASSERT(!"pixel format of a region read-out");
    return PF_RLE;
}

NObj::CArray<uint8_t> ReadRegionFillPixel(int pixelFormat, TColor background)
{
    NObj::CArray<uint8_t> pixel;
    if (pixelFormat == PF_Gray8) {
        pixel.Add(static_cast<uint8_t>(255 - ColorLuminance(background)));
    } else if (pixelFormat == PF_RGB) {
        for (const int shift : {0, 8, 16})
            pixel.Add(static_cast<uint8_t>(background >> shift & 0xFF));
    } else {
        NOBJ_ASSERT(!"fill pixel of a region read-out");
    }
    return pixel;
}

void CImage::ReadRegion(IRegion* region, ITransferCallback* callback, int flags, int dustLevel,
                        TColor backgroundColor)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(region != nullptr) || !NOBJ_ASSERT(!region->IsEmpty()) ||
        !NOBJ_ASSERT(Inside(region->GetBoundingRect(), m_width, m_height)) || !NOBJ_ASSERT(dustLevel >= 0) ||
        !NOBJ_ASSERT(callback != nullptr))
        return;
    CheckDocument();

    Rgn::CRegion area = CImageRegion::GeometryOf(region);
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line, kReadRegionPipeSize);
    const NObj::CRect box = area.GetBoundingRect();
    int width = box.Width(), height = box.Height();
    const bool blackWhite = m_colorClass == ccBlackWhite;
    const int format = ChooseReadRegionFormat(GetPumpPixelFormat(), flags);

    AttachConvertedReadPump(box, pipe, format);
    if (flags & RRF_Invert)
        pipe->Attach(CreateInvertPump(format, width, height));
    area.Offset(-box.left, -box.top);
    // Blank is white on run-length lines; grey and colour take the caller's colour.
    const NObj::CArray<uint8_t> fill = blackWhite ? NObj::CArray<uint8_t>() : ReadRegionFillPixel(format, backgroundColor);
    pipe->Attach(CreateRegionCropPump(format, area, fill, width, height));
    if (blackWhite) {
        NOBJ_ASSERT(format == PF_RLE);
        const int level = flags & RRF_FilterDust ? std::max(dustLevel, 1) : dustLevel;
        if (level >= 1)
            pipe->Attach(CreateDustFilterPump(PF_RLE, level, area, width, height));
    }
    if (flags & RRF_FromColumnZero)
        pipe->Attach(CreateColumnRangePump(format, -box.left, width, width));
    if (!blackWhite) {
        // What lies beyond the scanned page is black, as the scanner's lid.
        if (!NOBJ_ASSERT(m_document != nullptr))
            return;
        Rgn::CRegion outside;
        outside.SetRect(NObj::CRect(0, 0, m_width, m_height));
        outside.Combine(m_document->ScannedPartOfImage(NObj::CRect(0, 0, m_width, m_height)), Rgn::boDifference);
        outside.Offset(-box.left, -box.top);
        if (flags & RRF_FromColumnZero)
            outside.AddRect(NObj::CRect(0, 0, box.left, height));
        if (!outside.IsEmpty()) {
            NObj::CArray<uint32_t> black;
            black.Add(0);
            pipe->Attach(CreatePaintBoxesPump(format, {outside}, black, width, height));
        }
    }
    pipe->Attach(new CTransferCallbackPump(format, callback))->Attach(new CNullPump);
    RunPipeLineToCompletion(*line);
}
