/*
 * Turns a caller's modification of an image into stages on a pixel pipe: crop, paint, invert,
 * change points, dust and the caller's own drawing. The modification is first copied, checked and
 * clipped in image coordinates; automatic dust levels are measured while it still has them. Then
 * the copy is moved to the coordinates of the rectangle read, its change points become paint or
 * point records depending on the stream, and the stages are attached.
 * CImage::AppendDocumentModificationStages shows the whole sequence for one modification.
 */
#include "ModificationStages.h"

#include "BitmapPumps.h"
#include "ImageDocument.h"
#include "ImageRegion.h"

#include "ColorPumps.h"
#include "FormatConvertPump.h"
#include "PixelFormat.h"
#include "PixelFormats.h"
#include "PipeLineHelpers.h"
#include "PumpBuilders.h"

#include "ERRORS.h"

#include <algorithm>

namespace {

constexpr TColor kWhite = 0xFFFFFF;

bool Inside(const Rgn::CRegion& region, const NObj::CRect& image)
{
    // An empty region has nothing that could lie outside. For the others the bounding rectangle is
    // enough, since the image is itself a rectangle.
    if (region.IsEmpty())
        return true;
    const NObj::CRect r = region.GetBoundingRect();
    return r.left >= image.left && r.top >= image.top && r.right <= image.right && r.bottom <= image.bottom;
}

Rgn::CRegion Intersection(const Rgn::CRegion& a, const Rgn::CRegion& b)
{
    Rgn::CRegion result = a;
    result.Combine(b, Rgn::boIntersection);
    return result;
}

template <class TEntry>
void CutEntries(std::vector<TEntry>& entries, const Rgn::CRegion& by)
{
    for (TEntry& e : entries)
        e.region = Intersection(e.region, by);
    // Entries that lost their whole region go, so a list that ends up empty adds no stage or
    // record later. The rest keep their order.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const TEntry& e) { return e.region.IsEmpty(); }),
                  entries.end());
}

// A colour other than black and white becomes the one its luminance is near.
TColor BlackOrWhite(TColor color)
{
    if (color == 0 || color == kWhite)
        return color;
    return ColorLuminance(color) >= 128 ? kWhite : 0;
}

bool IsGrey(TColor color)
{
    // The shifts bind tighter than the masks, so this compares the three bytes: 0x808080 is grey,
    // 0x808180 is not.
    return (color & 0xFF) == (color >> 8 & 0xFF) && (color & 0xFF) == (color >> 16 & 0xFF);
}

int YccLuminance(TColor color)
{
    int y = 0, cb = 0, cr = 0;
    RGBToYCC(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF, y, cb, cr);
    return y;
}

bool IsBlackWhiteFormat(int f)
{
    return f == PF_RLE || f == PF_BlackWhite;
}

bool IsGreyFormat(int f)
{
    // Relies on the numeric order of the constants: any format numbered between these two counts
    // as grey.
    return f >= PF_Gray2 && f <= PF_Gray16;
}

// The paint colour as the stream's format can hold it.
TColor PaintColorFor(int f, TColor color)
{
    if (IsBlackWhiteFormat(f))
        return BlackOrWhite(color);
    // The multiplication repeats the luminance in all three bytes: 0x4C becomes 0x4C4C4C. A colour
    // that is grey already is kept exactly, with no rounding through the luminance.
    if (f == PF_Gray8)
        return IsGrey(color) ? color : static_cast<TColor>(ColorLuminance(color)) * 0x010101u;
    if (f == PF_RGB || f == PF_YCC)
        return color;
    NOBJ_ASSERT(!"no paint for this pixel format");
    return color;
}

// A record's colour laid out for the stream.
TColor PointColorFor(int f, TColor color)
{
    if (f == PF_YCC) {
        int y = 0, cb = 0, cr = 0;
        // The chroma values can be negative. Narrowing them to a byte before widening keeps the
        // sign bits out of the neighbouring bytes: -20 becomes 0xEC and lands as 0xEC00, where a
        // direct cast would fill everything above it with ones.
        RGBToYCC(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF, y, cb, cr);
        return static_cast<TColor>(y) | static_cast<TColor>(static_cast<uint8_t>(cb)) << 8 |
               static_cast<TColor>(static_cast<uint8_t>(cr)) << 16;
    }
    if (f == PF_Gray8)
        return static_cast<TColor>(YccLuminance(color)) * 0x010101u;
    return color;
}

