#include "RenderSystem.h"

#include "BoxPresentations.h"
#include "DibPicture.h"
#include "PictureMemory.h"
#include "RenderView.h"

#include "BitmapTools.h"
#include "DcText.h"
#include "ImageSource.h"
#include "Layout.h"
#include "LongOperation.h"
#include "Metafile.h"
#include "Scaling.h"
#include "ShellSettings.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "UserException.h"

#include "Wnd/Metafile.h"
#include "Wnd/SystemMetrics.h"

#include <QPainter>
#include <QPrinter>

#include <vector>

using NObj::CPoint;
using NObj::CPtr;
using NObj::CRect;
using Unsup::ToWnd;

NObj::CMessage MSG_SH_LOADING_IMAGE(u"MSG_SH_LOADING_IMAGE", 0);

namespace {

// Set while any render system draws: a paint that arrives while a fetch
// shows its message is dropped.
bool g_drawing = false;

class CDrawingFlag {
public:
    CDrawingFlag() { g_drawing = true; }
    ~CDrawingFlag() { g_drawing = false; }
    CDrawingFlag(const CDrawingFlag&) = delete;
    CDrawingFlag& operator=(const CDrawingFlag&) = delete;
};

QColor ButtonFace()
{
    return Wnd::GetSysColor(Wnd::COLOR_BTNFACE);
}

// The probe of a block transfer of nothing: a printer whose job was
// aborted takes no more pictures.
bool TakesPictures(Wnd::Dc& dc)
{
    if (!dc.Painter().isActive())
        return false;
    const auto* printer = dynamic_cast<const QPrinter*>(dc.Device());
    return !printer || (printer->printerState() != QPrinter::Aborted && printer->printerState() != QPrinter::Error);
}

} // namespace

// Holds the fetch's target for OnPicture, with a white background, until
// the fetch ends in any way.
class CRenderSystem::CHeldContext {
public:
    CHeldContext(CRenderSystem& owner, Wnd::Dc& dc) : m_owner(owner)
    {
        owner.m_screenDc = dc.IsPrinting() ? nullptr : &dc;
        dc.SetBkColor(Qt::white);
    }
    ~CHeldContext() { m_owner.m_screenDc = nullptr; }
    CHeldContext(const CHeldContext&) = delete;
    CHeldContext& operator=(const CHeldContext&) = delete;

private:
    CRenderSystem& m_owner;
};

CRenderSystem::CRenderSystem(CDocumentCore* document, IImageSource* imageSource, ILayout* layout, IRenderView* view)
    : m_document(document), m_imageSource(imageSource), m_layout(layout), m_view(view)
{
    if (m_view && m_view->GetImageDocumentSink()) {
        m_advised = imageNotifySource();
        m_advisedSink = m_view->GetImageDocumentSink();
        if (m_advised)
            m_advised->Advise(m_advisedSink, 0);
    }
}

CRenderSystem::~CRenderSystem()
{
    if (m_advised)
        m_advised->Unadvise(m_advisedSink);
}

CPtr<INotifySource<IImageDocumentNotification>> CRenderSystem::imageNotifySource() const
{
    if (!m_imageSource || m_imageSource->GetKind() != IImageSource::kindImageDocument)
        return nullptr;
    return dynamic_cast<INotifySource<IImageDocumentNotification>*>(m_imageSource->GetImageDocument());
}

std::unique_ptr<CBoxPresentations> CRenderSystem::CreatePresentationsImpl()
{
    return nullptr;
}

CBoxPresentations* CRenderSystem::CreatePresentations()
{
    if (!NOBJ_ASSERT(!m_presentations))
        return m_presentations.get();
    m_presentations = CreatePresentationsImpl();
    return m_presentations.get();
}

CPtr<IImage> CRenderSystem::GetImage(int selector) const
{
    if (!m_imageSource || m_imageSource->GetKind() != IImageSource::kindImageDocument)
        return nullptr;
    IImageDocument* document = m_imageSource->GetImageDocument();
    if (!document)
        return nullptr;
    return selector == 1 ? document->GetPrimaryImage() : document->GetImage();
}

CRect CRenderSystem::ScaleRect(const CRect& r) const
{
    return ::ScaleRect(r, m_scale);
}

CPoint CRenderSystem::ScalePoint(CPoint p) const
{
    return ::ScalePoint(p, m_scale);
}

CRect CRenderSystem::UnscaleRect(const CRect& r) const
{
    return ::UnscaleRect(r, m_scale);
}

CPoint CRenderSystem::UnscalePoint(CPoint p) const
{
    return ::UnscalePoint(p, m_scale);
}

CRect CRenderSystem::GetPageRect() const
{
    if (!m_imageSource || !m_layout)
        return CRect();
    return CRect(CPoint(0, 0), m_layout->GetPageSize());
}

