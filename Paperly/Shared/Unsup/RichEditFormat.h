#pragma once
// The arithmetic by which a rich edit takes the look of the field it edits:
// sizes between twips and points, the width its text needs, and the
// formatting rectangle that places the text by the field's alignment. The
// control reads and applies; these functions decide.

#include "Geometry.h"
#include "TextMetrics.h"

#include <functional>

// Twips (twentieths of a point) to points, halves away from zero: 210 gives
// 11, 208 gives 10.
int TwipsToPoints(int twips);

// The width the text needs in the font. A multi-line text is split at CR LF
// (a trailing CR LF adds no line) and measured by its widest line, 0 for no
// line; a single-line control measures the whole text as one line. A line's
// width is its advance plus the extra width of the font.
int GetTextWidth(const ITextMetrics& metrics, const NObj::CUnicodeString& text, bool multiLine);

// Sets a formatting rectangle on the control, redrawing or not, and answers
// the rectangle the control keeps.
using TApplyFormattingRect = std::function<NObj::CRect(const NObj::CRect& rect, bool redraw)>;

// Sets r; when the control keeps another rectangle g, sets 2r - g once
// (unless that is inverted), so that a control insetting its rectangle ends
// up with r. Answers the rectangle the control keeps.
NObj::CRect SetFormattingRect(const NObj::CRect& r, const TApplyFormattingRect& apply);

// What the placement needs of the control and its text.
struct CFormattingInput {
    NObj::CRect client;  // the client rectangle
    NObj::CRect current; // the formatting rectangle now
    int textWidth = 0;   // GetTextWidth of the text; less than 1 counts as 1
    int lineCount = 1;
    int textHeight = 0;  // the font's cell height
    int externalLeading = 0;
};

// The formatting rectangle that places the text by the alignments
// (horizontal TA_LEFT, TA_RIGHT, TA_CENTER; vertical TA_TOP, TA_BOTTOM, or
// TA_BASELINE for centred). The horizontal placement is applied through
// SetFormattingRect at once and read back; the vertical one only changes
// the top of the answer, which the caller sets. An unknown code, or an
// answer outside the client rectangle, is an internal error.
NObj::CRect CalcFormattingRect(const CFormattingInput& input, int horizontalAlign, int verticalAlign,
                               const TApplyFormattingRect& apply);
