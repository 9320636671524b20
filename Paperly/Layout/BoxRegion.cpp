// Box outlines.

#include "BoxRegion.h"

#include "ERRORS.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

using NObj::CArray;
using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;

namespace {

// How far v lies outside the span between a and b, ends included.
int64_t Outside(int64_t v, int64_t a, int64_t b)
{
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    return v < lo ? lo - v : v > hi ? v - hi : 0;
}

bool Overlap(int a0, int a1, int b0, int b1)
{
    return std::min(a0, a1) <= std::max(b0, b1) && std::min(b0, b1) <= std::max(a0, a1);
}

int ToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The gap an edge keeps from an opposite edge beside it.
constexpr int minGap = 3;

} // namespace

int CBoxRegion::wrap(int i) const
{
    const int n = m_c.Size();
    return ((i % n) + n) % n;
}

bool operator==(const CBoxRegion& a, const CBoxRegion& b)
{
    return a.m_c.Size() == b.m_c.Size() && std::equal(a.m_c.begin(), a.m_c.end(), b.m_c.begin());
}

void CBoxRegion::FromRects(const CArray<CRect>& rects)
{
    m_c.DeleteAll();
    const int m = rects.Size();
    if (m == 0)
        return;
    // Down the right side: a step wherever the right edge changes.
    m_c.Add(rects[0].left);
    m_c.Add(rects[0].top);
    m_c.Add(rects[0].right);
    int r = rects[0].right;
    for (int i = 1; i < m; ++i)
        if (rects[i].right != r) {
            m_c.Add(rects[i].top);
            m_c.Add(rects[i].right);
            r = rects[i].right;
        }
    m_c.Add(rects[m - 1].bottom);
    if (m == 1)
        return;
    // Up the left side.
    int l = rects[m - 1].left;
    m_c.Add(l);
    for (int i = m - 2; i >= 0; --i) {
        if (rects[i].left != l) {
            m_c.Add(rects[i].bottom);
            if (i > 0)
                m_c.Add(rects[i].left);
            l = rects[i].left;
        } else if (i == 0) {
            // The closing edge runs at x = c[0] already.
            m_c.DeleteAt(m_c.Size() - 1);
        }
    }
}

int CBoxRegion::GetAnchorIndex() const
{
    if (!NOBJ_ASSERT(m_c.Size() >= 2))
        return 0;
    int best = -1;
    for (int i = 1; i < m_c.Size(); i += 2)
        if (best < 0 || m_c[i] < m_c[best] || (m_c[i] == m_c[best] && m_c[i - 1] < m_c[best - 1]))
            best = i;
    NOBJ_ASSERT(best > 0);
    return best - 1;
}

template <class F>
bool CBoxRegion::walkBands(F&& band) const
{
    const int anchor = GetAnchorIndex();
    if (!NOBJ_ASSERT(anchor % 2 == 0))
        return false;
    // The right side forwards from the anchor edge's end, the left side
    // backwards from its start; r and l index the x of each side's current
    // vertical edge, whose lower end is at(r + 1) and at(l - 1).
    int r = anchor + 2, l = anchor;
    int y = at(anchor + 1);
    while (wrap(r) != wrap(l)) {
        const int right = at(r + 1), left = at(l - 1);
        const bool forward = right <= left;
        const int next = forward ? right : left;
        if (next < y)
            return false;
        band(y, next, at(l), at(r));
        y = next;
        if (forward)
            r += 2;
        else
            l -= 2;
    }
    return true;
}

void CBoxRegion::ToRects(CRectStack& rects) const
{
    rects.DeleteAll();
    if (IsEmpty())
        return;
    const bool stacked = walkBands([&rects](int top, int bottom, int left, int right) {
        if (bottom > top)
            rects.AddRect(CRect(left, top, right, bottom));
    });
    NOBJ_ASSERT(stacked);
}

bool CBoxRegion::IsValid() const
{
    if (IsEmpty())
        return true;
    if (!NOBJ_ASSERT(m_c.Size() % 2 == 0 && m_c.Size() >= 4))
        return false;
    return walkBands([](int, int, int, int) {});
}

