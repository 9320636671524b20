#include "GdiTools.h"

#include "DcText.h"
#include "ERRORS.h"
#include "FontHeight.h"
#include "TextMetrics.h"
#include "WindowAdapters.h"

#include "Wnd/Dc.h"
#include "Wnd/SystemMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using NObj::CRect;
using NObj::CSize;
using NObj::CUnicodeString;
using NObj::rational;

int GetLogPixelsY(const Wnd::Dc* dc)
{
    if (dc)
        return dc->GetDeviceCaps(Wnd::LOGPIXELSY);
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

int PointsToPixels(int points, const Wnd::Dc* dc, const rational& zoom)
{
    return PointsToPixels(points, GetLogPixelsY(dc), zoom);
}

int PixelsToPoints(int height, const Wnd::Dc* dc, const rational& zoom)
{
    return PixelsToPoints(height, GetLogPixelsY(dc), zoom);
}

int PointSizeToFontHeight(int points, const Wnd::Dc* dc)
{
    return PointSizeToFontHeight(points, GetLogPixelsY(dc));
}

int GetItalicOverhang(const Wnd::Dc& dc)
{
    return ExtraWidth(Unsup::CDcTextMetrics(dc));
}

int GetTextExtentWithOverhang(const Wnd::Dc* dc, const CUnicodeString& text, CSize& size)
{
    if (!NOBJ_ASSERT(dc != nullptr))
        return 0;
    return TextExtentWithOverhang(Unsup::CDcTextMetrics(*dc), text, size);
}

int GetTextWidthWithOverhang(const Wnd::Dc* dc, const CUnicodeString& text)
{
    CSize size;
    GetTextExtentWithOverhang(dc, text, size);
    return size.cx;
}

void DrawDisabledText(Wnd::Dc& dc, const CUnicodeString& text, const CRect& rect)
{
    const QString shown = Unsup::ToQt(text);
    const QSize extent = dc.GetTextExtent(shown);
    const int x = (rect.left + rect.right - extent.width()) / 2;
    const int y = (rect.top + rect.bottom - extent.height()) / 2;
    const int mode = dc.SetBkMode(Wnd::TRANSPARENT);
    const int align = dc.SetTextAlign(Wnd::TA_LEFT | Wnd::TA_TOP);
    const QColor colour = dc.SetTextColor(Wnd::GetSysColor(Wnd::COLOR_BTNHIGHLIGHT));
    dc.ExtTextOut(x + 1, y + 1, 0, nullptr, shown);
    dc.SetTextColor(Wnd::GetSysColor(Wnd::COLOR_GRAYTEXT));
    dc.ExtTextOut(x, y, 0, nullptr, shown);
    dc.SetTextColor(colour);
    dc.SetTextAlign(align);
    dc.SetBkMode(mode);
}