void CRenderSystem::DrawOverlay(Wnd::Dc&) {}

void CRenderSystem::DrawBlockValue(Wnd::Dc&, IBlock*) {}

void CRenderSystem::Draw(Wnd::Dc& dc, int num, int den)
{
    if (g_drawing)
        return;
    CDrawingFlag drawing;
    if (int64_t(num) * m_scale.Denominator() != m_scale.Numerator() * int64_t(den))
        m_cacheValid = false;
    m_scale = NObj::rational(num, den);
    try {
        drawPicture(dc);
        DrawOverlay(dc);
        const int mix = dc.SetROP2(Wnd::R2_COPYPEN);
        try {
            if (m_presentations)
                m_presentations->DrawAll(dc);
        } catch (...) {
            dc.SetROP2(mix);
            throw;
        }
        dc.SetROP2(mix);
        if (m_view)
            m_view->DrawToolFeedback(dc);
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
    }
}

void CRenderSystem::drawPicture(Wnd::Dc& dc)
{
    if (!NOBJ_ASSERT(m_imageSource != nullptr))
        return;
    if (m_imageSource->GetKind() == IImageSource::kindMetafile)
        drawMetafile(dc);
    else if (dc.IsPrinting())
        drawPrintPicture(dc);
    else
        drawScreenPicture(dc);
}

void CRenderSystem::drawMetafile(Wnd::Dc& dc)
{
    const CRect target = GetScaledPageRect();
    if (dc.IsPrinting() && !IsPictureShown()) {
        dc.FillRect(ToWnd(target), Qt::white);
        return;
    }
    const CMetafile* metafile = m_imageSource->GetMetafile();
    if (!metafile)
        return;
    const NObj::CArray<uint8_t>& bits = metafile->GetBits();
    Wnd::Metafile picture(QByteArray(reinterpret_cast<const char*>(bits.Data()), bits.Size()));
    if (dc.IsPrinting()) {
        const ShellSettings& settings = GetShellSettings();
        if (settings.UseDropOut) {
            const uint8_t threshold = settings.DropOutIntensity;
            picture = Wnd::Metafile(picture.MapColours([threshold](uint32_t c) { return DropOutColour(c, threshold); }));
        }
        picture.Play(dc, ToWnd(target));
        return;
    }
    // The view does not erase its background and a metafile need not cover
    // the page: the paper comes first.
    dc.FillRect(ToWnd(target), Qt::white);
    picture.Play(dc, ToWnd(target));
    fillOutsidePage(dc);
}

void CRenderSystem::drawPrintPicture(Wnd::Dc& dc)
{
    dc.FillRect(ToWnd(GetScaledPageRect()), Qt::white);
    if (!IsPictureShown())
        return;
    const CPtr<IImage> image = GetImage(m_printImageSelector);
    if (!image)
        return;
    // The page goes to the device once, as what it is (black and white as one
    // bit a pixel), at its own resolution, and the device scales it: a PDF
    // keeps the page as small as its image. Only a device with fewer pixels
    // than the image gets the picture reduced by the image library.
    const CRect whole(0, 0, image->GetWidth(), image->GetHeight());
    const NObj::rational own(1, 1);
    const bool reduce = m_scale < own;
    const std::unique_ptr<CDibBitmap> bitmap = fetch(image, dc, whole, reduce ? m_scale : own, m_printColourMode, false);
    if (!NOBJ_ASSERT(bitmap != nullptr))
        return;
    std::vector<uint8_t> table(bitmap->ColorTable(), bitmap->ColorTable() + 4 * bitmap->ColorTableEntries());
    const ShellSettings& settings = GetShellSettings();
    if (settings.UseDropOut)
        DropOutColourTable(table.data(), bitmap->ColorTableEntries(), settings.DropOutIntensity);
    const QImage picture = PrintablePicture(DibToImage(*bitmap, table.data()));
    if (!TakesPictures(dc))
        NObj::ThrowUserException();
    const CRect target = ScaleRect(whole);
    dc.StretchBlt(ToWnd(target), picture);
}

bool CRenderSystem::checkScreen(const Wnd::Dc& dc) const
{
    return NOBJ_ASSERT(!dc.IsPrinting()) && NOBJ_ASSERT(m_view != nullptr);
}

void CRenderSystem::drawScreenPicture(Wnd::Dc& dc)
{
    if (!checkScreen(dc))
        return;
    try {
        updateCache(dc);
    } catch (NObj::CException*) {
        fillBackground(dc);
        throw;
    }
    if (!m_cachedPicture.Exists()) {
        fillBackground(dc);
        return;
    }
    if (!NOBJ_ASSERT(m_cacheValid))
        return;
    const CPoint at = ScalePoint(m_cachedRegion.TopLeft());
    const NObj::CSize size = m_cachedPicture.GetSize();
    m_cachedPicture.Draw(&dc, at.x, at.y, 0, 0, size.cx, size.cy, Wnd::SRCCOPY);
    fillOutsidePage(dc);
}

