// The form view's format state: the common properties of the selected
// fields (or the layout's format of new fields), the changes the formatting
// commands and the field properties sheet hand back, and the font fitting of
// auto-size fields.

#include "PaperlyView.h"

#include "FormDialogs.h"
#include "FormViewRules.h"
#include "PaperlyDoc.h"

#include "BoxPresentations.h"
#include "FormPresentations.h"

#include "BlockPaint.h"

#include "FormatInfo.h"
#include "Layout.h"

#include "ERRORS.h"

#include "Wnd/Dc.h"
#include "Wnd/SystemMetrics.h"

#include <QImage>
#include "Wnd/SystemMetrics.h"

using NObj::CRect;

IFormatInfo* CPaperlyView::layoutFormat() const
{
    // A null layout fails the assertion as well, so callers test GetLayout first.
    auto* format = dynamic_cast<IFormatInfo*>(GetLayout());
    NOBJ_ASSERT(format != nullptr);
    return format;
}

// Rebuilds m_format only when it is no longer valid, which makes it cheap enough to call before
// each use, as the command updates do. With fields selected their properties are merged one block
// at a time; with none, the layout's own format and marking stand in.
void CPaperlyView::LoadFormatFromSelection()
{
    if (m_formatValid)
        return;
    m_format.Reset();
    ILayout* layout = GetLayout();
    if (layout) {
        IBlocks* blocks = layout->GetBlocks();
        for (int i = 0; i < blocks->Size(); ++i)
            m_format.pageFieldNames.Add(blocks->GetAt(i)->GetName());
    }
    const bool restricted = GetDocumentMode() == CFormFile::modeFilling || IsPublished();
    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    if (!selected.empty()) {
        for (CBoxPresentation* presentation : selected)
            m_format.AddBlock(presentation->GetBlock(), IsBlockLocked(presentation->GetBlock()), restricted);
    } else if (layout) {
        if (IFormatInfo* format = layoutFormat()) {
            m_format.AddFormat(format, restricted);
            m_format.AddMarking(format, restricted);
        }
    }
    // Set before the scroll sizes are updated, so that a load requested during that call returns
    // at once instead of starting over.
    m_formatValid = true;
    GetZoom().UpdateScrollSizes();
}

void CPaperlyView::ApplyFormat(const CPropertyMask& mask, bool autoFit)
{
    // The caller must have loaded the format. If no property is uniform there is nothing to apply.
    if (!NOBJ_ASSERT(m_formatValid) || m_format.uniform.IsEmpty())
        return;
    IUndoStack* stack = layoutUndoStack();
    if (stack)
        stack->BeginGroup();
    CUndoGroupGuard group(stack);
    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    // With no field selected the change goes to the layout's format for new fields, and no font is
    // fitted.
    if (selected.empty() && GetLayout()) {
        if (IFormatInfo* format = layoutFormat())
            m_format.ApplyToFormat(format, mask);
        return;
    }
    // The changes may invalidate the state: apply from a copy.
    CFormatContext state = m_format;
    for (CBoxPresentation* presentation : selected) {
        state.ApplyToBlock(presentation->GetBlock(), mask);
        // Comes after the properties are applied, because the fitting reads the block's new
        // attributes.
        if (autoFit)
            AutoFitFont(presentation->GetBlock());
    }
}

namespace {

// The box less what the editor's frame and its inner margin take: 2 more
// pixels a side past 20 pixels of height, 1 past 14.
CRect FittingBox(CRect r)
{
    r.left += Wnd::GetSystemMetrics(Wnd::SM_CXEDGE);
    // The clamp keeps a tiny box from turning inside out: with an edge of 2, a box from 0 to 3
    // ends as 2 to 2, not 2 to 1.
    r.right = std::max(r.left, r.right - Wnd::GetSystemMetrics(Wnd::SM_CXEDGE));
    r.top += Wnd::GetSystemMetrics(Wnd::SM_CYEDGE);
    r.bottom = std::max(r.top, r.bottom - Wnd::GetSystemMetrics(Wnd::SM_CYEDGE));
    // The height is taken after the edges are off. With edges of 2, a box 26 high leaves 22 and
    // loses 2 more a side, ending at 18; one 20 high leaves 16 and loses 1 a side, ending at 14.
    const int margin = r.Height() > 20 ? 2 : r.Height() > 14 ? 1 : 0;
    r.left += margin;
    r.right = std::max(r.left, r.right - margin);
    r.top += margin;
    r.bottom = std::max(r.top, r.bottom - margin);
    return r;
}

// Rounds to nearest, with halves away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3. The
// product is formed in 64 bits so that it does not overflow int. den must be positive.
int MulDiv(int value, int64_t num, int64_t den)
{
    const int64_t product = int64_t(value) * num;
    const int64_t half = den / 2;
    return int(product >= 0 ? (product + half) / den : (product - half) / den);
}

} // namespace

