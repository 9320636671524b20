#include "BoxPresentations.h"

#include "BoxView.h"
#include "RenderSystem.h"

#include "FormBlockBase.h"
#include "Layout.h"
#include "Undo.h"

#include "ERRORS.h"

using NObj::CPoint;
using NObj::CRect;

IBoxView* BoxViewOf(const CRenderSystem* render)
{
    return render ? dynamic_cast<IBoxView*>(render->GetView()) : nullptr;
}

CBoxPresentations::CBoxPresentations(CRenderSystem* render, IBlocks* blocks) : m_render(render), m_blocks(blocks)
{
    if (!NOBJ_ASSERT(render != nullptr) || !NOBJ_ASSERT(blocks != nullptr))
        return;
    if (auto* source = dynamic_cast<INotifySource<IBlocksNotification>*>(blocks))
        source->Advise(this, 0);
}

CBoxPresentations::~CBoxPresentations()
{
    if (auto* source = dynamic_cast<INotifySource<IBlocksNotification>*>(m_blocks))
        source->Unadvise(this);
    m_items.clear();
}

IUndoStack* CBoxPresentations::GetUndoStack() const
{
    const auto* undoable = dynamic_cast<const IUndoable*>(m_blocks);
    return undoable ? undoable->GetUndoStack() : nullptr;
}

IBoxView* CBoxPresentations::view() const
{
    return BoxViewOf(m_render);
}

template <class F>
void CBoxPresentations::forEach(F&& visit) const
{
    for (const std::unique_ptr<CBoxPresentation>& item : m_items) {
        visit(item.get());
        if (CBoxPresentations* children = item->GetChildren())
            children->forEach(visit);
    }
}

void CBoxPresentations::insert(std::unique_ptr<CBoxPresentation> presentation, int index)
{
    if (!NOBJ_ASSERT(index >= 0 && index <= Size()))
        return;
    m_items.insert(m_items.begin() + index, std::move(presentation));
}

void CBoxPresentations::OnBlockInserted(IBlocks* blocks, int index)
{
    IBoxView* v = view();
    if (!v)
        return;
    v->CancelMouseAction();
    if (!NOBJ_ASSERT(blocks == m_blocks && blocks->Size() == Size() + 1))
        return;
    CreatePresentation(blocks->GetAt(index), index);
    GetAt(index)->SetSelected(true);
    v->OnPageReset();
}

void CBoxPresentations::OnBlockDeleted(IBlocks* blocks, int index, IBlock* block)
{
    IBoxView* v = view();
    if (!v)
        return;
    if (!NOBJ_ASSERT(blocks == m_blocks && index >= 0 && index < Size() && GetAt(index)->GetBlock() == block))
        return;
    v->CancelMouseAction();
    GetAt(index)->Invalidate();
    m_items.erase(m_items.begin() + index);
    if (index < Size())
        GetAt(index)->InvalidateLabel();
    v->OnPageReset();
}

void CBoxPresentations::OnBlocksRenumbered(IBlocks* blocks, const NObj::CArray<int>& order)
{
    IBoxView* v = view();
    if (!v)
        return;
    if (!NOBJ_ASSERT(blocks == m_blocks && order.Size() == Size()))
        return;
    v->CancelMouseAction();
    std::vector<std::unique_ptr<CBoxPresentation>> moved(m_items.size());
    for (int i = 0; i < order.Size(); ++i) {
        if (!NOBJ_ASSERT(order[i] >= 0 && order[i] < Size() && !moved[std::size_t(order[i])]))
            return;
        moved[std::size_t(order[i])] = std::move(m_items[std::size_t(i)]);
    }
    m_items = std::move(moved);
    for (int i = 0; i < order.Size(); ++i)
        if (order[i] != i) {
            GetAt(i)->InvalidateLabel();
            break;
        }
    v->OnPageReset();
}

void CBoxPresentations::ApplySettings()
{
    for (const std::unique_ptr<CBoxPresentation>& item : m_items) {
        item->ApplySettings();
        if (CBoxPresentations* children = item->GetChildren())
            children->ApplySettings();
    }
}

void CBoxPresentations::FindAt(CPoint point, std::vector<CBoxPresentation*>& found, const CFilter& filter) const
{
    forEach([&](CBoxPresentation* p) {
        if ((p->HitsBorder(point, p->GetHandleTolerance()) || p->ContainsPoint(point)) && (!filter || filter(p)))
            found.push_back(p);
    });
}

