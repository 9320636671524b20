#pragma once
// How a field's value is laid out in its box: the field's font at a display
// scale, the split of the box into rows and cells, the anchor of an aligned
// text, and the positioned runs of text that drawing paints. The renderer,
// the editors and printing all draw these runs, so the one definition here
// is what every device shows.
//
// A field is free text aligned in its box, or, with cells marking, one
// character per cell; it has several rows when its multiple-rows flag is
// set (its rows count then applies). Rectangles are device pixels.

#include "FormatInfo.h"
#include "Geometry.h"
#include "PointerArray.h"
#include "TextMetrics.h"

#include <vector>

// The field's font at the scale num / den on a device of dpiY: a character
// height of the font size in points, weight 700 for bold and 400 otherwise,
// the style bits, the face cut to kMaxFaceName characters.
CLogFont GetBlockLogFont(int dpiY, int num, int den, const IFormatInfo* format);

// Column i of n equal columns of r, and row i of n equal rows; the edges by
// MulDiv, so neighbours share them. i outside [0, n) is an internal error.
NObj::CRect GetCellRect(const NObj::CRect& r, int n, int i);
NObj::CRect GetRowRect(const NObj::CRect& r, int n, int i);

// The point to which a text with the anchor h | v is drawn so that it sits
// in r by those alignments; TA_BASELINE centres one line vertically. The
// extra width of the font keeps right-aligned and centred text clear of
// its slant. An unknown code is an internal error.
NObj::CPoint GetTextOrigin(const ITextMetrics& metrics, const NObj::CRect& r, int h, int v);

// One piece of text as drawing paints it: anchored at origin by align,
// clipped to clip; an opaque run fills its text cell with the background.
struct CTextRun {
    NObj::CPoint origin;
    NObj::CUnicodeString text;
    int align = 0;
    NObj::CRect clip;
    bool transparent = true;

    friend bool operator==(const CTextRun&, const CTextRun&) = default;
};
using TTextRuns = std::vector<CTextRun>;

// The cells a line of length characters takes in a row of cells: right
// alignment ends at the last cell, centred alignment centres it, any other
// starts at cell 0; characters beyond the cells are left out.
struct CCellSpan {
    int first = 0;
    int count = 0;
};
CCellSpan GetCellSpan(int horizontalAlign, int cells, int length);

// The row less the insets, left and right and at top and bottom; never
// inverted.
NObj::CRect GetFreeTextRect(const NObj::CRect& row, int insetX, int insetY);

// One line aligned in r, clipped to clip.
void LayoutAlignedLine(const ITextMetrics& metrics, const NObj::CRect& r, const NObj::CUnicodeString& line,
                       const NObj::CRect& clip, int h, int v, bool transparent, TTextRuns& runs);
// count characters of line, one in each cell from firstCell of a row of
// cells, each centred in its cell less the vertical inset and clipped to the
// whole row.
void LayoutCellText(const ITextMetrics& metrics, const NObj::CRect& row, const NObj::CUnicodeString& line, int v,
                    int firstCell, int count, int cells, int verticalInset, bool transparent, TTextRuns& runs);
// One line of the field in its row. Cells ignore the horizontal inset and
// take transparent; free text is always transparent and clipped to the row.
void LayoutBlockLine(const ITextMetrics& metrics, const IFormatInfo* format, const NObj::CRect& row,
                     const NObj::CUnicodeString& line, int insetX, int insetY, bool transparent, TTextRuns& runs);

// The field's rows: its rows count with the multiple-rows flag, else 1.
int GetBlockRows(const IFormatInfo* format);
// SplitBlockText by the field's flags.
NObj::CUnicodeString SplitBlockText(const IFormatInfo* format, const NObj::CUnicodeString& text,
                                    NObj::CArray<NObj::CUnicodeString>& lines, int& lineCount);

// The whole text of a field in its box at the scale num / den: the font to
// select and the runs to draw with it. Lines beyond the rows are left out.
struct CBlockTextLayout {
    CLogFont font;
    TTextRuns runs;
};
CBlockTextLayout LayoutBlockText(const ITextMetricsFactory& device, int num, int den, const IFormatInfo* format,
                                 const NObj::CRect& box, const NObj::CUnicodeString& text, int insetX, int insetY,
                                 bool transparent);

// Sets the format's font size so that one row fills the box height: the
// points of the character height of the font whose cell is that high. A
// row lower than 1 pixel, or a size below 1 point, leaves the size alone.
void FitFontToBox(const ITextMetricsFactory& device, const NObj::CRect& box, IFormatInfo* format);
