#pragma once
// The text-metrics seam of the layout code over the window layer's painter:
// the metrics of a font on the painter's device, and the conversions of
// fonts and rectangles between the two.

#include "TextMetrics.h"

#include "Wnd/Dc.h"

namespace Unsup {

Wnd::LogFont ToWnd(const CLogFont& font);
CLogFont FromWnd(const Wnd::LogFont& font);
inline Wnd::Rect ToWnd(const NObj::CRect& r)
{
    return Wnd::Rect(r.left, r.top, r.right, r.bottom);
}
inline NObj::CRect FromWnd(const Wnd::Rect& r)
{
    return NObj::CRect(r.left, r.top, r.right, r.bottom);
}

// One font on one device; the device must outlive it.
class CDcTextMetrics : public ITextMetrics {
public:
    explicit CDcTextMetrics(const Wnd::DeviceFont& font);
    // The font selected into dc.
    explicit CDcTextMetrics(const Wnd::Dc& dc);

    int Height() const override { return m_metrics.height; }
    int Ascent() const override { return m_metrics.ascent; }
    int InternalLeading() const override { return m_metrics.internalLeading; }
    int ExternalLeading() const override { return m_metrics.externalLeading; }
    int Overhang() const override { return m_metrics.overhang; }
    int ItalicAngle() const override { return m_font.ItalicAngle(); }
    int TextWidth(const NObj::CUnicodeString& text) const override;
    int DpiY() const override { return m_dpiY; }

private:
    Wnd::DeviceFont m_font;
    Wnd::TextMetrics m_metrics;
    int m_dpiY;
};

// The fonts of dc's device.
class CDcTextDevice : public ITextMetricsFactory {
public:
    explicit CDcTextDevice(const Wnd::Dc& dc) : m_dc(dc) {}

    int DpiY() const override { return m_dc.GetDeviceCaps(Wnd::LOGPIXELSY); }
    std::unique_ptr<ITextMetrics> MetricsOf(const CLogFont& font) const override;

private:
    const Wnd::Dc& m_dc;
};

} // namespace Unsup
