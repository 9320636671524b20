#pragma once
// The renderer of one page of the open form: the page picture (an image of
// the image library, or an enhanced metafile), then an overlay, then the
// field boxes, then the current box tool's feedback, on any device context:
// the screen, printing and image export share this one drawing.
//
// On screen the picture is kept as one bitmap at the current scale (for a
// page too large for the machine's memory, of its visible part only) and
// copied on every paint; it is fetched again after a change of scale, or of
// the visible part when only that is kept. Printing hands the device the
// whole picture once, in its own kind and resolution, with pale colours
// dropped to white when the print settings ask for it.

#include "BitmapExt.h"

#include "Notify.h"
#include "Pixwell.h"

#include "Geometry.h"
#include "Messages.h"
#include "Object.h"
#include "rational.h"

#include "Wnd/Dc.h"

#include <memory>

extern NObj::CMessage MSG_SH_LOADING_IMAGE;

class CBoxPresentations;
class CDibBitmap;
class CDocumentCore;
class IBlock;
class IImageSource;
class ILayout;
class IRenderView;

class CRenderSystem : public IGetPictureCallback {
public:
    // The four are borrowed; view is null for a render without a view.
    CRenderSystem(CDocumentCore* document, IImageSource* imageSource, ILayout* layout, IRenderView* view);
    ~CRenderSystem() override;
    CRenderSystem(const CRenderSystem&) = delete;
    CRenderSystem& operator=(const CRenderSystem&) = delete;

    // One finished piece of the picture being fetched, at the band's top-left
    // corner; the bitmap is ours.
    void OnPicture(const NObj::CRect* band, CDibBitmap* bitmap) override;

    // The page at the scale num / den (page pixels to device pixels). A Draw
    // that starts while another runs (a paint during a fetch) draws nothing;
    // a foundation exception while drawing is shown as a warning.
    virtual void Draw(Wnd::Dc& dc, int num, int den);
    // After the page picture.
    virtual void DrawOverlay(Wnd::Dc& dc);
    // One field's value; the presentations call it for each box they draw.
    virtual void DrawBlockValue(Wnd::Dc& dc, IBlock* block);
    virtual bool IsPictureShown() const { return true; }
    virtual bool IsPrintingValues() const { return false; }

    // Once, right after construction; a second call is an internal error.
    CBoxPresentations* CreatePresentations();

    // The image shown: selector 1 the document's primary image, 0 its
    // black-and-white one; none without an image document.
    NObj::CPtr<IImage> GetImage(int selector) const;
    // The image shown on screen.
    NObj::CPtr<IImage> GetScreenImage() const { return GetImage(m_screenImageSelector); }

    // Page pixels to device pixels at the scale, and back.
    NObj::CRect ScaleRect(const NObj::CRect& r) const;
    NObj::CPoint ScalePoint(NObj::CPoint p) const;
    NObj::CRect UnscaleRect(const NObj::CRect& r) const;
    NObj::CPoint UnscalePoint(NObj::CPoint p) const;
    // (0, 0, page width, page height); empty without an image source.
    NObj::CRect GetPageRect() const;
    NObj::CRect GetScaledPageRect() const { return ScaleRect(GetPageRect()); }

    CDocumentCore* GetDocument() const { return m_document; }
    IImageSource* GetImageSource() const { return m_imageSource; }
    ILayout* GetLayout() const { return m_layout; }
    IRenderView* GetView() const { return m_view; }
    CBoxPresentations* GetPresentations() const { return m_presentations.get(); }
    const NObj::rational& GetScale() const { return m_scale; }
    // The screen picture at the current scale is at hand.
    bool IsCacheValid() const { return m_cacheValid; }

protected:
    virtual std::unique_ptr<CBoxPresentations> CreatePresentationsImpl();
    void SetScale(const NObj::rational& scale) { m_scale = scale; }

    // Which image is shown and printed, and the bitmap flags of each request.
    int m_screenImageSelector = 1;
    int m_screenColourMode = BF_SmoothReduced;
    int m_printImageSelector = 1;
    int m_printColourMode = 0;

private:
    class CHeldContext;

    void drawPicture(Wnd::Dc& dc);
    void drawMetafile(Wnd::Dc& dc);
    void drawPrintPicture(Wnd::Dc& dc);
    void drawScreenPicture(Wnd::Dc& dc);
    void updateCache(Wnd::Dc& dc);
    bool isPageTooLarge() const;
    // The picture of region at scale; with pieces set, each piece also goes
    // to the screen as it comes, under the wait cursor.
    std::unique_ptr<CDibBitmap> fetch(IImage* image, Wnd::Dc& dc, const NObj::CRect& region,
                                      const NObj::rational& scale, int flags, bool pieces);
    void fillBackground(Wnd::Dc& dc) const;
    void fillOutsidePage(Wnd::Dc& dc) const;
    bool checkScreen(const Wnd::Dc& dc) const;
    NObj::CPtr<INotifySource<IImageDocumentNotification>> imageNotifySource() const;

    NObj::rational m_scale;
    CDocumentCore* m_document;
    IImageSource* m_imageSource;
    ILayout* m_layout;
    IRenderView* m_view;
    std::unique_ptr<CBoxPresentations> m_presentations;
    CBitmapExt m_cachedPicture;
    bool m_cacheValid = false;
    Wnd::Dc* m_screenDc = nullptr;
    // Page pixels.
    NObj::CRect m_cachedRegion;
    NObj::CPtr<INotifySource<IImageDocumentNotification>> m_advised;
    IImageDocumentNotification* m_advisedSink = nullptr;
};
