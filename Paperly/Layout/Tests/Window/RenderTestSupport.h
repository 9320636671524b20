#pragma once
// What the render tests share: a page image served from a QImage through
// the image library's bitmap requests (pieces of 16 rows to the callback,
// the whole bitmap unless the request asks for pieces only), the library's
// modification and region as far as the renderer uses them, a page source,
// and a view with its client area, scale and editor.

#include "BoxPresentations.h"
#include "DibPicture.h"
#include "RenderSystem.h"
#include "RenderView.h"

#include "BitmapTools.h"
#include "ImageSource.h"
#include "Layout.h"
#include "Metafile.h"
#include "Notify.h"
#include "Pixwell.h"
#include "Scaling.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"
#include "Object.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace RenderTest {

[[noreturn]] inline void NotUsed()
{
    NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
    throw 0; // not reached
}

// The scale and the area of a request.
class CTestModification : public IImageModification {
public:
    void SetRegion(IRegion* region) override
    {
        NOBJ_ASSERT(region != nullptr);
        area = region->GetBoundingRect();
    }
    void SetScale(const NObj::rational& value) override
    {
        NOBJ_ASSERT(value.Numerator() > 0);
        scale = value;
    }
    void AddInvertRegion(IRegion*) override { NotUsed(); }
    void AddPaintRegion(IRegion*, TColor) override { NotUsed(); }
    void AddTextPointsRegion(IRegion*, TColor, int) override { NotUsed(); }
    void AddBackgroundPointsRegion(IRegion*, TColor, int) override { NotUsed(); }
    void AddDustRegion(IRegion*, int, int) override { NotUsed(); }
    void SetBitmapModificationCallback(IBitmapModificationCallback*) override { NotUsed(); }

    NObj::rational scale{1};
    // Empty: the whole image.
    NObj::CRect area;
};

// The bounding rectangle of the rectangles it was given.
class CTestRegion : public IRegion {
public:
    void SetRects(const NObj::CArray<NObj::CRect>& rects) override
    {
        m_bound = NObj::CRect();
        for (int i = 0; i < rects.Size(); ++i)
            m_bound.UnionRect(NObj::CRect(m_bound), rects[i]);
    }
    NObj::CRect GetBoundingRect() const override { return m_bound; }
    void SetRect(const NObj::CRect&) override { NotUsed(); }
    NObj::CPtr<IRegion> Clone() const override { NotUsed(); }
    void GetRects(NObj::CArray<NObj::CRect>&) const override { NotUsed(); }
    void GetLinkedBandRects(NObj::CArray<NObj::CRect>&) const override { NotUsed(); }
    bool IsLinkedChain() const override { NotUsed(); }
    void ReplaceByBandRects() override { NotUsed(); }
    void ReplaceByFilledBandRects() override { NotUsed(); }
    void ReplaceByJoinedBandRects() override { NotUsed(); }
    void IntersectRect(const NObj::CRect&) override { NotUsed(); }
    void Intersect(IRegion*) override { NotUsed(); }
    void AddRect(const NObj::CRect&) override { NotUsed(); }
    void Unite(IRegion*) override { NotUsed(); }
    void XorRect(const NObj::CRect&) override { NotUsed(); }
    void Xor(IRegion*) override { NotUsed(); }
    void SubtractRect(const NObj::CRect&) override { NotUsed(); }
    void Subtract(IRegion*) override { NotUsed(); }
    void DoubleSize() override { NotUsed(); }
    void HalveSize() override { NotUsed(); }
    void HalveUnite() override { NotUsed(); }
    void HalveIntersect() override { NotUsed(); }
    void Scale(int, int, int, int) override { NotUsed(); }
    void Offset(int, int) override { NotUsed(); }
    void Inflate(int, int) override { NotUsed(); }
    void InflateHorizontally(int) override { NotUsed(); }
    void InflateVertically(int) override { NotUsed(); }
    bool IsEmpty() const override { return m_bound.IsRectEmpty(); }
    bool IsRect() const override { return true; }
    int GetArea() const override { return m_bound.Width() * m_bound.Height(); }
    bool IntersectsRect(const NObj::CRect&) const override { NotUsed(); }
    bool Intersects(IRegion*) const override { NotUsed(); }
    bool Contains(IRegion*) const override { NotUsed(); }
    bool ContainsRect(const NObj::CRect&) const override { NotUsed(); }
    bool ContainsPoint(const NObj::CPoint&) const override { NotUsed(); }
    const uint16_t* GetRowRLE(int) override { NotUsed(); }
    void Transpose() override { NotUsed(); }
    void GetConnectedComponents(NObj::CArray<NObj::CPtr<IRegion>>&) const override { NotUsed(); }

private:
    NObj::CRect m_bound;
};

