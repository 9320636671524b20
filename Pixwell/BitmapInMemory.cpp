#include "BitmapInMemory.h"

#include "ImageHeap.h"

#include "BitmapTools.h"
#include "PixelFormat.h"

#include "ERRORS.h"

#include <atomic>
#include <new>

namespace {

CCountedHeap& BitmapHeap()
{
    // Trivially destructible: the manager outlives every static.
    static CCountedHeap heap;
    return heap;
}

NObj::CHeapManager& Heap()
{
    return BitmapHeap().Heap();
}

std::atomic<long> g_liveBlocks{0};

// A bitmap the caller still holds stays valid when the last use goes.
void RetainHeap()
{
    BitmapHeap().Retain();
}

void ReleaseHeap()
{
    BitmapHeap().Release();
}

void* AllocateBlock(std::size_t size)
{
    CBitmapInMemory::CBitmapInMemorySwitcher scope;
    void* block = ::operator new(size);
    ++g_liveBlocks;
    return block;
}

void FreeBlock(void* block)
{
    if (!block)
        return;
    ::operator delete(block);
    --g_liveBlocks;
}

} // namespace

int BitmapBitsPerPixel(int pixelFormat, bool use16Bit)
{
    switch (pixelFormat) {
    case PF_BlackWhite:
        return 1;
    case PF_Gray4:
        return 4;
    case PF_Gray8:
        return 8;
    case PF_RGB:
        return use16Bit ? 16 : 24;
    default:
        NOBJ_ASSERT(!"no bitmap has this pixel format");
        return 0;
    }
}

CBitmapInMemory::CBitmapInMemorySwitcher::CBitmapInMemorySwitcher() : m_switcher(&Heap())
{
    RetainHeap();
}

CBitmapInMemory::CBitmapInMemorySwitcher::~CBitmapInMemorySwitcher()
{
    ReleaseHeap();
}

void* CBitmapInMemory::operator new(std::size_t size)
{
    CBitmapInMemorySwitcher scope;
    void* block = AllocateBlock(size);
    RetainHeap();
    return block;
}

void CBitmapInMemory::operator delete(void* block)
{
    FreeBlock(block);
    ReleaseHeap();
}

CBitmapInMemory::CBitmapInMemory(int width, int height, int bitsPerPixel, int xDpi, int yDpi)
    : m_width(width), m_height(height), m_bitsPerPixel(bitsPerPixel), m_xDpi(xDpi), m_yDpi(yDpi),
      m_stride(DibStride(width, bitsPerPixel)), m_bufferSize(height * m_stride)
{
    m_buffer = static_cast<uint8_t*>(AllocateBlock(static_cast<std::size_t>(m_bufferSize)));
}

CBitmapInMemory::~CBitmapInMemory()
{
    FreeBlock(m_buffer);
}

CDibBitmap* CBitmapInMemory::CreateBitmap() const
{
    return CreateDibSectionBitmap(NObj::CSize(m_width, m_height), m_bitsPerPixel, m_xDpi, m_yDpi, m_buffer, m_stride,
                                  true);
}

NObj::CPtr<CBitmapInMemory> CreateBitmapInMemory(int width, int height, const CImageResolution& resolution,
                                                int pixelFormat, bool use16Bit)
{
    CBitmapInMemory::CBitmapInMemorySwitcher scope;
    if (!NOBJ_ASSERT(width > 0 && height > 0) ||
        !NOBJ_ASSERT(resolution.x.Numerator() > 0 && resolution.y.Numerator() > 0))
        return nullptr;
    const int bits = BitmapBitsPerPixel(pixelFormat, use16Bit);
    return NObj::CPtr<CBitmapInMemory>(new CBitmapInMemory(width, height, bits, RoundedUpResolution(resolution.x),
                                                           RoundedUpResolution(resolution.y)));
}

const NObj::CHeapManager& GetBitmapHeap()
{
    return Heap();
}

int GetBitmapHeapUseCount()
{
    return BitmapHeap().UseCount();
}

long GetBitmapHeapLiveBlocks()
{
    return g_liveBlocks.load();
}