int BitmapFormatOf(int f)
{
    if (IsBlackWhiteFormat(f))
        return PF_BlackWhite;
    if (IsGreyFormat(f))
        return PF_Gray8;
    if (f == PF_RGB || f == PF_YCC)
        return PF_RGB;
    NOBJ_ASSERT(!"no bitmap for this pixel format");
    return f;
}

} // namespace

int ColorLuminance(TColor color)
{
    return RGBToLuminance(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF);
}

// Works on a copy, so the caller's object keeps its regions. A null modification gives a default
// one, and an empty area stands for the whole image. When a check fails, the copy comes back
// without the clipping below.
NObj::CPtr<CImageModification> NormalizeModification(CImage& image, IImageModification* modification)
{
    NObj::CPtr<CImageModification> copy(modification ? new CImageModification(modification)
                                                     : new CImageModification);
    const NObj::CRect whole(0, 0, image.GetWidth(), image.GetHeight());
    if (copy->Area().IsEmpty()) {
        NObj::CPtr<IRegion> area(new CImageRegion(whole));
        copy->SetRegion(area);
    }
    // This must precede the clipping, which would cut away the very parts that reach outside the
    // image and so hide them from the check.
    bool inside = Inside(copy->Area(), whole) && Inside(copy->InvertRegion(), whole);
    for (const auto& e : copy->PaintList())
        inside = inside && Inside(e.region, whole);
    for (const auto& e : copy->TextPointsList())
        inside = inside && Inside(e.region, whole);
    for (const auto& e : copy->BackgroundPointsList())
        inside = inside && Inside(e.region, whole);
    for (const auto& e : copy->DustList())
        inside = inside && Inside(e.region, whole);
    if (!NOBJ_ASSERT(inside) || !NOBJ_ASSERT(!copy->Area().IsEmpty()))
        return copy;
    const Rgn::CRegion& area = copy->Area();
    copy->InvertRegion() = Intersection(copy->InvertRegion(), area);
    Rgn::CRegion box;
    // Paint is held to the area's bounding box, not to the area: the crop stage runs before it, so
    // paint may fill corners the crop has blanked. With an L-shaped area, a paint box in the
    // missing corner survives, while a change point or dust region there is dropped.
    box.SetRect(area.GetBoundingRect());
    CutEntries(copy->PaintList(), box);
    CutEntries(copy->TextPointsList(), area);
    CutEntries(copy->BackgroundPointsList(), area);
    CutEntries(copy->DustList(), area);
    return copy;
}

// Gives one copy for each modification, in the same order, null entries included. Dust is expected
// only on images of colour class 0.
std::vector<NObj::CPtr<CImageModification>> PrepareRequestModifications(
    CImage& image, const std::vector<IImageModification*>& modifications)
{
    std::vector<NObj::CPtr<CImageModification>> copies;
    for (IImageModification* m : modifications) {
        NObj::CPtr<CImageModification> copy = NormalizeModification(image, m);
        NOBJ_ASSERT(!copy->Area().IsEmpty());
        NOBJ_ASSERT(image.GetColorClass() == 0 || copy->DustList().empty());
        copies.push_back(copy);
    }
    return copies;
}

void ResolveAutomaticDustLevels(CImage& image, const std::vector<NObj::CPtr<CImageModification>>& copies)
{
    // These point into the copies' own lists, so no entry may be added or removed until the levels
    // are written.
    std::vector<CImageModification::CDustEntry*> automatic;
    for (const auto& copy : copies)
        for (auto& e : copy->DustList())
            if (e.level == -1)
                automatic.push_back(&e);
    if (automatic.empty())
        return;
    Rgn::CRegion united;
    // Starting from all ones, a flag survives only if each automatic entry has it: flags 1 and 1
    // measure with true, 1 and 0 with false. One measurement over the united region then serves
    // all of them, across all copies.
    int flags = ~0;
    for (const auto* e : automatic) {
        united.Combine(e->region, Rgn::boUnion);
        flags &= e->flags;
    }
    if (!NOBJ_ASSERT(!united.IsEmpty()) || !NOBJ_ASSERT(image.GetColorClass() == 0) ||
        !NOBJ_ASSERT(image.GetDocument() != nullptr))
        return;
    NObj::CPtr<IRegion> region(new CImageRegion(united));
    const int level = image.GetDocument()->MeasureGarbage(region, (flags & 1) != 0);
    int written = 0;
    for (auto* e : automatic) {
        e->level = level;
        ++written;
    }
    NOBJ_ASSERT(written == static_cast<int>(automatic.size()));
}

