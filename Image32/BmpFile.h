#pragma once
// BMP files and packed DIBs (the clipboard's image/bmp form): one header
// class, the read pump that turns their pixels into lines of a pixel format,
// and the write pump of BMP files.

#include "BitmapTools.h"
#include "ImageFile.h"
#include "Messages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The file header, then the info header of its base.
class CBmpHeader : public CBitmapInfoHeader {
public:
    CBmpHeader() = default;
    // The header of new pixels: bottom-up for a positive height, top-down for
    // a negative one; below 24 bits with the default palette.
    CBmpHeader(int bitCount, int width, int height, const CImageResolution& resolution);
    // The header of a bitmap in memory: its info header, masks and colour
    // table, with the resolution where it states none.
    CBmpHeader(const CDibBitmap& bitmap, const CImageResolution& resolution);
    virtual ~CBmpHeader() = default;
    CBmpHeader(const CBmpHeader&) = default;
    CBmpHeader& operator=(const CBmpHeader&) = default;

    enum TReadResult { rrOk, rrInvalid, rrUnsupported };
    // The file header, info header and palette or masks of a BMP file. A
    // valid file of a kind not read is rrUnsupported with unsupportedFeature
    // naming the kind where it is known.
    TReadResult Read(NObj::CBaseFile* stream);
    // The header of a packed DIB: an info header, masks or palette and the
    // pixels in one block of size bytes. The resolution stands in when the
    // block states none.
    TReadResult ReadPackedDib(const uint8_t* block, size_t size, const CImageResolution& resolution);
    // From offset 0: file header, info header and, below 24 bits, the palette.
    void Write(NObj::CBaseFile* stream) const;
    // The kFileHeaderSize bytes of the file header at p.
    void StoreFileHeader(uint8_t* p) const;

    bool IsValid() const;
    bool IsSupported() const;
    bool IsTrueColor() const { return biBitCount == 24; }
    bool HasMaskPixels() const { return biBitCount == 16 || biBitCount == 32; }
    bool HasPalette() const { return biBitCount < 16; }
    bool HasGrayPalette() const;
    bool HasStandardMonochromePalette() const;
    CImageResolution GetResolution() const;

    int Width() const { return biWidth; }
    int Height() const { return biHeight < 0 ? -biHeight : biHeight; }
    bool IsBottomUp() const { return biHeight > 0; }
    // The bytes of a line without and with its padding to 4 bytes.
    int LineBytes() const;
    int Stride() const;

    // The file header.
    static constexpr int kFileHeaderSize = 14;
    uint16_t bfType = 0x4D42;
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;

    int colorCount = 0;
    // colorCount entries of blue, green, red, 0.
    std::vector<uint8_t> palette;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;

    const NObj::CMessage* unsupportedFeature = nullptr;

private:
    // The kind of a well-formed header that is not read, null when it is read
    // or not well-formed.
    const NObj::CMessage* unreadKind() const;
    void setDefaultMasks();
    // Red, green and blue, 32 bits each.
    void setMasks(const uint8_t* bytes);
    bool readMasks(NObj::CBaseFile* stream);
    bool masksOverlap() const;
    // colorCount entries from white to black, as the library's grey is.
    void setDefaultPalette();
    // Computes both pels values from the resolution when either is not positive.
    void fillPelsFrom(const CImageResolution& resolution);
};

// Dots per metre of a dpi value: dpi × 3937/100, rounded.
int32_t PelsPerMeter(const NObj::rational& dpi);
// The dpi of a pels-per-metre value.
NObj::rational DpiOfPels(int32_t pels);

class CBmpFile : public CImageFile {
public:
    void ReadFirstPage() override;
    void Create() override;
    CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstLine, int lineCount, int pixelFormat) override;
    CPump* CreateWritePump() override;
    int StoredColourFormat() const override { return 11; }

    CBmpHeader header;
};

