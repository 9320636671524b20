#pragma once
// Font heights and text measuring on a device, and embossed disabled text.
// A null device context means the screen.

#include "Geometry.h"
#include "UnicodeString.h"
#include "rational.h"

namespace Wnd {
class Dc;
}

// The device's vertical pixels per inch; without one, the primary screen's
// (96 without a screen).
int GetLogPixelsY(const Wnd::Dc* dc);

// FontHeight.h at the device's resolution.
int PointsToPixels(int points, const Wnd::Dc* dc, const NObj::rational& zoom);
int PixelsToPoints(int height, const Wnd::Dc* dc, const NObj::rational& zoom);
int PointSizeToFontHeight(int points, const Wnd::Dc* dc);

// The extra width the selected font needs beyond a text's advance
// (ExtraWidth of TextMetrics.h).
int GetItalicOverhang(const Wnd::Dc& dc);
// The text's extent in the selected font with the extra width added to its
// width and the external leading to its height; returns the extra width.
// A null dc is an internal error.
int GetTextExtentWithOverhang(const Wnd::Dc* dc, const NObj::CUnicodeString& text, NObj::CSize& size);
int GetTextWidthWithOverhang(const Wnd::Dc* dc, const NObj::CUnicodeString& text);

// The text centred in rect as disabled text: in the button highlight colour
// one pixel down and right, then in the grey-text colour. The background
// mode, text alignment and text colour are put back.
void DrawDisabledText(Wnd::Dc& dc, const NObj::CUnicodeString& text, const NObj::CRect& rect);