// Each region has to move together, or the stages would work on different places. Nothing is
// clipped here.
void OffsetModification(CImageModification& copy, int dx, int dy)
{
    copy.Area().Offset(dx, dy);
    copy.InvertRegion().Offset(dx, dy);
    for (auto& e : copy.PaintList())
        e.region.Offset(dx, dy);
    for (auto& e : copy.TextPointsList())
        e.region.Offset(dx, dy);
    for (auto& e : copy.BackgroundPointsList())
        e.region.Offset(dx, dy);
    for (auto& e : copy.DustList())
        e.region.Offset(dx, dy);
}

// Stage 4 refuses black-and-white streams, so for them the points become paint. Clearing the lists
// leaves BuildChangePointList nothing to turn into records, provided this runs first. The new
// paint follows the entries already there, text before background.
void ConvertChangePointsToPaint(int streamColorClass, CImageModification& copy)
{
    if (streamColorClass != 0)
        return;
    for (auto* list : {&copy.TextPointsList(), &copy.BackgroundPointsList()}) {
        for (const auto& e : *list)
            copy.AddPaint(e.region, ColorLuminance(e.color) >= 128 ? kWhite : 0);
        list->clear();
    }
}

std::vector<CPointEntry> BuildChangePointList(int imageColorClass, const CImageModification& copy)
{
    NOBJ_ASSERT(imageColorClass >= 0 && imageColorClass <= 2);
    std::vector<CPointEntry> records;
    const std::pair<const std::vector<CImageModification::CPointsEntry>*, int> lists[] = {
        {&copy.TextPointsList(), 1}, {&copy.BackgroundPointsList(), 0}};
    for (const auto& [list, flag] : lists)
        for (const auto& e : *list) {
            // The colour is limited by what the image has, not the stream: on a grey image red
            // turns grey even if the stream is RGB. PointColorFor adapts the result to the stream
            // afterwards.
            TColor color = e.color;
            if (imageColorClass == 0)
                color = BlackOrWhite(color);
            else if (imageColorClass == 1 && !IsGrey(color))
                color = static_cast<TColor>(YccLuminance(color)) * 0x010101u;
            records.push_back(MakePointEntry(e.region, flag, color, e.radius));
        }
    return records;
}

