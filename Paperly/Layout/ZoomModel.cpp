// Scale, geometry and scrolling of the page view.

#include "ZoomModel.h"

#include "Scaling.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstdint>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;
using NObj::rational;

const rational CZoomModel::defaultMinScale(1, 4);
const rational CZoomModel::defaultMaxScale(8);

namespace {

// The fit margins leave this much beside a scroll bar.
constexpr int scrollBarGap = 1;

bool Inside(const CRect& r, const CRect& c)
{
    return r.left >= c.left && r.right <= c.right && r.top >= c.top && r.bottom <= c.bottom;
}

int Scaled(int side, const rational& scale)
{
    return ScaleValue(side, scale.Numerator(), scale.Denominator());
}

// The fit to the page's width (or height). When the page is then too tall
// (too wide) for the client, a scroll bar will take room beside it, and the
// page is fitted to what is left; unless at that fit it is no longer too
// tall, when the fit to the other side shows it whole without a bar.
rational fitOneSide(const rational& fit, const rational& otherFit, int pageAcross, int clientAcross, int clientAlong,
                    int scrollBar, int pageAlong)
{
    if (Scaled(pageAcross, fit) <= clientAcross)
        return fit;
    const rational narrower(std::max(clientAlong - scrollBar - scrollBarGap, 1), pageAlong);
    return Scaled(pageAcross, narrower) < clientAcross ? otherFit : narrower;
}

} // namespace

int ZoomPercent(const rational& scale, const rational& baseFactor)
{
    return RoundHalfAwayFromZero(rational(100) * scale / baseFactor);
}

rational ScaleFromPercent(int percent, const rational& baseFactor)
{
    return baseFactor * rational(std::max(percent, 1), 100);
}

void CZoomModel::SetPage(CSize pageSize, int resolution)
{
    m_ready = true;
    m_page = pageSize;
    m_resolution = resolution;
}

void CZoomModel::ClearPage()
{
    m_ready = false;
}

void CZoomModel::SetScreenDpi(int dpiX, int dpiY)
{
    m_dpiX = dpiX;
    m_dpiY = dpiY;
}

void CZoomModel::SetScrollBarSizes(int verticalWidth, int horizontalHeight)
{
    m_vScrollWidth = verticalWidth;
    m_hScrollHeight = horizontalHeight;
}

CSize CZoomModel::GetClientSize() const
{
    // Scroll bars as the scroll view shows them: each one where the document
    // does not fit, the room the other one takes counted.
    bool vertical = false, horizontal = false;
    for (int pass = 0; pass < 2; ++pass) {
        horizontal = m_total.cx > m_trueClient.cx - (vertical ? m_vScrollWidth : 0);
        vertical = m_total.cy > m_trueClient.cy - (horizontal ? m_hScrollHeight : 0);
    }
    return CSize(std::max(m_trueClient.cx - (vertical ? m_vScrollWidth : 0), 0),
                 std::max(m_trueClient.cy - (horizontal ? m_hScrollHeight : 0), 0));
}

CRect CZoomModel::GetClientRect() const
{
    return CRect(CPoint(), GetClientSize());
}

void CZoomModel::SetScrollPosition(CPoint position)
{
    const CSize client = GetClientSize();
    m_scroll = CPoint(std::clamp(position.x, 0, std::max(m_total.cx - client.cx, 0)),
                      std::clamp(position.y, 0, std::max(m_total.cy - client.cy, 0)));
}

void CZoomModel::scrollTo(CPoint position)
{
    const CPoint before = m_scroll;
    SetScrollPosition(position);
    if (!(m_scroll == before))
        m_host.ScrollTo(m_scroll);
}

CRect CZoomModel::ImageToView(const CRect& r) const
{
    return ScaleRect(r, m_effectiveScale);
}

CPoint CZoomModel::ImageToView(CPoint p) const
{
    return ScalePoint(p, m_effectiveScale);
}

CRect CZoomModel::ViewToImage(const CRect& r) const
{
    return UnscaleRect(r, m_effectiveScale);
}

CPoint CZoomModel::ViewToImage(CPoint p) const
{
    return UnscalePoint(p, m_effectiveScale);
}

CRect CZoomModel::DocToClient(const CRect& r) const
{
    CRect c(r);
    c.OffsetRect(-m_scroll.x, -m_scroll.y);
    return c;
}

CRect CZoomModel::ClientToDoc(const CRect& r) const
{
    CRect d(r);
    d.OffsetRect(m_scroll.x, m_scroll.y);
    return d;
}

CPoint CZoomModel::ClientToDocPoint(CPoint p) const
{
    return CPoint(p.x + m_scroll.x, p.y + m_scroll.y);
}