void CRenderSystem::fillBackground(Wnd::Dc& dc) const
{
    if (!checkScreen(dc))
        return;
    dc.FillRect(ToWnd(m_view->GetClientDocRect()), ButtonFace());
}

void CRenderSystem::fillOutsidePage(Wnd::Dc& dc) const
{
    if (!checkScreen(dc))
        return;
    const CRect client = m_view->GetClientDocRect();
    const CRect page = GetScaledPageRect();
    const CRect right(page.right, client.top, client.right, client.bottom);
    const CRect below(client.left, page.bottom, client.right, client.bottom);
    for (const CRect& part : {right, below})
        if (!part.IsRectEmpty())
            dc.FillRect(ToWnd(part), ButtonFace());
}

bool CRenderSystem::isPageTooLarge() const
{
    const CPtr<IImage> image = GetImage(m_screenImageSelector);
    if (!image)
        return false;
    const CPtr<IImageModification> modification = NObj::CreateObject<IImageModification>(u"ImageModification");
    modification->SetScale(m_scale);
    const int64_t neededKB = image->GetBitmapSize(modification, m_screenColourMode) / 1024;
    return neededKB > WholePictureThresholdKB(GetTotalPhysicalMemoryKB());
}

void CRenderSystem::updateCache(Wnd::Dc& dc)
{
    if (!checkScreen(dc) || !m_imageSource)
        return;
    CRect wanted = GetPageRect();
    const bool wholePage = !isPageTooLarge();
    if (!wholePage)
        wanted.IntersectRect(CRect(wanted), UnscaleRect(m_view->GetClientDocRect()));
    if (m_cacheValid && wanted == m_cachedRegion)
        return;
    m_cachedRegion = wanted;
    m_view->DestroyActiveEditor();
    m_cachedPicture.Attach(QImage());
    const CPtr<IImage> image = GetImage(m_screenImageSelector);
    if (!image)
        return;
    m_cacheValid = true;
    if (wholePage)
        fillBackground(dc);
    if (wanted.IsRectEmpty()) {
        m_cacheValid = false;
        return;
    }
    const std::unique_ptr<CDibBitmap> bitmap = fetch(image, dc, wanted, m_scale, m_screenColourMode, wholePage);
    if (bitmap)
        m_cachedPicture.Attach(DibToImage(*bitmap));
}

std::unique_ptr<CDibBitmap> CRenderSystem::fetch(IImage* image, Wnd::Dc& dc, const CRect& region,
                                                 const NObj::rational& scale, int flags, bool pieces)
{
    CLongOperation operation(MSG_SH_LOADING_IMAGE.UnicodeStr(), pieces);
    const CPtr<IImageModification> modification = NObj::CreateObject<IImageModification>(u"ImageModification");
    modification->SetScale(scale);
    const CPtr<IRegion> area = NObj::CreateObject<IRegion>(u"Region");
    NObj::CArray<CRect> rects;
    rects.Add(region);
    area->SetRects(rects);
    modification->SetRegion(area);

    CHeldContext held(*this, dc);
    CImageBitmapRequest request;
    request.modification = modification;
    request.flags = flags;
    request.pictureCallback = pieces ? this : nullptr;
    NObj::CArray<CImageBitmapRequest> requests;
    requests.Add(request);
    NObj::CArray<CDibBitmap*> bitmaps;
    std::vector<std::unique_ptr<CDibBitmap>> owned;
    try {
        image->CreateBitmaps(requests, bitmaps);
    } catch (...) {
        for (int i = 0; i < bitmaps.Size(); ++i)
            delete bitmaps[i];
        throw;
    }
    for (int i = 0; i < bitmaps.Size(); ++i)
        owned.emplace_back(bitmaps[i]);
    if (owned.empty())
        return nullptr;
    return std::move(owned.front());
}

void CRenderSystem::OnPicture(const CRect* band, CDibBitmap* bitmap)
{
    const std::unique_ptr<CDibBitmap> owned(bitmap);
    // Pieces are the screen's: printing fetches the whole picture at once.
    if (!NOBJ_ASSERT(bitmap != nullptr) || !NOBJ_ASSERT(band != nullptr) || !NOBJ_ASSERT(m_screenDc != nullptr))
        return;
    const CBitmapExt piece(DibToImage(*bitmap));
    const NObj::CSize size = piece.GetSize();
    piece.Draw(m_screenDc, band->left, band->top, 0, 0, size.cx, size.cy, Wnd::SRCCOPY);
}
