#pragma once
// The ordered fields of one page layout: insertion of copies, deletion and
// reordering with undo, look-up by name and identity, generated names, radio
// group membership and the fields' part of the form stream.

#include "FormBlockBase.h"
#include "Layout.h"
#include "NotifyImpl.h"
#include "Permutation.h"
#include "Undo.h"

#include "Map.h"

#include <cstdint>

// Fields are keyed by identity.
uint32_t HashKey(const CShellBlock* block);

class CShellBlocks : public IBlocks,
                     public CNotifySourceImpl<INotifySource<IBlocksNotification>>,
                     public CUndoableImpl {
public:
    // The owner is given to every field the collection holds.
    explicit CShellBlocks(ILayout* owner);

    int Size() const override { return m_blocks.Size(); }
    IBlock* GetAt(int i) const override { return m_blocks[i]; }
    CShellBlock* GetBlock(int i) const { return m_blocks[i]; }
    IBlock* InsertCopy(IBlock* prototype, int position) override;
    // A wrong length or an order that is not a permutation is an internal
    // error and changes nothing.
    void Renumber(const NObj::CArray<int>& order) override;
    void Move(int from, int to) override;
    void Delete(int i) override;
    // One undo step restores every field.
    void DeleteAll() override;
    int FindByName(const NObj::CUnicodeString& name) const override;
    int IndexOf(const IBlock* block) const override;
    // Kind 1 and unknown kinds have no prototype name: internal error.
    NObj::CUnicodeString MakeUniqueName(int kind) override;
    void UpdateRadioGroups() override;
    void NotifyBlockGeometryChanged(IBlock* block) override;
    void NotifyBlockValueChanged(IBlock* block) override;

    // Passes the stack on to every field.
    void SetUndoStack(IUndoStack* stack) override;
    // Loading needs a collection without undo stack and sinks.
    void Serialize(NObj::CArchive& archive) override;

    // Raw insertion: owner and position set, undo recorded, nothing sent.
    void InsertBlock(CShellBlock* block, int position);
    // Puts back a deleted field, as undoing the delete does.
    void Reinsert(CShellBlock* block, int position);

    // The owner is going away: neither the collection nor a field may refer to it.
    void DetachOwner();

private:
    bool nameExists(const NObj::CUnicodeString& name) const { return FindByName(name) >= 0; }
    void setPosition(const CShellBlock* block, int position);
    void reindexFrom(int position);
    // Drops members that left the page and re-sorts every group.
    void refreshRadioGroups();

    ILayout* m_owner;
    NObj::CArray<NObj::CPtr<CShellBlock>> m_blocks;
    NObj::CMap<const CShellBlock*, int> m_positions;
    int32_t m_nameCounters[6] = {};
};

// Undoing an insertion deletes the field again.
class CShellBlockInsertUndoEvent : public IUndoEvent {
public:
    CShellBlockInsertUndoEvent(CShellBlocks* blocks, int position) : m_blocks(blocks), m_position(position) {}
    void Apply() override { m_blocks->Delete(m_position); }
    bool Merge(IUndoEvent*, bool, IUndoEvent*&) override { return false; }

private:
    NObj::CPtr<CShellBlocks> m_blocks;
    int m_position;
};

// Undoing a deletion puts the field back where it was.
class CShellBlockDeleteUndoEvent : public IUndoEvent {
public:
    CShellBlockDeleteUndoEvent(CShellBlocks* blocks, CShellBlock* block, int position)
        : m_blocks(blocks), m_block(block), m_position(position)
    {
    }
    void Apply() override;
    bool Merge(IUndoEvent*, bool, IUndoEvent*&) override { return false; }

private:
    NObj::CPtr<CShellBlocks> m_blocks;
    NObj::CPtr<CShellBlock> m_block;
    int m_position;
};

// The order applied; undoing applies its inverse. Later reorderings of the
// same collection merge into one order.
class CShellBlocksRenumberingUndoEvent : public IUndoEvent {
public:
    CShellBlocksRenumberingUndoEvent(CShellBlocks* blocks, const NObj::CArray<int>& order)
        : m_blocks(blocks), m_order(order)
    {
    }
    void Apply() override;
    bool Merge(IUndoEvent* later, bool continuesGroup, IUndoEvent*& merged) override;

private:
    NObj::CPtr<CShellBlocks> m_blocks;
    CPermutation m_order;
};