// Registers both under the library's names for its lifetime, unless an
// image library loaded earlier in the process still holds them (a module
// that is not unloaded keeps its classes): the tests then cannot run.
class CTestClasses {
public:
    CTestClasses()
        : taken(NObj::IsRegisteredClassName(u"ImageModification") || NObj::IsRegisteredClassName(u"Region"))
    {
        if (taken)
            return;
        NObj::RegisterCreateObjectFunction(&NObj::CObjectClassRegistration<CTestModification>::CreateNew,
                                           typeid(CTestModification), u"ImageModification");
        NObj::RegisterCreateObjectFunction(&NObj::CObjectClassRegistration<CTestRegion>::CreateNew,
                                           typeid(CTestRegion), u"Region");
    }
    ~CTestClasses()
    {
        if (taken)
            return;
        NObj::UnregisterCreateObjectFunction(typeid(CTestModification));
        NObj::UnregisterCreateObjectFunction(typeid(CTestRegion));
    }
    CTestClasses(const CTestClasses&) = delete;
    CTestClasses& operator=(const CTestClasses&) = delete;

    const bool taken;
};

// A DIB of the picture's pixels: 8 bits with the picture's colour table for
// an indexed picture, 1 bit with the library's table (white first) for a
// black-and-white one, else 24 bits; bottom-up as the library makes them.
inline CDibBitmap* MakeDib(const QImage& picture)
{
    if (picture.format() == QImage::Format_Mono) {
        auto* bitmap = new CDibBitmap(NObj::CSize(picture.width(), picture.height()), 1, 300, 300, true);
        ImageToDib(picture.convertToFormat(QImage::Format_RGB32), *bitmap);
        return bitmap;
    }
    if (picture.format() == QImage::Format_Indexed8) {
        const QList<QRgb> colours = picture.colorTable();
        std::vector<uint8_t> info = BuildBitmapInfo(NObj::CSize(picture.width(), picture.height()), 8, 0, 0, true);
        for (int i = 0; i < colours.size() && i < 256; ++i) {
            uint8_t* entry = info.data() + kBitmapInfoHeaderSize + 4 * i;
            entry[0] = uint8_t(qBlue(colours[i]));
            entry[1] = uint8_t(qGreen(colours[i]));
            entry[2] = uint8_t(qRed(colours[i]));
            entry[3] = uint8_t(0x40 + i); // the reserved byte, kept by the drop-out
        }
        const int stride = DibStride(picture.width(), 8);
        std::vector<uint8_t> bits(std::size_t(stride) * picture.height());
        for (int y = 0; y < picture.height(); ++y)
            std::copy_n(picture.constScanLine(y), picture.width(), bits.data() + std::size_t(picture.height() - 1 - y) * stride);
        return new CDibBitmap(std::move(info), std::move(bits));
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_BGR888);
    const int stride = DibStride(rgb.width(), 24);
    std::vector<uint8_t> rows(std::size_t(stride) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), 3 * rgb.width(), rows.data() + std::size_t(y) * stride);
    return CreateDibSectionBitmap(NObj::CSize(rgb.width(), rgb.height()), 24, 0, 0, rows.data(), stride, false);
}

// One picture request as the image received it.
struct CRequestSeen {
    NObj::rational scale;
    NObj::CRect area;
    int flags = 0;
    bool callback = false;
};

// The page image: the picture at the request's scale (nearest pixel), cut
// to its area.
class CTestImage : public IImage {
public:
    explicit CTestImage(QImage picture) : picture(std::move(picture)) {}

