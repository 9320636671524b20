// The document's services on regions of its picture that change nothing:
// the garbage in a region, the text and background colours of regions and
// the page's source record.

#include "ColorDetectionPump.h"
#include "DebugOptions.h"
#include "ImageDocument.h"
#include "ImageRegion.h"

#include "CalcDustAreaPump.h"
#include "PipeLineHelpers.h"
#include "PixelFormat.h"
#include "PixelFormats.h"
#include "PumpBuilders.h"
#include "StandardPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <vector>

namespace {

bool InsideImage(const Rgn::CRegion& region, const CImage& image)
{
    if (region.IsEmpty())
        return true;
    const NObj::CRect r = region.GetBoundingRect();
    return r.left >= 0 && r.top >= 0 && r.right <= image.GetWidth() && r.bottom <= image.GetHeight();
}

bool IsGreyFormat(int pixelFormat)
{
    return pixelFormat >= PF_Gray2 && pixelFormat <= PF_Gray16;
}

int Clamped(int value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

TColor YccToRgbColor(TColor ycc)
{
    if (ycc == kNoDocumentColor)
        return ycc;
    const int y = static_cast<int>(ycc & 0xFF);
    const int cb = static_cast<int8_t>((ycc >> 8) & 0xFF);
    const int cr = static_cast<int8_t>((ycc >> 16) & 0xFF);
    const int r = (256 * y + 358 * cr) >> 8;
    const int b = (256 * y + 454 * cb) >> 8;
    // Green from red and blue before they are clamped.
    const int g = (111872 * y - 12673 * b - 33649 * r) >> 16;
    return static_cast<TColor>(Clamped(r) + 256 * Clamped(g) + 65536 * Clamped(b));
}

int CImageDocument::MeasureGarbage(IRegion* region, bool invert)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(region != nullptr) || !NOBJ_ASSERT(m_images[0] != nullptr))
        return 0;
    CImage& working = *m_images[0];
    Rgn::CRegion area = CImageRegion::GeometryOf(region);
    if (!NOBJ_ASSERT(!area.IsEmpty()) || !NOBJ_ASSERT(InsideImage(area, working)) ||
        !NOBJ_ASSERT(working.GetPumpPixelFormat() == PF_RLE))
        return 0;
    const NObj::CRect bounds = area.GetBoundingRect();
    area.Offset(-bounds.left, -bounds.top);
    int width = bounds.Width(), height = bounds.Height();
    const int dpi = working.GetResolution();

    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line);
    working.AttachReadPump(bounds, pipe);
    if (invert)
        pipe->Attach(CreateInvertPump(PF_RLE, width, height));
    NObj::CArray<uint8_t> background;
    GetBackgroundPixel(PF_RLE, background);
    pipe->Attach(CreateRegionCropPump(PF_RLE, area, background, width, height));
    pipe->Attach(CreateDustFilterPumpForImage(PF_RLE, 1, width, height));
    auto* measure = new CCalcDustAreaPump(width, CImageResolution(dpi, dpi));
    pipe->Attach(measure)->Attach(new CNullPump);
    RunPipeLineToCompletion(*line);
    return measure->CalculateGarbage();
}

void CImageDocument::GetTextAndBackgroundColors(const NObj::CArray<CColorRegion>& regions,
                                                NObj::CArray<TColor>& textColors,
                                                NObj::CArray<TColor>& backgroundColors)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(regions.Size() > 0) || !NOBJ_ASSERT(m_images[0] != nullptr && m_images[1] != nullptr))
        return;
    CImage& working = *m_images[0];
    CImage& primary = *m_images[1];
    std::vector<Rgn::CRegion> areas;
    std::vector<int> flags;
    for (const CColorRegion& r : regions) {
        if (!NOBJ_ASSERT(r.region != nullptr))
            return;
        areas.push_back(CImageRegion::GeometryOf(r.region));
        flags.push_back(r.flags);
        if (!NOBJ_ASSERT(InsideImage(areas.back(), working)))
            return;
    }
    std::vector<TColor> text, background;
    if (DebugOptions::DontDetectTextBackgroundColors.Get() || primary.GetColorClass() == 0) {
        for (int f : flags) {
            const bool inverse = (f & 1) != 0;
            text.push_back(inverse ? 0xFFFFFFu : 0x000000u);
            background.push_back(inverse ? 0x000000u : 0xFFFFFFu);
        }
    } else {
        detectColors(areas, flags, text, background);
    }
    // The caller's arrays grow with the caller's manager.
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    textColors.SetSize(0);
    backgroundColors.SetSize(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        textColors.Add(text[i]);
        backgroundColors.Add(background[i]);
    }
    NOBJ_ASSERT(textColors.Size() == regions.Size() && backgroundColors.Size() == regions.Size());
}

void CImageDocument::detectColors(std::vector<Rgn::CRegion> areas, const std::vector<int>& flags,
                                  std::vector<TColor>& text, std::vector<TColor>& background)
{
    CImage& working = *m_images[0];
    CImage& primary = *m_images[1];
    const int format = primary.GetPumpPixelFormat();
    if (!NOBJ_ASSERT(&working != &primary) || !NOBJ_ASSERT(working.GetPumpPixelFormat() == PF_RLE) ||
        !NOBJ_ASSERT(format != PF_RLE && format != PF_BlackWhite))
        return;
    Rgn::CRegion all;
    for (const Rgn::CRegion& area : areas)
        all.Combine(area, Rgn::boUnion);
    const NObj::CRect bounds = all.GetBoundingRect();
    for (Rgn::CRegion& area : areas)
        area.Offset(-bounds.left, -bounds.top);

    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pixels = AddPipe(*line);
    CPipe* mask = AddPipe(*line);
    auto* pump = new CTextBackgroundColorPump(areas, flags, bounds.Width(), IsGreyFormat(format) ? 1 : 3);
    primary.AttachReadPump(bounds, pixels);
    pixels->Attach(pump);
    working.AttachReadPump(bounds, mask);
    mask->AttachReader(1, pump);
    RunPipeLineToCompletion(*line);
    text.assign(areas.size(), kNoDocumentColor);
    background.assign(areas.size(), kNoDocumentColor);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        pump->GetColors(static_cast<int>(i), text[i], background[i]);
        if (format == PF_YCC) {
            text[i] = YccToRgbColor(text[i]);
            background[i] = YccToRgbColor(background[i]);
        }
    }
}

ISourceImageInfo* CImageDocument::GetSourceImageInfo() const
{
    CImageHeapSwitcher scope;
    return m_sourceInfo;
}
