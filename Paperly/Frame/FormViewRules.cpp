/*
 * Decides what the form view permits and computes what its commands do, from the arguments and
 * constant tables alone; nothing is remembered between calls. A tool is checked against the form's
 * mode, and a field's kind and list-use mode then pick its in-place editor. The formatting
 * functions share CFormatContext, which the caller owns: the change functions write the new value
 * and its uniform bit there and return a CFormatChange telling what to apply to the fields.
 * HasFormatValue later reads the same state to say which command is checked.
 */
#include "FormViewRules.h"

#include "FormattedBlockBase.h"

#include "ERRORS.h"

using NObj::CRect;
using NObj::CSize;

bool IsToolAllowed(int tool, bool published, int mode, bool hasLayout)
{
    // Tested before the layout, so a published form outside filling mode keeps the selection tool
    // even with no layout.
    if (published && mode != 2)
        return tool == TOOL_SELECTION;
    if (!hasLayout)
        return false;
    if (mode == 1)
        return tool != TOOL_FIELD_EDITOR;
    return tool == TOOL_FIELD_EDITOR;
}

namespace {

// Text and number fields pick their editor by the list-use mode.
int ListUseMode(const IBlock* field)
{
    // The kind alone does not prove the list interface, hence the cast. A field without it counts
    // as LIST_DONT_USE, so ChooseEditor gives it the plain text editor.
    auto* list = dynamic_cast<const IFormListBlock*>(field);
    if (!NOBJ_ASSERT(list != nullptr))
        return LIST_DONT_USE;
    return list->GetUseListMode();
}

// Guards ListUseMode in the two queries below: a date or checkmark field stops here and never
// reaches its assertion.
bool HasListKind(const IBlock* field)
{
    return field->GetKind() == BLOCK_TEXT || field->GetKind() == BLOCK_NUMBER;
}

} // namespace

TEditorKind ChooseEditor(const IBlock* field, bool signedData)
{
    // The null test must stay first, because the conditions after it call into the field.
    if (!NOBJ_ASSERT(field != nullptr) || signedData || field->IsReadOnly())
        return editorNone;
    switch (field->GetKind()) {
    case BLOCK_TEXT:
    case BLOCK_NUMBER: return ListUseMode(field) != LIST_DONT_USE ? editorList : editorText;
    case BLOCK_DATE: return editorDate;
    case BLOCK_CHECKMARK: return editorCheckmark;
    default: return editorNone;
    }
}

bool IsTextEditorActive(const IBlock* activeField)
{
    return activeField && HasListKind(activeField) && ListUseMode(activeField) == LIST_DONT_USE;
}

bool IsListEditorActive(const IBlock* activeField)
{
    return activeField && HasListKind(activeField) && ListUseMode(activeField) == LIST_USE;
}

bool IsDateEditorActive(const IBlock* activeField)
{
    return activeField && activeField->GetKind() == BLOCK_DATE;
}

CRect AlignRect(int command, const CRect& R, const CRect& r, CSize page)
{
    // Work goes on in a copy so that a refused command can hand back r untouched.
    CRect moved = r;
    switch (command) {
    case 40040: moved.OffsetRect(R.left - r.left, 0); break;
    case 40041: moved.OffsetRect(R.right - r.right, 0); break;
    // Centres are halved separately in whole units. With R from 100 to 300 and r from 0 to 50 the
    // shift is 200 - 25 = 175, giving 175 to 225.
    case 40042: moved.OffsetRect((R.left + R.right) / 2 - (r.left + r.right) / 2, 0); break;
    case 40043: moved.OffsetRect(0, R.top - r.top); break;
    case 40044: moved.OffsetRect(0, R.bottom - r.bottom); break;
    case 40045: moved.OffsetRect(0, (R.top + R.bottom) / 2 - (r.top + r.bottom) / 2); break;
    // Sizing keeps the left and top edges and moves the opposite ones: left 30 with an anchor 120
    // wide gives right 150.
    case 40046: moved.right = moved.left + R.Width(); break;
    case 40047: moved.bottom = moved.top + R.Height(); break;
    case 40048:
        moved.right = moved.left + R.Width();
        moved.bottom = moved.top + R.Height();
        break;
    default: NOBJ_ASSERT(!"not an align command"); return r;
    }
    // The shifts below rely on this. A rectangle no larger than the page can be pushed in from one
    // edge without leaving by the other; on a page 600 wide, 550 to 650 becomes 500 to 600.
    if (!NOBJ_ASSERT(moved.Width() <= page.cx && moved.Height() <= page.cy))
        return r;
    if (moved.right > page.cx)
        moved.OffsetRect(page.cx - moved.right, 0);
    if (moved.left < 0)
        moved.OffsetRect(-moved.left, 0);
    if (moved.bottom > page.cy)
        moved.OffsetRect(0, page.cy - moved.bottom);
    if (moved.top < 0)
        moved.OffsetRect(0, -moved.top);
    return moved;
}

