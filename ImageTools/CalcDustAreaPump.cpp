/*
 * Gathers the pixel counts of finished black areas and derives the largest size that passes for
 * garbage. While the image runs, the pump only adds counts to the histogram; afterwards the free
 * CalculateGarbage coarsens the bins, has FindValley search them and turns the bin found back into
 * pixels. The histogram's scale links these steps: each compression multiplies it, and the search
 * limits are worked out from it. Start restores bins and scale, so it must come before each image.
 */
#include "CalcDustAreaPump.h"

#include "ImageLog.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"
#include "rational.h"

#include <algorithm>

using NObj::rational;

namespace {

// Pixels of a square inch.
rational SquareInch(const CImageResolution& r)
{
    if (r.x == rational(0) || r.y == rational(0))
        NObj::GenerateCheck(NObj::ERR_DIVIDE_ZERO);
    return r.x * r.y;
}

// The rounded-up pixels of a square of 1/side inch, in bins of scale pixels.
int SquareBins(const CImageResolution& r, int side, int scale)
{
    // At 300 x 300 dots per inch, side 100 and scale 2 give 90000 / 20000 = 4.5, so 5 bins.
    return (SquareInch(r) / rational(static_cast<int64_t>(side) * side * scale)).Ceil();
}

void WriteHistogram(const CDustHistogram& h, int areaCount)
{
    ImageCalcDustLog.Write(u"Connected areas histogram:");
    ImageCalcDustLog.WriteFormat(u"\r\nTotal number of areas = %d", areaCount);
    ImageCalcDustLog.WriteFormat(u"\r\nScaled by %d", h.scale);
    ImageCalcDustLog.Write(u"\r\n\r\n");
    for (int i = 0; i < static_cast<int>(h.bins.size()); ++i) {
        const int count = h.bins[i];
        NObj::CUnicodeString line = NObj::CUnicodeString::Sprintf(u"%5d : %5d ", i, count);
        line += NObj::CUnicodeString(std::u16string(static_cast<std::size_t>(std::min(count, 80)), u'*').c_str());
        if (count > 80)
            line += u">";
        ImageCalcDustLog.Write(line + u"\r\n");
    }
    ImageCalcDustLog.Write(u"\r\n");
}

// The index of the valley after the peak of small areas, or -1.
int FindValley(const std::vector<int>& h, int areaCount, const CImageResolution& r, int scale)
{
    const int n = static_cast<int>(h.size());
    if (n < 2)
        return -1;
    // The peak is sought among areas up to a square of 1/100 inch, 9 pixels at 300 x 300. The
    // strict comparison below keeps the smallest of equal peaks, and a peak of 0 means there are
    // no such small areas.
    const int peakEnd = std::min(SquareBins(r, 100, scale), n - 1);
    int peak = 0;
    for (int i = 1; i <= peakEnd; ++i)
        if (h[i] > h[peak])
            peak = i;
    if (h[peak] == 0)
        return -1;
    // The valley must lie within a square of 1/60 inch, 25 pixels at 300 x 300. The bound n - 2
    // keeps the reads at top + 1 and end + 1 inside the histogram.
    const int limit = std::min(n - 2, SquareBins(r, 60, scale));
    int top = peak;
    while (top <= limit && h[top + 1] >= h[top])
        ++top;
    // The descent goes on over equal bins and stops at an empty bin or before a rise. Passing the
    // limit means no valley.
    int end = top;
    while (end <= limit && h[end] > 0 && h[end + 1] <= h[end])
        ++end;
    if (end > limit)
        return -1;
    // Goes back over a flat floor so that its middle can be returned. Bins 0, 9, 5, 2, 2, 2, 6
    // give top 1, end 5 and start 3, hence index 4 when the limit allows it.
    int start = end;
    while (start > top && h[start - 1] == h[start])
        --start;

    long long small = 0;
    for (int i = 1; i <= end; ++i)
        small += h[i];
    const long long total = areaCount;
    if (small < total * 95 / 100)
        return (start + end) / 2;
    // Reached when the small areas make up about 95 percent or more of all; the valley must then
    // be deep as well. With a peak of 50 it must hold fewer than 10 areas.
    if (h[end] < h[peak] / 5 && (peak == 1 || small > total / 15))
        return (start + end) / 2;
    return -1;
}

} // namespace

