/*
 * Lets layout code measure text through the window layer by converting fonts and strings on the
 * way. CDcTextDevice builds a metrics object for a font on its painter's device, and that object
 * then answers from metrics taken once at construction, except for text widths and the italic
 * angle, which it asks of the font.
 */
#include "DcText.h"

#include "WindowAdapters.h"

#include <QPaintDevice>

namespace Unsup {

Wnd::LogFont ToWnd(const CLogFont& font)
{
    Wnd::LogFont w;
    w.height = font.height;
    w.escapement = font.escapement;
    w.weight = font.weight;
    w.italic = font.italic;
    w.underline = font.underline;
    w.strikeOut = font.strikeOut;
    w.faceName = ToQt(font.faceName);
    return w;
}

// Mirrors ToWnd field by field; a field added to one must be added to the other, or a round trip
// loses it.
CLogFont FromWnd(const Wnd::LogFont& font)
{
    CLogFont c;
    c.height = font.height;
    c.escapement = font.escapement;
    c.weight = font.weight;
    c.italic = font.italic;
    c.underline = font.underline;
    c.strikeOut = font.strikeOut;
    c.faceName = FromQt(font.faceName);
    return c;
}

// A font without a device counts as 96 dots per inch.
CDcTextMetrics::CDcTextMetrics(const Wnd::DeviceFont& font)
    : m_font(font), m_metrics(font.Metrics()), m_dpiY(font.Device() ? font.Device()->logicalDpiY() : 96)
{
}

CDcTextMetrics::CDcTextMetrics(const Wnd::Dc& dc) : CDcTextMetrics(dc.GetDeviceFont()) {}

int CDcTextMetrics::TextWidth(const NObj::CUnicodeString& text) const
{
    return m_font.TextWidth(ToQt(text));
}

std::unique_ptr<ITextMetrics> CDcTextDevice::MetricsOf(const CLogFont& font) const
{
    return std::make_unique<CDcTextMetrics>(Wnd::DeviceFont(ToWnd(font), m_dc.Device()));
}

} // namespace Unsup
