// Field text layout.

#include "BlockLayout.h"

#include "BlockText.h"
#include "ERRORS.h"
#include "FontHeight.h"
#include "Scaling.h"

#include <algorithm>

using NObj::CArray;
using NObj::CPoint;
using NObj::CRect;
using NObj::CUnicodeString;
using NObj::rational;

namespace {

// The field's face and style, without a height.
CLogFont styledFont(const IFormatInfo* format)
{
    const int32_t attributes = format->GetAttributes();
    CLogFont font;
    font.weight = attributes & FORMAT_BOLD ? 700 : 400;
    font.italic = (attributes & FORMAT_ITALIC) != 0;
    font.underline = (attributes & FORMAT_UNDERLINE) != 0;
    font.strikeOut = (attributes & FORMAT_STRIKEOUT) != 0;
    font.faceName = CutFaceName(format->GetFontName());
    return font;
}

} // namespace

CLogFont GetBlockLogFont(int dpiY, int num, int den, const IFormatInfo* format)
{
    CLogFont font = styledFont(format);
    font.height = PointsToPixels(format->GetFontSize(), dpiY, rational(num, den));
    return font;
}

CRect GetCellRect(const CRect& r, int n, int i)
{
    if (!NOBJ_ASSERT(i >= 0 && i < n))
        return CRect();
    const int width = r.Width();
    return CRect(r.left + MulDiv(width, i, n), r.top, r.left + MulDiv(width, i + 1, n), r.bottom);
}

CRect GetRowRect(const CRect& r, int n, int i)
{
    if (!NOBJ_ASSERT(i >= 0 && i < n))
        return CRect();
    const int height = r.Height();
    return CRect(r.left, r.top + MulDiv(height, i, n), r.right, r.top + MulDiv(height, i + 1, n));
}

CPoint GetTextOrigin(const ITextMetrics& metrics, const CRect& r, int h, int v)
{
    const int w = ExtraWidth(metrics);
    CPoint p;
    switch (h) {
    case TA_LEFT:
        p.x = r.left;
        break;
    case TA_RIGHT:
        p.x = r.right - w;
        break;
    case TA_CENTER: {
        const int q = w > 0 ? (w + 1) / 2 : (w - 1) / 2;
        p.x = (r.left + r.right) / 2 + 1 - q;
        break;
    }
    default:
        NOBJ_ASSERT(!"horizontal alignment");
    }
    switch (v) {
    case TA_TOP:
        p.y = r.top;
        break;
    case TA_BOTTOM:
        p.y = r.bottom;
        break;
    case TA_BASELINE:
        p.y = r.top + (r.Height() - metrics.Height()) / 2 + metrics.Ascent();
        break;
    default:
        NOBJ_ASSERT(!"vertical alignment");
    }
    return p;
}

CCellSpan GetCellSpan(int horizontalAlign, int cells, int length)
{
    CCellSpan span;
    if (horizontalAlign == TA_RIGHT)
        span.first = std::max(cells - length, 0);
    else if (horizontalAlign == TA_CENTER)
        span.first = std::max((cells - length) / 2, 0);
    span.count = std::max(std::min(cells - span.first, length), 0);
    return span;
}

CRect GetFreeTextRect(const CRect& row, int insetX, int insetY)
{
    CRect r(row.left + insetX, row.top + insetY, row.right - insetX, row.bottom - insetY);
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

void LayoutAlignedLine(const ITextMetrics& metrics, const CRect& r, const CUnicodeString& line, const CRect& clip,
                       int h, int v, bool transparent, TTextRuns& runs)
{
    runs.push_back(CTextRun{GetTextOrigin(metrics, r, h, v), line, h | v, clip, transparent});
}

void LayoutCellText(const ITextMetrics& metrics, const CRect& row, const CUnicodeString& line, int v, int firstCell,
                    int count, int cells, int verticalInset, bool transparent, TTextRuns& runs)
{
    for (int i = 0; i < count && i < line.Length(); ++i) {
        CRect cell = GetCellRect(row, cells, firstCell + i);
        cell.top += verticalInset;
        cell.bottom = std::max(cell.bottom - verticalInset, cell.top);
        LayoutAlignedLine(metrics, cell, line.Mid(i, 1), row, TA_CENTER, v, transparent, runs);
    }
}

void LayoutBlockLine(const ITextMetrics& metrics, const IFormatInfo* format, const CRect& row,
                     const CUnicodeString& line, int insetX, int insetY, bool transparent, TTextRuns& runs)
{
    const int v = format->GetTextVerticalAlignment();
    if (format->GetHasCellsMarking() == 1) {
        const int cells = format->GetCellsInRowCount();
        const CCellSpan span = GetCellSpan(format->GetHorizontalAlignment(), cells, line.Length());
        LayoutCellText(metrics, row, line, v, span.first, span.count, cells, insetY, transparent, runs);
        return;
    }
    LayoutAlignedLine(metrics, GetFreeTextRect(row, insetX, insetY), line, row, format->GetHorizontalAlignment(), v,
                      true, runs);
}

int GetBlockRows(const IFormatInfo* format)
{
    return format->GetHasMultipleRows() ? format->GetRowsCount() : 1;
}

CUnicodeString SplitBlockText(const IFormatInfo* format, const CUnicodeString& text, CArray<CUnicodeString>& lines,
                              int& lineCount)
{
    return SplitBlockText(format->GetHasMultipleRows() != 0, format->GetRowsCount(), text, lines, lineCount);
}

CBlockTextLayout LayoutBlockText(const ITextMetricsFactory& device, int num, int den, const IFormatInfo* format,
                                 const CRect& box, const CUnicodeString& text, int insetX, int insetY,
                                 bool transparent)
{
    CBlockTextLayout layout;
    layout.font = GetBlockLogFont(device.DpiY(), num, den, format);
    const std::unique_ptr<ITextMetrics> metrics = device.MetricsOf(layout.font);
    CArray<CUnicodeString> lines;
    int lineCount = 0;
    SplitBlockText(format, text, lines, lineCount);
    const int rows = GetBlockRows(format);
    for (int i = 0; i < lines.Size() && i < rows; ++i)
        LayoutBlockLine(*metrics, format, GetRowRect(box, rows, i), lines[i], insetX, insetY, transparent,
                        layout.runs);
    return layout;
}

void FitFontToBox(const ITextMetricsFactory& device, const CRect& box, IFormatInfo* format)
{
    int h = box.Height();
    if (format->GetHasMultipleRows() && format->GetRowsCount() > 0)
        h /= format->GetRowsCount();
    // The model takes no size below 1 point.
    if (h < 1)
        return;
    CLogFont font = styledFont(format);
    font.height = h; // a cell height
    const std::unique_ptr<ITextMetrics> metrics = device.MetricsOf(font);
    const int size = -PixelsToPoints(metrics->Height() - metrics->InternalLeading(), device.DpiY(), rational(1));
    if (size >= 1)
        format->SetFontSize(size);
}
