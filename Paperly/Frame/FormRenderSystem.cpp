#include "FormRenderSystem.h"

#include "DocumentCore.h"
#include "DocumentRules.h"
#include "FormPresentations.h"
#include "RenderView.h"

#include "BitmapTools.h"
#include "BlockPaint.h"
#include "CheckmarkSymbol.h"
#include "DateText.h"
#include "DcText.h"
#include "DibPicture.h"
#include "FormBlockBase.h"
#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormatInfo.h"
#include "GdiTools.h"
#include "Layout.h"
#include "ShellSettings.h"
#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/SystemMetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using NObj::CRect;
using NObj::rational;

NObj::CMessage MSG_QW_FORM_CONTAINS_ERROR(u"MSG_QW_FORM_CONTAINS_ERROR", 0);

namespace {

// "Template" prints the page without values.
constexpr int kPrintTemplate = 1;

// Saves the text colour and font and puts them back.
class CTextState {
public:
    explicit CTextState(Wnd::Dc& dc) : m_dc(dc), m_colour(dc.GetTextColor()), m_font(dc.GetFont()) {}
    ~CTextState()
    {
        m_dc.SetTextColor(m_colour);
        m_dc.SelectFont(m_font);
    }
    CTextState(const CTextState&) = delete;
    CTextState& operator=(const CTextState&) = delete;

private:
    Wnd::Dc& m_dc;
    QColor m_colour;
    Wnd::LogFont m_font;
};

} // namespace

CWatermarkPlacement PlaceWatermark(const CRect& page)
{
    CWatermarkPlacement placement;
    placement.clip = page;
    CRect& text = placement.text;
    text = page;
    text.left += text.Width() / 15;
    text.right = std::max(text.right, text.left);
    text.bottom = std::max(text.bottom, text.top);
    const double tenths = std::atan2(double(text.Height()), double(text.Width())) * 1800.0 / std::numbers::pi;
    placement.escapement = int(std::lround(tenths));
    return placement;
}

CFormRenderSystem::CFormRenderSystem(CDocumentCore* document, IImageSource* imageSource, ILayout* layout,
                                     IRenderView* view)
    : CRenderSystem(document, imageSource, layout, view)
{
    NOBJ_ASSERT(document != nullptr);
    m_screenImageSelector = 1;
}

bool CFormRenderSystem::IsPrintingValues() const
{
    return GetShellSettings().PrintMode != kPrintTemplate;
}

std::unique_ptr<CBoxPresentations> CFormRenderSystem::CreatePresentationsImpl()
{
    if (!GetLayout())
        return nullptr;
    return std::make_unique<CFormPresentations>(this, GetLayout()->GetBlocks());
}

int CFormRenderSystem::GetDocumentMode() const
{
    return GetDocument()->GetFormFile().GetMode();
}

CRect CFormRenderSystem::GetLayoutPageRect() const
{
    return GetLayout() ? CRect(NObj::CPoint(0, 0), GetLayout()->GetPageSize()) : CRect();
}

rational CFormRenderSystem::GetFontFactor(const Wnd::Dc& dc) const
{
    if (dc.IsPrinting() || !NOBJ_ASSERT(GetView() != nullptr))
        return m_textScale;
    return GetView()->GetScale() / GetView()->GetBaseFactor() * m_textScale;
}

void CFormRenderSystem::DrawBlockValue(Wnd::Dc& dc, IBlock* block)
{
    if (!dc.IsPrinting()) {
        const IBlock* edited = GetView() ? GetView()->GetEditedBlock() : nullptr;
        if (edited && edited == block)
            return;
    } else if (!IsPrintingValues()) {
        return;
    }
    if (!NOBJ_ASSERT(block != nullptr))
        return;
    switch (block->GetKind()) {
    case BLOCK_TEXT:
    case BLOCK_NUMBER:
        drawText(dc, block);
        break;
    case BLOCK_DATE:
        drawDate(dc, block);
        break;
    case BLOCK_CHECKMARK:
        drawCheckmark(dc, block);
        break;
    case BLOCK_RADIO_GROUP:
        break;
    default:
        NOBJ_ASSERT(!"a field kind without a drawing");
        break;
    }
}

void CFormRenderSystem::drawText(Wnd::Dc& dc, IBlock* block)
{
    const auto* text = dynamic_cast<const IBaseTextBlock*>(block);
    const auto* format = dynamic_cast<const IFormatInfo*>(block);
    if (!NOBJ_ASSERT(text != nullptr) || !NOBJ_ASSERT(format != nullptr))
        return;
    const NObj::CUnicodeString value = text->GetText();
    if (value.IsEmpty())
        return;
    const rational factor = GetFontFactor(dc);
    DrawBlockText(dc, factor.Numerator32(), factor.Denominator32(), format, ScaleRect(block->GetBoundRect()), value,
                  0, 0, true);
    dc.SetTextColor(Qt::black);
}

bool FormPageOf(CFormFile& form, int page, CPageDef*& pageDef, ILayout*& layout)
{
    pageDef = nullptr;
    layout = nullptr;
    if (page < 0 || page >= GetPageCount(form))
        return false;
    if (form.GetMode() == CFormFile::modeFilling) {
        CDocumentPage& documentPage = form.GetDocumentPage(page);
        pageDef = &form.GetPageDef(documentPage.GetPageDefIndex());
        layout = documentPage.GetLayout();
    } else {
        pageDef = &form.GetPageDef(page);
        layout = pageDef->GetLayout();
    }
    return true;
}