    int GetWidth() const override { return picture.width(); }
    int GetHeight() const override { return picture.height(); }
    int GetResolution() const override { return 300; }
    TColorClass GetColorClass() const override { return ccColor; }
    TImageFileType GetFileType() const override { return iftNone; }
    void Save(const NObj::CArray<CImageSaveRequest>&) override { NotUsed(); }
    int64_t GetBitmapSize(IImageModification*, int) const override
    {
        return bitmapSize >= 0 ? bitmapSize : int64_t(3) * picture.width() * picture.height();
    }
    void CreateBitmaps(const NObj::CArray<CImageBitmapRequest>& requests, NObj::CArray<CDibBitmap*>& bitmaps) override
    {
        NOBJ_ASSERT(requests.Size() == 1 && bitmaps.Size() == 0);
        const CImageBitmapRequest& request = requests[0];
        auto* modification = dynamic_cast<CTestModification*>(request.modification.Get());
        NOBJ_ASSERT(modification != nullptr);
        seen.push_back({modification->scale, modification->area, request.flags, request.pictureCallback != nullptr});
        if (onFetch)
            onFetch();
        const NObj::CRect area = modification->area.IsRectEmpty() ? NObj::CRect(0, 0, GetWidth(), GetHeight())
                                                                   : modification->area;
        const NObj::CRect scaledPage = ScaleRect(NObj::CRect(0, 0, GetWidth(), GetHeight()), modification->scale);
        const NObj::CRect scaled = ScaleRect(area, modification->scale);
        const QImage whole = picture.scaled(scaledPage.Width(), scaledPage.Height(), Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
        const QImage part = whole.copy(scaled.left, scaled.top, scaled.Width(), scaled.Height());
        if (request.pictureCallback)
            for (int top = 0; top < part.height(); top += 16) {
                const int bottom = std::min(top + 16, part.height());
                const NObj::CRect band(0, top, part.width(), bottom);
                ++pieces;
                request.pictureCallback->OnPicture(&band, MakeDib(part.copy(0, top, part.width(), bottom - top)));
            }
        const bool piecesOnly = request.flags & BF_NoPixelBuffer;
        bitmaps.Add(piecesOnly || noBitmap ? nullptr : MakeDib(part));
    }
    void CreateBitmapsInMemory(const NObj::CArray<CImageMemoryBitmapRequest>&,
                               NObj::CArray<NObj::CPtr<IBitmapInMemory>>&) override
    {
        NotUsed();
    }
    void ReadRegion(IRegion*, ITransferCallback*, int, int, TColor) override { NotUsed(); }

    QImage picture;
    // Bytes GetBitmapSize answers; by default 3 a pixel.
    int64_t bitmapSize = -1;
    // A request that returns no bitmap all the same.
    bool noBitmap = false;
    // Runs inside every fetch, before the pieces.
    std::function<void()> onFetch;
    std::vector<CRequestSeen> seen;
    // Pieces handed to a callback.
    int pieces = 0;
};

// A page image document: image 1 is the page, image 0 its black-and-white
// form (here the same), with the listeners it was told of.
class CTestImageDocument : public IImageDocument, public INotifySource<IImageDocumentNotification> {
public:
    explicit CTestImageDocument(QImage picture) : image(new CTestImage(std::move(picture))) {}

    void Advise(IImageDocumentNotification* sink, int priority) override
    {
        NOBJ_ASSERT(priority == 0);
        sinks.push_back(sink);
    }
    void Unadvise(IImageDocumentNotification* sink) override { std::erase(sinks, sink); }

    void SetUndoStack(IUndoStack*) override {}
    IUndoStack* GetUndoStack() const override { return nullptr; }
    bool IsBoundToFile() const override { return false; }
    bool IsReadOnly() const override { return false; }
    bool IsModified() const override { return false; }
    void GetTransformation(int* flags, int* rotation) const override { *flags = *rotation = 0; }
    bool IsSkewReliable() const override { return true; }
    NObj::rational GetSkew() const override { return NObj::rational(0); }
    NObj::CPtr<IImage> GetImage() const override { return image.Get(); }
    NObj::CPtr<IImage> GetPrimaryImage() const override { return image.Get(); }
    NObj::CPtr<IImage> GetReducedImage() const override { return nullptr; }
    void SetResolution(int) override { NotUsed(); }
    void Transform(int, int) override { NotUsed(); }
    void Modify(IImageModification*) override { NotUsed(); }
    void Save() override { NotUsed(); }
    void SaveAs(const NObj::CUnicodeString&) override { NotUsed(); }
    void SaveCopyAs(const NObj::CUnicodeString&) override { NotUsed(); }
    NObj::CPtr<IImageDocument> CreateCopy(int) override { NotUsed(); }
    int MeasureGarbage(IRegion*, bool) override { NotUsed(); }
    NObj::CPtr<IImageDocument> CreatePartDocument(IRegion*, int, int) override { NotUsed(); }
    void ExportPreparedImage(const NObj::CUnicodeString&, IRegion*, IPrepareImageMode*) override { NotUsed(); }
    void ConvertRegion(int, int, NObj::CPtr<IRegion>&) override { NotUsed(); }
    void ConvertRect(int, int, NObj::CRect&) override { NotUsed(); }
    void ConvertPoint(int, int, NObj::CPoint&) override { NotUsed(); }
    void ConvertRegionToParent(int, int, NObj::CPtr<IRegion>&) override { NotUsed(); }
    void ConvertRectToParent(int, int, NObj::CRect&, bool) override { NotUsed(); }
    void ConvertPointToParent(int, int, NObj::CPoint&) override { NotUsed(); }
    void ConvertRegionFromParent(int, int, NObj::CPtr<IRegion>&) override { NotUsed(); }
    void ConvertRectFromParent(int, int, NObj::CRect&, bool) override { NotUsed(); }
    void ConvertPointFromParent(int, int, NObj::CPoint&) override { NotUsed(); }
    void GetTextAndBackgroundColors(const NObj::CArray<CColorRegion>&, NObj::CArray<TColor>&,
                                    NObj::CArray<TColor>&) override
    {
        NotUsed();
    }
    ISourceImageInfo* GetSourceImageInfo() const override { return nullptr; }
    bool GetVerticalSkewShifts(NObj::CArray<int>&) override { return false; }
    bool GetHorizontalSkewShifts(NObj::CArray<int>&) override { return false; }

