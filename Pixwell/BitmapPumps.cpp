#include "BitmapPumps.h"

#include "BitmapInMemory.h"
#include "ImageHeap.h"

#include "BitmapTools.h"
#include "ColorPumps.h"
#include "PixelFormat.h"
#include "StandardPumps.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"

#include <algorithm>
#include <cstring>

namespace {

// The conversion the bitmap stage needs before it.
CPump* BitmapConversion(int pixelFormat, bool use16Bit)
{
    if (pixelFormat != PF_RGB)
        return nullptr;
    if (use16Bit)
        return new CRGBToMask16Pump;
    return new CReverseRGBPump;
}

} // namespace

int BitmapRowLength(int width, int bitsPerPixel)
{
    return static_cast<int>((int64_t(width) * bitsPerPixel + 7) / 8);
}

void CBitmapHolder::Put(CDibBitmap* bitmap)
{
    if (NOBJ_ASSERT(m_bitmap == nullptr))
        m_bitmap.reset(bitmap);
}

CDibBitmap* CBitmapHolder::Take()
{
    return m_bitmap.release();
}

// ------------------------------------------------------------ pictures

CBitmapPictureCallbackPump::CBitmapPictureCallbackPump(NObj::CSize size, int bitsPerPixel,
                                                       const CImageResolution& resolution, bool wantWholeBitmap,
                                                       IGetPictureCallback* callback, CBitmapHolder* holder)
    : m_size(size), m_bits(bitsPerPixel), m_xDpi(RoundedUpResolution(resolution.x)),
      m_yDpi(RoundedUpResolution(resolution.y)), m_whole(wantWholeBitmap), m_callback(callback), m_holder(holder),
      m_rowLength(BitmapRowLength(size.cx, bitsPerPixel)), m_stride(DibStride(size.cx, bitsPerPixel))
{
    NOBJ_ASSERT(size.cx > 0 && size.cy > 0);
    NOBJ_ASSERT(!holder || holder->IsEmpty());
    NOBJ_ASSERT(wantWholeBitmap ? holder != nullptr : callback != nullptr);
    inputSize[0] = m_rowLength;
    inputAlignment[0] = m_rowLength;
}

void CBitmapPictureCallbackPump::Start()
{
    m_count = 0;
    m_bitmap = nullptr;
    if (m_whole) {
        uint8_t* bits = nullptr;
        CDibBitmap* bitmap = nullptr;
        {
            NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
            bitmap = CreateEmptyDibSection(m_size, m_bits, m_xDpi, m_yDpi, bits, true);
        }
        if (!bitmap)
            NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
        m_holder->Put(bitmap);
        m_bitmap = bitmap;
        m_row = bits + static_cast<std::size_t>(m_size.cy - 1) * m_stride;
    } else {
        m_band.assign(static_cast<std::size_t>(kBitmapBandRows) * m_stride, 0);
        m_row = m_band.data() + static_cast<std::size_t>(kBitmapBandRows - 1) * m_stride;
    }
}

void CBitmapPictureCallbackPump::deliver(int first, int end)
{
    const int rows = end - first;
    const uint8_t* start = m_bitmap ? m_bitmap->Bits() + static_cast<std::size_t>(m_size.cy - end) * m_stride
                                    : m_band.data() + static_cast<std::size_t>(kBitmapBandRows - rows) * m_stride;
    const NObj::CRect band(0, first, m_size.cx, end);
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    CDibBitmap* bitmap = CreateDibSectionBitmap(NObj::CSize(m_size.cx, rows), m_bits, m_xDpi, m_yDpi, start,
                                                m_stride, true);
    if (!bitmap)
        NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
    m_callback->OnPicture(&band, bitmap);
}

TPumpStepResult CBitmapPictureCallbackPump::Step()
{
    bool progress = false;
    while (m_count < m_size.cy && GetInputSize(0) >= m_rowLength) {
        std::memcpy(m_row, GetInputBuffer(0), static_cast<std::size_t>(m_rowLength));
        std::memset(m_row + m_rowLength, 0, static_cast<std::size_t>(m_stride - m_rowLength));
        ConsumeInput(0, m_rowLength);
        m_row -= m_stride;
        ++m_count;
        progress = true;
        if (!m_callback)
            continue;
        if (m_count % kBitmapBandRows == 0) {
            deliver(m_count - kBitmapBandRows, m_count);
            if (!m_bitmap)
                m_row = m_band.data() + static_cast<std::size_t>(kBitmapBandRows - 1) * m_stride;
        } else if (m_count == m_size.cy) {
            deliver(m_count - m_count % kBitmapBandRows, m_count);
        }
    }
    if (m_count == m_size.cy)
        return PSR_Complete;
    return progress ? PSR_Continue : PSR_Wait;
}

void CBitmapPictureCallbackPump::Close()
{
    m_band.clear();
    m_band.shrink_to_fit();
}

CBitmapPicturePump::CBitmapPicturePump(int pixelFormat, NObj::CSize size, const CImageResolution& resolution,
                                       bool use16Bit, bool wantWholeBitmap, IGetPictureCallback* callback,
                                       CBitmapHolder* holder)
{
    const int bits = BitmapBitsPerPixel(pixelFormat, use16Bit);
    AddPump(BitmapConversion(pixelFormat, use16Bit));
    AddPump(new CBitmapPictureCallbackPump(size, bits, resolution, wantWholeBitmap, callback, holder));
}

// ------------------------------------------------------------ bitmaps in memory

CReverseLinesToBufPump::CReverseLinesToBufPump(uint8_t* buffer, int stride, int height)
    : m_buffer(buffer), m_stride(stride), m_height(height)
{
    NOBJ_ASSERT(buffer != nullptr && stride > 0 && height > 0);
    inputSize[0] = stride;
    inputAlignment[0] = stride;
}