const CPageDef* CFormRenderSystem::drawnPageDef() const
{
    const CFormFile& form = GetDocument()->GetFormFile();
    const CPageDefs& pageDefs = form.GetPageDefs();
    const CDocumentPages& pages = form.GetDocumentPages();
    for (int i = 0; i < pages.Size(); ++i) {
        if (pages[i].GetLayout() != GetLayout())
            continue;
        const int index = pages[i].GetPageDefIndex();
        return index >= 0 && index < pageDefs.Size() ? &pageDefs[index] : nullptr;
    }
    for (int i = 0; i < pageDefs.Size(); ++i)
        if (pageDefs[i].GetLayout() == GetLayout())
            return &pageDefs[i];
    return nullptr;
}

void CFormRenderSystem::drawDate(Wnd::Dc& dc, IBlock* block)
{
    const auto* date = dynamic_cast<const IFormDateBlock*>(block);
    const auto* format = dynamic_cast<const IFormatInfo*>(block);
    if (!NOBJ_ASSERT(date != nullptr) || !NOBJ_ASSERT(format != nullptr))
        return;
    if (!IsValidDate(date->GetDate()))
        return;
    // The page shown is the current page; a render without a view draws a
    // page of its own.
    if (GetView() && !NOBJ_ASSERT(GetView()->GetShownPageTab() == GetDocument()->GetFormFile().GetCurrentPage()))
        return;
    const CPageDef* pageDef = drawnPageDef();
    CDateDisplayText display;
    if (!GetDateDisplayText(date, pageDef && pageDef->IsBoundToPtd(), display))
        return;
    const rational factor = GetFontFactor(dc);
    DrawBlockText(dc, factor.Numerator32(), factor.Denominator32(), format, ScaleRect(block->GetBoundRect()),
                  display.text, 0, 0, display.transparentCells);
}

void CFormRenderSystem::drawCheckmark(Wnd::Dc& dc, IBlock* block)
{
    const auto* mark = dynamic_cast<const IFormCheckmarkBlock*>(block);
    if (!NOBJ_ASSERT(mark != nullptr) || !mark->GetChecked())
        return;
    CRect r = ScaleRect(block->GetBoundRect());
    const int cx = Wnd::GetSystemMetrics(Wnd::SM_CXEDGE);
    const int cy = Wnd::GetSystemMetrics(Wnd::SM_CYEDGE);
    r.left += cx;
    r.top += cy;
    r.right = std::max(r.right - cx, r.left);
    r.bottom = std::max(r.bottom - cy, r.top);
    DrawCheckmark(mark, dc, r);
}

void CFormRenderSystem::DrawOverlay(Wnd::Dc& dc)
{
    if (!dc.IsPrinting() || !IsPrintingValues())
        return;
    int level = CFormError::Warning;
    const NObj::CArray<CFormError>& errors = GetDocument()->GetFormFile().GetErrors();
    for (int i = 0; i < errors.Size(); ++i)
        level = std::max(level, errors[i].level);
    if (level != CFormError::Warning)
        drawWatermark(dc);
}

void CFormRenderSystem::drawWatermark(Wnd::Dc& dc)
{
    const QString text = Unsup::ToQt(MSG_QW_FORM_CONTAINS_ERROR.UnicodeStr());
    const CWatermarkPlacement placement = PlaceWatermark(ScaleRect(GetLayoutPageRect()));
    const CTextState restore(dc);

    // The interface font at its size on this device, then grown until the
    // text spans the larger side of the page.
    QFont gui;
    GetDefaultGuiLogFont(gui);
    const int points = gui.pointSize() > 0 ? gui.pointSize() : PixelsToPoints(-gui.pixelSize(), nullptr, rational(1));
    Wnd::LogFont font;
    font.faceName = gui.family();
    font.height = PointsToPixels(points, &dc, rational(1));
    dc.SelectFont(font);
    const QSize extent = dc.GetTextExtent(text);
    const int larger = std::max(placement.text.Width(), placement.text.Height());
    const int grown = rational(int64_t(points) * larger, int64_t(extent.width()) + extent.height()).Floor();
    font.height = PointsToPixels(grown, &dc, rational(1));
    font.escapement = placement.escapement;
    font.weight = 100;
    dc.SelectFont(font);

    dc.SetTextColor(QColor(0x7F, 0x7F, 0x7F));
    DrawAlignedLine(dc, placement.text, MSG_QW_FORM_CONTAINS_ERROR.UnicodeStr(), placement.clip, Wnd::TA_CENTER,
                    Wnd::TA_BASELINE, true);
}

void CFormRenderSystem::ModifyBitmap(const CRect* band, CDibBitmap* bitmap)
{
    if (NOBJ_ASSERT(band != nullptr))
        OnBitmap(*band, bitmap);
}

void CFormRenderSystem::OnBitmap(const CRect& region, CDibBitmap* bitmap)
{
    if (!NOBJ_ASSERT(bitmap != nullptr) || !NOBJ_ASSERT(GetLayout() != nullptr))
        return;
    const NObj::CSize size = GetBitmapSize(*bitmap);
    if (!NOBJ_ASSERT(size.cx == region.Width() && size.cy == region.Height()))
        return;
    CBitmapExt wrapper(DibToImage(*bitmap).convertToFormat(QImage::Format_RGB32));
    Wnd::Dc* dc = wrapper.GetMemoryDC();
    dc->SetViewportOrg(QPoint(-region.left, -region.top));
    dc->SetPrinting(true);
    m_textScale = rational(GetLayout()->GetResolution(), dc->GetDeviceCaps(Wnd::LOGPIXELSY));
    const rational scale = GetScale();
    Draw(*dc, 1, 1);
    SetScale(scale);
    m_textScale = rational(1);
    wrapper.ReleaseMemoryDC();
    const QImage drawn = wrapper.Detach();
    if (NOBJ_ASSERT(drawn.width() == size.cx && drawn.height() == size.cy))
        ImageToDib(drawn, *bitmap);
}