bool CBoxRegion::IsRectangle() const
{
    CRectStack rects;
    ToRects(rects);
    return rects.Size() < 2;
}

CRect CBoxRegion::GetBoundRect() const
{
    if (IsEmpty())
        return CRect();
    CRect r(m_c[0], m_c[1], m_c[0], m_c[1]);
    for (int i = 0; i < m_c.Size(); ++i)
        if (i % 2 == 0) {
            r.left = std::min(r.left, m_c[i]);
            r.right = std::max(r.right, m_c[i]);
        } else {
            r.top = std::min(r.top, m_c[i]);
            r.bottom = std::max(r.bottom, m_c[i]);
        }
    return r;
}

CPoint CBoxRegion::GetVertex(int k) const
{
    if (!NOBJ_ASSERT(!IsEmpty()))
        return CPoint();
    return wrap(k) % 2 == 0 ? CPoint(at(k), at(k + 1)) : CPoint(at(k + 1), at(k));
}

void CBoxRegion::GetVertices(CArray<CPoint>& points) const
{
    points.DeleteAll();
    for (int k = 0; k < m_c.Size(); ++k) {
        const CPoint v = GetVertex(k);
        if (points.Size() == 0 || !(points[points.Size() - 1] == v))
            points.Add(v);
    }
}

void CBoxRegion::FindEdges(CPoint point, CSize tolerance, int& horizontal, int& vertical) const
{
    horizontal = vertical = -1;
    int64_t nearestV = 0, nearestH = 0;
    // Even entries are the x of vertical edge i - 1, odd ones the y of
    // horizontal edge i - 1; the distance counts how far the point lies
    // beside the edge's line and beyond its ends.
    for (int i = 0; i < m_c.Size(); ++i) {
        const bool isVertical = i % 2 == 0;
        const int64_t across = isVertical ? point.x : point.y;
        const int64_t along = isVertical ? point.y : point.x;
        const int64_t d = std::max(std::abs(across - m_c[i]), Outside(along, at(i - 1), at(i + 1)));
        if (isVertical && d <= tolerance.cx && (vertical < 0 || d < nearestV)) {
            vertical = wrap(i - 1);
            nearestV = d;
        } else if (!isVertical && d <= tolerance.cy && (horizontal < 0 || d < nearestH)) {
            horizontal = i - 1;
            nearestH = d;
        }
    }
    if (horizontal >= 0 && vertical >= 0 && wrap(horizontal + 1) != vertical && wrap(horizontal - 1) != vertical) {
        if (nearestV < nearestH)
            horizontal = -1;
        else
            vertical = -1;
    }
}

CBoxRegion::THitKind CBoxRegion::classify(int horizontal, int vertical) const
{
    if (horizontal < 0 && vertical < 0)
        return hkNothing;
    if (horizontal < 0)
        return hkVerticalEdge;
    if (vertical < 0)
        return hkHorizontalEdge;
    // The corner the two edges share, and the turn the outline takes there.
    const int corner = vertical == wrap(horizontal + 1) ? vertical : horizontal;
    const CPoint before = GetVertex(corner - 1), at = GetVertex(corner), after = GetVertex(corner + 1);
    const int64_t d1x = int64_t(at.x) - before.x, d1y = int64_t(at.y) - before.y;
    const int64_t d2x = int64_t(after.x) - at.x, d2y = int64_t(after.y) - at.y;
    const bool turnsRight = d1x * d2y - d1y * d2x > 0;
    return turnsRight != (d2y == 0) ? hkRisingCorner : hkFallingCorner;
}

CBoxRegion::THitKind CBoxRegion::HitTest(CPoint point, CSize tolerance) const
{
    if (IsEmpty())
        return hkNothing;
    int horizontal, vertical;
    FindEdges(point, tolerance, horizontal, vertical);
    return classify(horizontal, vertical);
}

