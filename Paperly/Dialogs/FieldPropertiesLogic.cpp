#include "FieldPropertiesLogic.h"

#include "DialogMessages.h"
#include "FontHeight.h"
#include "ViewMessages.h"

#include <algorithm>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_HA_LEFT(u"MSG_QW_HA_LEFT", 0);
CMessage MSG_QW_HA_CENTER(u"MSG_QW_HA_CENTER", 0);
CMessage MSG_QW_HA_RIGHT(u"MSG_QW_HA_RIGHT", 0);
CMessage MSG_QW_HA_TOP(u"MSG_QW_HA_TOP", 0);
CMessage MSG_QW_HA_BASELINE(u"MSG_QW_HA_BASELINE", 0);
CMessage MSG_QW_HA_BOTTOM(u"MSG_QW_HA_BOTTOM", 0);

// The vertical "Center" stores the baseline: that is what the fields draw.
const CAlignmentItem kHorizontalAlignments[3] = {
    {TA_LEFT, &MSG_QW_HA_LEFT}, {TA_CENTER, &MSG_QW_HA_CENTER}, {TA_RIGHT, &MSG_QW_HA_RIGHT}};
const CAlignmentItem kVerticalAlignments[3] = {
    {TA_TOP, &MSG_QW_HA_TOP}, {TA_BASELINE, &MSG_QW_HA_BASELINE}, {TA_BOTTOM, &MSG_QW_HA_BOTTOM}};

namespace {

constexpr int kText = 1, kDate = 2, kCheckmark = 4, kNumber = 8, kRadioGroup = 16;
constexpr int kMinPoints = 4, kMaxPoints = 120;

std::vector<TFieldPage> PagesFor(int kinds, const CPropertyMask& common)
{
    std::vector<TFieldPage> pages{fieldPageGeneral};
    if (common.Test(PROP_ONE_FIELD) && kinds == kRadioGroup)
        pages.push_back(fieldPageRadioGroup);
    const bool formatted = !(kinds & kCheckmark) && (kinds & (kText | kDate | kNumber));
    if (formatted) {
        pages.push_back(fieldPageFormat);
        pages.push_back(fieldPageMarking);
        if (kinds & (kText | kNumber))
            pages.push_back(fieldPageList);
    }
    if (kinds == kDate)
        pages.push_back(fieldPageDate);
    if (kinds == kNumber)
        pages.push_back(fieldPageNumber);
    if (kinds == kCheckmark)
        pages.push_back(fieldPageCheckmark);
    if (kinds != 0 && kinds != kCheckmark)
        pages.push_back(fieldPageCheck);
    return pages;
}

CUnicodeString LowerCase(CUnicodeString text)
{
    text.MakeLower();
    return text;
}

} // namespace

CPagesUpdate PlanPagesUpdate(const CPagesState& state)
{
    CPagesUpdate update;
    update.nothingSelected = state.kinds == 0;
    update.buttonsEnabled = !update.nothingSelected && !(state.present == state.locked);
    if (state.kinds != 0 && state.kinds == state.builtKinds) {
        update.refreshActiveOnly = true;
        return update;
    }
    // With nothing selected only the general page is left to come back to.
    update.reactivate = update.nothingSelected ? fieldPageGeneral : state.active;
    update.pages = PagesFor(state.kinds, state.common);
    return update;
}

CUnicodeString KindText(int kinds)
{
    switch (kinds) {
    case kText:
        return MSG_QW_BT_TEXT.UnicodeStr();
    case kDate:
        return MSG_QW_BT_DATE.UnicodeStr();
    case kCheckmark:
        return MSG_QW_BT_CHECKMARK.UnicodeStr();
    case kNumber:
        return MSG_QW_BT_NUMBER.UnicodeStr();
    case kRadioGroup:
        return MSG_QW_BT_RADIOGROUP.UnicodeStr();
    default:
        return CUnicodeString();
    }
}

const CMessage* FieldNameProblem(const CUnicodeString& newName, const CUnicodeString& oldName,
                                 const CStrings& pageFieldNames)
{
    if (newName.IsEmpty() && !oldName.IsEmpty())
        return &MSG_QW_EMPTY_BLOCK_NAME;
    const CUnicodeString lowered = LowerCase(newName);
    if (lowered == LowerCase(oldName))
        return nullptr;
    for (const CUnicodeString& name : pageFieldNames)
        if (LowerCase(name) == lowered)
            return &MSG_QW_DUPLICATED_BLOCK_NAME;
    return nullptr;
}

