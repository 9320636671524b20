/*
 * Makes black-and-white images over a picture that stays with the caller, and builds the chain of
 * pumps that reads a rectangle of it. CreateSourceImage picks the kind, a Create function
 * allocates the image, and its Init function checks the record or the bitmap header and then keeps
 * the source pointer. CreateReadPump later stacks the stages: a source for the whole picture, a
 * conversion to run-length lines where the source is packed, and a crop. Bitmaps and DIBs need no
 * conversion, since their source stage delivers run-length lines itself.
 */
#include "MemoryImages.h"

#include "MemoryImagePumps.h"

#include "BitmapTools.h"
#include "BmpFile.h"
#include "FormatConvertPump.h"
#include "PumpBuilders.h"

#include "ERRORS.h"

#include <cstdlib>
#include <vector>

namespace {

// The reading stages of the bitmap kinds state this resolution; the image's
// own is the one given at creation.
const CImageResolution kBitmapResolution(300, 300);

// The lines of a buffer or callback in pixel format 1.
CPump* RecordSourcePump(const CMemoryImageDescription& record, int resolution, CPump* packedSource)
{
    // Format 0 already is run-length lines. What remains is packed, because both callers let
    // through only formats 0 and 1.
    if (record.format == 0)
        return packedSource;
    auto* pump = new CCompoundPump;
    pump->AddPump(packedSource);
    pump->AddPump(new CFormatConvertPump(PF_BlackWhite, PF_RLE, record.width,
                                         CImageResolution(resolution, resolution), false));
    return pump;
}

// Bytes of the pixels the header describes: 1 bit or 24 bits a pixel.
int64_t BitmapDataSize(const CBitmapInfoHeader& header)
{
    // Width and height may be negative in the header, so their absolute values count. The bits of
    // the whole picture are rounded up once, without padding per line: 10 by -3 pixels at 1 bit
    // give 30 bits, (30 + 7) / 8 = 4 bytes. The cast comes before the product so that a large
    // picture doesn't overflow int.
    const int bits = header.biBitCount == 1 ? 1 : 24;
    return (int64_t(std::abs(header.biWidth)) * std::abs(header.biHeight) * bits + 7) / 8;
}

} // namespace

// ------------------------------------------------------------ shared

int64_t CMemoryDescribedImage::GetDataSize() const
{
    // The size of the unpacked pixels, whatever the record's format: neither run-length coding nor
    // the padding in lineStride enters. A record of 2480 by 3508 with one sample of 1 bit gives
    // 8699840 bits, 1087480 bytes.
    return (int64_t(m_record.width) * m_record.height * m_record.samplesPerPixel * m_record.bitsPerSample + 7) / 8;
}

NObj::CPtr<CImage> CMemoryDescribedImage::GetMaskImage() const
{
    NOBJ_ASSERT(!"an image from memory has no separate black-and-white image");
    return nullptr;
}

void CMemoryDescribedImage::InitFromRecord(CImageDocument* document, int index, const CMemoryImageDescription& record,
                                           bool sourceGiven)
{
    // The sample layout binds packed lines only.
    if (!NOBJ_ASSERT(record.format == 0 || (record.samplesPerPixel == 1 && record.bitsPerSample == 1)) ||
        !NOBJ_ASSERT(sourceGiven))
        return;
    m_record = record;
    if (!NOBJ_ASSERT(record.xResolution == record.yResolution))
        return;
    // Init takes a single resolution, hence the refusal of unequal ones above.
    Init(document, index, record.width, record.height, record.xResolution, 0, 0);
}

bool CMemoryDescribedImage::InitFromHeader(CImageDocument* document, int index, const CBitmapInfoHeader& header,
                                           int resolution)
{
    if (!NOBJ_ASSERT(header.biBitCount == 1) || !NOBJ_ASSERT(header.biWidth != 0 && header.biHeight != 0))
        return false;
    CMemoryImageDescription record;
    // A DIB marks top-down lines by a negative height, while the image needs positive sizes: a
    // biHeight of -200 becomes 200. Zero was refused above.
    record.width = std::abs(header.biWidth);
    record.height = std::abs(header.biHeight);
    record.xResolution = record.yResolution = resolution;
    InitFromRecord(document, index, record, true);
    return true;
}

