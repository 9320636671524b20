// Font descriptions and the extra width of italic text.

#include "TextMetrics.h"

#include <cmath>
#include <numbers>

using NObj::CSize;
using NObj::CUnicodeString;

CUnicodeString CutFaceName(const CUnicodeString& name)
{
    return name.Length() > kMaxFaceName ? name.Left(kMaxFaceName) : name;
}

int ExtraWidth(int italicAngle, int characterHeight, int overhang)
{
    // The slant in tenths of a pixel, truncated, then rounded to whole
    // pixels with halves away from zero.
    const double t = std::tan(italicAngle * std::numbers::pi / 1800.0);
    const int s = static_cast<int>(std::trunc(t * characterHeight * 10.0));
    const int r = s > 0 ? (s + 5) / 10 : (s - 5) / 10;
    return overhang - r + 2;
}

int ExtraWidth(const ITextMetrics& metrics)
{
    return ExtraWidth(metrics.ItalicAngle(), metrics.Ascent() - metrics.InternalLeading(), metrics.Overhang());
}

int TextExtentWithOverhang(const ITextMetrics& metrics, const CUnicodeString& text, CSize& size)
{
    const int extra = ExtraWidth(metrics);
    size.cx = metrics.TextWidth(text) + extra;
    size.cy = metrics.Height() + metrics.ExternalLeading();
    return extra;
}
