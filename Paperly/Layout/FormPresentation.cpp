#include "FormPresentations.h"

#include "BoxView.h"
#include "RenderSystem.h"

#include "FormBlockBase.h"
#include "FormatInfo.h"
#include "Scaling.h"
#include "ShellSettings.h"

#include "DcText.h"

#include "ERRORS.h"

using NObj::CRect;

CFormPresentation::CFormPresentation(CBoxPresentations* owner, IBlock* block, CColourSetting kindColour)
    : CBoxPresentation(owner, block), m_kindColour(kindColour)
{
    takeSettings();
}

void CFormPresentation::takeSettings()
{
    const ShellSettings& settings = GetShellSettings();
    SetBorderThickness(settings.BorderThickness);
    m_kindColor = settings.*m_kindColour;
}

void CFormPresentation::ApplySettings()
{
    takeSettings();
    Invalidate();
}

bool CFormPresentation::MayEditNow() const
{
    const IBoxView* v = view();
    return v && !v->IsBlockLocked(GetBlock()) && !v->IsPublished();
}

uint32_t CFormPresentation::GetColor() const
{
    const IBoxView* v = view();
    if (v && v->GetDocumentMode() == 1)
        return m_kindColor;
    const ShellSettings& settings = GetShellSettings();
    const IBlock* block = GetBlock();
    if (!block->IsValid())
        return settings.ErrorBlockColor;
    if (block->IsReadOnly())
        return settings.ReadOnlyBlockColor;
    if (block->IsRequired() && block->IsEmpty())
        return settings.UnfilledBlockColor;
    return settings.NormalBlockColor;
}

Wnd::Pen CFormPresentation::CreateFramePen() const
{
    return Wnd::Pen{Wnd::PS_INSIDEFRAME, GetPenWidth(), ColorRefToQt(GetColor())};
}

Wnd::Pen CFormPresentation::CreateThinPen() const
{
    return Wnd::Pen{Wnd::PS_INSIDEFRAME, 1, ColorRefToQt(GetColor())};
}

bool CFormPresentation::CanShowHandles() const
{
    const IBoxView* v = view();
    return v && v->GetDocumentMode() == 1 && MayEditNow();
}

bool CFormPresentation::SpansCoordinate(int c, bool horizontal) const
{
    const CRect box = GetBoundRect();
    return horizontal ? box.left < c && c < box.right : box.top < c && c < box.bottom;
}

void CFormPresentation::drawCellLines(Wnd::Dc& dc)
{
    const auto* format = dynamic_cast<const IFormatInfo*>(GetBlock());
    if (!NOBJ_ASSERT(format != nullptr))
        return;
    const CRect box = render()->ScaleRect(GetBoundRect());
    const Wnd::Pen pen = dc.SelectPen(CreateThinPen());
    // One character per cell: a line between neighbouring cells.
    if (format->GetHasCellsMarking() == 1) {
        const int cells = format->GetCellsInRowCount();
        for (int k = 1; k < cells; ++k) {
            const int x = box.left + MulDiv(box.Width(), k, cells);
            dc.MoveTo(QPoint(x, box.top));
            dc.LineTo(QPoint(x, box.bottom));
        }
    }
    if (format->GetHasMultipleRows() != 0) {
        const int rows = format->GetRowsCount();
        for (int k = 1; k < rows; ++k) {
            const int y = box.top + MulDiv(box.Height(), k, rows);
            dc.MoveTo(QPoint(box.left, y));
            dc.LineTo(QPoint(box.right, y));
        }
    }
    dc.SelectPen(pen);
}

CFormTextPresentation::CFormTextPresentation(CBoxPresentations* owner, IBlock* block)
    : CFormPresentation(owner, block, &ShellSettings::TextBlockColor)
{
}

CFormDatePresentation::CFormDatePresentation(CBoxPresentations* owner, IBlock* block)
    : CFormPresentation(owner, block, &ShellSettings::DateBlockColor)
{
}

CFormNumberPresentation::CFormNumberPresentation(CBoxPresentations* owner, IBlock* block)
    : CFormPresentation(owner, block, &ShellSettings::NumberBlockColor)
{
}

CFormCheckmarkPresentation::CFormCheckmarkPresentation(CBoxPresentations* owner, IBlock* block)
    : CFormPresentation(owner, block, &ShellSettings::CheckmarkBlockColor)
{
}

CFormRadioGroupPresentation::CFormRadioGroupPresentation(CBoxPresentations* owner, IBlock* block)
    : CFormPresentation(owner, block, &ShellSettings::RadioGroupBlockColor)
{
}
