#pragma once
// The symbol of a checked checkmark field, one drawing for the page and the
// editor. The symbols are characters of the symbol font "Wingdings", which
// is drawn here as vectors of our own: that font is not on this system.

#include "FormCheckmarkBlock.h"
#include "Geometry.h"
#include "UnicodeString.h"

#include "Wnd/Dc.h"

struct CCheckmarkGlyph {
    int style;
    char16_t character;
    const char16_t* fontName;
};

// The record of a checkmark style: 0 tick, 1 cross, 5 filled square, 6
// filled circle. Another style is an internal error (and gives the first).
const CCheckmarkGlyph& GetCheckmarkGlyph(int style);

// The field's symbol in r less a pixel on every side, when it is checked.
void DrawCheckmark(const IFormCheckmarkBlock* field, Wnd::Dc& dc, const NObj::CRect& r);

// One symbol character in the text colour, filling its cell: a square of
// r's height centred across r, clipped to r. The four "Wingdings" symbols
// are drawn as shapes; another character is drawn from its font.
void DrawCheckmarkGlyph(Wnd::Dc& dc, const NObj::CRect& r, char16_t character, const NObj::CUnicodeString& fontName);
