// Field text painting.

#include "BlockPaint.h"

#include "DcText.h"
#include "WindowAdapters.h"

using NObj::CRect;
using NObj::CUnicodeString;
using Unsup::CDcTextDevice;
using Unsup::CDcTextMetrics;

Wnd::LogFont SelectBlockFont(Wnd::Dc& dc, int num, int den, const IFormatInfo* format)
{
    return dc.SelectFont(Unsup::ToWnd(GetBlockLogFont(dc.GetDeviceCaps(Wnd::LOGPIXELSY), num, den, format)));
}

void DrawTextRuns(Wnd::Dc& dc, const TTextRuns& runs)
{
    const int align = dc.GetTextAlign();
    const int mode = dc.GetBkMode();
    for (const CTextRun& run : runs) {
        dc.SetTextAlign(run.align);
        dc.SetBkMode(run.transparent ? Wnd::TRANSPARENT : Wnd::OPAQUE);
        const Wnd::Rect clip = Unsup::ToWnd(run.clip);
        dc.ExtTextOut(run.origin.x, run.origin.y, Wnd::ETO_CLIPPED, &clip, Unsup::ToQt(run.text));
    }
    dc.SetTextAlign(align);
    dc.SetBkMode(mode);
}

void DrawTextAt(Wnd::Dc& dc, int x, int y, const CUnicodeString& text, const CRect& clip)
{
    const Wnd::Rect r = Unsup::ToWnd(clip);
    dc.ExtTextOut(x, y, Wnd::ETO_CLIPPED, &r, Unsup::ToQt(text));
}

void DrawAlignedLine(Wnd::Dc& dc, const CRect& r, const CUnicodeString& line, const CRect& clip, int h, int v,
                     bool transparent)
{
    TTextRuns runs;
    LayoutAlignedLine(CDcTextMetrics(dc), r, line, clip, h, v, transparent, runs);
    DrawTextRuns(dc, runs);
}

void DrawCellText(Wnd::Dc& dc, const CRect& row, const CUnicodeString& line, int v, int firstCell, int count,
                  int cells, int verticalInset, bool transparent)
{
    TTextRuns runs;
    LayoutCellText(CDcTextMetrics(dc), row, line, v, firstCell, count, cells, verticalInset, transparent, runs);
    DrawTextRuns(dc, runs);
}

void DrawBlockLine(Wnd::Dc& dc, const IFormatInfo* format, const CRect& row, const CUnicodeString& line, int insetX,
                   int insetY, bool transparent)
{
    TTextRuns runs;
    LayoutBlockLine(CDcTextMetrics(dc), format, row, line, insetX, insetY, transparent, runs);
    DrawTextRuns(dc, runs);
}

void DrawBlockText(Wnd::Dc& dc, int num, int den, const IFormatInfo* format, const CRect& box,
                   const CUnicodeString& text, int insetX, int insetY, bool transparent)
{
    const CBlockTextLayout layout = LayoutBlockText(CDcTextDevice(dc), num, den, format, box, text, insetX, insetY,
                                                    transparent);
    const Wnd::LogFont previous = dc.SelectFont(Unsup::ToWnd(layout.font));
    DrawTextRuns(dc, layout.runs);
    dc.SelectFont(previous);
}

void FitFontToBox(Wnd::Dc& dc, const CRect& box, IFormatInfo* format)
{
    FitFontToBox(CDcTextDevice(dc), box, format);
}