// The source is set up for the full picture even when the rectangle is small, so the crop has to
// come after it. Both stages go into one compound, which is what the caller receives in place of
// the source.
CPump* CMemoryDescribedImage::CutToRect(CPump* source, const NObj::CRect& rect)
{
    auto* pump = new CCompoundPump;
    pump->AddPump(source);
    // The crop takes these as the size coming in and leaves the size going out: a 1000 by 800
    // picture cut to (100, 50, 300, 150) must end as 200 by 100, which the assertion below checks.
    int width = m_record.width, height = m_record.height;
    pump->AddPump(CreateRectsCropPump(kPumpFormat, std::vector<NObj::CRect>{rect}, NObj::CArray<uint8_t>(), width,
                                      height));
    NOBJ_ASSERT(width == rect.Width() && height == rect.Height());
    return pump;
}

// ------------------------------------------------------------ buffer

void CMemoryImage::InitFromBuffer(CImageDocument* document, int index, const CMemoryImageDescription& record,
                                  const void* data)
{
    if (!NOBJ_ASSERT(document != nullptr))
        return;
    InitFromRecord(document, index, record, data != nullptr);
    m_data = data;
    NOBJ_ASSERT(IsValid());
}

CPump* CMemoryImage::CreateReadPump(const NObj::CRect& rect)
{
    const CMemoryImageDescription& r = Record();
    if (!NOBJ_ASSERT(r.format == 0 || r.format == 1) || !NOBJ_ASSERT(IsInside(rect)))
        return nullptr;
    // Both branches hand on the same buffer; only the format differs, and it decides whether lines
    // are found by lineStride or by following the run-length data.
    CPump* source = r.format == 0
                        ? new CReadMemoryImageBufferPump(m_data, PF_RLE, r.width, r.height, r.lineStride)
                        : new CReadMemoryImageBufferPump(m_data, PF_BlackWhite, r.width, r.height, r.lineStride);
    return CutToRect(RecordSourcePump(r, GetResolution(), source), rect);
}

bool CMemoryImage::IsSameImage(const CImage* other) const
{
    // Identity is that of the buffer: two images over one pointer are the same even if their
    // records differ, and equal pixels in two buffers are not. The cast yields null for another
    // kind of image or a null argument, so both compare as different.
    const auto* image = dynamic_cast<const CMemoryImage*>(other);
    return image && image->m_data == m_data;
}

// ------------------------------------------------------------ callback

void CMemoryCallbackImage::InitFromCallback(CImageDocument* document, int index, const CMemoryImageDescription& record,
                                            IMemoryImageCallback* callback)
{
    InitFromRecord(document, index, record, callback != nullptr);
    m_callback = callback;
    NOBJ_ASSERT(IsValid());
}

CPump* CMemoryCallbackImage::CreateReadPump(const NObj::CRect& rect)
{
    const CMemoryImageDescription& r = Record();
    if (!NOBJ_ASSERT(r.format == 0 || r.format == 1) || !NOBJ_ASSERT(IsInside(rect)))
        return nullptr;
    CPump* source = new CReadMemoryImageCallbackPump(m_callback, r.format == 0 ? PF_RLE : PF_BlackWhite, r.width,
                                                     r.height, r.lineStride);
    return CutToRect(RecordSourcePump(r, GetResolution(), source), rect);
}

bool CMemoryCallbackImage::IsSameImage(const CImage* other) const
{
    const auto* image = dynamic_cast<const CMemoryCallbackImage*>(other);
    return image && image->m_callback == m_callback;
}

// ------------------------------------------------------------ bitmap

void CBitmapImage::InitFromBitmap(CImageDocument* document, int index, const CDibBitmap* bitmap, int resolution)
{
    // The order matters: the header is read through the pointer only after the null check. A
    // refused bitmap never reaches m_bitmap, which leaves IsValid false.
    if (!NOBJ_ASSERT(document != nullptr) || !NOBJ_ASSERT(bitmap != nullptr) ||
        !InitFromHeader(document, index, GetBitmapInfoHeader(*bitmap), resolution))
        return;
    m_bitmap = bitmap;
    NOBJ_ASSERT(IsValid());
}

CPump* CBitmapImage::CreateReadPump(const NObj::CRect& rect)
{
    if (!NOBJ_ASSERT(IsInside(rect)))
        return nullptr;
    // The resolution passed here serves the reading stage alone; GetResolution keeps the value
    // given at creation.
    return CutToRect(new CReadBmp(PF_RLE, *m_bitmap, kBitmapResolution), rect);
}