const CPropertyMask& FontProperties()
{
    static const CPropertyMask mask =
        PropertyMask({PROP_FONT_NAME, PROP_FONT_SIZE, PROP_BOLD, PROP_ITALIC, PROP_UNDERLINE, PROP_STRIKEOUT});
    return mask;
}

CLogFont FontFromContext(const CFormatContext& context, int dpi)
{
    const CPropertyMask& common = context.uniform;
    CLogFont font;
    if (common.Test(PROP_FONT_NAME))
        font.faceName = CutFaceName(context.fontName);
    if (common.Test(PROP_FONT_SIZE))
        font.height = PointsToPixels(context.fontSize, dpi, NObj::rational(1, 1));
    if (common.Test(PROP_BOLD))
        font.weight = context.bold ? 700 : 400;
    font.italic = common.Test(PROP_ITALIC) && context.italic;
    font.underline = common.Test(PROP_UNDERLINE) && context.underline;
    font.strikeOut = common.Test(PROP_STRIKEOUT) && context.strikeOut;
    return font;
}

void FontToContext(const CLogFont& font, const CPropertyMask& fontMask, CFormatContext& context, int dpi)
{
    context.uniform.Add(fontMask);
    const CPropertyMask& common = context.uniform;
    if (common.Test(PROP_FONT_NAME))
        context.fontName = font.faceName;
    if (common.Test(PROP_FONT_SIZE))
        context.fontSize = PixelsToPoints(font.height, dpi, NObj::rational(1, 1));
    if (common.Test(PROP_BOLD))
        context.bold = font.weight >= 600 ? 1 : 0;
    if (common.Test(PROP_ITALIC))
        context.italic = font.italic ? 1 : 0;
    if (common.Test(PROP_UNDERLINE))
        context.underline = font.underline ? 1 : 0;
    if (common.Test(PROP_STRIKEOUT))
        context.strikeOut = font.strikeOut ? 1 : 0;
}

CUnicodeString FontDescription(const CLogFont& font, const CPropertyMask& fontMask, int dpi)
{
    CUnicodeString text;
    const auto add = [&text](const CUnicodeString& part) {
        if (!text.IsEmpty())
            text += u", ";
        text += part;
    };
    if (fontMask.Test(PROP_FONT_NAME))
        add(font.faceName);
    if (fontMask.Test(PROP_FONT_SIZE))
        add(NObj::UnicodeStr(PixelsToPoints(font.height, dpi, NObj::rational(1, 1))) + u" pt");
    if (font.weight > 599)
        add(u"Bold");
    if (font.italic)
        add(u"Italic");
    if (font.underline)
        add(u"Underline");
    if (font.strikeOut)
        add(u"StrikeOut");
    return text;
}

CChosenFont MergeChosenFont(const CLogFont& pageFont, const CPropertyMask& fontMask, const CLogFont& shown,
                            const CLogFont& chosen, int dpi)
{
    CChosenFont result{pageFont, fontMask};
    const auto take = [&](int bit, bool changed, auto apply) {
        if (result.mask.Test(bit) || changed) {
            apply();
            result.mask.Set(bit);
        }
    };
    take(PROP_FONT_NAME, chosen.faceName != shown.faceName, [&] { result.font.faceName = CutFaceName(chosen.faceName); });
    take(PROP_FONT_SIZE, chosen.height != shown.height, [&] {
        const int points = std::clamp(PixelsToPoints(chosen.height, dpi, NObj::rational(1, 1)), kMinPoints, kMaxPoints);
        result.font.height = PointsToPixels(points, dpi, NObj::rational(1, 1));
    });
    take(PROP_BOLD, (chosen.weight >= 600) != (shown.weight >= 600),
         [&] { result.font.weight = chosen.weight >= 600 ? 700 : 400; });
    take(PROP_ITALIC, chosen.italic != shown.italic, [&] { result.font.italic = chosen.italic; });
    take(PROP_UNDERLINE, chosen.underline != shown.underline, [&] { result.font.underline = chosen.underline; });
    take(PROP_STRIKEOUT, chosen.strikeOut != shown.strikeOut, [&] { result.font.strikeOut = chosen.strikeOut; });
    return result;
}
