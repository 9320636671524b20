// Font heights.

#include "FontHeight.h"

#include "ERRORS.h"
#include "Scaling.h"

#include <climits>

using NObj::rational;

namespace {

// -floor(v + 1/2), formed as ceil(-v - 1/2) so that every int result is
// reached without negating an int.
int NegatedRound(const rational& v)
{
    return (-v - rational(1, 2)).Ceil();
}

} // namespace

int PointsToPixels(int points, int dpi, const rational& zoom)
{
    NOBJ_ASSERT(zoom > rational(0));
    return NegatedRound(rational(points) * zoom * rational(dpi, 72));
}

int PixelsToPoints(int height, int dpi, const rational& zoom)
{
    NOBJ_ASSERT(height != INT_MIN);
    NOBJ_ASSERT(zoom > rational(0));
    return NegatedRound(rational(height) * rational(72) / (rational(dpi) * zoom));
}

int PointSizeToFontHeight(int points, int dpi)
{
    return RoundHalfAwayFromZero(-(rational(points) * rational(dpi, 72)));
}
