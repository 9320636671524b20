// Rich edit placement arithmetic.

#include "RichEditFormat.h"

#include "ERRORS.h"
#include "PointerArray.h"
#include "StringHelpers.h"

#include <algorithm>

using NObj::CArray;
using NObj::CRect;
using NObj::CSize;
using NObj::CUnicodeString;

int TwipsToPoints(int twips)
{
    return twips >= 0 ? (twips + 10) / 20 : (twips - 10) / 20;
}

int GetTextWidth(const ITextMetrics& metrics, const CUnicodeString& text, bool multiLine)
{
    CSize size;
    if (!multiLine) {
        TextExtentWithOverhang(metrics, text, size);
        return size.cx;
    }
    CArray<CUnicodeString> lines;
    SplitString(lines, text, u"\r\n", true);
    // A trailing line break ends the last line and starts none.
    if (lines.Size() > 0 && lines[lines.Size() - 1].IsEmpty())
        lines.DeleteAt(lines.Size() - 1);
    int widest = 0;
    for (const CUnicodeString& line : lines) {
        TextExtentWithOverhang(metrics, line, size);
        widest = std::max(widest, size.cx);
    }
    return widest;
}

CRect SetFormattingRect(const CRect& r, const TApplyFormattingRect& apply)
{
    const CRect g = apply(r, false);
    if (g == r)
        return g;
    const CRect n(2 * r.left - g.left, 2 * r.top - g.top, 2 * r.right - g.right, 2 * r.bottom - g.bottom);
    if (n.left < n.right && n.top < n.bottom)
        return apply(n, true);
    return g;
}

CRect CalcFormattingRect(const CFormattingInput& in, int horizontalAlign, int verticalAlign,
                         const TApplyFormattingRect& apply)
{
    const CRect& c = in.client;
    const int d = std::max(in.textWidth, 1);
    CRect f = in.current;
    switch (horizontalAlign) {
    case TA_LEFT:
        f.left = c.left + 1;
        f.right = f.left + d >= c.right - 1 ? c.right - 1 : f.left + d;
        break;
    case TA_RIGHT:
        f.right = c.right - 1;
        f.left = f.right - d > c.left + 1 ? f.right - d : c.left + 1;
        break;
    case TA_CENTER: {
        const int g = (c.right - c.left - d) / 2;
        if (g >= 1) {
            f.left = c.left + g;
            f.right = f.left + d;
        } else {
            f.left = c.left + 1;
            f.right = c.right - 1;
        }
        break;
    }
    default:
        NOBJ_ASSERT(!"horizontal alignment");
        return f;
    }
    f = SetFormattingRect(f, apply);

    const int height = in.lineCount * (in.textHeight + in.externalLeading) - in.externalLeading;
    switch (verticalAlign) {
    case TA_TOP:
        f.top = c.top + 1;
        break;
    case TA_BOTTOM:
        f.top = c.bottom - height - 1;
        if (f.top <= c.top + 1)
            f.top = c.top + 1;
        break;
    case TA_BASELINE: {
        const int g = (c.bottom - c.top - height) / 2;
        f.top = g >= 1 ? c.top + g : c.top + 1;
        break;
    }
    default:
        NOBJ_ASSERT(!"vertical alignment");
        return f;
    }
    NOBJ_ASSERT(f.top >= c.top && f.left >= c.left && f.right <= c.right && f.bottom <= c.bottom);
    return f;
}