// The pixels of a BMP file or DIB as the file holds them, top line first,
// padding dropped: palette indices, B G R triples or mask words.
class CBmpPixelPump : public CCompoundPump {
public:
    // Lines firstLine .. firstLine + lineCount - 1 of a file (0: to the end).
    CBmpPixelPump(NObj::CBaseFile* stream, const CBmpHeader& header, int firstLine, int lineCount);
    // All lines of a packed DIB, which must outlive the pump.
    CBmpPixelPump(const uint8_t* dib, size_t size, const CBmpHeader& header);
    // All lines of a bitmap in memory, which must outlive the pump.
    CBmpPixelPump(const CDibBitmap& bitmap, const CBmpHeader& header);

private:
    void addIndexCheck(const CBmpHeader& header, const NObj::CUnicodeString& fileName);
};

// Lines of a BMP file or a packed DIB in a requested pixel format.
class CReadBmp : public CCompoundPump {
public:
    CReadBmp(NObj::CBaseFile* stream, TPixelFormat pixelFormat, const CBmpHeader& header, int firstLine,
             int lineCount, bool invert);
    // The block must outlive the pump.
    CReadBmp(TPixelFormat pixelFormat, const uint8_t* dib, size_t size, const CImageResolution& resolution);
    // The bitmap must outlive the pump.
    CReadBmp(TPixelFormat pixelFormat, const CDibBitmap& bitmap, const CImageResolution& resolution);

    const CBmpHeader& GetHeader() const { return m_header; }

private:
    void addConversion(TPixelFormat pixelFormat, bool invert);

    CBmpHeader m_header;
};

// Writes lines of a pixel format as the pixels of a BMP file.
class CWriteBmp : public CCompoundPump {
public:
    CWriteBmp(NObj::CBaseFile* stream, const CBmpHeader& header, TPixelFormat pixelFormat);
};

// Delivers the lines of a bottom-up block top line first, reading the file
// backwards in chunks of bufferLines lines. Owns the stream.
class CReverseReadPump : public CPump {
public:
    CReverseReadPump(NObj::CBaseFile* stream, int dataOffset, int lineSize, int lineCount, int bufferLines);
    ~CReverseReadPump() override;
    void Start() override;
    TPumpStepResult Step() override;

private:
    NObj::CBaseFile* m_stream;
    int m_dataOffset;
    int m_lineSize;
    int m_lineCount;
    int m_bufferLines;
    std::vector<uint8_t> m_buffer;
    int m_remaining = 0;
    int m_buffered = 0;
};

// Writes the lines of a bottom-up block, top line first in, through a buffer
// of bufferLines lines. Does not own the stream.
class CReverseWritePump : public CPump {
public:
    CReverseWritePump(NObj::CBaseFile* stream, int dataOffset, int lineSize, int lineCount, int bufferLines);
    void Start() override;
    TPumpStepResult Step() override;

private:
    void flush();

    NObj::CBaseFile* m_stream;
    int m_dataOffset;
    int m_lineSize;
    int m_lineCount;
    int m_bufferLines;
    std::vector<uint8_t> m_buffer;
    int m_remaining = 0;
    int m_chunk = 0;
    int m_filled = 0;
};

// The lines of a packed DIB in memory, top line first, padding dropped.
class CDibReadPump : public CPump {
public:
    CDibReadPump(const uint8_t* dib, size_t size, int bitsOffset, bool bottomUp, int lineBytes, int stride,
                 int height);
    void Start() override;
    TPumpStepResult Step() override;

private:
    const uint8_t* m_bits;
    bool m_bottomUp;
    int m_lineBytes;
    int m_stride;
    int m_height;
    int m_current = 0;
};

// The lines of a bitmap in memory, top line first, padding dropped.
class CBitmapReadPump : public CDibReadPump {
public:
    explicit CBitmapReadPump(const CDibBitmap& bitmap);
};

// A bitmap in memory made from a packed DIB handed over (the clipboard's, a
// scanner's): its header, masks, colour table and rows, checked against the
// block before anything is allocated. ERR_IMG32_INVALID_IMAGE_FILE when the
// header, the colour count or the size does not fit the block,
// ERR_IMG32_UNSUPPORTED_IMAGE_FILE for what the reader does not decode.
CDibBitmap* CreateDibBitmap(const CDibHolder& dib);
