#include "ShellBlocks.h"

#include "FormRadioGroupBlock.h"
#include "ShellLayoutSupport.h"

#include "Archive.h"

#include <cstddef>

using namespace NObj;

uint32_t HashKey(const CShellBlock* block)
{
    // Objects are at least 16-byte aligned: the low bits say nothing.
    const auto address = reinterpret_cast<std::uintptr_t>(block) >> 4;
    return static_cast<uint32_t>(address ^ (address >> 32));
}

namespace {

// Every grouped operation is one group on the stack, also when it changes
// nothing.
CUndoGroupGuard openGroup(IUndoStack* stack)
{
    if (stack)
        stack->BeginGroup();
    return CUndoGroupGuard(stack);
}

} // namespace

CShellBlocks::CShellBlocks(ILayout* owner) : m_owner(owner), m_positions(UpperPrimeNumber(30)) {}

void CShellBlocks::setPosition(const CShellBlock* block, int position)
{
    if (int* known = m_positions.Find(block))
        *known = position;
    else
        m_positions.Add(block, position);
}

void CShellBlocks::reindexFrom(int position)
{
    for (int i = position; i < m_blocks.Size(); ++i)
        setPosition(m_blocks[i], i);
}

void CShellBlocks::InsertBlock(CShellBlock* block, int position)
{
    m_blocks.InsertAt(CPtr<CShellBlock>(block), position);
    block->SetOwner(m_owner);
    reindexFrom(position);
    if (IUndoStack* stack = GetUndoStack())
        stack->AddEvent(new CShellBlockInsertUndoEvent(this, position));
}

IBlock* CShellBlocks::InsertCopy(IBlock* prototype, int position)
{
    CUndoGroupGuard group = openGroup(GetUndoStack());
    CPtr<CShellBlock> block = CreateBlockOfKind(prototype->GetKind(), m_owner);
    InsertBlock(block, position);
    CopyObject(prototype, block);
    if (block->GetName().IsEmpty())
        block->SetName(MakeUniqueName(block->GetKind()));
    block->SetUndoStack(GetUndoStack());
    // Another field in between changes no group: its members keep their order.
    if (block->GetKind() == BLOCK_CHECKMARK || block->GetKind() == BLOCK_RADIO_GROUP)
        refreshRadioGroups();
    Notify(&IBlocksNotification::OnBlockInserted, this, position);
    return block;
}

void CShellBlocks::Reinsert(CShellBlock* block, int position)
{
    CUndoGroupGuard group = openGroup(GetUndoStack());
    InsertBlock(block, position);
    // A checkmark or group coming back takes its place in the groups again.
    if (block->GetKind() == BLOCK_CHECKMARK || block->GetKind() == BLOCK_RADIO_GROUP)
        UpdateRadioGroups();
    Notify(&IBlocksNotification::OnBlockInserted, this, position);
}

void CShellBlocks::Delete(int i)
{
    CUndoGroupGuard group = openGroup(GetUndoStack());
    CPtr<CShellBlock> block = m_blocks[i];
    m_blocks.DeleteAt(i);
    m_positions.Remove(block);
    reindexFrom(i);
    block->SetOwner(nullptr);
    // No group may keep a member that left the page, nor a member refer to a
    // group that did.
    if (auto* radioGroup = dynamic_cast<IFormRadioGroupBlock*>(block.Get()))
        radioGroup->ClearItems();
    refreshRadioGroups();
    if (IUndoStack* stack = GetUndoStack())
        stack->AddEvent(new CShellBlockDeleteUndoEvent(this, block, i));
    Notify(&IBlocksNotification::OnBlockDeleted, this, i, static_cast<IBlock*>(block.Get()));
}

void CShellBlocks::DeleteAll()
{
    CUndoGroupGuard group = openGroup(GetUndoStack());
    while (m_blocks.Size() > 0)
        Delete(m_blocks.Size() - 1);
}

void CShellBlocks::Renumber(const CArray<int>& order)
{
    CUndoGroupGuard group = openGroup(GetUndoStack());
    const int n = m_blocks.Size();
    if (!NOBJ_ASSERT(order.Size() == n) || n == 0)
        return;
    CPermutation work(order);
    if (work.IsIdentity())
        return;
    for (int start = 0; start < n; ++start) {
        // Carry the field at start round its cycle.
        CPtr<CShellBlock> carried = m_blocks[start];
        int from = start;
        while (work[from] != from) {
            const int to = work[from];
            CPtr<CShellBlock> displaced = m_blocks[to];
            m_blocks[to] = carried;
            setPosition(carried, to);
            work[from] = from;
            carried = displaced;
            from = to;
        }
    }
    NOBJ_ASSERT(work.IsIdentity());
    refreshRadioGroups();
    if (IUndoStack* stack = GetUndoStack())
        stack->AddEvent(new CShellBlocksRenumberingUndoEvent(this, order));
    Notify(&IBlocksNotification::OnBlocksRenumbered, this, order);
}

void CShellBlocks::Move(int from, int to)
{
    const int n = m_blocks.Size();
    if (!NOBJ_ASSERT(from >= 0 && from < n && to >= 0 && to < n) || from == to)
        return;
    Renumber(CPermutation(n, from, to));
}

int CShellBlocks::FindByName(const CUnicodeString& name) const
{
    CUnicodeString wanted = name;
    wanted.MakeLower();
    for (int i = 0; i < m_blocks.Size(); ++i) {
        CUnicodeString candidate = m_blocks[i]->GetName();
        candidate.MakeLower();
        if (candidate == wanted)
            return i;
    }
    return -1;
}

