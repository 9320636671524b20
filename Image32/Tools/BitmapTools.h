#pragma once
// Device-independent bitmaps as bytes: the 40-byte info header with its
// colour table in the layout files and the clipboard use, and an in-memory
// DIB (header and pixel rows) standing in for a DIB section. All fields are
// little-endian; rows are padded to 4 bytes.

#include "Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kBitmapInfoHeaderSize = 40;

struct CBitmapInfoHeader {
    uint32_t biSize = kBitmapInfoHeaderSize;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;

    // From and to the first 40 bytes at p.
    static CBitmapInfoHeader Parse(const uint8_t* p);
    void Store(uint8_t* p) const;
};

// Dots per inch as pels per metre, dpi × 3937 / 100 rounded up.
int32_t DpiToPelsPerMeter(int dpi);

// The info header of a new bitmap, then its colour table: grey levels from
// white to black below 16 bits, the 5-5-5 masks at 16, nothing above. A
// top-down bitmap has a negative height. Depths 1, 4, 8, 16, 24 and 32.
std::vector<uint8_t> BuildBitmapInfo(NObj::CSize size, int depth, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                                     bool bottomUp);

// Bytes of one row of the depth, padded to 4 bytes.
int DibStride(int width, int depth);

// A bitmap in memory, where the system keeps DIB sections: the info header
// followed by its three colour masks or its colour table, and the rows in the
// order the header says.
class CDibBitmap {
public:
    CDibBitmap(NObj::CSize size, int depth, int xDpi, int yDpi, bool bottomUp);
    // From an info block laid out as above and height × stride bytes of rows.
    CDibBitmap(std::vector<uint8_t> info, std::vector<uint8_t> bits);

    const std::vector<uint8_t>& Info() const { return m_info; }
    CBitmapInfoHeader Header() const { return CBitmapInfoHeader::Parse(m_info.data()); }
    uint8_t* Bits() { return m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.data(); }
    std::size_t BitsSize() const { return m_bits.size(); }
    int Stride() const { return m_stride; }
    // The colour table below 16 bits: entries of blue, green, red, 0.
    const uint8_t* ColorTable() const { return m_info.data() + kBitmapInfoHeaderSize; }
    int ColorTableEntries() const;
    // Red, green and blue at 16 and 32 bits; false when the block holds none.
    bool GetMasks(uint32_t masks[3]) const;

private:
    std::vector<uint8_t> m_info;
    std::vector<uint8_t> m_bits;
    int m_stride;
};

// A packed DIB handed over in memory, as the clipboard and scanners give one:
// an info header, its masks or colour table and the rows in one block, which
// must outlive the holder.
class CDibHolder {
public:
    CDibHolder(const uint8_t* block, std::size_t size) : m_block(block), m_size(size) {}

    // The block; null when there is none or it cannot hold an info header.
    const uint8_t* Lock() const;
    std::size_t Size() const { return m_size; }

private:
    const uint8_t* m_block;
    std::size_t m_size;
};

// A bitmap filled from height rows of rowStride bytes each, in the bitmap's
// own row order.
CDibBitmap* CreateDibSectionBitmap(NObj::CSize size, int depth, int xDpi, int yDpi, const uint8_t* rows,
                                   int rowStride, bool bottomUp);
// A bitmap of zero bytes (white with the grey tables) for the caller to fill.
CDibBitmap* CreateEmptyDibSection(NObj::CSize size, int depth, int xDpi, int yDpi, uint8_t*& bits, bool bottomUp);
// lineCount padded rows from firstLine, counted in the order that bottomUp
// asks for, into buffer; ERR_NO_GDI_RESOURCE when the bitmap has fewer.
void GetDibBits(const CDibBitmap& bitmap, int firstLine, int lineCount, uint8_t* buffer, bool bottomUp);

CBitmapInfoHeader GetBitmapInfoHeader(const CDibBitmap& bitmap);
// The info header at the start of a packed DIB; ERR_NO_GDI_RESOURCE when the
// block cannot hold one.
CBitmapInfoHeader GetDibInfoHeader(const CDibHolder& dib);
CBitmapInfoHeader GetDibInfoHeader(const uint8_t* dib, std::size_t size);

// Sizes with absolute values: a top-down bitmap has a negative height. A
// zero width or height is a programming fault.
NObj::CSize MakeAbsSize(int cx, int cy);
NObj::CSize GetBitmapSize(const CDibBitmap& bitmap);
NObj::CSize GetDibSize(const uint8_t* dib, std::size_t size);