int64_t CBitmapImage::GetDataSize() const
{
    // The header is read from the bitmap at each call, not taken from the record, so this too
    // needs the caller's bitmap alive.
    return BitmapDataSize(GetBitmapInfoHeader(*m_bitmap));
}

bool CBitmapImage::IsSameImage(const CImage* other) const
{
    const auto* image = dynamic_cast<const CBitmapImage*>(other);
    return image && image->m_bitmap == m_bitmap;
}

// ------------------------------------------------------------ packed DIB

void CDIBImage::InitFromDib(CImageDocument* document, int index, const CPackedDib& dib, int resolution)
{
    if (!NOBJ_ASSERT(document != nullptr) || !NOBJ_ASSERT(dib.data != nullptr) ||
        !InitFromHeader(document, index, GetDibInfoHeader(dib.data, dib.size), resolution))
        return;
    // Kept only once the header is accepted, so a refused DIB leaves the image invalid.
    m_dib = dib;
    NOBJ_ASSERT(IsValid());
}

CPump* CDIBImage::CreateReadPump(const NObj::CRect& rect)
{
    if (!NOBJ_ASSERT(IsInside(rect)))
        return nullptr;
    return CutToRect(new CReadBmp(PF_RLE, m_dib.data, m_dib.size, kBitmapResolution), rect);
}

int64_t CDIBImage::GetDataSize() const
{
    return BitmapDataSize(GetDibInfoHeader(m_dib.data, m_dib.size));
}

bool CDIBImage::IsSameImage(const CImage* other) const
{
    const auto* image = dynamic_cast<const CDIBImage*>(other);
    // The block's address decides; its size is not compared.
    return image && image->m_dib.data == m_dib.data;
}

// ------------------------------------------------------------ creation

NObj::CPtr<CMemoryImage> CreateMemoryImage(CImageDocument* document, int index, const CMemoryImageDescription& record,
                                           const void* data)
{
    // Declared ahead of the image so that it covers both the allocation and the initialisation.
    CImageHeapSwitcher scope;
    NObj::CPtr<CMemoryImage> image(new CMemoryImage);
    image->InitFromBuffer(document, index, record, data);
    return image;
}

NObj::CPtr<CMemoryCallbackImage> CreateMemoryCallbackImage(CImageDocument* document, int index,
                                                           const CMemoryImageDescription& record,
                                                           IMemoryImageCallback* callback)
{
    CImageHeapSwitcher scope;
    NObj::CPtr<CMemoryCallbackImage> image(new CMemoryCallbackImage);
    image->InitFromCallback(document, index, record, callback);
    return image;
}

NObj::CPtr<CBitmapImage> CreateBitmapImage(CImageDocument* document, int index, const CDibBitmap* bitmap,
                                           int resolution)
{
    CImageHeapSwitcher scope;
    NObj::CPtr<CBitmapImage> image(new CBitmapImage);
    // A refusal isn't reported by a null result: the caller gets an image whose IsValid is false.
    image->InitFromBitmap(document, index, bitmap, resolution);
    return image;
}

NObj::CPtr<CDIBImage> CreateDibImage(CImageDocument* document, int index, const CPackedDib& dib, int resolution)
{
    CImageHeapSwitcher scope;
    NObj::CPtr<CDIBImage> image(new CDIBImage);
    image->InitFromDib(document, index, dib, resolution);
    return image;
}

NObj::CPtr<CImage> CreateSourceImage(CImageDocument* document, int index, const CImageSource& source)
{
    switch (source.kind) {
    case CImageSource::Bitmap:
        // Get bridges the pointer types. The returned pointer is built from the raw one before the
        // temporary is destroyed, so the image is held throughout.
        return CreateBitmapImage(document, index, source.bitmap, source.resolution).Get();
    case CImageSource::Dib:
        return CreateDibImage(document, index, source.dib, source.resolution).Get();
    case CImageSource::Memory:
        return CreateMemoryImage(document, index, source.record, source.data).Get();
    case CImageSource::MemoryCallback:
        return CreateMemoryCallbackImage(document, index, source.record, source.callback).Get();
    }
    // Reached by a kind outside the enumeration, as every listed case returns.
    NOBJ_ASSERT(!"no such image source");
    return nullptr;
}
