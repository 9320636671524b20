#pragma once
// What the field property sheet decides without a window: which pages a
// selection gets, the tables of its lists and texts, the name checks of the
// general page and the format page's font against the format context.

#include "FormatContext.h"
#include "PropertyMask.h"

#include "TextMetrics.h"

#include "Messages.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <vector>

// The sheet's pages in the order the sheet constructs them.
enum TFieldPage : int {
    fieldPageNone = -1,
    fieldPageGeneral = 0,
    fieldPageFormat,
    fieldPageMarking,
    fieldPageNumber,
    fieldPageList,
    fieldPageDate,
    fieldPageCheckmark,
    fieldPageRadioGroup,
    fieldPageCheck,
};

// What the sheet knows when the context was rebuilt.
struct CPagesState {
    int kinds = 0;
    CPropertyMask present;
    CPropertyMask common;
    CPropertyMask locked;
    // The kinds the page set was last built for; 0 after a close.
    int builtKinds = 0;
    TFieldPage active = fieldPageNone;
};

struct CPagesUpdate {
    // The general page in its nothing-selected state, every other page gone.
    bool nothingSelected = false;
    bool buttonsEnabled = false;
    // Only the active page is refreshed; pages and reactivate mean nothing.
    bool refreshActiveOnly = false;
    // The pages after the rebuild, the general page first.
    std::vector<TFieldPage> pages;
    // Made active again when it is among pages after the first.
    TFieldPage reactivate = fieldPageNone;
};

CPagesUpdate PlanPagesUpdate(const CPagesState& state);

// One item of an alignment list: the value stored, the message shown.
struct CAlignmentItem {
    int value;
    const NObj::CMessage* text;
};
extern const CAlignmentItem kHorizontalAlignments[3];
extern const CAlignmentItem kVerticalAlignments[3];

// The general page's kind line of a selection-kind value; empty for a mix.
NObj::CUnicodeString KindText(int kinds);

// The message that refuses a new name of the field, null when it may be
// taken: an emptied name, or one that another field of the page carries
// without regard to case. The field's own name in other letters is fine.
const NObj::CMessage* FieldNameProblem(const NObj::CUnicodeString& newName, const NObj::CUnicodeString& oldName,
                                       const CStrings& pageFieldNames);

// The font properties of the format page.
const CPropertyMask& FontProperties();

// The page's font from the context: zero but for the common properties;
// the height for dpi at zoom 1.
CLogFont FontFromContext(const CFormatContext& context, int dpi);
// The properties of fontMask added to the context's common mask, and each
// common font property taken from the font.
void FontToContext(const CLogFont& font, const CPropertyMask& fontMask, CFormatContext& context, int dpi);
// "Arial, 12 pt, Bold": the face and size when their bits are in fontMask,
// then the effects the font has.
NObj::CUnicodeString FontDescription(const CLogFont& font, const CPropertyMask& fontMask, int dpi);

// The font dialog shows every part of a font, also those the fields do not
// share: a part enters the mask when it was common already or the user
// changed it from what the dialog first showed. The size is held to 4 to
// 120 points.
struct CChosenFont {
    CLogFont font;
    CPropertyMask mask;
};
CChosenFont MergeChosenFont(const CLogFont& pageFont, const CPropertyMask& fontMask, const CLogFont& shown,
                            const CLogFont& chosen, int dpi);
