#pragma once
// Font heights between points and device pixels. A height is the negative
// character height a font is asked for (the em size without internal
// leading); dpi is the device's vertical resolution. The zoom must be
// positive.

#include "rational.h"

// -(points * zoom * dpi / 72), exact, rounded to the nearest integer with
// halves upward: 12 points at 96 dpi give -16, 10 points -13.
int PointsToPixels(int points, int dpi, const NObj::rational& zoom);
// The inverse, -(height * 72 / (dpi * zoom)) rounded the same way. The
// height -2147483648 has no negative and is refused.
int PixelsToPoints(int height, int dpi, const NObj::rational& zoom);
// -(points * dpi / 72) without zoom, rounded with halves away from zero.
int PointSizeToFontHeight(int points, int dpi);
