#include "BitmapTools.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

void Put(uint8_t*& p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = static_cast<uint8_t>(v >> (8 * i));
}

bool ValidDepth(int depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

void ThrowNoResource()
{
    NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
}

} // namespace

CBitmapInfoHeader CBitmapInfoHeader::Parse(const uint8_t* p)
{
    CBitmapInfoHeader h;
    h.biSize = GetLE32(p);
    h.biWidth = static_cast<int32_t>(GetLE32(p + 4));
    h.biHeight = static_cast<int32_t>(GetLE32(p + 8));
    h.biPlanes = static_cast<uint16_t>(GetLE16(p + 12));
    h.biBitCount = static_cast<uint16_t>(GetLE16(p + 14));
    h.biCompression = GetLE32(p + 16);
    h.biSizeImage = GetLE32(p + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(GetLE32(p + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(GetLE32(p + 28));
    h.biClrUsed = GetLE32(p + 32);
    h.biClrImportant = GetLE32(p + 36);
    return h;
}

void CBitmapInfoHeader::Store(uint8_t* p) const
{
    Put(p, biSize, 4);
    Put(p, static_cast<uint32_t>(biWidth), 4);
    Put(p, static_cast<uint32_t>(biHeight), 4);
    Put(p, biPlanes, 2);
    Put(p, biBitCount, 2);
    Put(p, biCompression, 4);
    Put(p, biSizeImage, 4);
    Put(p, static_cast<uint32_t>(biXPelsPerMeter), 4);
    Put(p, static_cast<uint32_t>(biYPelsPerMeter), 4);
    Put(p, biClrUsed, 4);
    Put(p, biClrImportant, 4);
}

int32_t DpiToPelsPerMeter(int dpi)
{
    return static_cast<int32_t>((int64_t(dpi) * 3937 + 99) / 100);
}

std::vector<uint8_t> BuildBitmapInfo(NObj::CSize size, int depth, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                                     bool bottomUp)
{
    NOBJ_ASSERT(size.cx >= 1 && size.cy >= 1);
    NOBJ_ASSERT(ValidDepth(depth));
    const int entries = depth <= 8 ? 1 << depth : 0;
    const int masks = depth == 16 ? 3 : 0;
    std::vector<uint8_t> info(kBitmapInfoHeaderSize + 4 * (entries + masks));

    CBitmapInfoHeader h;
    h.biWidth = size.cx;
    h.biHeight = bottomUp ? size.cy : -size.cy;
    h.biBitCount = static_cast<uint16_t>(depth);
    h.biXPelsPerMeter = xPelsPerMeter;
    h.biYPelsPerMeter = yPelsPerMeter;
    h.Store(info.data());

    uint8_t* p = info.data() + kBitmapInfoHeaderSize;
    // Entry 0 is white and the last black, as the library's grey is.
    for (int i = 0; i < entries; ++i) {
        const uint8_t level = static_cast<uint8_t>(255 - i * 255 / (entries - 1));
        *p++ = level;
        *p++ = level;
        *p++ = level;
        *p++ = 0;
    }
    if (masks) {
        Put(p, 0x7C00, 4);
        Put(p, 0x03E0, 4);
        Put(p, 0x001F, 4);
    }
    return info;
}

int DibStride(int width, int depth)
{
    return static_cast<int>((int64_t(width) * depth + 31) / 32 * 4);
}

CDibBitmap::CDibBitmap(NObj::CSize size, int depth, int xDpi, int yDpi, bool bottomUp)
    : m_info(BuildBitmapInfo(size, depth, DpiToPelsPerMeter(xDpi), DpiToPelsPerMeter(yDpi), bottomUp)),
      m_stride(DibStride(size.cx, depth))
{
    m_bits.assign(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(size.cy), 0);
}

CDibBitmap::CDibBitmap(std::vector<uint8_t> info, std::vector<uint8_t> bits)
    : m_info(std::move(info)), m_bits(std::move(bits)), m_stride(0)
{
    NOBJ_ASSERT(m_info.size() >= static_cast<std::size_t>(kBitmapInfoHeaderSize));
    const CBitmapInfoHeader h = Header();
    NOBJ_ASSERT(ValidDepth(h.biBitCount) && h.biWidth > 0 && h.biHeight != 0);
    m_stride = DibStride(h.biWidth, h.biBitCount);
    NOBJ_ASSERT(m_bits.size() == static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(std::abs(int64_t(h.biHeight))));
}

int CDibBitmap::ColorTableEntries() const
{
    return Header().biBitCount <= 8 ? static_cast<int>((m_info.size() - kBitmapInfoHeaderSize) / 4) : 0;
}

bool CDibBitmap::GetMasks(uint32_t masks[3]) const
{
    const int depth = Header().biBitCount;
    if ((depth != 16 && depth != 32) || m_info.size() < static_cast<std::size_t>(kBitmapInfoHeaderSize + 12))
        return false;
    for (int i = 0; i < 3; ++i)
        masks[i] = GetLE32(m_info.data() + kBitmapInfoHeaderSize + 4 * i);
    return true;
}

const uint8_t* CDibHolder::Lock() const
{
    return m_block && m_size >= static_cast<std::size_t>(kBitmapInfoHeaderSize) ? m_block : nullptr;
}

CDibBitmap* CreateDibSectionBitmap(NObj::CSize size, int depth, int xDpi, int yDpi, const uint8_t* rows,
                                   int rowStride, bool bottomUp)
{
    auto* bitmap = new CDibBitmap(size, depth, xDpi, yDpi, bottomUp);
    // Row by row, so that rows of another padding neither overrun nor shift.
    const int bytes = std::min(rowStride, bitmap->Stride());
    for (int y = 0; y < size.cy; ++y)
        std::memcpy(bitmap->Bits() + static_cast<std::size_t>(y) * bitmap->Stride(),
                    rows + static_cast<std::size_t>(y) * rowStride, static_cast<std::size_t>(bytes));
    return bitmap;
}

CDibBitmap* CreateEmptyDibSection(NObj::CSize size, int depth, int xDpi, int yDpi, uint8_t*& bits, bool bottomUp)
{
    auto* bitmap = new CDibBitmap(size, depth, xDpi, yDpi, bottomUp);
    bits = bitmap->Bits();
    return bitmap;
}

void GetDibBits(const CDibBitmap& bitmap, int firstLine, int lineCount, uint8_t* buffer, bool bottomUp)
{
    const CBitmapInfoHeader h = bitmap.Header();
    NOBJ_ASSERT(ValidDepth(h.biBitCount));
    const int height = std::abs(h.biHeight);
    if (firstLine < 0 || lineCount < 0 || int64_t(firstLine) + lineCount > height) {
        ThrowNoResource();
        return;
    }
    const bool ownBottomUp = h.biHeight > 0;
    for (int i = 0; i < lineCount; ++i) {
        const int line = firstLine + i;
        const int stored = bottomUp == ownBottomUp ? line : height - 1 - line;
        std::memcpy(buffer + static_cast<std::size_t>(i) * bitmap.Stride(),
                    bitmap.Bits() + static_cast<std::size_t>(stored) * bitmap.Stride(),
                    static_cast<std::size_t>(bitmap.Stride()));
    }
}

CBitmapInfoHeader GetBitmapInfoHeader(const CDibBitmap& bitmap)
{
    return bitmap.Header();
}

CBitmapInfoHeader GetDibInfoHeader(const CDibHolder& dib)
{
    const uint8_t* block = dib.Lock();
    if (!block) {
        ThrowNoResource();
        return CBitmapInfoHeader();
    }
    return CBitmapInfoHeader::Parse(block);
}

CBitmapInfoHeader GetDibInfoHeader(const uint8_t* dib, std::size_t size)
{
    return GetDibInfoHeader(CDibHolder(dib, size));
}

NObj::CSize MakeAbsSize(int cx, int cy)
{
    NOBJ_ASSERT(cx != 0 && cy != 0);
    return NObj::CSize(std::abs(cx), std::abs(cy));
}

NObj::CSize GetBitmapSize(const CDibBitmap& bitmap)
{
    const CBitmapInfoHeader h = bitmap.Header();
    return MakeAbsSize(h.biWidth, h.biHeight);
}

NObj::CSize GetDibSize(const uint8_t* dib, std::size_t size)
{
    const CBitmapInfoHeader h = GetDibInfoHeader(dib, size);
    return MakeAbsSize(h.biWidth, h.biHeight);
}
