/*
 * Derives the padded width and the strip, band and cell sizes for an image from its width and
 * resolution, in whole numbers except for one square root.
 */
#include "BinarGeometry.h"

#include "ERRORS.h"

#include <cstdint>
#include <cmath>

using NObj::rational;

namespace {

// ceil(value / divisor) of a positive fraction.
__int128 CeilOf(const rational& value, int64_t divisor)
{
    const __int128 den = static_cast<__int128>(value.Denominator()) * divisor;
    return (value.Numerator() + den - 1) / den;
}

int32_t Narrow(__int128 value)
{
    NOBJ_ASSERT(value >= 0 && value <= INT32_MAX);
    // Out of range gives 0, which is why StripWidth is tested before it divides.
    return value >= 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

} // namespace

CBinarGeometry ComputeBinarGeometry(int width, const CImageResolution& resolution, int alignment)
{
    NOBJ_ASSERT(width >= 1);
    NOBJ_ASSERT(alignment == 1 || alignment == 2 || alignment == 4);
    NOBJ_ASSERT(resolution.x > rational(0) && resolution.y > rational(0));

    CBinarGeometry g;
    g.Width = width;
    g.PaddedWidth = Narrow((static_cast<int64_t>(width) + alignment - 1) / alignment * alignment);
    // A resolution of 300 by 300 gives strips of 8 * 10 = 80, bands of 75, cells of 6000 and a
    // side of 77; a width of 1000 then takes 13 strips, the last 40 wide.
    g.StripWidth = Narrow(8 * CeilOf(resolution.x, 32));
    g.BandHeight = Narrow(CeilOf(resolution.y, 4));
    g.CellArea = Narrow(static_cast<__int128>(g.StripWidth) * g.BandHeight);
    g.CellSide = static_cast<int32_t>(std::sqrt(static_cast<double>(g.CellArea)));
    if (g.StripWidth > 0) {
        g.StripCount = Narrow((static_cast<int64_t>(width) + g.StripWidth - 1) / g.StripWidth);
        g.LastStripWidth = Narrow(width - (static_cast<int64_t>(g.StripCount) - 1) * g.StripWidth);
    }
    return g;
}
