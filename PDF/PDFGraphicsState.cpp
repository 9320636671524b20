#include "PDFGraphicsState.h"

#include "PDFMessages.h"

#include <cmath>

void CPDFGraphicsState::BeginText()
{
    lineMatrix = CPDFMatrix();
    textMatrix = CPDFMatrix();
    newWord = false;
}

void CPDFGraphicsState::MoveTextLine(double tx, double ty)
{
    lineMatrix = CPDFMatrix::Translation(tx, ty).Then(lineMatrix);
    textMatrix = lineMatrix;
    newWord = false;
}

void CPDFGraphicsState::AdvanceText(double tx)
{
    textMatrix.e += tx * textMatrix.a;
    textMatrix.f += tx * textMatrix.b;
}

int CPDFGraphicsState::GetFontHeight(double size) const
{
    const CPDFMatrix m = textMatrix.Then(ctm);
    const double h = std::sqrt(m.c * m.c + m.d * m.d);
    PDF_REQUIRE(h != 0);
    return std::abs(RoundHalfAwayFromZero(h * size * 20));
}

void CPDFGraphicsState::GetStringGeometry(double& x, double& y, int& orientation, bool& mirrored) const
{
    const CPDFMatrix m = lineMatrix.Then(ctm);
    x = m.e;
    y = m.f;
    const double determinant = m.a * m.d - m.c * m.b;
    if (determinant == 0 || (m.a != 0 && m.b != 0 && m.c != 0 && m.d != 0)) {
        orientation = 4;
        return;
    }
    mirrored = determinant < 0;
    if (m.b != 0 && m.c != 0)
        orientation = m.c > 0 ? 1 : 3;
    else
        orientation = m.d > 0 ? 0 : 2;
}