int CBoxRegion::clampToLimit(int edge, int target) const
{
    // An edge is held 3 pixels from the nearest edge of the opposite direction
    // that lies on the side it moves to and overlaps its span, ends included.
    // A horizontal edge running toward greater x is a top edge (the box lies
    // below it), a vertical edge running toward greater y a right edge. Top
    // and left edges are limited from above (by bottom and right edges at a
    // greater coordinate), bottom and right edges from below.
    const bool horizontal = edge % 2 == 0;
    const int coordinate = at(edge + 1);
    const int from = at(edge), to = at(edge + 2);
    const bool forward = to > from;
    const bool fromAbove = horizontal == forward;
    bool found = false;
    int nearest = 0;
    for (int j = horizontal ? 0 : 1; j < m_c.Size(); j += 2) {
        const int other = at(j + 1);
        const bool otherForward = at(j + 2) > at(j);
        const bool beyond = fromAbove ? other > coordinate : other < coordinate;
        if (otherForward == forward || !beyond || !Overlap(from, to, at(j), at(j + 2)))
            continue;
        if (!found || (fromAbove ? other < nearest : other > nearest))
            nearest = other;
        found = true;
    }
    if (!found)
        return target;
    return fromAbove ? ToInt(std::min<int64_t>(target, int64_t(nearest) - minGap))
                     : ToInt(std::max<int64_t>(target, int64_t(nearest) + minGap));
}

int CBoxRegion::MoveEdge(int edge, int target)
{
    if (!NOBJ_ASSERT(edge >= 0 && edge < m_c.Size()))
        return 0;
    const int clamped = clampToLimit(edge, target);
    const int entry = wrap(edge + 1);
    int valid = m_c[entry];
    m_c[entry] = clamped;
    if (IsValid())
        return ToInt(std::abs(int64_t(clamped) - target));
    // The old place is valid and the clamped target is not: halve the step
    // until the last valid place is found.
    int invalid = clamped;
    while (std::abs(int64_t(valid) - invalid) > 1) {
        const int middle = static_cast<int>((int64_t(valid) + invalid) / 2);
        m_c[entry] = middle;
        (IsValid() ? valid : invalid) = middle;
    }
    m_c[entry] = valid;
    return ToInt(std::abs(int64_t(valid) - target));
}

CBoxRegion::THitKind CBoxRegion::DragBorder(CPoint start, CSize tolerance, CPoint current)
{
    if (IsEmpty())
        return hkNothing;
    int horizontal, vertical;
    FindEdges(start, tolerance, horizontal, vertical);
    const THitKind kind = classify(horizontal, vertical);
    if (horizontal < 0 && vertical >= 0) {
        MoveEdge(vertical, current.x);
    } else if (vertical < 0 && horizontal >= 0) {
        MoveEdge(horizontal, current.y);
    } else if (horizontal >= 0) {
        // A corner: either edge may block the other, so both orders are
        // tried and the one that comes nearer wins (the second on a tie).
        CBoxRegion a(*this), b(*this);
        const int64_t missedA = int64_t(a.MoveEdge(horizontal, current.y)) + a.MoveEdge(vertical, current.x);
        const int64_t missedB = int64_t(b.MoveEdge(vertical, current.x)) + b.MoveEdge(horizontal, current.y);
        *this = missedA < missedB ? a : b;
    }
    return kind;
}

bool CBoxRegion::InsertStep(CPoint point, CSize tolerance)
{
    if (IsEmpty())
        return false;
    int horizontal, vertical;
    FindEdges(point, tolerance, horizontal, vertical);
    if ((horizontal < 0) == (vertical < 0))
        return false;
    // Edge k from c[k], c[k+1], c[k+2] becomes c[k], e, p, e, c[k+2]: two
    // edges on the same line e joined at p by a step of no length.
    const int edge = horizontal >= 0 ? horizontal : vertical;
    const int line = at(edge + 1);
    m_c.InsertAt(horizontal >= 0 ? point.x : point.y, edge + 1);
    m_c.InsertAt(line, edge + 1);
    return true;
}