// Each step carries either a rotation or flags, the other being 0, so a combined effect needs two
// entries and their order matters.
std::vector<std::pair<int, int>> TransformSteps(int command)
{
    switch (command) {
    case 40100: return {{1, 0}};
    case 40101: return {{2, 0}};
    case 40102: return {{3, 0}};
    // Flag 2 flips about the vertical axis (the library's left-to-right
    // mirror); a horizontal flip is that mirror turned upside down.
    case 40103: return {{0, 2}};
    case 40104: return {{0, 2}, {3, 0}};
    case 40105: return {{0, 1}};
    default: NOBJ_ASSERT(!"not an image command"); return {};
    }
}

CScaleEntry ZoomChoiceOf(int command)
{
    switch (command) {
    case 40019: return {skPercent, 200};
    case 40020: return {skPercent, 150};
    case 40021: return {skPercent, 100};
    case 40022: return {skPercent, 75};
    case 40023: return {skPercent, 50};
    case 40024: return {skImageWidth, 0};
    case 40025: return {skImageHeight, 0};
    case 40026: return {skWholePage, 0};
    default: NOBJ_ASSERT(!"not a zoom command"); return {};
    }
}

bool IsZoomChoiceMarked(int command, int zoomMode, int percent)
{
    // The percent is ignored for the fitting modes, which carry 0 as their value. In percentage
    // mode at 73 no command is marked.
    const CScaleEntry choice = ZoomChoiceOf(command);
    return zoomMode == choice.kind && (choice.kind != skPercent || percent == choice.value);
}

void AppendScaleList(NObj::CArray<CScaleEntry>& list)
{
    // Relies on the eight ids being consecutive; a gap would run into the assertion in
    // ZoomChoiceOf. Pixel to pixel has no id there and is added by hand as the ninth entry.
    for (int command = 40019; command <= 40026; ++command)
        list.Add(ZoomChoiceOf(command));
    list.Add({skPixelToPixel, 0});
}

namespace {

// The style properties by their toggling command.
struct CStyle {
    int command;
    int bit;
    // A pointer to member, so that one loop can toggle or compare whichever style the row names.
    int CFormatContext::*value;
};
constexpr CStyle kStyles[] = {{40066, PROP_AUTO_SIZE_FONT, &CFormatContext::autoSizeFont},
                              {40067, PROP_BOLD, &CFormatContext::bold},
                              {40068, PROP_ITALIC, &CFormatContext::italic},
                              {40069, PROP_UNDERLINE, &CFormatContext::underline}};

// Unlike a style, an alignment command sets a fixed value, so repeating it changes nothing
// further.
struct CAlignment {
    int command;
    int bit;
    int16_t value;
};
constexpr CAlignment kAlignments[] = {
    {40094, PROP_HORIZONTAL_ALIGNMENT, ALIGN_LEFT}, {40096, PROP_HORIZONTAL_ALIGNMENT, ALIGN_RIGHT},
    {40095, PROP_HORIZONTAL_ALIGNMENT, ALIGN_CENTER}, {40091, PROP_VERTICAL_ALIGNMENT, ALIGN_TOP},
    {40092, PROP_VERTICAL_ALIGNMENT, ALIGN_BOTTOM}, {40093, PROP_VERTICAL_ALIGNMENT, ALIGN_BASELINE}};

// Every bit but the horizontal one yields the vertical member; callers must pass one of the two
// alignment bits.
int16_t CFormatContext::*AlignmentOf(int bit)
{
    return bit == PROP_HORIZONTAL_ALIGNMENT ? &CFormatContext::horizontalAlignment
                                            : &CFormatContext::verticalAlignment;
}

// Marks the property uniform because the whole selection is about to receive one value. The mask
// names that property alone, leaving the fields' other differences out of the change.
CFormatChange Change(CFormatContext& state, int bit, bool autoFit)
{
    state.uniform.Set(bit);
    return {true, PropertyMask({bit}), autoFit};
}

} // namespace

