/*
 * Measures the skew of a page from nearly solid black squares. The base pump reports each finished
 * connected area, and those shaped like a square are kept. GetResult sorts them by height on the
 * page and takes the slope between the two uppermost and between the two lowest. Two slopes that
 * agree give a certain skew, a single one an uncertain skew. The kept squares belong to this
 * object until the next Start or the destructor, so the result must be asked for after a run and
 * before another.
 */
#include "BlackSquareSkewCalculator.h"

#include "ImageLog.h"

#include "ERRORS.h"

#include <algorithm>

using NObj::rational;

namespace {

// Nearly solid, about as tall as wide, and with strokes and new pixels per
// line as a filled square has. All in exact integers.
bool IsSquare(const CBlackSquareCA& a, int least)
{
    // For example, w = h = 50, n = 2500, s = 50 and overlap = 2450 leave fresh = 50 and pass every
    // ratio. The products are 64-bit so that large areas do not overflow.
    const int64_t w = a.Width(), h = a.Height(), n = a.pixels, s = a.strokes, fresh = n - a.overlap;
    return w >= least && h >= least && 10 * n >= 7 * w * h && 2 * h <= 3 * w && 2 * w <= 3 * h && 2 * s <= 3 * h &&
           2 * fresh <= 3 * w && 2 * s <= 3 * fresh && 2 * fresh <= 3 * s;
}

// The skew of a pair when the squares match and lie far enough apart.
bool PairSkew(const CBlackSquareCA* a, const CBlackSquareCA* b, rational& skew)
{
    const int wa = a->Width(), wb = b->Width(), ha = a->Height(), hb = b->Height();
    // Sizes may differ by a third of the larger: widths 60 and 40 still match, 60 and 39 do not.
    if (std::abs(wa - wb) > std::max(wa, wb) / 3 || std::abs(ha - hb) > std::max(ha, hb) / 3)
        return false;
    // Puts the left square first. Squares that overlap sideways have a negative gap in either
    // order and fail the next test.
    if (a->right > b->left)
        std::swap(a, b);
    if (static_cast<int64_t>(b->left) - a->right <= 5LL * std::max(wa, wb))
        return false;
    const int xa = (a->left + a->right) / 2, xb = (b->left + b->right) / 2;
    const int ya = (a->top + a->bottom) / 2, yb = (b->top + b->bottom) / 2;
    if (!NOBJ_ASSERT(xa < xb))
        return false;
    // A slope, not an angle: centres 1000 apart across and 20 down give 0.02. Anything steeper
    // than 1/5 either way is refused.
    skew = rational(yb - ya, xb - xa);
    const rational limit(1, 5);
    return skew <= limit && -skew <= limit;
}

int CentreY(const CBlackSquareCA* a)
{
    return (a->top + a->bottom) / 2;
}

} // namespace

// The least side is a sixth of an inch, 50 pixels at 300 dpi, and never below one pixel.
CBlackSquareSkewCalculator::CBlackSquareSkewCalculator(int width, const CImageResolution& resolution)
    : CConnectedAreasCalcPump<CBlackSquareCA>(width, true),
      m_least(std::max(1, (resolution.x / rational(6)).Round()))
{
    BlackSquareCABlockAllocator::Attach();
}

CBlackSquareSkewCalculator::~CBlackSquareSkewCalculator()
{
    // Squares and areas are given back before Detach, which ends the hold on the allocator taken
    // in the constructor.
    ReleaseSquares();
    ReleaseAreas();
    BlackSquareCABlockAllocator::Detach();
}

void CBlackSquareSkewCalculator::ReleaseSquares()
{
    for (CBlackSquareCA* a : m_squares)
        CBlackSquareCA::Release(a);
    m_squares.clear();
}

void CBlackSquareSkewCalculator::Start()
{
    CConnectedAreasCalcPump<CBlackSquareCA>::Start();
    ReleaseSquares();
}

// Returning true keeps the area, which ReleaseSquares must then release; false leaves it to the
// base pump.
bool CBlackSquareSkewCalculator::OnAreaFinished(CBlackSquareCA& area)
{
    if (!IsSquare(area, m_least))
        return false;
    m_squares.push_back(&area);
    return true;
}

CBlackSquareSkewCalculator::TKind CBlackSquareSkewCalculator::GetResult(CSkewFraction& skew)
{
    std::vector<const CBlackSquareCA*> squares(m_squares.begin(), m_squares.end());
    // Sorts a copy of the pointers, so m_squares keeps its order and GetResult can be called
    // again.
    std::stable_sort(squares.begin(), squares.end(),
                     [](const CBlackSquareCA* a, const CBlackSquareCA* b) { return CentreY(a) < CentreY(b); });
    const std::size_t n = squares.size();
    TKind kind = skNone;
    rational value;
    if (n >= 2) {
        rational upper, lower;
        const bool upperFound = PairSkew(squares[0], squares[1], upper);
        // With three squares the middle one would belong to both pairs, so the lower pair is tried
        // only when the upper fails. Two squares make just one pair.
        const bool lowerFound = n > 3 || (n == 3 && !upperFound) ? PairSkew(squares[n - 2], squares[n - 1], lower) : false;
        if (upperFound && lowerFound) {
            ImageFileLog.WriteFormat(u"CalculateSkew : Upper black squares skew = %8.3f, lower = %8.3f.\r\n",
                                     upper.ToDouble(), lower.ToDouble());
            const rational apart = upper - lower;
            // Slopes 0.020 and 0.024 give a certain 0.022. With 0.020 and 0.030 the pairs
            // contradict each other and the kind stays skNone.
            if (apart <= rational(5, 1000) && -apart <= rational(5, 1000)) {
                value = (upper + lower) / rational(2);
                kind = skCertain;
            }
        } else if (upperFound || lowerFound) {
            value = upperFound ? upper : lower;
            kind = skUncertain;
        }
    }
    if (kind != skNone)
        ImageFileLog.WriteFormat(kind == skCertain ? u"CalculateSkew: Black squares skew = %8.3f(certain)\r\n"
                                                   : u"CalculateSkew: Black squares skew = %8.3f(uncertain)\r\n",
                                 value.ToDouble());
    // The slope in ten-thousandths, 0.022 becoming 220/10000. It is filled in for skNone too, so
    // go by the returned kind.
    skew = {(value * rational(10000)).Round(), 10000};
    return kind;
}