int CDustHistogram::BinCount(const CImageResolution& resolution)
{
    const int squares = SquareBins(resolution, 30, 1);
    // The last index is a multiple of 8, so the large areas collected there never upset the
    // divisibility test in CalculateGarbage. Compressing by 8, 4 or 2 then drops that bin: 105
    // bins become 13 by 8, covering sizes 0 to 103.
    return 8 * ((squares + 7) / 8) + 1;
}

void CDustHistogram::Reset(int count)
{
    bins.assign(static_cast<std::size_t>(std::max(count, 1)), 0);
    scale = 1;
}

void CDustHistogram::Add(int pixels)
{
    ++bins[static_cast<std::size_t>(std::min<long long>(pixels, static_cast<long long>(bins.size()) - 1))];
}

void CDustHistogram::Compress(int factor)
{
    if (!NOBJ_ASSERT(factor > 1))
        return;
    const std::size_t n = bins.size() / static_cast<std::size_t>(factor);
    std::vector<int> out(n, 0);
    for (std::size_t i = 0; i < n * factor; ++i)
        out[i / factor] += bins[i];
    bins.swap(out);
    scale *= factor;
}

int CalculateGarbage(CDustHistogram& histogram, int areaCount, const CImageResolution& resolution)
{
    // A page scaled up by 2, 4 or 8 has only areas of multiples of that size.
    for (const int a : {8, 4, 2}) {
        // The largest factor is tried first and only one is applied, since sizes divisible by 8
        // also pass for 4 and 2.
        bool divisible = true;
        for (std::size_t i = 0; i < histogram.bins.size() && divisible; ++i)
            divisible = histogram.bins[i] == 0 || i % a == 0;
        if (divisible) {
            histogram.Compress(a);
            break;
        }
    }
    // Aims at bins of a square of 1/200 inch. At 300 x 300 and scale 1, 2.25 rounds to 2 and the
    // bins are halved; at scale 2, 1.125 rounds to 1 and they stay.
    const int d = (SquareInch(resolution) / rational(40000 * static_cast<int64_t>(histogram.scale))).Round();
    if (d > 1)
        histogram.Compress(d);
    if (ImageCalcDustLog.IsEnabled())
        WriteHistogram(histogram, areaCount);

    const int index = FindValley(histogram.bins, areaCount, resolution, histogram.scale);
    if (index < 0) {
        ImageFileLog.Write(u"CalculateGarbage: Garbage area not found.\r\n");
        return 0;
    }
    // The largest size the bin holds: at scale 2, bin 4 covers 8 and 9 pixels and gives 9.
    const int garbage = histogram.scale * (index + 1) - 1;
    ImageFileLog.WriteFormat(u"CalculateGarbage: Garbage area = %d\r\n", garbage);
    return garbage;
}

CCalcDustAreaPump::CCalcDustAreaPump(int width, const CImageResolution& resolution)
    : CConnectedAreasCalcPump<CCalcDustCA>(width, true), m_resolution(resolution)
{
    CalcDustCABlockAllocator::Attach();
    m_bins = CDustHistogram::BinCount(resolution);
    m_histogram.Reset(m_bins);
}

// The base destructor runs only after this body, when the allocator is already detached, so
// releasing the areas cannot be left to it.
CCalcDustAreaPump::~CCalcDustAreaPump()
{
    // The areas go back to the blocks before the blocks go.
    ReleaseAreas();
    CalcDustCABlockAllocator::Detach();
}

void CCalcDustAreaPump::Start()
{
    CConnectedAreasCalcPump<CCalcDustCA>::Start();
    // CalculateGarbage may have shortened the bins and raised the scale, so both start afresh with
    // the full count.
    m_histogram.Reset(m_bins);
}

bool CCalcDustAreaPump::OnAreaFinished(CCalcDustCA& area)
{
    m_histogram.Add(area.pixels);
    return false;
}

int CCalcDustAreaPump::CalculateGarbage()
{
    // Without the leading colons the name would find this member instead of the free function.
    return ::CalculateGarbage(m_histogram, GetAreaCount(), m_resolution);
}