int CShellBlocks::IndexOf(const IBlock* block) const
{
    const int* position = m_positions.Find(dynamic_cast<const CShellBlock*>(block));
    return position ? *position : -1;
}

CUnicodeString CShellBlocks::MakeUniqueName(int kind)
{
    const CMessage* prototype = BlockPrototypeName(kind);
    if (!NOBJ_ASSERT(prototype != nullptr))
        return CUnicodeString();
    const CUnicodeString text = prototype->UnicodeStr();
    CUnicodeString candidate;
    do
        candidate = text + UnicodeStr(++m_nameCounters[kind]);
    while (nameExists(candidate));
    return candidate;
}

void CShellBlocks::UpdateRadioGroups()
{
    struct CCheckmark {
        IFormCheckmarkBlock* block;
        CPoint centre;
    };
    struct CGroup {
        IFormRadioGroupBlock* block;
        CRect box;
    };
    CArray<CCheckmark> checkmarks;
    CArray<CGroup> groups;
    CRegions regions;
    for (const CPtr<CShellBlock>& block : m_blocks) {
        block->GetRegions(regions);
        // A field without a box takes no part.
        if (block->GetKind() == BLOCK_CHECKMARK) {
            auto* checkmark = dynamic_cast<IFormCheckmarkBlock*>(block.Get());
            NOBJ_ASSERT(checkmark != nullptr);
            checkmark->SetRadioGroup(nullptr);
            if (regions.Size() > 0)
                checkmarks.Add(CCheckmark{checkmark, regions[0].CenterPoint()});
        } else if (block->GetKind() == BLOCK_RADIO_GROUP) {
            auto* group = dynamic_cast<IFormRadioGroupBlock*>(block.Get());
            NOBJ_ASSERT(group != nullptr);
            group->ClearItems();
            if (regions.Size() > 0)
                groups.Add(CGroup{group, regions[0]});
        }
    }
    for (const CCheckmark& checkmark : checkmarks) {
        for (const CGroup& group : groups) {
            if (group.box.PtInRect(checkmark.centre)) {
                group.block->AddItem(checkmark.block);
                break;
            }
        }
    }
}

void CShellBlocks::refreshRadioGroups()
{
    for (const CPtr<CShellBlock>& block : m_blocks)
        if (block->GetKind() == BLOCK_RADIO_GROUP)
            if (auto* group = dynamic_cast<IFormRadioGroupBlock*>(block.Get()))
                group->RefreshItems();
}

void CShellBlocks::DetachOwner()
{
    m_owner = nullptr;
    for (const CPtr<CShellBlock>& block : m_blocks)
        block->SetOwner(nullptr);
}

void CShellBlocks::NotifyBlockGeometryChanged(IBlock* block)
{
    Notify(&IBlocksNotification::OnBlockGeometryChanged, block);
}

void CShellBlocks::NotifyBlockValueChanged(IBlock* block)
{
    Notify(&IBlocksNotification::OnBlockValueChanged, block);
}

void CShellBlocks::SetUndoStack(IUndoStack* stack)
{
    CUndoableImpl::SetUndoStack(stack);
    for (const CPtr<CShellBlock>& block : m_blocks)
        block->SetUndoStack(stack);
}

void CShellBlocks::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(1);
    if (archive.IsLoading() && version > 1)
        archive.ThrowBadVersion();
    if (archive.IsLoading()) {
        NOBJ_ASSERT(GetUndoStack() == nullptr);
        NOBJ_ASSERT(SinkCount() == 0);
    }
    if (version >= 1)
        for (int32_t& counter : m_nameCounters)
            archive.SerializeSmallValue(counter);
    int count = m_blocks.Size();
    archive.SerializeSmallValue(count);
    if (archive.IsStoring()) {
        for (const CPtr<CShellBlock>& block : m_blocks)
            archive.WriteSmallValue(block->GetKind());
        for (const CPtr<CShellBlock>& block : m_blocks)
            block->Serialize(archive);
        return;
    }
    if (count < 0)
        archive.ThrowBadArchive();
    DeleteAll();
    for (int i = 0; i < count; ++i) {
        const int kind = archive.ReadSmallValue();
        // A kind this program does not know is a damaged stream.
        if (!BlockKindIsKnown(kind))
            archive.ThrowBadArchive();
        InsertBlock(CreateBlockOfKind(kind, nullptr), i);
    }
    for (const CPtr<CShellBlock>& block : m_blocks) {
        block->Serialize(archive);
        if (block->GetName().IsEmpty())
            block->SetName(MakeUniqueName(block->GetKind()));
    }
    UpdateRadioGroups();
}

void CShellBlockDeleteUndoEvent::Apply()
{
    CPtr<CShellBlock> block = std::move(m_block);
    m_blocks->Reinsert(block, m_position);
}

void CShellBlocksRenumberingUndoEvent::Apply()
{
    CPermutation inverse;
    inverse.SetInverse(m_order);
    m_blocks->Renumber(inverse);
}

bool CShellBlocksRenumberingUndoEvent::Merge(IUndoEvent* later, bool, IUndoEvent*& merged)
{
    auto* next = dynamic_cast<CShellBlocksRenumberingUndoEvent*>(later);
    if (!next || next->m_blocks != m_blocks || next->m_order.Size() != m_order.Size())
        return false;
    m_order.Compose(next->m_order);
    merged = this;
    return true;
}