CFormatChange FormatCommandChange(int command, CFormatContext& state)
{
    for (const CStyle& s : kStyles)
        if (s.command == command) {
            // Any nonzero value turns into 0, and 0 into 1. With bold at 0, command 40067 stores 1
            // and the next one stores 0 again.
            state.*s.value = state.*s.value ? 0 : 1;
            return Change(state, s.bit, true);
        }
    for (const CAlignment& a : kAlignments)
        if (a.command == command) {
            state.*AlignmentOf(a.bit) = a.value;
            return Change(state, a.bit, false);
        }
    NOBJ_ASSERT(!"not a formatting command");
    return {};
}

// Looks up the same tables as FormatCommandChange, so a new row serves both. The outputs are left
// unwritten when the result is false.
bool FormatCommandProperty(int command, int& bit, int& checkedValue)
{
    for (const CStyle& s : kStyles)
        if (s.command == command) {
            bit = s.bit;
            checkedValue = 1;
            return true;
        }
    for (const CAlignment& a : kAlignments)
        if (a.command == command) {
            bit = a.bit;
            checkedValue = a.value;
            return true;
        }
    return false;
}

// An unseen property gives a change with apply false and leaves the state as it was.
CFormatChange FontNameChange(CFormatContext& state, const NObj::CUnicodeString& face)
{
    if (!state.seen.Test(PROP_FONT_NAME))
        return {};
    state.fontName = face;
    return Change(state, PROP_FONT_NAME, true);
}

CFormatChange FontSizeChange(CFormatContext& state, int twentieths)
{
    if (!state.seen.Test(PROP_FONT_SIZE))
        return {};
    state.autoSizeFont = 0;
    // Integer division drops the fraction: 240 gives 12, and so does 250.
    state.fontSize = twentieths / 20;
    state.uniform.Set(PROP_FONT_SIZE);
    state.uniform.Set(PROP_AUTO_SIZE_FONT);
    // Both bits go into the mask, so the fields receive auto size off together with the new size.
    return {true, PropertyMask({PROP_FONT_SIZE, PROP_AUTO_SIZE_FONT}), false};
}

// Uniform is not consulted: a selection with mixed values may still be formatted, and then becomes
// uniform.
bool MayFormat(const CFormatContext& state, int bit, bool sheetOpen)
{
    return state.seen.Test(bit) && !state.locked.Test(bit) && !sheetOpen;
}

bool HasFormatValue(const CFormatContext& state, int bit, int value)
{
    // Mixed values match nothing, so neither bold on nor bold off is reported for them. This also
    // returns before the assertion below for any bit that is not uniform.
    if (!state.uniform.Test(bit))
        return false;
    if (bit == PROP_HORIZONTAL_ALIGNMENT || bit == PROP_VERTICAL_ALIGNMENT)
        return state.*AlignmentOf(bit) == value;
    for (const CStyle& s : kStyles)
        if (s.bit == bit)
            return state.*s.value == value;
    NOBJ_ASSERT(!"not a formatting property");
    return false;
}
