#include "EditOperations.h"

#include "BoxPresentations.h"
#include "BoxRegion.h"
#include "BoxView.h"

#include "DcText.h"

#include <algorithm>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;

CDragOperation::CDragOperation(IBoxView* view, CPoint start, int flags)
    : m_start(start), m_current(start), m_flags(flags), m_view(view)
{
}

void CDragOperation::MoveTo(CPoint point, int)
{
    m_current = ClampPoint(point);
}

bool CDragOperation::CanStart() const
{
    return GetBounds().PtInRect(m_start);
}

CPoint CDragOperation::ClampPoint(CPoint point) const
{
    const CRect bounds = GetBounds();
    return CPoint(std::clamp(point.x, bounds.left, std::max(bounds.left, bounds.right)),
                  std::clamp(point.y, bounds.top, std::max(bounds.top, bounds.bottom)));
}

CRect CDragOperation::GetBounds() const
{
    return m_view->GetPageRect();
}

CRect CDragOperation::spanned() const
{
    CRect r(m_start.x, m_start.y, m_current.x, m_current.y);
    r.NormalizeRect();
    return r;
}

void CDragOperation::withFeedbackPen(Wnd::Dc& dc, const std::function<void()>& draw)
{
    // The window layer leaves the gaps of a dotted pen undrawn, so the dots
    // themselves invert, as the white gaps of the platform's black pen do.
    const Wnd::Pen pen = dc.SelectPen(Wnd::Pen{Wnd::PS_DOT, 1, Qt::white});
    const Wnd::Brush brush = dc.SelectBrush(Wnd::Brush{Wnd::BS_HOLLOW, Qt::white});
    const int mix = dc.SetROP2(Wnd::R2_XORPEN);
    const QColor background = dc.SetBkColor(Qt::white);
    draw();
    dc.SetBkColor(background);
    dc.SetROP2(mix);
    dc.SelectBrush(brush);
    dc.SelectPen(pen);
}

void CDragOperation::DrawFeedback(Wnd::Dc& dc)
{
    withFeedbackPen(dc, [&] { dc.Rectangle(Unsup::ToWnd(m_view->ImageToView(spanned()))); });
}

CRect CDragOperation::GetFeedbackBounds() const
{
    CRect r = m_view->ImageToView(spanned());
    r.InflateRect(1, 1);
    return r;
}

void CDragOperation::DrawFeedbackIn(Wnd::Dc* dc)
{
    if (dc) {
        DrawFeedback(*dc);
        return;
    }
    CRect client = GetFeedbackBounds();
    const CPoint scroll = m_view->GetScrollPosition();
    client.OffsetRect(-scroll.x, -scroll.y);
    m_view->InvalidateClientRect(client);
}

namespace {

std::vector<QPoint> ViewPolygon(const IBoxView& view, const CBoxRegion& outline, CSize offset)
{
    NObj::CArray<CPoint> vertices;
    outline.GetVertices(vertices);
    const CPoint shift = view.ImageToView(CPoint(offset.cx, offset.cy));
    std::vector<QPoint> points;
    for (int i = 0; i < vertices.Size(); ++i) {
        const CPoint p = view.ImageToView(vertices[i]);
        points.emplace_back(p.x + shift.x, p.y + shift.y);
    }
    return points;
}

} // namespace

void CDragOperation::drawPolygon(Wnd::Dc& dc, const CBoxRegion& outline, CSize offset) const
{
    dc.Polyline(ViewPolygon(*m_view, outline, offset), true);
}

CRect CDragOperation::polygonBounds(const CBoxRegion& outline, CSize offset) const
{
    const std::vector<QPoint> points = ViewPolygon(*m_view, outline, offset);
    if (points.empty())
        return CRect();
    CRect r(points[0].x(), points[0].y(), points[0].x(), points[0].y());
    for (const QPoint& p : points) {
        r.left = std::min(r.left, p.x());
        r.top = std::min(r.top, p.y());
        r.right = std::max(r.right, p.x());
        r.bottom = std::max(r.bottom, p.y());
    }
    r.InflateRect(1, 1);
    return r;
}

int ResizeCursorOf(int hitKind)
{
    switch (hitKind) {
    case CBoxRegion::hkHorizontalEdge:
        return kCursorResizeHorizontalEdge;
    case CBoxRegion::hkVerticalEdge:
        return kCursorResizeVerticalEdge;
    case CBoxRegion::hkFallingCorner:
        return kCursorResizeFallingCorner;
    case CBoxRegion::hkRisingCorner:
        return kCursorResizeRisingCorner;
    default:
        return 0;
    }
}
