// Making a box and reshaping one.
#include "EditOperations.h"

#include "BoxPresentations.h"
#include "BoxRegion.h"
#include "BoxView.h"

#include "FormBlockBase.h"
#include "Layout.h"
#include "ShellLayoutSupport.h"
#include "Undo.h"

#include "ERRORS.h"

using NObj::CPoint;
using NObj::CRect;

void CCreateOperation::Finish()
{
    CBoxPresentations* presentations = m_view->GetPresentations();
    IUndoStack* stack = presentations ? presentations->GetUndoStack() : nullptr;
    if (stack)
        stack->BeginGroup();
    const CUndoGroupGuard group(stack);
    const CRect box = spanned();
    const CRect smallest = m_view->ViewToImage(CRect(0, 0, 6, 6));
    if (box.Width() <= smallest.Width() || box.Height() <= smallest.Height())
        return;
    const NObj::CPtr<IShellLayoutSupport> support = NObj::CreateObject<IShellLayoutSupport>(u"ShellLayoutSupport");
    NObj::IObject* target = m_view->GetCreateTarget();
    if (!NOBJ_ASSERT(support != nullptr) || !NOBJ_ASSERT(target != nullptr) || !NOBJ_ASSERT(presentations != nullptr))
        return;
    const NObj::CPtr<IBlock> block = support->CreateBlock(m_kind, target);
    if (!NOBJ_ASSERT(block != nullptr))
        return;
    NObj::CArray<CRect> regions;
    regions.Add(box);
    block->SetRegions(regions);
    IBlocks* blocks = presentations->GetBlocks();
    blocks->InsertCopy(block, blocks->Size());
    m_view->OnBlockChanged();
    if (presentations->Size() > 0)
        m_view->SelectOnly(presentations->GetAt(presentations->Size() - 1));
    OnFinished();
}

CResizeOperation::CResizeOperation(IBoxView* view, CPoint start, int flags)
    : CDragOperation(view, start, flags), m_presentation(view->FindPresentationAt(start)),
      m_outline(std::make_unique<CBoxRegion>())
{
    if (m_presentation)
        *m_outline = m_presentation->GetOutline();
}

CResizeOperation::~CResizeOperation() = default;

void CResizeOperation::Begin()
{
    m_presentation = m_view->FindPresentationAt(m_current);
    if (m_presentation) {
        *m_outline = m_presentation->GetOutline();
        m_view->SelectOnly(m_presentation);
    }
    OnBegun();
}

int CResizeOperation::GetCursor() const
{
    if (m_cursor == 0 && m_presentation)
        m_cursor = ResizeCursorOf(
            m_presentation->GetOutline().HitTest(m_start, m_presentation->GetHandleTolerance()));
    return m_cursor;
}

void CResizeOperation::MoveTo(CPoint point, int flags)
{
    CDragOperation::MoveTo(point, flags);
    if (!m_presentation)
        return;
    *m_outline = m_presentation->GetOutline();
    m_cursor = ResizeCursorOf(m_outline->DragBorder(m_start, m_presentation->GetHandleTolerance(), m_current));
}

bool CResizeOperation::CanStart() const
{
    CRect bounds = GetBounds();
    if (m_presentation) {
        const NObj::CSize tolerance = m_presentation->GetHandleTolerance();
        bounds.right += tolerance.cx;
        bounds.bottom += tolerance.cy;
    }
    return bounds.PtInRect(m_start);
}

CRect CResizeOperation::GetBounds() const
{
    CRect bounds = CDragOperation::GetBounds();
    if (m_presentation)
        bounds.UnionRect(CRect(bounds), m_presentation->GetBoundRect());
    return bounds;
}

void CResizeOperation::DrawFeedback(Wnd::Dc& dc)
{
    withFeedbackPen(dc, [&] { drawPolygon(dc, *m_outline, NObj::CSize(0, 0)); });
}

CRect CResizeOperation::GetFeedbackBounds() const
{
    return polygonBounds(*m_outline, NObj::CSize(0, 0));
}

void CResizeOperation::Finish()
{
    if (!NOBJ_ASSERT(m_presentation != nullptr) || !NOBJ_ASSERT(m_outline->IsValid()))
        return;
    CRectStack rects;
    m_outline->ToRects(rects);
    const NObj::CPtr<IBlock> block = m_presentation->GetBlock();
    block->SetRegions(rects);
    OnFinished();
}