CRect CZoomModel::GetPageRect() const
{
    return m_ready ? CRect(0, 0, m_page.cx, m_page.cy) : CRect();
}

CRect CZoomModel::GetDocumentRect() const
{
    CRect r;
    r.UnionRect(GetPageRect(), m_contentBounds);
    return r;
}

CSize CZoomModel::GetDocumentSize() const
{
    return ImageToView(GetDocumentRect()).Size();
}

void CZoomModel::UpdateBaseFactor()
{
    if (m_ready)
        m_baseFactor = rational(std::max(m_dpiX, m_dpiY), m_resolution);
}

void CZoomModel::clampToMaximum()
{
    if (m_scale > m_maxScale)
        m_scale = m_maxScale;
}

void CZoomModel::UpdateScaleLimits()
{
    const rational quarter = defaultMinScale * m_baseFactor;
    const rational eightfold = defaultMaxScale * m_baseFactor;
    rational minimum = quarter, maximum = eightfold;
    if (m_ready) {
        // A side of no pixels counts as one.
        const int longest = std::max({m_page.cx, m_page.cy, 1});
        minimum = rational(1 / longest);
        // A whole-number limit, unless the page is too large for any: then
        // the exact one, so that the page can still be shown.
        maximum = maxViewSide / longest > 0 ? rational(maxViewSide / longest) : rational(maxViewSide, longest);
    }
    m_minScale = std::max(minimum, quarter);
    m_maxScale = std::min(maximum, eightfold);
    m_minScale = std::min(m_minScale, m_maxScale);
    clampToMaximum();
}

void CZoomModel::UpdateScrollSizes()
{
    m_effectiveScale = m_scale;
    const CSize before = m_total;
    m_total = GetDocumentSize();
    const CSize client = GetClientSize();
    if (client.cx <= 0 || client.cy <= 0) {
        m_total = before;
        return;
    }
    m_lineSize = CSize(std::max(client.cx / 5, 1), std::max(client.cy / 5, 1));
    m_pageSize = CSize(std::max(static_cast<int>(int64_t(client.cx) * 85 / 100), 1),
                       std::max(static_cast<int>(int64_t(client.cy) * 85 / 100), 1));
    m_host.SetScrollSizes(m_total, m_pageSize, m_lineSize);
    scrollTo(m_scroll);
}

void CZoomModel::Relayout(bool redraw)
{
    m_host.SaveZoomSettings();
    if (m_mode == skPixelToPixel)
        m_scale = rational(1);
    if (m_mode == skPercent || m_mode == skPixelToPixel) {
        UpdateScrollSizes();
        m_host.InvalidatePictureCache();
        m_host.Invalidate(true);
        m_host.RepositionEditor();
        return;
    }
    // A fit changes the scroll bars, which change the size: no fit inside a fit.
    if (m_relayout)
        return;
    m_relayout = true;
    try {
        fit(m_mode, redraw);
    } catch (...) {
        m_relayout = false;
        throw;
    }
    m_relayout = false;
    m_host.RepositionEditor();
}

void CZoomModel::fit(int mode, bool redraw)
{
    if (!NOBJ_ASSERT(mode >= skImageWidth && mode <= skWholePage))
        return;
    const rational before = m_scale;
    const CRect page = GetPageRect();
    const int cw = m_trueClient.cx, ch = m_trueClient.cy;
    if (cw <= 0 || ch <= 0)
        return;
    const int pw = std::max(page.Width(), 1), ph = std::max(page.Height(), 1);
    const rational heightFit(ch, ph), widthFit(cw, pw);
    rational scale;
    switch (mode) {
    case skWholePage:
        scale = std::min(heightFit, widthFit);
        break;
    case skImageWidth:
        scale = fitOneSide(widthFit, heightFit, page.Height(), ch, cw, m_vScrollWidth, pw);
        break;
    case skImageHeight:
        scale = fitOneSide(heightFit, widthFit, page.Width(), cw, ch, m_hScrollHeight, ph);
        break;
    }
    m_scale = scale;
    clampToMaximum();
    UpdateScrollSizes();
    if (m_scale != before || redraw)
        m_host.Invalidate(true);
}

CRect CZoomModel::visiblePageRect() const
{
    return ViewToImage(ClientToDoc(GetClientRect()));
}

void CZoomModel::SetScale(int mode, int percent)
{
    const rational oldScale = m_scale;
    const int oldMode = m_mode;
    const CRect visible = visiblePageRect();
    m_mode = mode;
    if (mode == skPercent) {
        m_scale = ScaleFromPercent(percent, m_baseFactor);
        clampToMaximum();
        m_host.SaveZoomSettings();
        if (m_scale == oldScale)
            return;
    } else if (mode == skPixelToPixel) {
        m_scale = rational(1);
    } else if (mode == oldMode && mode >= skImageWidth && mode <= skWholePage) {
        return;
    }
    Relayout(true);
    ScrollToMakeVisible(ImageToView(visible));
    m_host.RecalcLayout();
}

