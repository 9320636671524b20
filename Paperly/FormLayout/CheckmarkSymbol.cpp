// Checkmark symbols.

#include "CheckmarkSymbol.h"

#include "DcText.h"
#include "ERRORS.h"
#include "WindowAdapters.h"

#include <QPainter>
#include <QPainterPath>

using NObj::CRect;
using NObj::CUnicodeString;

namespace {

constexpr const char16_t* kSymbolFont = u"Wingdings";

constexpr CCheckmarkGlyph kGlyphs[] = {
    {SYMBOL_CHECKMARK, 0xFC, kSymbolFont},
    {SYMBOL_CROSS, 0xFB, kSymbolFont},
    {SYMBOL_FILLED_SQUARE, 0x6E, kSymbolFont},
    {SYMBOL_FILLED_CIRCLE, 0x6C, kSymbolFont},
};

// The shape of a symbol character in a cell of side 1, or false.
bool SymbolShape(char16_t character, QPainterPath& path, bool& stroked)
{
    switch (character) {
    case 0xFC: // tick
        path.moveTo(0.17, 0.52);
        path.lineTo(0.40, 0.78);
        path.lineTo(0.83, 0.22);
        stroked = true;
        return true;
    case 0xFB: // cross
        path.moveTo(0.22, 0.22);
        path.lineTo(0.78, 0.78);
        path.moveTo(0.78, 0.22);
        path.lineTo(0.22, 0.78);
        stroked = true;
        return true;
    case 0x6E: // filled square
        path.addRect(0.17, 0.17, 0.66, 0.66);
        stroked = false;
        return true;
    case 0x6C: // filled circle
        path.addEllipse(QPointF(0.5, 0.5), 0.34, 0.34);
        stroked = false;
        return true;
    default:
        return false;
    }
}

} // namespace

const CCheckmarkGlyph& GetCheckmarkGlyph(int style)
{
    for (const CCheckmarkGlyph& glyph : kGlyphs)
        if (glyph.style == style)
            return glyph;
    NOBJ_ASSERT(!"checkmark style");
    return kGlyphs[0];
}

void DrawCheckmark(const IFormCheckmarkBlock* field, Wnd::Dc& dc, const CRect& r)
{
    if (!field->GetChecked())
        return;
    const CRect inner(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if (inner.IsRectEmpty())
        return;
    const CCheckmarkGlyph& glyph = GetCheckmarkGlyph(field->GetSymbol());
    DrawCheckmarkGlyph(dc, inner, glyph.character, glyph.fontName);
}

void DrawCheckmarkGlyph(Wnd::Dc& dc, const CRect& r, char16_t character, const CUnicodeString& fontName)
{
    if (r.IsRectEmpty())
        return;
    QPainterPath shape;
    bool stroked = false;
    if (fontName.CompareNoCase(kSymbolFont) != 0 || !SymbolShape(character, shape, stroked)) {
        Wnd::LogFont font;
        font.height = r.Height(); // a cell height: the character fills the rectangle
        font.faceName = Unsup::ToQt(fontName);
        const Wnd::LogFont previous = dc.SelectFont(font);
        const int mode = dc.SetBkMode(Wnd::TRANSPARENT);
        const int align = dc.SetTextAlign(Wnd::TA_LEFT | Wnd::TA_TOP);
        dc.DrawText(QString(QChar(character)), Unsup::ToWnd(r), Wnd::DT_CENTER | Wnd::DT_VCENTER | Wnd::DT_SINGLELINE);
        dc.SetTextAlign(align);
        dc.SetBkMode(mode);
        dc.SelectFont(previous);
        return;
    }
    const int side = r.Height();
    const QRectF cell(r.left + (r.Width() - side) / 2.0, r.top, side, side);
    QPainter& painter = dc.Painter();
    painter.save();
    painter.setClipRect(Unsup::ToWnd(r).ToQt(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(cell.topLeft());
    painter.scale(side, side);
    if (stroked) {
        painter.setPen(QPen(dc.GetTextColor(), 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dc.GetTextColor());
    }
    painter.drawPath(shape);
    painter.restore();
}
