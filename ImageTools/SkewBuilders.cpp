/*
 * Builds the pumps that straighten a skewed image by two shears in turn, one moving columns and
 * one moving lines by whole pixels. The shifts are worked out for a whole frame, of which the
 * image may be a part, and NormalizeShiftRuns cuts them to that part before Shear picks the pump
 * for the format. Width and height are read and updated by each shear, so the second is built from
 * the size the first leaves. The crop builders shrink the image where the others enlarge it.
 */
#include "SkewBuilders.h"

#include "ImageLog.h"
#include "ImageTools.h"
#include "SkewCorrectionPumps.h"

#include "ImageFile.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using NObj::CRect;

namespace {

bool CheckFormat(int format)
{
    return NOBJ_ASSERT(format == 1 || format == 9 || format == 11 || format == 12);
}

bool CheckSide(int side)
{
    return NOBJ_ASSERT(side >= 1 && side <= kMaxPageSide);
}

bool CheckSkew(int num, int den)
{
    // The slope must stay below 1 in size; llabs also copes with the lowest int, which abs could
    // not.
    return NOBJ_ASSERT(den > 0 && std::llabs(num) < den);
}

// The format, the skew and a known size.
bool CheckCorrection(int format, int num, int den, int width, int height)
{
    return CheckFormat(format) && CheckSkew(num, den) && CheckSide(width) && CheckSide(height);
}

// The image of width x height lies inside the frame.
bool CheckPlacement(const CRect& frame, const CRect& image, int width, int height)
{
    return NOBJ_ASSERT(frame.left <= image.left && image.right <= frame.right && frame.top <= image.top &&
                       image.bottom <= frame.bottom) &&
           NOBJ_ASSERT(image.Width() == width && image.Height() == height);
}

// The checks of both corrections; false when there is nothing to do. The
// image's place is counted from the frame's corner, where the staircase starts.
bool PrepareCorrection(int format, int num, int den, const CRect& frame, const CRect& placed, int width, int height,
                       CRect& image)
{
    if (!CheckCorrection(format, num, den, width, height) || !CheckPlacement(frame, placed, width, height))
        return false;
    image = placed;
    image.OffsetRect(-frame.left, -frame.top);
    // Zero skew is tested after the checks, so broken arguments are reported even when there is
    // nothing to correct. A frame starting at column 100 with the image at 300 puts the image at
    // 200.
    return num != 0;
}

CPump* Finish(std::unique_ptr<CCompoundPump> pump)
{
    // A shear that moves nothing yields null instead of a pump. If that holds for all the shears,
    // the empty compound is deleted here and the caller gets null; otherwise the caller takes
    // ownership.
    return pump->IsEmpty() ? nullptr : pump.release();
}

// One shear of the lines (horizontal) or the columns (vertical): size is the
// width or the height it changes, across the other side.
CPump* Shear(bool vertical, int format, int num, int den, int n, int from, int to, int across, int& size, bool crop)
{
    if (!CheckFormat(format))
        return nullptr;
    CShiftRuns runs;
    if (vertical)
        GetVerticalSkewShiftRuns(num, den, n, runs);
    else
        GetHorizontalSkewShiftRuns(num, den, n, runs);
    // The spread is the difference between the shifts at the two ends of the image, and so the
    // amount by which the size changes: with shifts from 0 to 5, 100 lines become 105, or 95 when
    // cropping. Equal shifts need no pump, and size then keeps its value.
    const int spread = NormalizeShiftRuns(runs, from, to, crop);
    if (spread == 0)
        return nullptr;
    const int old = size;
    size = crop ? old - spread : old + spread;
    if (vertical)
        return format == 1 ? static_cast<CPump*>(new CRLESkewVerticalCorrector(across, old, size, runs))
                           : new CColorSkewVerticalCorrector(across, old, size, format, runs);
    return format == 1 ? static_cast<CPump*>(new CRLESkewHorizontalCorrector(old, size, runs))
                       : new CColorSkewHorizontalCorrector(old, size, format, runs);
}

} // namespace