    NObj::CPtr<CTestImage> image;
    std::vector<IImageDocumentNotification*> sinks;
};

// A page's picture: an image document or a metafile.
class CTestImageSource : public IImageSource {
public:
    explicit CTestImageSource(IImageDocument* document) : m_document(document), m_kind(kindImageDocument) {}
    explicit CTestImageSource(const QByteArray& metafile) : m_kind(kindMetafile)
    {
        NObj::CArray<uint8_t> bytes;
        for (char c : metafile)
            bytes.Add(uint8_t(c));
        m_metafile = CMetafile::FromBytes(bytes);
    }

    void SetImageDocument(IImageDocument*, const NObj::CUnicodeString&) override { NotUsed(); }
    void SetMetafile(std::unique_ptr<CMetafile>, const NObj::CUnicodeString&) override { NotUsed(); }
    void GetFileContent(CImageBytes&) override { NotUsed(); }
    int GetKind() const override { return m_kind; }
    IImageDocument* GetImageDocument() const override { return m_document; }
    const CMetafile* GetMetafile() const override { return m_metafile.get(); }
    void GetSize(int&, int&) const override {}
    int GetResolution() const override { return 300; }

private:
    NObj::CPtr<IImageDocument> m_document;
    std::unique_ptr<CMetafile> m_metafile;
    int m_kind;
};

class CTestSink : public IImageDocumentNotification {
public:
    void OnBeforeResolutionChange(IImageDocument*) override {}
    void OnResolutionChanged(IImageDocument*) override {}
    void OnBeforeTransform(IImageDocument*, int, int) override {}
    void OnTransformed(IImageDocument*, int, int) override {}
    void OnBeforeModify(IImageDocument*) override {}
    void OnModified(IImageDocument*) override {}
};

// The page view: what it shows and what it was asked.
class CTestView : public IRenderView {
public:
    NObj::CRect GetClientDocRect() const override { return client; }
    NObj::rational GetScale() const override { return scale; }
    NObj::rational GetBaseFactor() const override { return baseFactor; }
    void DrawToolFeedback(Wnd::Dc&) override { ++feedbacks; }
    void DestroyActiveEditor() override { ++editorsClosed; }
    IBlock* GetEditedBlock() const override { return edited; }
    IImageDocumentNotification* GetImageDocumentSink() override { return &sink; }
    int GetShownPageTab() const override { return shownTab; }

    NObj::CRect client{0, 0, 200, 150};
    NObj::rational scale{1};
    NObj::rational baseFactor{1};
    IBlock* edited = nullptr;
    int shownTab = 0;
    int feedbacks = 0;
    int editorsClosed = 0;
    CTestSink sink;
};

// A set of boxes that makes no boxes: the render tests draw their own.
class CTestBoxes : public CBoxPresentations {
public:
    explicit CTestBoxes(CRenderSystem& render) : CBoxPresentations(&render, render.GetLayout()->GetBlocks()) {}
    void CreatePresentation(IBlock*, int) override {}
    void OnBlockGeometryChanged(IBlock*) override {}
    void OnBlockValueChanged(IBlock*) override {}
};

// Boxes that draw nothing but the value of each field of the layout, as
// the page's boxes do, and note the mix mode they were drawn in.
class CValueBoxes : public CTestBoxes {
public:
    explicit CValueBoxes(CRenderSystem& render) : CTestBoxes(render), m_render(render) {}
    void DrawAll(Wnd::Dc& dc) override
    {
        mixModes.push_back(dc.GetROP2());
        if (IBlocks* blocks = m_render.GetLayout() ? m_render.GetLayout()->GetBlocks() : nullptr)
            for (int i = 0; i < blocks->Size(); ++i)
                m_render.DrawBlockValue(dc, blocks->GetAt(i));
    }
    std::vector<int> mixModes;

private:
    CRenderSystem& m_render;
};

// A render system of T whose boxes draw the values.
template <class T>
class CWithValueBoxes : public T {
public:
    using T::T;

protected:
    std::unique_ptr<CBoxPresentations> CreatePresentationsImpl() override { return std::make_unique<CValueBoxes>(*this); }
};

} // namespace RenderTest
