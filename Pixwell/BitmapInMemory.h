#pragma once
// Bitmaps made for the caller in memory, on a private heap of their own
// beside the image heap: the heap lives while a scope is open or a bitmap
// holds it, and its blocks are counted as they come and go.

#include "Pixwell.h"

#include "ImageResolution.h"

#include "HeapManager.h"

#include <cstdint>

// Bits per pixel of a bitmap of the pixel format (2, 5, 9 or 11); 11 gives
// 24, or 16 with the 16-bit option. Any other format is an internal error.
int BitmapBitsPerPixel(int pixelFormat, bool use16Bit);

class CBitmapInMemory : public IBitmapInMemory {
public:
    // Makes the bitmap heap current and holds one use of it.
    class CBitmapInMemorySwitcher {
    public:
        CBitmapInMemorySwitcher();
        ~CBitmapInMemorySwitcher();
        CBitmapInMemorySwitcher(const CBitmapInMemorySwitcher&) = delete;
        CBitmapInMemorySwitcher& operator=(const CBitmapInMemorySwitcher&) = delete;

    private:
        NObj::CMemoryManagerSwitcher m_switcher;
    };

    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    CBitmapInMemory(int width, int height, int bitsPerPixel, int xDpi, int yDpi);
    ~CBitmapInMemory() override;

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetBufferSize() const override { return m_bufferSize; }
    // Made with the manager current at the call, which is the caller's.
    CDibBitmap* CreateBitmap() const override;

    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    int GetStride() const { return m_stride; }
    // Rows bottom-up, the first image row last.
    uint8_t* GetBuffer() const { return m_buffer; }

private:
    int m_width;
    int m_height;
    int m_bitsPerPixel;
    int m_xDpi;
    int m_yDpi;
    int m_stride;
    int m_bufferSize;
    uint8_t* m_buffer = nullptr;
};

NObj::CPtr<CBitmapInMemory> CreateBitmapInMemory(int width, int height, const CImageResolution& resolution,
                                                int pixelFormat, bool use16Bit);

// The bitmap heap's housekeeping, for the library's checks of itself.
const NObj::CHeapManager& GetBitmapHeap();
int GetBitmapHeapUseCount();
long GetBitmapHeapLiveBlocks();
