#pragma once
// Exact scaling between page pixels and device or view pixels: the one rule
// the renderer, the page view and its zoom share. A coordinate v is scaled
// as v * num / den and unscaled as v * den / num; the product is exact and
// the quotient is rounded to the nearest integer, halves upward (also for
// negative values): floor((p + floor(d / 2)) / d). Each edge of a rectangle
// is scaled on its own. A zero divisor raises ERR_DIVIDE_ZERO, a result
// outside 32 bits ERR_RATIONAL_OVERFLOW.

#include "Geometry.h"
#include "rational.h"

#include <cstdint>

int ScaleValue(int32_t v, int64_t num, int64_t den);

NObj::CRect ScaleRect(const NObj::CRect& r, int64_t num, int64_t den);
NObj::CPoint ScalePoint(NObj::CPoint p, int64_t num, int64_t den);
// A zero numerator gives the empty rectangle and the point (0, 0).
NObj::CRect UnscaleRect(const NObj::CRect& r, int64_t num, int64_t den);
NObj::CPoint UnscalePoint(NObj::CPoint p, int64_t num, int64_t den);

inline NObj::CRect ScaleRect(const NObj::CRect& r, const NObj::rational& scale)
{
    return ScaleRect(r, scale.Numerator(), scale.Denominator());
}
inline NObj::CPoint ScalePoint(NObj::CPoint p, const NObj::rational& scale)
{
    return ScalePoint(p, scale.Numerator(), scale.Denominator());
}
inline NObj::CRect UnscaleRect(const NObj::CRect& r, const NObj::rational& scale)
{
    return UnscaleRect(r, scale.Numerator(), scale.Denominator());
}
inline NObj::CPoint UnscalePoint(NObj::CPoint p, const NObj::rational& scale)
{
    return UnscalePoint(p, scale.Numerator(), scale.Denominator());
}

// The nearest integer with halves away from zero (2.5 gives 3, -2.5 gives -3).
int RoundHalfAwayFromZero(const NObj::rational& value);

// a * b / c as the Windows kernel forms it: the product in 64 bits, rounded
// to the nearest integer with halves away from zero; -1 for a zero c or a
// result outside 32 bits.
int MulDiv(int a, int b, int c);