// The copy's regions and the records must already be relative to the rectangle, while rect itself
// stays in image coordinates. Width and height describe the stream and are passed through the
// stages that may change them.
void AppendModificationStages(CImage& image, const NObj::CRect& rect, const CImageModification& copy,
                              std::vector<CPointEntry> records, CPipeLine& line, CPipe* pipe, int f, int& width,
                              int& height)
{
    if (!NOBJ_ASSERT(rect.Width() == width && rect.Height() == height))
        return;
    // 1. Crop: outside the area is blank.
    NObj::CArray<uint8_t> background;
    GetBackgroundPixel(f, background);
    pipe->Attach(CreateRegionCropPump(f, copy.Area(), background, width, height));

    // 2. Paint.
    std::vector<Rgn::CRegion> boxes;
    NObj::CArray<uint32_t> colours;
    for (const auto& e : copy.PaintList()) {
        boxes.push_back(e.region);
        colours.Add(PaintColorFor(f, e.color));
    }
    pipe->Attach(CreatePaintBoxesPump(f, boxes, colours, width, height));

    // 3. Invert.
    if (!copy.InvertRegion().IsEmpty())
        pipe->Attach(CreateInvertBoxesPump(f, copy.InvertRegion(), width, height));

    // 4. Change points, decided by the working image or by the stream itself.
    if (!records.empty()) {
        if (!NOBJ_ASSERT(!IsBlackWhiteFormat(f)))
            return;
        // The records came by value, so the caller's list keeps its colours.
        for (CPointEntry& r : records)
            r.color = PointColorFor(f, r.color);
        const int bytes = IsGreyFormat(f) ? 1 : 3;
        // An image with grey or colour decides the points by its separate black-and-white image,
        // read through a second pipe as the pump's reader 1. It must be another object, delivering
        // run-length lines of the same rectangle. A black-and-white image has the stream itself to
        // decide by.
        if (image.GetColorClass() != 0) {
            const NObj::CPtr<CImage> mask = image.GetMaskImage();
            if (!NOBJ_ASSERT(mask != nullptr && mask.Get() != &image) || !NOBJ_ASSERT(mask->GetPumpPixelFormat() == PF_RLE))
                return;
            auto* pump = new CChangeColorPointPump(records, width, bytes);
            pipe->Attach(pump);
            AddPipe(line)->Attach(mask->CreateReadPump(rect))->AttachReader(1, pump);
        } else {
            pipe->Attach(new CChangeBWPointsPump(records, width, bytes));
        }
    }

    // 5. Dust, on run-length lines only.
    if (f == PF_RLE && !copy.DustList().empty()) {
        Rgn::CRegion united;
        int level = -1, flags = ~0;
        for (const auto& e : copy.DustList()) {
            united.Combine(e.region, Rgn::boUnion);
            if (e.level != -1)
                level = level == -1 ? e.level : std::min(level, e.level);
            flags &= e.flags;
        }
        const bool inverted = (flags & 1) != 0;
        CPump* filter = CreateDustFilterPump(PF_RLE, level, united, width, height);
        // No filter may be needed; then both inversions are left out too. Otherwise they enclose
        // it, so that it works on the inverted picture and the second restores the polarity.
        if (filter) {
            if (inverted)
                pipe->Attach(CreateInvertPump(PF_RLE, width, height));
            pipe->Attach(filter);
            if (inverted)
                pipe->Attach(CreateInvertPump(PF_RLE, width, height));
        }
    }

    // 6. The caller's drawing, on a bitmap's pixels.
    if (IBitmapModificationCallback* callback = copy.BitmapModificationCallback()) {
        // The callback gets whole pixels, so a run-length stream is unpacked to PF_BlackWhite and
        // packed again afterwards; PF_YCC goes through PF_RGB the same way. Being last, the
        // drawing lies over the results of all earlier stages.
        const int b = BitmapFormatOf(f);
        const CImageResolution resolution(300, 300);
        if (f != b)
            pipe->Attach(new CFormatConvertPump(static_cast<TPixelFormat>(f), static_cast<TPixelFormat>(b), width,
                                                resolution, false));
        pipe->Attach(new CBitmapModificationPump(b, NObj::CSize(width, height), callback));
        if (f != b)
            pipe->Attach(new CFormatConvertPump(static_cast<TPixelFormat>(b), static_cast<TPixelFormat>(f), width,
                                                resolution, false));
    }
}

void CImage::AppendDocumentModificationStages(const NObj::CRect& rect, IImageModification* modification,
                                              CPipeLine& line, CPipe* pipe, int pixelFormat, int& width, int& height)
{
    NObj::CPtr<CImageModification> copy = NormalizeModification(*this, modification);
    if (!NOBJ_ASSERT(!copy->Area().IsEmpty()) || !NOBJ_ASSERT(copy->Area().GetBoundingRect() == rect))
        return;
    // The temporary vector holds the same object, so the levels reach this copy. It comes before
    // the offset because the document measures in image coordinates.
    ResolveAutomaticDustLevels(*this, {copy});
    // With rect starting at (100, 50), a region at (120, 60) moves to (20, 10).
    OffsetModification(*copy, -rect.left, -rect.top);
    ConvertChangePointsToPaint(GetPixelFormatColorClass(pixelFormat), *copy);
    // Here the image's colour class counts, whereas the conversion above asked for the stream's.
    const std::vector<CPointEntry> records = BuildChangePointList(GetColorClass(), *copy);
    AppendModificationStages(*this, rect, *copy, records, line, pipe, pixelFormat, width, height);
}
