#pragma once
// The render system of a form page: on top of the page picture the value of
// each field in the field's format and, on printed pages of a form with
// errors, a diagonal watermark. Through the image library's bitmap callback
// it also draws the filled page into the bitmaps made when a page is saved
// as an image.

#include "RenderSystem.h"

#include "Messages.h"

extern NObj::CMessage MSG_QW_FORM_CONTAINS_ERROR;

class CFormFile;
class CPageDef;

// The zero-based page's definition and layout as the mode shows the pages
// (document pages while filling, else page definitions); false for no page.
bool FormPageOf(CFormFile& form, int page, CPageDef*& pageDef, ILayout*& layout);

// Where the watermark goes on the page rectangle at the render scale: the
// text centred on its baseline in the page less its left fifteenth, clipped
// to the whole page, turned by atan(height / width) in tenths of a degree.
struct CWatermarkPlacement {
    NObj::CRect text;
    NObj::CRect clip;
    int escapement = 0;
};
CWatermarkPlacement PlaceWatermark(const NObj::CRect& page);

class CFormRenderSystem : public CRenderSystem, public IBitmapModificationCallback {
public:
    // The document is required.
    CFormRenderSystem(CDocumentCore* document, IImageSource* imageSource, ILayout* layout, IRenderView* view);

    void DrawOverlay(Wnd::Dc& dc) override;
    // Text and number fields draw their text, date fields their date,
    // checkmarks their symbol when checked, radio groups nothing. The field
    // an open editor edits is left to the editor; printing draws values
    // only when the print settings ask for them.
    void DrawBlockValue(Wnd::Dc& dc, IBlock* block) override;
    bool IsPictureShown() const override { return true; }
    // Unless "PrintMode" is "Template".
    bool IsPrintingValues() const override;

    // 1 design, 2 filling.
    int GetDocumentMode() const;
    // (0, 0, page width, page height) of the layout; empty without one.
    NObj::CRect GetLayoutPageRect() const;
    // A field value's font factor on the device: 1 printing, on screen the
    // view's scale over its base factor; times the text scale.
    NObj::rational GetFontFactor(const Wnd::Dc& dc) const;
    const NObj::rational& GetTextScale() const { return m_textScale; }

    // The image library's bitmap of the region (page pixels), drawn into as
    // a printed page at scale 1; a bitmap of another size is an internal
    // error.
    void OnBitmap(const NObj::CRect& region, CDibBitmap* bitmap);
    void ModifyBitmap(const NObj::CRect* band, CDibBitmap* bitmap) override;

protected:
    // The form boxes over the layout's fields; none without a layout.
    std::unique_ptr<CBoxPresentations> CreatePresentationsImpl() override;

private:
    void drawText(Wnd::Dc& dc, IBlock* block);
    void drawDate(Wnd::Dc& dc, IBlock* block);
    void drawCheckmark(Wnd::Dc& dc, IBlock* block);
    void drawWatermark(Wnd::Dc& dc);
    // The definition of the page whose layout is drawn.
    const CPageDef* drawnPageDef() const;

    NObj::rational m_textScale{1};
};
