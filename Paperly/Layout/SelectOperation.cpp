#include "EditOperations.h"

#include "BoxPresentations.h"
#include "BoxView.h"

#include "ERRORS.h"

#include <algorithm>

using NObj::CPoint;
using NObj::CRect;

CSelectOperation::CSelectOperation(IBoxView* view, CPoint start, int flags)
    : CDragOperation(view, start, flags), m_mode(flags & kShiftHeld ? 1 : flags & kCtrlHeld ? 2 : 0)
{
}

CRect CSelectOperation::GetBounds() const
{
    CRect bounds = CDragOperation::GetBounds();
    if (const CBoxPresentations* presentations = m_view->GetPresentations())
        presentations->UniteAllBounds(bounds);
    return bounds;
}

void CSelectOperation::MoveTo(CPoint point, int flags)
{
    CDragOperation::MoveTo(point, flags);
    update(spanned());
}

namespace {

// Every vertex in the band, edges included.
bool Inside(const CBoxPresentation& presentation, const CRect& band)
{
    NObj::CArray<CPoint> vertices;
    presentation.GetOutline().GetVertices(vertices);
    for (int i = 0; i < vertices.Size(); ++i) {
        const CPoint v = vertices[i];
        if (v.x < band.left || v.x > band.right || v.y < band.top || v.y > band.bottom)
            return false;
    }
    return vertices.Size() > 0;
}

} // namespace

void CSelectOperation::update(const CRect& band)
{
    CBoxPresentations* presentations = m_view->GetPresentations();
    if (!presentations)
        return;
    for (int i = 0; i < presentations->Size(); ++i) {
        CBoxPresentation* p = presentations->GetAt(i);
        if (!NOBJ_ASSERT(p->GetChildren() == nullptr))
            return;
        const auto taken = std::find_if(m_taken.begin(), m_taken.end(),
                                        [p](const CTaken& t) { return t.presentation == p; });
        const bool inList = taken != m_taken.end();
        if (Inside(*p, band)) {
            if (m_mode == 0) {
                p->SetSelected(true);
            } else if (!inList) {
                m_taken.push_back(CTaken{p, p->IsSelected()});
                p->SetSelected(m_mode == 1 ? true : !p->IsSelected());
            }
            continue;
        }
        if (m_mode == 0)
            p->SetSelected(false);
        if (!inList)
            continue;
        // Leaving the band gives the box back the state it had before.
        const bool before = taken->wasSelected;
        m_taken.erase(taken);
        if (m_mode != 0)
            p->SetSelected(before);
    }
}