// Divides the zoom out of the box, so the fitted font does not depend on the current zoom: at 3/2
// an edge at 300 goes back to 300 * 2 / 3 = 200. The zoom's numerator must not be zero.
CRect AutoFitBox(const CRect& viewBox, const NObj::rational& zoom)
{
    const CRect atFull(MulDiv(viewBox.left, zoom.Denominator(), zoom.Numerator()),
                       MulDiv(viewBox.top, zoom.Denominator(), zoom.Numerator()),
                       MulDiv(viewBox.right, zoom.Denominator(), zoom.Numerator()),
                       MulDiv(viewBox.bottom, zoom.Denominator(), zoom.Numerator()));
    return FittingBox(atFull);
}

void CPaperlyView::AutoFitFont(IBlock* block)
{
    auto* format = dynamic_cast<IFormatInfo*>(block);
    // Blocks without a format, or without the auto-size attribute, keep their font.
    if (!format || !(format->GetAttributes() & FORMAT_AUTOSIZE_FONT))
        return;
    CRegions regions;
    block->GetRegions(regions);
    CRect bound;
    for (int i = 0; i < regions.Size(); ++i)
        bound.UnionRect(CRect(bound), regions[i]);
    int num = 1, den = 1;
    zoomFactor(num, den);
    const CRect box = AutoFitBox(ImageToView(bound), NObj::rational(num, den));
    // The view's fonts, measured outside a paint.
    QImage scratch(1, 1, QImage::Format_RGB32);
    // The image takes the screen's resolution so that text measures as it does in the view: 96 dpi
    // becomes 96 / 0.0254, rounded to 3780 dots per metre. One pixel is enough, as the image
    // serves only for measuring.
    scratch.setDotsPerMeterX(qRound(viewport()->logicalDpiX() / 0.0254));
    scratch.setDotsPerMeterY(qRound(viewport()->logicalDpiY() / 0.0254));
    Wnd::Dc dc(&scratch);
    FitFontToBox(dc, box, format);
    // The fitting may have changed the block's font, so the cached format no longer holds.
    InvalidateFormat();
}

// ---------------------------------------------------------------- the field properties sheet

bool CPaperlyView::IsFieldPropertiesSheetOpen() const
{
    return GetFormViewDialogs().IsBlocksPropertiesOpen();
}

void CPaperlyView::CloseFieldPropertiesSheet()
{
    if (IsFieldPropertiesSheetOpen())
        GetFormViewDialogs().CloseBlocksProperties();
}

void CPaperlyView::OpenFieldPropertiesSheet()
{
    if (IsFieldPropertiesSheetOpen())
        return;
    LoadFormatFromSelection();
    GetFormViewDialogs().ShowBlocksProperties();
}

void CPaperlyView::UpdateFieldPropertiesSheet()
{
    if (!IsFieldPropertiesSheetOpen())
        return;
    LoadFormatFromSelection();
    GetFormViewDialogs().UpdateBlocksProperties();
}

void CPaperlyView::ApplyFieldProperties()
{
    // Read before the load below, which may rebuild m_format and replace the kinds with those of
    // the selection.
    const int kinds = m_format.kinds;
    LoadFormatFromSelection();
    ApplyFormat(m_format.uniform, true);
    int kind = -1;
    // Each kind has its own bit, so only a value with a single bit names one kind to convert to. A
    // mixed value such as 3, text and date together, ends here with the formatting applied and the
    // kinds unchanged.
    switch (kinds) {
    case 1:
        kind = BLOCK_TEXT;
        break;
    case 2:
        kind = BLOCK_DATE;
        break;
    case 4:
        kind = BLOCK_CHECKMARK;
        break;
    case 8:
        kind = BLOCK_NUMBER;
        break;
    case 16:
        kind = BLOCK_RADIO_GROUP;
        break;
    default:
        return;
    }
    if (auto* boxes = dynamic_cast<CFormPresentations*>(GetPresentations()))
        boxes->ChangeSelectedBlocksKind(kind);
}

// ---------------------------------------------------------------- the font boxes

void CPaperlyView::ChangeFontName(const NObj::CUnicodeString& faceName)
{
    LoadFormatFromSelection();
    // The change is worked out against the state just loaded; if it has nothing to apply, no undo
    // group is opened.
    const CFormatChange change = FontNameChange(m_format, faceName);
    if (change.apply)
        ApplyFormat(change.mask, change.autoFit);
}

void CPaperlyView::ChangeFontSize(int twentieths)
{
    LoadFormatFromSelection();
    const CFormatChange change = FontSizeChange(m_format, twentieths);
    if (change.apply)
        ApplyFormat(change.mask, change.autoFit);
}
