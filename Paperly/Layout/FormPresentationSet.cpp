#include "FormPresentations.h"

#include "BoxView.h"
#include "RenderSystem.h"

#include "FormBlockBase.h"
#include "FormCheckmarkBlock.h"
#include "FormRadioGroupBlock.h"
#include "Layout.h"
#include "ShellLayoutSupport.h"
#include "Undo.h"

#include "ERRORS.h"

#include <memory>

using NObj::CUnicodeString;

namespace {

bool TakesPartInRadioGroups(const IBlock* block)
{
    return block && (block->GetKind() == BLOCK_CHECKMARK || block->GetKind() == BLOCK_RADIO_GROUP);
}

} // namespace

CFormPresentations::CFormPresentations(CRenderSystem* render, IBlocks* blocks) : CBoxPresentations(render, blocks)
{
    if (!blocks)
        return;
    const bool shown = view() != nullptr;
    for (int i = 0; i < blocks->Size(); ++i) {
        CreatePresentation(blocks->GetAt(i), i);
        // The flag is the field's: a render for printing must not clear what
        // the screen shows.
        if (shown)
            GetAt(i)->SetSelected(false);
    }
}

void CFormPresentations::CreatePresentation(IBlock* block, int index)
{
    std::unique_ptr<CBoxPresentation> made;
    switch (block ? block->GetKind() : -1) {
    case BLOCK_TEXT:
        made = std::make_unique<CFormTextPresentation>(this, block);
        break;
    case BLOCK_DATE:
        made = std::make_unique<CFormDatePresentation>(this, block);
        break;
    case BLOCK_CHECKMARK:
        made = std::make_unique<CFormCheckmarkPresentation>(this, block);
        break;
    case BLOCK_RADIO_GROUP:
        made = std::make_unique<CFormRadioGroupPresentation>(this, block);
        break;
    case BLOCK_NUMBER:
        made = std::make_unique<CFormNumberPresentation>(this, block);
        break;
    default:
        NOBJ_ASSERT(!"a field kind without a box");
        return;
    }
    CBoxPresentation* presentation = made.get();
    insert(std::move(made), index);
    presentation->Invalidate();
}

void CFormPresentations::updateRadioGroups(const IBlock* block)
{
    if (!block || TakesPartInRadioGroups(block))
        GetBlocks()->UpdateRadioGroups();
}

void CFormPresentations::OnBlockInserted(IBlocks* blocks, int index)
{
    CBoxPresentations::OnBlockInserted(blocks, index);
    if (index >= 0 && index < blocks->Size())
        updateRadioGroups(blocks->GetAt(index));
}

void CFormPresentations::OnBlockDeleted(IBlocks* blocks, int index, IBlock* block)
{
    CBoxPresentations::OnBlockDeleted(blocks, index, block);
    updateRadioGroups(block);
}

void CFormPresentations::OnBlocksRenumbered(IBlocks* blocks, const NObj::CArray<int>& order)
{
    CBoxPresentations::OnBlocksRenumbered(blocks, order);
    updateRadioGroups(nullptr);
}

void CFormPresentations::OnBlockGeometryChanged(IBlock* block)
{
    if (TakesPartInRadioGroups(block))
        updateRadioGroups(block);
}

void CFormPresentations::OnBlockValueChanged(IBlock* block)
{
    auto* checkmark = dynamic_cast<IFormCheckmarkBlock*>(block);
    IFormRadioGroupBlock* group = checkmark ? checkmark->GetRadioGroup() : nullptr;
    if (!group)
        return;
    if (checkmark->GetChecked())
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (IFormCheckmarkBlock* other = group->GetItem(i); other && other != checkmark)
                other->SetChecked(0);
    if (CBoxPresentation* shown = FindByBlock(dynamic_cast<IBlock*>(group)))
        shown->Invalidate();
}

void CFormPresentations::Relabel()
{
    if (!NeedsRelabel())
        return;
    for (int i = 1; i <= Size(); ++i) {
        const CUnicodeString name = GetAt(i - 1)->GetBlock()->GetName();
        CUnicodeString text;
        if (name.IsEmpty())
            text = NObj::UnicodeStr(i);
        else
            text = NObj::UnicodeStr(i) + CUnicodeString(u" - ") + name;
        GetAt(i - 1)->SetLabel(i, text);
    }
}

bool CFormPresentations::IsDesignMode() const
{
    const IBoxView* v = view();
    return v && v->GetDocumentMode() == 1;
}

void CFormPresentations::ChangeSelectedBlocksKind(int kind)
{
    IUndoStack* stack = GetUndoStack();
    if (stack)
        stack->BeginGroup();
    const CUndoGroupGuard group(stack);
    for (int i = 0; i < Size(); ++i) {
        if (GetAt(i)->IsSelected())
            ReplaceBlockKind(i, kind);
        if (auto* children = dynamic_cast<CFormPresentations*>(GetAt(i)->GetChildren()))
            children->ChangeSelectedBlocksKind(kind);
    }
}

void CFormPresentations::ReplaceBlockKind(int index, int kind)
{
    if (!NOBJ_ASSERT(index >= 0 && index < Size()))
        return;
    CBoxPresentation* old = GetAt(index);
    IBlock* oldBlock = old->GetBlock();
    if (oldBlock->GetKind() == kind)
        return;
    const NObj::CPtr<IShellLayoutSupport> support = NObj::CreateObject<IShellLayoutSupport>(u"ShellLayoutSupport");
    if (!NOBJ_ASSERT(support != nullptr))
        return;
    const NObj::CPtr<IBlock> made = support->CreateBlock(kind, oldBlock);
    if (!NOBJ_ASSERT(made != nullptr))
        return;
    NObj::CArray<NObj::CRect> regions;
    regions.Add(old->GetBoundRect());
    made->SetRegions(regions);
    made->SetId(oldBlock->GetId());
    // The old field stays alive until the new one is in its place.
    const NObj::CPtr<IBlock> keep = oldBlock;
    IBlocks* blocks = GetBlocks();
    blocks->Delete(index);
    blocks->InsertCopy(made, index);
    if (IBoxView* v = view())
        v->OnBlockChanged();
}