void CReverseLinesToBufPump::Start()
{
    m_written = 0;
}

TPumpStepResult CReverseLinesToBufPump::Step()
{
    bool progress = false;
    while (m_written < m_height && GetInputSize(0) >= m_stride) {
        std::memcpy(m_buffer + static_cast<std::size_t>(m_height - 1 - m_written) * m_stride, GetInputBuffer(0),
                    static_cast<std::size_t>(m_stride));
        ConsumeInput(0, m_stride);
        ++m_written;
        progress = true;
    }
    if (m_written == m_height)
        return PSR_Complete;
    return progress ? PSR_Continue : PSR_Wait;
}

CBitmapInMemoryPump::CBitmapInMemoryPump(int pixelFormat, NObj::CSize size, bool use16Bit, uint8_t* buffer)
{
    const int bits = BitmapBitsPerPixel(pixelFormat, use16Bit);
    NOBJ_ASSERT(size.cx > 0 && size.cy > 0);
    AddPump(BitmapConversion(pixelFormat, use16Bit));
    AddPump(new CAlignBmpPump(BitmapRowLength(size.cx, bits)));
    AddPump(new CReverseLinesToBufPump(buffer, DibStride(size.cx, bits), size.cy));
}

// ------------------------------------------------------------ modification

CBitmapModificationCallbackPump::CBitmapModificationCallbackPump(int bitsPerPixel, NObj::CSize size,
                                                                 IBitmapModificationCallback* callback)
    : m_bits(bitsPerPixel), m_size(size), m_callback(callback), m_rowLength(BitmapRowLength(size.cx, bitsPerPixel)),
      m_stride(DibStride(size.cx, bitsPerPixel))
{
    NOBJ_ASSERT(callback != nullptr);
    NOBJ_ASSERT(size.cx > 0 && size.cy > 0 && m_stride >= m_rowLength);
    inputSize[0] = m_rowLength;
    inputAlignment[0] = m_rowLength;
    outputSize[0] = m_rowLength;
    outputAlignment[0] = m_rowLength;
}

void CBitmapModificationCallbackPump::Start()
{
    m_band.assign(static_cast<std::size_t>(kBitmapBandRows) * m_stride, 0);
    m_inBand = m_read = 0;
    m_modified = false;
}

void CBitmapModificationCallbackPump::modifyBand()
{
    // The band's rows sit at the end of the buffer, bottom-up.
    uint8_t* rows = m_band.data() + static_cast<std::size_t>(kBitmapBandRows - m_inBand) * m_stride;
    const NObj::CRect band(0, m_read - m_inBand, m_size.cx, m_read);
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    std::unique_ptr<CDibBitmap> bitmap(
        CreateDibSectionBitmap(NObj::CSize(m_size.cx, m_inBand), m_bits, 0, 0, rows, m_stride, true));
    if (!bitmap)
        NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
    m_callback->ModifyBitmap(&band, bitmap.get());
    for (int y = 0; y < m_inBand; ++y)
        std::memcpy(rows + static_cast<std::size_t>(y) * m_stride,
                    bitmap->Bits() + static_cast<std::size_t>(y) * bitmap->Stride(), static_cast<std::size_t>(m_stride));
    m_modified = true;
}

TPumpStepResult CBitmapModificationCallbackPump::Step()
{
    bool progress = false;
    for (;;) {
        if (m_modified) {
            // All the band's rows at once, top row first.
            const int rows = m_inBand;
            if (GetOutputSpace(0, rows * m_rowLength) < rows * m_rowLength)
                return progress ? PSR_Continue : PSR_Wait;
            uint8_t* out = GetOutputBuffer(0);
            for (int i = 0; i < rows; ++i)
                std::memcpy(out + static_cast<std::size_t>(i) * m_rowLength,
                            m_band.data() + static_cast<std::size_t>(kBitmapBandRows - 1 - i) * m_stride,
                            static_cast<std::size_t>(m_rowLength));
            CommitOutput(0, rows * m_rowLength);
            m_inBand = 0;
            m_modified = false;
            progress = true;
            if (m_read == m_size.cy)
                return PSR_Complete;
            continue;
        }
        while (m_inBand < kBitmapBandRows && m_read < m_size.cy && GetInputSize(0) >= m_rowLength) {
            uint8_t* row = m_band.data() + static_cast<std::size_t>(kBitmapBandRows - 1 - m_inBand) * m_stride;
            std::memcpy(row, GetInputBuffer(0), static_cast<std::size_t>(m_rowLength));
            std::memset(row + m_rowLength, 0, static_cast<std::size_t>(m_stride - m_rowLength));
            ConsumeInput(0, m_rowLength);
            ++m_inBand;
            ++m_read;
            progress = true;
        }
        const CPump* writer = GetInputSourcePump(0);
        const bool inputDone = m_read == m_size.cy || (writer && writer->IsComplete() && GetInputSize(0) < m_rowLength);
        if (m_inBand == kBitmapBandRows || (inputDone && m_inBand > 0)) {
            modifyBand();
            continue;
        }
        if (inputDone)
            return PSR_Complete;
        return progress ? PSR_Continue : PSR_Wait;
    }
}

CBitmapModificationPump::CBitmapModificationPump(int pixelFormat, NObj::CSize size,
                                                 IBitmapModificationCallback* callback)
{
    const int bits = BitmapBitsPerPixel(pixelFormat, false);
    if (pixelFormat == PF_RGB)
        AddPump(new CReverseRGBPump);
    AddPump(new CBitmapModificationCallbackPump(bits, size, callback));
    if (pixelFormat == PF_RGB)
        AddPump(new CReverseRGBPump);
}
