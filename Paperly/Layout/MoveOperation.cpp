#include "EditOperations.h"

#include "BoxPresentations.h"
#include "BoxView.h"

#include "FormBlockBase.h"
#include "Undo.h"

#include "ERRORS.h"

#include <climits>
#include <vector>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;

namespace {

std::vector<CBoxPresentation*> Selected(const IBoxView& view)
{
    std::vector<CBoxPresentation*> selected;
    if (const CBoxPresentations* presentations = view.GetPresentations())
        presentations->CollectSelected(selected);
    return selected;
}

} // namespace

CSize CMoveOperation::offset() const
{
    return CSize(m_current.x - m_start.x, m_current.y - m_start.y);
}

CRect CMoveOperation::GetBounds() const
{
    CRect bounds = CDragOperation::GetBounds();
    if (const CBoxPresentations* presentations = m_view->GetPresentations())
        presentations->UniteSelectedBounds(bounds);
    return bounds;
}

CPoint CMoveOperation::ClampPoint(CPoint point) const
{
    const CRect bounds = GetBounds();
    int dx = point.x - m_start.x;
    int dy = point.y - m_start.y;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const CBoxPresentation* p : Selected(*m_view)) {
        if (!NOBJ_ASSERT(p->GetChildren() == nullptr))
            return m_current;
        NObj::CArray<CPoint> vertices;
        p->GetOutline().GetVertices(vertices);
        for (int i = 0; i < vertices.Size(); ++i) {
            left = std::min(left, vertices[i].x);
            top = std::min(top, vertices[i].y);
            right = std::max(right, vertices[i].x);
            bottom = std::max(bottom, vertices[i].y);
        }
    }
    if (left == INT_MAX)
        return point;
    // The vertex that would go farthest beyond a side lands on it.
    if (left + dx < bounds.left)
        dx = bounds.left - left;
    else if (right + dx > bounds.right)
        dx = bounds.right - right;
    if (top + dy < bounds.top)
        dy = bounds.top - top;
    else if (bottom + dy > bounds.bottom)
        dy = bounds.bottom - bottom;
    return CPoint(m_start.x + dx, m_start.y + dy);
}

void CMoveOperation::DrawFeedback(Wnd::Dc& dc)
{
    withFeedbackPen(dc, [&] {
        for (const CBoxPresentation* p : Selected(*m_view))
            drawPolygon(dc, p->GetOutline(), offset());
    });
}

CRect CMoveOperation::GetFeedbackBounds() const
{
    CRect bounds;
    for (const CBoxPresentation* p : Selected(*m_view))
        bounds.UnionRect(CRect(bounds), polygonBounds(p->GetOutline(), offset()));
    return bounds;
}

void CMoveOperation::Finish()
{
    const CSize d = offset();
    if (d.cx == 0 && d.cy == 0)
        return;
    const std::vector<CBoxPresentation*> selected = Selected(*m_view);
    std::vector<NObj::CPtr<IBlock>> blocks;
    for (const CBoxPresentation* p : selected)
        blocks.emplace_back(p->GetBlock());
    IUndoStack* stack = m_view->GetPresentations()->GetUndoStack();
    if (stack)
        stack->BeginGroup();
    const CUndoGroupGuard group(stack);
    for (const NObj::CPtr<IBlock>& block : blocks)
        block->OffsetRegions(d.cx, d.cy);
}