rational CZoomModel::selectionScale(const CRect& selection) const
{
    int cw = m_trueClient.cx, ch = m_trueClient.cy;
    const auto candidate = [&] {
        return std::min(rational(std::max(ch, 1), std::max(selection.Height(), 1)),
                        rational(std::max(cw, 1), std::max(selection.Width(), 1)));
    };
    const rational first = candidate();
    // Room for the scroll bars the page will need at that scale.
    const CRect page = GetPageRect();
    if (Scaled(page.Height(), first) > ch)
        cw -= m_vScrollWidth + scrollBarGap;
    if (Scaled(page.Width(), first) > cw)
        ch -= m_hScrollHeight + scrollBarGap;
    return std::min(candidate(), m_maxScale);
}

void CZoomModel::Zoom(int step, const CRect& selection)
{
    rational next;
    switch (step) {
    case zsIn:
        next = std::min(m_scale * rational(2), m_maxScale);
        break;
    case zsOut:
        next = std::max(m_scale / rational(2), m_minScale);
        break;
    case zsSelection:
        next = selectionScale(selection);
        break;
    default:
        NOBJ_ASSERT(!"zoom step");
        next = rational(1);
    }
    if (next != m_scale) {
        const CRect visible = visiblePageRect();
        m_mode = skPercent;
        m_scale = next;
        Relayout(true);
        ScrollToMakeVisible(ImageToView(visible));
    }
    if (step == zsSelection)
        EnsureSelectionVisible(selection);
}

void CZoomModel::UpdateZoom()
{
    try {
        m_host.LoadZoomSettings();
        UpdateScaleLimits();
        clampToMaximum();
        Relayout(true);
    } catch (...) {
        m_host.Invalidate(true);
        throw;
    }
}

void CZoomModel::OnSettingChange()
{
    if (!m_ready)
        return;
    UpdateBaseFactor();
    UpdateScaleLimits();
    clampToMaximum();
    Relayout(true);
}

void CZoomModel::ApplyZoomSettings(int mode, int percent)
{
    if (!m_ready)
        return;
    UpdateBaseFactor();
    m_mode = mode;
    if (mode == skPercent)
        m_scale = ScaleFromPercent(percent, m_baseFactor);
}

void CZoomModel::OnSize(CSize trueClientSize, bool buttonDown)
{
    m_trueClient = trueClientSize;
    if (m_relayout || m_mode < skImageWidth || m_mode > skWholePage)
        return;
    if (buttonDown) {
        m_refitPending = true;
        m_host.StartRefitTimer();
    } else {
        Relayout(false);
    }
}

void CZoomModel::OnRefitTick(bool buttonDown)
{
    if (buttonDown)
        return;
    if (!NOBJ_ASSERT(m_refitPending))
        return;
    m_refitPending = false;
    m_host.StopRefitTimer();
    Relayout(false);
}

void CZoomModel::ScrollToMakeVisible(const CRect& r)
{
    const CRect c = ClientToDoc(GetClientRect());
    if (Inside(r, c) || Inside(c, r))
        return;
    int64_t x = c.left, y = c.top;
    if (r.left < c.left || r.right > c.right)
        x = (int64_t(r.left) + r.right + c.left - c.right) / 2;
    if (r.top < c.top || r.bottom > c.bottom)
        y = (int64_t(r.top) + r.bottom + c.top - c.bottom) / 2;
    const CRect document = ImageToView(GetDocumentRect());
    x = std::max<int64_t>(std::min<int64_t>(x, int64_t(document.right) - c.Width()), 0);
    y = std::max<int64_t>(std::min<int64_t>(y, int64_t(document.bottom) - c.Height()), 0);
    scrollTo(CPoint(static_cast<int>(x), static_cast<int>(y)));
}

void CZoomModel::EnsureSelectionVisible(const CRect& selection)
{
    const CRect s = ImageToView(selection);
    const CRect c = ClientToDoc(GetClientRect());
    if (Inside(s, c))
        return;
    // Bring the far edge 2 pixels inside, but the near edge no more than 2
    // pixels out.
    const auto along = [](int sNear, int sFar, int cNear, int cFar) {
        constexpr int margin = 2;
        if (sNear < cNear)
            return sNear - margin;
        if (sFar > cFar)
            return std::min(cNear + (sFar - cFar + margin), sNear - margin);
        return cNear;
    };
    scrollTo(CPoint(along(s.left, s.right, c.left, c.right), along(s.top, s.bottom, c.top, c.bottom)));
}