CBoxPresentation* CBoxPresentations::ChooseAt(CPoint point, const CFilter& filter) const
{
    std::vector<CBoxPresentation*> found;
    FindAt(point, found, filter);
    if (found.empty())
        return nullptr;
    if (found.size() == 1)
        return found.front();
    for (CBoxPresentation* p : found)
        if (p->HitsBorder(point, NObj::CSize(0, 0)))
            return p;
    for (CBoxPresentation* p : found)
        if (p->HitsBorder(point, p->GetHandleTolerance()))
            return p;
    CBoxPresentation* smallest = nullptr;
    for (CBoxPresentation* p : found)
        if (p->ContainsPoint(point) && (!smallest || p->GetArea() <= smallest->GetArea()))
            smallest = p;
    return smallest;
}

void CBoxPresentations::DrawAll(Wnd::Dc& dc)
{
    for (const std::unique_ptr<CBoxPresentation>& item : m_items)
        item->Draw(dc);
}

void CBoxPresentations::SetAllSelected(bool selected)
{
    forEach([selected](CBoxPresentation* p) { p->SetSelected(selected); });
}

void CBoxPresentations::SelectOnly(CBoxPresentation* presentation)
{
    if (presentation)
        presentation->SetSelected(true);
    forEach([presentation](CBoxPresentation* p) {
        if (p != presentation)
            p->SetSelected(false);
    });
}

void CBoxPresentations::DeleteSelectedEditable()
{
    for (int i = Size() - 1; i >= 0; --i) {
        CBoxPresentation* p = GetAt(i);
        if (CBoxPresentations* children = p->GetChildren())
            children->DeleteSelectedEditable();
        if (p->IsSelected() && p->MayEditNow())
            m_blocks->Delete(i);
    }
}

void CBoxPresentations::UniteSelectedBounds(CRect& rect) const
{
    forEach([&rect](CBoxPresentation* p) {
        if (p->IsSelected())
            rect.UnionRect(CRect(rect), p->GetBoundRect());
    });
}

void CBoxPresentations::UniteAllBounds(CRect& rect) const
{
    forEach([&rect](CBoxPresentation* p) { rect.UnionRect(CRect(rect), p->GetBoundRect()); });
}

int CBoxPresentations::CountLabelled()
{
    int n = 0;
    forEach([&n](CBoxPresentation* p) {
        if (!p->GetLabelText().IsEmpty())
            ++n;
    });
    return n;
}

CBoxPresentation* CBoxPresentations::GetFirstSelected() const
{
    CBoxPresentation* first = nullptr;
    forEach([&first](CBoxPresentation* p) {
        if (!first && p->IsSelected())
            first = p;
    });
    NOBJ_ASSERT(first != nullptr);
    return first;
}

bool CBoxPresentations::HasSelected() const
{
    return CountSelected() > 0;
}

int CBoxPresentations::CountSelected() const
{
    int n = 0;
    forEach([&n](CBoxPresentation* p) { n += p->IsSelected() ? 1 : 0; });
    return n;
}

void CBoxPresentations::CollectSelected(std::vector<CBoxPresentation*>& list) const
{
    forEach([&list](CBoxPresentation* p) {
        if (p->IsSelected())
            list.push_back(p);
    });
}

CBoxPresentation* CBoxPresentations::FindByBlock(const IBlock* block) const
{
    CBoxPresentation* found = nullptr;
    forEach([&](CBoxPresentation* p) {
        if (!found && p->GetBlock() == block)
            found = p;
    });
    return found;
}

int CBoxPresentations::IndexOf(const CBoxPresentation* presentation) const
{
    for (int i = 0; i < Size(); ++i)
        if (GetAt(i) == presentation)
            return i;
    return -1;
}

bool CBoxPresentations::NeedsRelabel() const
{
    for (const std::unique_ptr<CBoxPresentation>& item : m_items)
        if (!item->IsLabelValid())
            return true;
    return false;
}

int CBoxPresentations::IndexOfLabelNumber(int number)
{
    for (int i = 0; i < Size(); ++i)
        if (GetAt(i)->GetLabelNumber() == number)
            return i;
    return -1;
}