// Cuts the runs to [from, to), counts them from 0 and makes the smaller end shift 0. The runs must
// be in ascending order and cover the range. Runs of 100 with shifts 0, 1, 2, 3, cut to 150..250,
// become 0..50 with shift 0 and 50..100 with shift 1, and 1 is returned; negate makes the second
// shift -1.
int NormalizeShiftRuns(CShiftRuns& runs, int from, int to, bool negate)
{
    if (!NOBJ_ASSERT(runs.Size() > 0) || !NOBJ_ASSERT(runs[0].start <= from && from < to && to <= runs[runs.Size() - 1].end))
        return 0;
    int first = 0;
    while (first < runs.Size() && runs[first].end <= from)
        ++first;
    int end = runs.Size();
    while (end > first && runs[end - 1].start >= to)
        --end;
    if (!NOBJ_ASSERT(first < end))
        return 0;
    // The tail goes first, because deleting the head would move the position that end stands for.
    runs.DeleteAt(end, runs.Size() - end);
    runs.DeleteAt(0, first);
    const int last = runs.Size() - 1;
    runs[0].start = from;
    runs[last].end = to;
    // Looking at the two ends is enough because the shifts form a staircase that runs one way; the
    // returned spread rests on the same rule.
    const int lowest = std::min(runs[0].shift, runs[last].shift);
    for (CShiftRun& r : runs) {
        r.start -= from;
        r.end -= from;
        r.shift -= lowest;
        if (negate)
            r.shift = -r.shift;
    }
    return std::abs(runs[0].shift - runs[last].shift);
}

CPump* CreateVerticalShearPump(int format, int num, int den, int n, int from, int to, int width, int& height)
{
    return Shear(true, format, num, den, n, from, to, width, height, false);
}

CPump* CreateHorizontalShearPump(int format, int num, int den, int n, int from, int to, int& width, int height)
{
    // Here the width is the size that changes and the height lies across, the reverse of the
    // vertical shear. n is the length of the whole staircase, from and to the part of it the image
    // takes.
    return Shear(false, format, num, den, n, from, to, height, width, false);
}

CPump* CreateVerticalShearCropPump(int format, int num, int den, int n, int from, int to, int width, int& height)
{
    return Shear(true, format, num, den, n, from, to, width, height, true);
}

CPump* CreateHorizontalShearCropPump(int format, int num, int den, int n, int from, int to, int& width, int height)
{
    return Shear(false, format, num, den, n, from, to, height, width, true);
}

CPump* CreateVerticalShearCorrectionPump(int format, int num, int den, int n, int from, int to, int width, int& height)
{
    // A vertical shear shifts columns, so the column range must be exactly as wide as the image.
    // The horizontal builder asks the same of the lines and the height.
    if (!CheckCorrection(format, num, den, width, height) || !NOBJ_ASSERT(width == to - from))
        return nullptr;
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(CreateVerticalShearPump(format, num, den, n, from, to, width, height));
    return Finish(std::move(pump));
}

CPump* CreateHorizontalShearCorrectionPump(int format, int num, int den, int n, int from, int to, int& width,
                                           int height)
{
    if (!CheckCorrection(format, num, den, width, height) || !NOBJ_ASSERT(height == to - from))
        return nullptr;
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(CreateHorizontalShearPump(format, num, den, n, from, to, width, height));
    return Finish(std::move(pump));
}

CPump* CreateSkewCorrectionPumpEx(int format, int num, int den, const CRect& frame, const CRect& placed, int& width,
                                  int& height, bool verticalFirst)
{
    CRect image;
    if (!PrepareCorrection(format, num, den, frame, placed, width, height, image))
        return nullptr;
    const int fw = frame.Width(), fh = frame.Height();
    auto pump = std::make_unique<CCompoundPump>();
    if (verticalFirst) {
        pump->AddPump(CreateVerticalShearPump(format, num, den, fw, image.left, image.right, width, height));
        // The second shear works on the frame as the first would leave it, higher by the full
        // extent. The image's own output starts at its smaller end shift: with end columns shifted
        // by 3 and 7 it begins 3 lines below image.top. By then height holds the grown value, so
        // top + height is the new bottom.
        const int lines = fh + GetVerticalSkewExtent(num, den, fw);
        const int top = image.top + std::min(GetVerticalSkewShiftAtColumn(num, den, fw, image.left),
                                             GetVerticalSkewShiftAtColumn(num, den, fw, image.right - 1));
        pump->AddPump(CreateHorizontalShearPump(format, num, den, lines, top, top + height, width, height));
    } else {
        pump->AddPump(CreateHorizontalShearPump(format, num, den, fh, image.top, image.bottom, width, height));
        // The same with the axes exchanged: the frame has grown in width, and the image's place in
        // it moves by the smaller shift of its first and last lines.
        const int columns = fw + GetHorizontalSkewExtent(num, den, fh);
        const int left = image.left + std::min(GetHorizontalSkewShiftAtLine(num, den, fh, image.top),
                                               GetHorizontalSkewShiftAtLine(num, den, fh, image.bottom - 1));
        pump->AddPump(CreateVerticalShearPump(format, num, den, columns, left, left + width, width, height));
    }
    return Finish(std::move(pump));
}

