#include "FormRadioGroupBlock.h"

#include "QwMessages.h"
#include "xmlSup.h"

#include "Exceptions.h"

#include <algorithm>

using namespace NObj;

CFormRadioGroupBlock::~CFormRadioGroupBlock()
{
    ClearItems();
}

int CFormRadioGroupBlock::keyOf(const CFormCheckmarkBlock* checkmark) const
{
    IBlocks* blocks = ownerBlocks();
    return blocks ? blocks->IndexOf(checkmark) : -1;
}

void CFormRadioGroupBlock::sortItems()
{
    for (CItem& item : m_items)
        item.key = keyOf(item.checkmark);
    std::stable_sort(m_items.begin(), m_items.end(), [](const CItem& a, const CItem& b) { return a.key < b.key; });
}

void CFormRadioGroupBlock::AddItem(IFormCheckmarkBlock* checkmark)
{
    auto* member = dynamic_cast<CFormCheckmarkBlock*>(checkmark);
    NOBJ_ASSERT(member != nullptr);
    for (const CItem& item : m_items)
        if (item.checkmark == member)
            return;
    m_items.Add(CItem{member, -1});
    member->SetRadioGroup(this);
    sortItems();
}

void CFormRadioGroupBlock::ClearItems()
{
    for (CItem& item : m_items)
        if (item.checkmark->GetRadioGroup() == this)
            item.checkmark->SetRadioGroup(nullptr);
    m_items.DeleteAll();
}

void CFormRadioGroupBlock::RefreshItems()
{
    IBlocks* blocks = ownerBlocks();
    for (int i = 0; i < m_items.Size(); ++i) {
        CFormCheckmarkBlock* checkmark = m_items[i].checkmark;
        if (!blocks || blocks->IndexOf(checkmark) < 0) {
            if (checkmark->GetRadioGroup() == this)
                checkmark->SetRadioGroup(nullptr);
            m_items.DeleteAt(i--);
        }
    }
    sortItems();
}

int CFormRadioGroupBlock::GetValue() const
{
    int value = RADIOGROUP_NONE_MARKED;
    for (int i = 0; i < m_items.Size(); ++i) {
        if (!m_items[i].checkmark->GetChecked())
            continue;
        if (value != RADIOGROUP_NONE_MARKED)
            return RADIOGROUP_SEVERAL_MARKED;
        value = i + 1;
    }
    return value;
}

void CFormRadioGroupBlock::Check(CStrings& messages) const
{
    CShellBlock::Check(messages);
    if (GetValue() == RADIOGROUP_SEVERAL_MARKED)
        messages.Add(MSG_QW_RADIOGROUP_HAS_MULTIPLE_SELECTION.UnicodeStr());
}

CUnicodeString CFormRadioGroupBlock::GetText() const
{
    return UnicodeStr(GetValue());
}

bool CFormRadioGroupBlock::SetText(const CUnicodeString& text, int)
{
    IUndoStack* stack = GetUndoStack();
    if (stack)
        stack->BeginGroup();
    CUndoGroupGuard group(stack);
    int number = 0;
    if (!text.Value(number))
        return false;
    if (number != RADIOGROUP_NONE_MARKED && (number < 1 || number > m_items.Size()))
        return false;
    // The members may change while they are set: work on a copy.
    const CArray<CItem> items = m_items;
    for (int i = 0; i < items.Size(); ++i)
        items[i].checkmark->SetChecked(i + 1 == number);
    return true;
}

void CFormRadioGroupBlock::ClearValue()
{
    const CArray<CItem> items = m_items;
    for (const CItem& item : items)
        item.checkmark->SetChecked(0);
}

bool CFormRadioGroupBlock::IsEmpty() const
{
    return GetValue() == RADIOGROUP_NONE_MARKED;
}

CUnicodeString CFormRadioGroupBlock::GetFieldDefXml() const
{
    const CUnicodeString items(u"RadiogroupItems");
    CUnicodeString xml = CShellBlock::GetFieldDefXml() + XmlOpenTag(items, true);
    for (const CItem& item : m_items)
        xml += XmlTextElement(CUnicodeString(u"RadiogroupItem"), item.checkmark->GetName());
    return xml + XmlCloseTag(items, true);
}

void AddRadioGroupItemByName(IBlocks* blocks, IFormRadioGroupBlock* group, const CUnicodeString& name)
{
    const int position = blocks->FindByName(name);
    auto* checkmark = position < 0 ? nullptr : dynamic_cast<IFormCheckmarkBlock*>(blocks->GetAt(position));
    if (!checkmark) {
        GenerateCheck(ERR_QW_INVALID_FORM_DATA);
        return;
    }
    group->AddItem(checkmark);
}
