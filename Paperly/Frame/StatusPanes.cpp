#include "StatusPanes.h"

#include "ViewMessages.h"

#include "ERRORS.h"

using NObj::CUnicodeString;

CUnicodeString HintPaneText(int mode, const CUnicodeString& toolPrompt, const IBlock* anchor)
{
    if (mode == 1)
        return toolPrompt;
    return anchor ? anchor->GetStatusText() : CUnicodeString();
}

namespace {

const NObj::CMessage* KindName(int kind)
{
    switch (kind) {
    case BLOCK_TEXT: return &MSG_QW_BT_TEXT;
    case BLOCK_DATE: return &MSG_QW_BT_DATE;
    case BLOCK_CHECKMARK: return &MSG_QW_BT_CHECKMARK;
    case BLOCK_RADIO_GROUP: return &MSG_QW_BT_RADIOGROUP;
    case BLOCK_NUMBER: return &MSG_QW_BT_NUMBER;
    default: return nullptr;
    }
}

} // namespace

CUnicodeString FieldPaneText(const IBlock* anchor, const CUnicodeString& label)
{
    if (!anchor)
        return CUnicodeString();
    CUnicodeString binding = anchor->GetSettingName();
    if (!binding.IsEmpty())
        binding = u"[" + binding + u"]";
    const NObj::CMessage* kind = KindName(anchor->GetKind());
    if (!NOBJ_ASSERT(kind != nullptr))
        return CUnicodeString();
    return CUnicodeString::Sprintf(u"%s: %s %s", kind->UnicodeStr(), label, binding);
}

CUnicodeString GetColorClassName(int colourClass)
{
    switch (colourClass) {
    case 0: return MSG_QW_BW.UnicodeStr();
    case 1: return MSG_QW_GRAY.UnicodeStr();
    case 2: return MSG_QW_COLOR.UnicodeStr();
    default: NOBJ_ASSERT(!"unknown colour class"); return CUnicodeString();
    }
}

CUnicodeString ImagePaneText(const CPageImageInfo& info)
{
    if (!info.shown)
        return MSG_QW_NO_IMAGE_INFO.UnicodeStr();
    const CUnicodeString size = NObj::UnicodeStr(info.size.cx) + u"x" + NObj::UnicodeStr(info.size.cy);
    switch (info.sourceKind) {
    case 0: return MSG_QW_IMAGE_INFO.SubstParam(size, u"...", MSG_QW_EMF.UnicodeStr());
    case 1:
        return MSG_QW_IMAGE_INFO.SubstParam(size, NObj::UnicodeStr(info.resolution),
                                            GetColorClassName(info.colourClass));
    default: NOBJ_ASSERT(!"unknown image source kind"); return CUnicodeString();
    }
}
