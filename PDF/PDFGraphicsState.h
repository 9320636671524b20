#pragma once
// One entry of the page interpreter's state stack: the transformation, the
// text state and the two text matrices. "q" copies it whole.

#include "PDFGeometry.h"

#include "String.h"

class CPDFGraphicsState {
public:
    // Both text matrices to identity; a new block starts at a character's
    // own position.
    void BeginText();
    // line matrix = translation(tx, ty) x line matrix; the text matrix follows.
    void MoveTextLine(double tx, double ty);
    // Moves the text matrix along its own x axis.
    void AdvanceText(double tx);
    // Twentieths of a point, halves away from zero; a text space that
    // collapses to no height is an internal error.
    int GetFontHeight(double size) const;
    // The origin of the current line in the page's default space, and the
    // line's quarter turns (4: not upright in any of them).
    void GetStringGeometry(double& x, double& y, int& orientation, bool& mirrored) const;

    CPDFMatrix ctm;
    double charSpacing = 0;
    double wordSpacing = 0;
    // A fraction: "Tz 150" gives 1.5.
    double horizontalScaling = 1;
    double leading = 0;
    // The resource name without its slash.
    NObj::CString fontName;
    double fontSize = 1;
    double rise = 0;
    int renderingMode = 0;
    CPDFMatrix lineMatrix;
    CPDFMatrix textMatrix;
    // Set by a glyph without a width: later characters are not at their own
    // positions until the text is positioned again.
    bool newWord = false;
};
