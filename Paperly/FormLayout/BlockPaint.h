#pragma once
// A field's text drawn on a device: the runs of the layout (BlockLayout.h)
// painted as they are, so every device shows the one layout.

#include "BlockLayout.h"

#include "Wnd/Dc.h"

// Selects the field's font at the scale; returns the font selected before,
// for the caller to select back.
Wnd::LogFont SelectBlockFont(Wnd::Dc& dc, int num, int den, const IFormatInfo* format);

// Each run with its anchor, background mode and clip, in the selected font;
// the text alignment and background mode are put back.
void DrawTextRuns(Wnd::Dc& dc, const TTextRuns& runs);

// The text at (x, y) by the current alignment, clipped.
void DrawTextAt(Wnd::Dc& dc, int x, int y, const NObj::CUnicodeString& text, const NObj::CRect& clip);
void DrawAlignedLine(Wnd::Dc& dc, const NObj::CRect& r, const NObj::CUnicodeString& line, const NObj::CRect& clip,
                     int h, int v, bool transparent);
void DrawCellText(Wnd::Dc& dc, const NObj::CRect& row, const NObj::CUnicodeString& line, int v, int firstCell,
                  int count, int cells, int verticalInset, bool transparent);
void DrawBlockLine(Wnd::Dc& dc, const IFormatInfo* format, const NObj::CRect& row, const NObj::CUnicodeString& line,
                   int insetX, int insetY, bool transparent);
// The whole text of the field in its box, in the field's font at the scale;
// the font selected before is selected back.
void DrawBlockText(Wnd::Dc& dc, int num, int den, const IFormatInfo* format, const NObj::CRect& box,
                   const NObj::CUnicodeString& text, int insetX, int insetY, bool transparent);

// FitFontToBox of BlockLayout.h with the fonts of dc's device.
void FitFontToBox(Wnd::Dc& dc, const NObj::CRect& box, IFormatInfo* format);
