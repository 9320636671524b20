// Splitter bar geometry.

#include "SplitterBar.h"

#include "ERRORS.h"

#include <algorithm>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;
using NObj::rational;

void CSplitterBarBase::SetFraction(int64_t numerator, int64_t denominator)
{
    m_fraction = rational(numerator, denominator);
}

int CSplitterBarBase::barOffset(int length) const
{
    // With 4/5, a length of 100 gives 80. A length of 20 gives 16, which the limit below lowers to
    // 14, and one shorter than the bar ends at 0.
    const int offset = std::max((rational(length) * m_fraction).Floor(), 0);
    // Both bars stay inside the area: a fraction near 1 in an area that
    // shrank must not push the bar past its far edge.
    return std::min(offset, length - std::min(length, thickness));
}

bool CSplitterBarBase::HitTest(const CRect& client, CPoint point) const
{
    return GetBarRect(GetDividedArea(client).Size()).PtInRect(point);
}

bool CSplitterBarBase::BeginDrag(const CRect& client, CPoint point)
{
    if (!HitTest(client, point))
        return false;
    // Both are set, so the first tracking band lies at the bar's present place, and Track reports
    // a change from here on.
    m_start = m_current = along(point);
    return true;
}

bool CSplitterBarBase::Track(int c)
{
    if (!IsDragging() || c == m_current)
        return false;
    m_current = c;
    return true;
}

void CSplitterBarBase::CancelDrag()
{
    m_start = m_current = noDrag;
}

int CSplitterBarBase::draggedEdge(const CRect& client, int64_t d) const
{
    const CRect bar = GetBarRect(GetDividedArea(client).Size());
    // The distance is 64-bit because the difference of two int coordinates can exceed int. The
    // lower limit is applied last: in a client shorter than the bar the upper one is negative, and
    // the result has to be 0.
    const int64_t edge = std::min<int64_t>(nearEdge(bar) + d, int64_t(length(client)) - thickness);
    return static_cast<int>(std::max<int64_t>(edge, 0));
}

std::optional<rational> CSplitterBarBase::EndDrag(const CRect& client, int c)
{
    if (!IsDragging())
        return std::nullopt;
    // Saved first, since CancelDrag overwrites m_start with noDrag.
    const int start = m_start;
    CancelDrag();
    if (c == start)
        return std::nullopt;
    // At height 100, a bar at 80 pressed at 82 and released at 52 goes to 50, stored as 1/2. The
    // fraction is exact, so barOffset returns the same pixel while the size stays.
    m_fraction = rational(draggedEdge(client, int64_t(c) - start), length(GetDividedArea(client)));
    return m_fraction;
}

CRect CSplitterBarBase::GetTrackingRect(const CRect& client) const
{
    if (!NOBJ_ASSERT(IsDragging()))
        return CRect();
    const CRect bar = GetBarRect(GetDividedArea(client).Size());
    const int p = draggedEdge(client, int64_t(m_current) - m_start);
    return isVertical() ? CRect(p + 1, bar.top, p + 4, bar.bottom) : CRect(bar.left, p + 1, bar.right, p + 4);
}

CRect CSplitterBar::GetBarRect(CSize size) const
{
    const int y = barOffset(size.cy);
    return CRect(0, y, size.cx, y + std::min(size.cy, thickness));
}

CRect CSplitterBar::GetUpperRect(const CRect& client) const
{
    if (!IsVisible())
        return client;
    // The bar's top is used without adding client.top, so the client rectangle has to start at 0,
    // as the one from ClientRect does.
    return CRect(client.left, client.top, client.right, GetBarRect(client.Size()).top);
}

CRect CSplitterBar::GetLowerRect(const CRect& client) const
{
    if (!IsVisible())
        return CRect();
    return CRect(client.left, GetBarRect(client.Size()).bottom, client.right, client.bottom);
}

CRect CSplitterBarVertical::GetBarRect(CSize size) const
{
    const int x = barOffset(size.cx);
    return CRect(x, 0, x + std::min(size.cx, thickness), size.cy);
}

CRect CSplitterBarVertical::GetDividedArea(const CRect& client) const
{
    // The provider is read at each call, so moving or hiding the horizontal bar changes this area
    // at once. The pointer is not owned and has to stay valid.
    return m_provider ? m_provider->GetUpperRect(client) : client;
}

CRect CSplitterBarVertical::GetLeftRect(const CRect& client) const
{
    const CRect area = GetDividedArea(client);
    if (!IsVisible())
        return area;
    return CRect(area.left, area.top, GetBarRect(area.Size()).left, area.bottom);
}

CRect CSplitterBarVertical::GetRightRect(const CRect& client) const
{
    const CRect area = GetDividedArea(client);
    if (!IsVisible())
        return CRect();
    return CRect(GetBarRect(area.Size()).right, area.top, area.right, area.bottom);
}
