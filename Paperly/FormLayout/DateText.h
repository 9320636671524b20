#pragma once
// The text a date field shows on its page, and whether its cells are drawn
// over the page picture or on their own background.

#include "FormDateBlock.h"
#include "Time.h"
#include "UnicodeString.h"

// Whether the date can be written out: the long picture
// "dddd dd MMMM yyyy" writes at least one character.
bool IsValidDate(const NObj::SYSTEMTIME& date);

// The picture a date is shown with on the page: M, d and y kept,
// apostrophes dropped, every other character a blank.
NObj::CUnicodeString SimplifyDatePicture(const NObj::CUnicodeString& picture);

struct CDateDisplayText {
    NObj::CUnicodeString text;
    // Cells drawn cell by cell keep the page picture behind them.
    bool transparentCells = true;
};

// The date written by the picture, with every "-" an en dash. Unless the
// picture is used as written (literalFormat) or the field shows its
// separators on the page (showSeparators), the picture is simplified first,
// so that a form whose separators are printed on its page gets blanks there.
// When the simplified picture had a "-" after its first character and the
// drawn page is bound to its form definition (pageBoundToPtd), the blanks
// become en dashes too, and the cells are opaque, as they are for a literal
// picture. False, with nothing to draw, for a date that IsValidDate refuses.
bool GetDateDisplayText(const NObj::SYSTEMTIME& date, const NObj::CUnicodeString& picture, bool literalFormat,
                        bool showSeparators, bool pageBoundToPtd, CDateDisplayText& display);
// The field's date, picture and separator flag; the model keeps no literal
// pictures.
bool GetDateDisplayText(const IFormDateBlock* field, bool pageBoundToPtd, CDateDisplayText& display);
