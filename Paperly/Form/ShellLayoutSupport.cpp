#include "ShellLayoutSupport.h"

#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormListBlock.h"
#include "FormNumberBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormTextBlock.h"
#include "FormatInfo.h"
#include "QwMessages.h"

#include "ERRORS.h"

using namespace NObj;

namespace {

struct CBlockKind {
    int kind;
    CShellBlock* (*create)();
    // None: the kind has no generated names.
    const CMessage* prototypeName;
    // What a field of the kind starts with on a page, beyond the source's attributes.
    void (*setUp)(CShellBlock* block);
};

template <class T>
CShellBlock* createBlock()
{
    return new T;
}

// A date or number field is one line of text.
void oneRow(CShellBlock* block)
{
    auto* format = dynamic_cast<IFormatInfo*>(block);
    format->SetHasMultipleRows(0);
    format->SetRowsCount(1);
}

void rightAlignedRow(CShellBlock* block)
{
    dynamic_cast<IFormatInfo*>(block)->SetHorizontalAlignment(ALIGN_RIGHT);
    oneRow(block);
}

const CBlockKind blockKinds[] = {
    {BLOCK_TEXT, &createBlock<CFormTextBlock>, &MSG_QW_TEXT_BLOCK_PROTOTYPE_NAME, nullptr},
    {BLOCK_LIST, &createBlock<CFormListBlock>, nullptr, nullptr},
    {BLOCK_DATE, &createBlock<CFormDateBlock>, &MSG_QW_DATE_BLOCK_PROTOTYPE_NAME, &oneRow},
    {BLOCK_CHECKMARK, &createBlock<CFormCheckmarkBlock>, &MSG_QW_CHECKMARK_BLOCK_PROTOTYPE_NAME, nullptr},
    {BLOCK_RADIO_GROUP, &createBlock<CFormRadioGroupBlock>, &MSG_QW_RADIOGROUP_BLOCK_PROTOTYPE_NAME, nullptr},
    {BLOCK_NUMBER, &createBlock<CFormNumberBlock>, &MSG_QW_NUMBER_BLOCK_PROTOTYPE_NAME, &rightAlignedRow},
};

const CBlockKind* findKind(int kind)
{
    for (const CBlockKind& entry : blockKinds)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

CShellLayoutSupport* theSupport()
{
    // Released when the program ends.
    static CPtr<CShellLayoutSupport> instance = new CShellLayoutSupport;
    return instance;
}

IObject* createSupport()
{
    return theSupport();
}

CObjectClassRegistration<CShellLayoutSupport> registerSupport(u"ShellLayoutSupport", &createSupport);

} // namespace

CPtr<CShellBlock> CreateBlockOfKind(int kind, IObject* source)
{
    const CBlockKind* entry = findKind(kind);
    if (!NOBJ_ASSERT(entry != nullptr))
        return nullptr;
    CPtr<CShellBlock> block = entry->create();
    if (source)
        block->CopyAttributes(source);
    if (entry->setUp)
        entry->setUp(block);
    return block;
}

bool BlockKindIsKnown(int kind)
{
    return findKind(kind) != nullptr;
}

const CMessage* BlockPrototypeName(int kind)
{
    const CBlockKind* entry = findKind(kind);
    return entry ? entry->prototypeName : nullptr;
}

CPtr<IBlock> CShellLayoutSupport::CreateBlock(int kind, IObject* source)
{
    return CPtr<IBlock>(CreateBlockOfKind(kind, source).Get());
}

CPtr<ILayout> CShellLayoutSupport::CreateLayout(CSize size, int resolution)
{
    CPtr<IObject> object = DoCreateObject(u"Layout");
    CPtr<ILayout> layout = dynamic_cast<ILayout*>(object.Get());
    if (!NOBJ_ASSERT(layout != nullptr))
        return nullptr;
    layout->SetPageSize(size);
    layout->SetResolution(resolution);
    layout->m_layoutVersion = 0;
    return layout;
}
