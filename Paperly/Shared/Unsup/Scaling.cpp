// Exact scaling.

#include "Scaling.h"

#include <climits>
#include <cstdlib>

using NObj::CPoint;
using NObj::CRect;
using NObj::rational;

int ScaleValue(int32_t v, int64_t num, int64_t den)
{
    // The fraction is formed first, so a zero divisor is refused whatever v is.
    return (rational(num, den) * rational(v)).Round();
}

CRect ScaleRect(const CRect& r, int64_t num, int64_t den)
{
    return CRect(ScaleValue(r.left, num, den), ScaleValue(r.top, num, den), ScaleValue(r.right, num, den),
                 ScaleValue(r.bottom, num, den));
}

CPoint ScalePoint(CPoint p, int64_t num, int64_t den)
{
    return CPoint(ScaleValue(p.x, num, den), ScaleValue(p.y, num, den));
}

CRect UnscaleRect(const CRect& r, int64_t num, int64_t den)
{
    if (num == 0)
        return CRect();
    return ScaleRect(r, den, num);
}

CPoint UnscalePoint(CPoint p, int64_t num, int64_t den)
{
    if (num == 0)
        return CPoint();
    return ScalePoint(p, den, num);
}

int RoundHalfAwayFromZero(const rational& value)
{
    return value < rational(0) ? (value - rational(1, 2)).Ceil() : value.Round();
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * b;
    const int64_t q = (std::llabs(p) + std::llabs(int64_t(c)) / 2) / std::llabs(int64_t(c));
    const int64_t r = (p < 0) != (c < 0) ? -q : q;
    return r < INT_MIN || r > INT_MAX ? -1 : static_cast<int>(r);
}