CPump* CreateSkewCorrectionPump(int format, int num, int den, int& width, int& height, bool verticalFirst)
{
    // The size is copied into the frame before width and height go on by reference and are
    // changed.
    const CRect whole(0, 0, width, height);
    return CreateSkewCorrectionPumpEx(format, num, den, whole, whole, width, height, verticalFirst);
}

CPump* CreateSkewCorrectionPumpCropEx(int format, int num, int den, const CRect& frame, const CRect& placed,
                                      int& width, int& height, bool horizontalFirst)
{
    CRect image;
    if (!PrepareCorrection(format, num, den, frame, placed, width, height, image))
        return nullptr;
    const int fw = frame.Width(), fh = frame.Height();
    auto pump = std::make_unique<CCompoundPump>();
    if (horizontalFirst) {
        pump->AddPump(CreateHorizontalShearCropPump(format, num, den, fh, image.top, image.bottom, width, height));
        // Cropping takes the full extent off the frame, and a line with shift v moves left by
        // extent - v. The columns that all the image's lines share begin at the line that moved
        // least: with an extent of 10 and end shifts of 3 and 7 the moves are 7 and 3, so left is
        // image.left - 3.
        const int extent = GetHorizontalSkewExtent(num, den, fh);
        const int offset = std::min(extent - GetHorizontalSkewShiftAtLine(num, den, fh, image.top),
                                    extent - GetHorizontalSkewShiftAtLine(num, den, fh, image.bottom - 1));
        const int left = image.left - offset;
        pump->AddPump(CreateVerticalShearCropPump(format, num, den, fw - extent, left, left + width, width, height));
    } else {
        pump->AddPump(CreateVerticalShearCropPump(format, num, den, fw, image.left, image.right, width, height));
        // As above for columns: the frame loses extent lines, and the column that moved up least
        // sets the new top.
        const int extent = GetVerticalSkewExtent(num, den, fw);
        const int offset = std::min(extent - GetVerticalSkewShiftAtColumn(num, den, fw, image.left),
                                    extent - GetVerticalSkewShiftAtColumn(num, den, fw, image.right - 1));
        const int top = image.top - offset;
        pump->AddPump(CreateHorizontalShearCropPump(format, num, den, fh - extent, top, top + height, width, height));
    }
    return Finish(std::move(pump));
}

CPump* CreateSkewCorrectionPumpCrop(int format, int num, int den, int& width, int& height, bool horizontalFirst)
{
    const CRect whole(0, 0, width, height);
    return CreateSkewCorrectionPumpCropEx(format, num, den, whole, whole, width, height, horizontalFirst);
}

CCalculateSkewPump* CreateCalculateSkewPump(int format, int width, int height, const CImageResolution& resolution,
                                            int mode)
{
    if (!NOBJ_ASSERT(format == 1) || !CheckSide(width) || !NOBJ_ASSERT(height == kUnknownHeight || (height >= 1 && height <= kMaxPageSide)))
        return nullptr;
    return new CCalculateSkewPump(width, height, resolution, mode);
}

std::unique_ptr<CNimboImageParams> CreateImageParamsFromSkew(CCalculateSkewPump& pump, int operations)
{
    auto params = std::make_unique<CNimboImageParams>();
    // The result is computed before the reliability and the skew are read from the pump below.
    pump.ComputeResult();
    const NObj::CString& source = GetImageSourceInformation();
    // One byte of the array stays free for the terminating zero, which the memcpy below does not
    // write itself. A longer text is cut and logged, and the parameters are still returned.
    constexpr int kLongest = static_cast<int>(sizeof params->sourceInformation) - 1;
    int length = source.Length();
    if (length > kLongest) {
        ImageFileLog.Write(u"WARNING: ImageTools: SourceInformation of CNimboImageParams too long. ")
            .Write(u"Truncated to '")
            .WriteFormat(u"%d", kLongest)
            .Write(u"' characters.\r\n");
        length = kLongest;
    }
    std::memcpy(params->sourceInformation, static_cast<const char*>(source), static_cast<std::size_t>(length));
    params->operations = operations;
    params->reliable = pump.IsNotDependable() ? 0 : 1;
    params->skew = pump.GetSkew();
    return params;
}

CCalcDustAreaPump* CreateCalcDustPump(int format, int width, const CImageResolution& resolution)
{
    // Wrong arguments give null. No height is asked for, since the pump is built from the width
    // and the resolution alone.
    if (!NOBJ_ASSERT(format == 1) || !CheckSide(width))
        return nullptr;
    return new CCalcDustAreaPump(width, resolution);
}

int CalculateDustGarbage(CCalcDustAreaPump& pump)
{
    return pump.CalculateGarbage();
}
