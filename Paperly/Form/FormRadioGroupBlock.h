#pragma once
// The radio-group field: joins the checkmarks whose centres lie in its box;
// its value is the position of the one marked member.

#include "FormBlockBase.h"
#include "FormCheckmarkBlock.h"

class IFormRadioGroupBlock : public virtual NObj::IObject {
public:
    // Appends the checkmark unless it is a member, makes it refer to this
    // group and sorts the members by their positions in the field collection.
    virtual void AddItem(IFormCheckmarkBlock* checkmark) = 0;
    // No member is left, and none refers to this group.
    virtual void ClearItems() = 0;
    virtual int GetItemCount() const = 0;
    // index from 0 in member order.
    virtual IFormCheckmarkBlock* GetItem(int index) const = 0;
    // -1 none marked (or no members), 1 to n the one marked, -2 several.
    virtual int GetValue() const = 0;
    // Drops the members that left the owner's collection and sorts the rest
    // by their present positions.
    virtual void RefreshItems() = 0;
};

enum : int {
    RADIOGROUP_NONE_MARKED = -1,
    RADIOGROUP_SEVERAL_MARKED = -2,
};

class CFormRadioGroupBlock : public CShellBlock, public IFormRadioGroupBlock {
public:
    using CShellBlock::Serialize;

    explicit CFormRadioGroupBlock(int kind = BLOCK_RADIO_GROUP) : CShellBlock(kind) {}
    ~CFormRadioGroupBlock() override;

    void AddItem(IFormCheckmarkBlock* checkmark) override;
    void ClearItems() override;
    int GetItemCount() const override { return m_items.Size(); }
    IFormCheckmarkBlock* GetItem(int index) const override { return m_items[index].checkmark; }
    int GetValue() const override;
    void RefreshItems() override;

    void Check(CStrings& messages) const override;
    NObj::CUnicodeString GetText() const override;
    // "-1" clears every member, "1" to the member count marks that one
    // alone, in one undo step; anything else is refused.
    bool SetText(const NObj::CUnicodeString& text, int flag) override;
    void CopyValue(NObj::IObject*) override {}
    void ClearValue() override;
    bool IsEmpty() const override;
    NObj::CUnicodeString GetFieldDefXml() const override;

private:
    struct CItem {
        // Counted, so that a member deleted from the page stays readable
        // until the collection takes it out of the group.
        NObj::CPtr<CFormCheckmarkBlock> checkmark;
        int key;
    };

    int keyOf(const CFormCheckmarkBlock* checkmark) const;
    void sortItems();

    NObj::CArray<CItem> m_items;
};

// Adds the checkmark of that name, as a form file lists a group's members;
// a name that is missing or names another kind of field is bad form data.
void AddRadioGroupItemByName(IBlocks* blocks, IFormRadioGroupBlock* group, const NObj::CUnicodeString& name);
