#include "BmpFile.h"

#include "ColorPumps.h"
#include "GreyPumps.h"
#include "ImageMessages.h"
#include "LittleEndian.h"

#include "FilePumps.h"
#include "StandardPumps.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>
#include <memory>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

namespace {

constexpr int kFileHeaderSize = CBmpHeader::kFileHeaderSize;
constexpr int kInfoHeaderSize = kBitmapInfoHeaderSize;
// Headers of 52 bytes and more (V2 to V5) hold the red, green and blue masks
// at offset 40 of the info header.
constexpr int kHeaderWithMasks = 52;
constexpr int kChunkLines = 50;

void Put16(uint8_t*& p, uint32_t v)
{
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p, v >> 16);
}

int64_t StrideOf(int64_t width, int64_t bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

// Passes palette indices on in place and refuses an index beyond the palette.
class CPaletteIndexCheckPump : public CPump {
public:
    CPaletteIndexCheckPump(int bits, int width, int colorCount, const CUnicodeString& fileName)
        : m_bits(bits), m_width(width), m_colorCount(colorCount), m_fileName(fileName)
    {
        sharesBuffer = true;
        inputAlignment[0] = outputAlignment[0] = 0;
        m_lineBytes = int(LineBytes(bits, width));
    }
    void Start() override { m_position = 0; }
    TPumpStepResult Step() override
    {
        const int unit = PassUnit();
        const int n = GetAvailableOutputSpace(GetInputSize(0, unit), unit);
        const uint8_t* bytes = GetInputBuffer(0);
        const int perByte = 8 / m_bits;
        for (int i = 0; i < n; ++i) {
            const int first = m_position * perByte;
            for (int k = 0; k < perByte && first + k < m_width; ++k) {
                const int shift = 8 - m_bits * (k + 1);
                if (((bytes[i] >> shift) & ((1 << m_bits) - 1)) >= m_colorCount)
                    NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_fileName.Ptr());
            }
            m_position = (m_position + 1) % m_lineBytes;
        }
        PassInputToOutput(n);
        return PSR_Wait;
    }

private:
    int m_bits;
    int m_width;
    int m_colorCount;
    int m_lineBytes;
    int m_position = 0;
    CUnicodeString m_fileName;
};

} // namespace

// ------------------------------------------------------------- resolution

int32_t PelsPerMeter(const rational& dpi)
{
    return (dpi * InchesPerMetre()).Round();
}

rational DpiOfPels(int32_t pels)
{
    const rational exact = rational(pels) / InchesPerMetre();
    const int nearest = exact.Round();
    // Pels per metre are whole numbers, so a whole dpi value comes back a
    // little off: 72 dpi is stored as 2835. Such values are taken as the
    // whole number; small ones keep their exact value.
    return nearest < 10 ? exact : rational(nearest);
}

// ------------------------------------------------------------- the header

CBmpHeader::CBmpHeader(int bitCount, int width, int height, const CImageResolution& resolution)
{
    NOBJ_ASSERT(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24);
    biWidth = width;
    biHeight = height;
    biBitCount = uint16_t(bitCount);
    biXPelsPerMeter = PelsPerMeter(resolution.x);
    biYPelsPerMeter = PelsPerMeter(resolution.y);
    bfOffBits = kFileHeaderSize + kInfoHeaderSize;
    if (bitCount < 24) {
        colorCount = 1 << bitCount;
        setDefaultPalette();
        bfOffBits += uint32_t(colorCount) * 4;
    }
    const int64_t size = int64_t(bfOffBits) + int64_t(Height()) * StrideOf(width, bitCount);
    NOBJ_ASSERT(size <= INT32_MAX);
    bfSize = uint32_t(size);
}

CBmpHeader::CBmpHeader(const CDibBitmap& bitmap, const CImageResolution& resolution)
{
    static_cast<CBitmapInfoHeader&>(*this) = bitmap.Header();
    biSize = kInfoHeaderSize;
    fillPelsFrom(resolution);
    bfOffBits = kFileHeaderSize + kInfoHeaderSize;
    if (HasMaskPixels()) {
        uint32_t masks[3];
        if (biCompression == 3 && bitmap.GetMasks(masks)) {
            redMask = masks[0];
            greenMask = masks[1];
            blueMask = masks[2];
        } else {
            setDefaultMasks();
        }
    } else if (HasPalette()) {
        // No more entries than the bits can address.
        const int entries = 1 << biBitCount;
        colorCount = biClrUsed != 0 && biClrUsed < uint32_t(entries) ? int(biClrUsed) : entries;
        if (bitmap.ColorTableEntries() >= colorCount)
            palette.assign(bitmap.ColorTable(), bitmap.ColorTable() + 4 * colorCount);
        else
            setDefaultPalette();
        bfOffBits += uint32_t(colorCount) * 4;
    }
    bfSize = uint32_t(std::min<int64_t>(int64_t(bfOffBits) + int64_t(Height()) * Stride(), UINT32_MAX));
    NOBJ_ASSERT(IsValid() && IsSupported() && !masksOverlap());
}

void CBmpHeader::setDefaultPalette()
{
    palette.assign(size_t(colorCount) * 4, 0);
    for (int i = 0; i < colorCount; ++i) {
        const uint8_t v = uint8_t(255 - i * 255 / std::max(1, colorCount - 1));
        std::fill_n(palette.begin() + 4 * i, 3, v);
    }
}

void CBmpHeader::setDefaultMasks()
{
    if (biBitCount == 16) {
        redMask = 0x7C00;
        greenMask = 0x03E0;
        blueMask = 0x001F;
    } else {
        redMask = 0xFF0000;
        greenMask = 0x00FF00;
        blueMask = 0x0000FF;
    }
}

void CBmpHeader::setMasks(const uint8_t* p)
{
    redMask = GetLE32(p);
    greenMask = GetLE32(p + 4);
    blueMask = GetLE32(p + 8);
}

bool CBmpHeader::readMasks(CBaseFile* stream)
{
    uint8_t masks[12];
    if (stream->Read(masks, 12) != 12)
        return false;
    setMasks(masks);
    return true;
}

bool CBmpHeader::masksOverlap() const
{
    return (redMask & greenMask) || (redMask & blueMask) || (greenMask & blueMask);
}

bool CBmpHeader::IsValid() const
{
    const bool bits = biBitCount == 1 || biBitCount == 4 || biBitCount == 8 || biBitCount == 16 ||
                      biBitCount == 24 || biBitCount == 32;
    // INT32_MIN has no positive height.
    return bfType == 0x4D42 && bfOffBits != 0 && biWidth > 0 && biHeight != 0 && biHeight != INT32_MIN &&
           biPlanes == 1 && bits && biCompression <= 3;
}

bool CBmpHeader::IsSupported() const
{
    return biCompression == 0 || (biCompression == 3 && HasMaskPixels());
}

bool CBmpHeader::HasGrayPalette() const
{
    for (int i = 0; i < colorCount && size_t(4 * i + 2) < palette.size(); ++i)
        if (palette[4 * i] != palette[4 * i + 1] || palette[4 * i] != palette[4 * i + 2])
            return false;
    return true;
}

bool CBmpHeader::HasStandardMonochromePalette() const
{
    static const uint8_t standard[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    return colorCount == 2 && palette.size() == 8 && std::equal(standard, standard + 3, palette.begin()) &&
           std::equal(standard + 4, standard + 7, palette.begin() + 4);
}

CImageResolution CBmpHeader::GetResolution() const
{
    if (biXPelsPerMeter <= 0 || biYPelsPerMeter <= 0)
        return DefaultResolution();
    return {DpiOfPels(biXPelsPerMeter), DpiOfPels(biYPelsPerMeter)};
}

int CBmpHeader::LineBytes() const
{
    return int(::LineBytes(biBitCount, biWidth));
}

int CBmpHeader::Stride() const
{
    return int(StrideOf(biWidth, biBitCount));
}

const NObj::CMessage* CBmpHeader::unreadKind() const
{
    const bool shape = bfType == 0x4D42 && bfOffBits != 0 && biWidth > 0 && biHeight != 0 &&
                       biHeight != INT32_MIN && biPlanes == 1;
    if (!shape)
        return nullptr;
    // OS/2 2.x's full header is Windows' with codings of its own: 3 Huffman, 4 run-length.
    if (biSize == 64 && (biCompression == 3 || biCompression == 4) && !HasMaskPixels())
        return &MSG_IMG32_FEATURE_OS2_BITMAP;
    if (IsValid() && (biCompression == 1 || biCompression == 2))
        return &MSG_IMG32_FEATURE_BITMAP_RUN_LENGTH;
    // A whole JPEG or PNG file as the pixels, of no bit count of its own.
    if (biCompression == 4 || biCompression == 5)
        return &MSG_IMG32_FEATURE_BITMAP_EMBEDDED;
    return nullptr;
}

CBmpHeader::TReadResult CBmpHeader::Read(CBaseFile* stream)
{
    uint8_t bytes[kFileHeaderSize + kInfoHeaderSize];
    const int64_t fileLength = stream->GetLength();
    unsupportedFeature = nullptr;
    stream->Seek(0, CBaseFile::begin);
    const int got = stream->Read(bytes, sizeof bytes);
    if (got < kFileHeaderSize + 4)
        return rrInvalid;
    // OS/2's headers of 12 to 36 bytes: other fields, 3-byte palette entries.
    const uint32_t headerSize = GetLE32(bytes + kFileHeaderSize);
    if (headerSize >= 12 && headerSize < uint32_t(kInfoHeaderSize)) {
        unsupportedFeature = &MSG_IMG32_FEATURE_OS2_BITMAP;
        return rrUnsupported;
    }
    if (got != int(sizeof bytes))
        return rrInvalid;
    bfType = GetLE16(bytes);
    bfSize = GetLE32(bytes + 2);
    bfReserved1 = GetLE16(bytes + 6);
    bfReserved2 = GetLE16(bytes + 8);
    bfOffBits = GetLE32(bytes + 10);
    static_cast<CBitmapInfoHeader&>(*this) = CBitmapInfoHeader::Parse(bytes + kFileHeaderSize);
    if (biSize < uint32_t(kInfoHeaderSize))
        return rrInvalid;
    if ((unsupportedFeature = unreadKind()))
        return rrUnsupported;
    if (!IsValid())
        return rrInvalid;
    if (!IsSupported())
        return rrUnsupported;

    // Every offset and size from the header must lie inside the file, and
    // the pixel block within what a stream can address.
    const int64_t headerEnd = kFileHeaderSize + int64_t(biSize);
    const int64_t pixelEnd = int64_t(bfOffBits) + int64_t(Height()) * StrideOf(biWidth, biBitCount);
    if (headerEnd > fileLength || bfOffBits > fileLength || pixelEnd > INT32_MAX)
        return rrInvalid;

    bool masksRead = false;
    if (biSize > uint32_t(kInfoHeaderSize)) {
        if (biSize >= uint32_t(kHeaderWithMasks) && biCompression == 3) {
            if (!readMasks(stream))
                return rrInvalid;
            masksRead = true;
        }
        stream->Seek(int(headerEnd), CBaseFile::begin);
    }

    colorCount = biClrUsed != 0 ? int(std::min<uint32_t>(biClrUsed, INT32_MAX)) : (biBitCount < 16 ? 1 << biBitCount : 0);
    palette.clear();
    if (HasPalette()) {
        if (colorCount <= 0 || headerEnd + int64_t(colorCount) * 4 > int64_t(bfOffBits))
            return rrInvalid;
        palette.resize(size_t(colorCount) * 4);
        if (stream->Read(palette.data(), colorCount * 4) != colorCount * 4)
            return rrInvalid;
    } else if (HasMaskPixels()) {
        if (biCompression == 0) {
            setDefaultMasks();
        } else if (!masksRead && !readMasks(stream)) {
            return rrInvalid;
        }
        if (masksOverlap())
            return rrInvalid;
    }
    return rrOk;
}

void CBmpHeader::fillPelsFrom(const CImageResolution& resolution)
{
    if (biXPelsPerMeter <= 0 || biYPelsPerMeter <= 0) {
        biXPelsPerMeter = PelsPerMeter(resolution.x);
        biYPelsPerMeter = PelsPerMeter(resolution.y);
    }
}

CBmpHeader::TReadResult CBmpHeader::ReadPackedDib(const uint8_t* block, size_t size, const CImageResolution& resolution)
{
    if (block == nullptr || size < size_t(kInfoHeaderSize) || size > size_t(INT32_MAX))
        return rrInvalid;
    static_cast<CBitmapInfoHeader&>(*this) = CBitmapInfoHeader::Parse(block);
    if (biPlanes != 1)
        return rrUnsupported;
    fillPelsFrom(resolution);
    bfType = 0x4D42;
    bfSize = uint32_t(size);
    bfReserved1 = bfReserved2 = 0;
    // The pixels follow the whole info header, whatever its length.
    if (biSize < uint32_t(kInfoHeaderSize) || biSize > size)
        return rrInvalid;
    int64_t offset = biSize;
    bfOffBits = uint32_t(offset);
    if (!IsValid())
        return rrInvalid;
    if (!IsSupported())
        return rrUnsupported;

    colorCount = biClrUsed != 0 ? int(std::min<uint32_t>(biClrUsed, INT32_MAX)) : (biBitCount < 16 ? 1 << biBitCount : 0);
    palette.clear();
    if (HasMaskPixels()) {
        if (biCompression == 0) {
            setDefaultMasks();
        } else if (biSize >= uint32_t(kHeaderWithMasks)) {
            setMasks(block + 40);
        } else {
            if (offset + 12 > int64_t(size))
                return rrInvalid;
            setMasks(block + offset);
            offset += 12;
        }
        if (masksOverlap())
            return rrInvalid;
    } else if (HasPalette()) {
        if (colorCount <= 0 || offset + int64_t(colorCount) * 4 > int64_t(size))
            return rrInvalid;
        palette.assign(block + offset, block + offset + int64_t(colorCount) * 4);
        offset += int64_t(colorCount) * 4;
    }
    bfOffBits = uint32_t(offset);
    // In 64 bits: a huge width must not wrap the stride round.
    if (offset + int64_t(Height()) * StrideOf(biWidth, biBitCount) > int64_t(size))
        return rrInvalid;
    return rrOk;
}

void CBmpHeader::StoreFileHeader(uint8_t* p) const
{
    Put16(p, bfType);
    Put32(p, bfSize);
    Put16(p, bfReserved1);
    Put16(p, bfReserved2);
    Put32(p, bfOffBits);
}

void CBmpHeader::Write(CBaseFile* stream) const
{
    uint8_t bytes[kFileHeaderSize + kInfoHeaderSize];
    StoreFileHeader(bytes);
    Store(bytes + kFileHeaderSize);
    stream->Seek(0, CBaseFile::begin);
    stream->Write(bytes, sizeof bytes);
    if (biBitCount < 24)
        stream->Write(palette.data(), int(palette.size()));
}

// ------------------------------------------------------------- the file

void CBmpFile::ReadFirstPage()
{
    const CUnicodeString name = GetFileName();
    switch (header.Read(stream)) {
    case CBmpHeader::rrInvalid:
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
        break;
    case CBmpHeader::rrUnsupported:
        if (header.unsupportedFeature)
            RaiseUnsupportedFeature(name, *header.unsupportedFeature);
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, name.Ptr());
        break;
    case CBmpHeader::rrOk:
        break;
    }
    const int bits = header.biBitCount;
    if (bits == 1) {
        samplesPerPixel = 1;
        bitsPerSample = 1;
        colorClass = ccBlackWhite;
    } else if (bits == 4 || bits == 8) {
        samplesPerPixel = 1;
        bitsPerSample = bits;
        colorClass = header.HasGrayPalette() ? ccGrey : ccColor;
    } else {
        samplesPerPixel = 3;
        bitsPerSample = 8;
        colorClass = ccColor;
    }
    width = header.Width();
    height = header.Height();
    resolution = header.GetResolution();
    formatCode = IFF_BMP;
    compression = IC_None;
}

void CBmpFile::Create()
{
    NOBJ_ASSERT(compression == IC_Default || compression == IC_None);
    compression = IC_None;
    colorClass = bitsPerSample == 1 && samplesPerPixel == 1 ? ccBlackWhite : ccColor;
    header = CBmpHeader(samplesPerPixel * bitsPerSample, width, height, resolution);
    header.Write(stream);
}

CPump* CBmpFile::CreateFormatReadPump(CBaseFile* pumpStream, int firstLine, int lineCount, int format)
{
    NOBJ_ASSERT(isReading);
    return new CReadBmp(pumpStream, TPixelFormat(format), header, firstLine, lineCount, invert);
}

CPump* CBmpFile::CreateWritePump()
{
    NOBJ_ASSERT(isWriting);
    return new CWriteBmp(stream, header, TPixelFormat(pixelFormat));
}

// ------------------------------------------------------------- reading

CBmpPixelPump::CBmpPixelPump(CBaseFile* stream, const CBmpHeader& header, int firstLine, int lineCount)
{
    std::unique_ptr<CBaseFile> owned(stream);
    const int height = header.Height();
    NOBJ_ASSERT(firstLine >= 0 && firstLine <= height);
    const int count = lineCount != 0 ? lineCount : height - firstLine;
    NOBJ_ASSERT(count >= 0 && count <= height - firstLine);
    const int lineBytes = header.LineBytes();
    const int stride = header.Stride();
    const CUnicodeString name = stream->GetFileName();
    // The header reader made sure the block lies within 32 bits.
    if (header.IsBottomUp()) {
        const int offset = int(header.bfOffBits + int64_t(height - firstLine - count) * stride);
        AddPump(new CReverseReadPump(owned.release(), offset, stride, count, kChunkLines));
    } else {
        const int start = int(header.bfOffBits + int64_t(stride) * firstLine);
        AddPump(new CReadPump(owned.release(), start, int(start + int64_t(stride) * count)));
    }
    if (lineBytes < stride)
        AddPump(new CGuillotinePump(0, lineBytes, stride));
    addIndexCheck(header, name);
}

CBmpPixelPump::CBmpPixelPump(const uint8_t* dib, size_t size, const CBmpHeader& header)
{
    AddPump(new CDibReadPump(dib, size, int(header.bfOffBits), header.IsBottomUp(), header.LineBytes(),
                             header.Stride(), header.Height()));
    addIndexCheck(header, CUnicodeString());
}

CBmpPixelPump::CBmpPixelPump(const CDibBitmap& bitmap, const CBmpHeader& header)
{
    AddPump(new CBitmapReadPump(bitmap));
    addIndexCheck(header, CUnicodeString());
}

void CBmpPixelPump::addIndexCheck(const CBmpHeader& header, const CUnicodeString& fileName)
{
    if (header.HasPalette() && header.colorCount < (1 << header.biBitCount))
        AddPump(new CPaletteIndexCheckPump(header.biBitCount, header.Width(), header.colorCount, fileName));
}

CReadBmp::CReadBmp(CBaseFile* stream, TPixelFormat pixelFormat, const CBmpHeader& header, int firstLine,
                   int lineCount, bool invert)
    : m_header(header)
{
    AddPump(new CBmpPixelPump(stream, m_header, firstLine, lineCount));
    addConversion(pixelFormat, invert);
}

CReadBmp::CReadBmp(TPixelFormat pixelFormat, const uint8_t* dib, size_t size, const CImageResolution& resolution)
{
    switch (m_header.ReadPackedDib(dib, size, resolution)) {
    case CBmpHeader::rrInvalid:
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE);
        break;
    case CBmpHeader::rrUnsupported:
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE);
        break;
    case CBmpHeader::rrOk:
        break;
    }
    AddPump(new CBmpPixelPump(dib, size, m_header));
    addConversion(pixelFormat, false);
}

CReadBmp::CReadBmp(TPixelFormat pixelFormat, const CDibBitmap& bitmap, const CImageResolution& resolution)
    : m_header(bitmap, resolution)
{
    AddPump(new CBmpPixelPump(bitmap, m_header));
    addConversion(pixelFormat, false);
}

void CReadBmp::addConversion(TPixelFormat pixelFormat, bool invert)
{
    // A palette of black first stores 1 for white, the opposite of the
    // library's black-and-white lines.
    if (m_header.HasStandardMonochromePalette())
        invert = !invert;
    const int width = m_header.Width();
    TPixelFormat natural = PF_RGB;
    switch (m_header.biBitCount) {
    case 1:
        natural = PF_BlackWhite;
        break;
    case 4:
        AddPump(new CUnpackGray(width, 4));
        AddPump(new CColorMapToRGBPump(m_header.palette.data(), m_header.colorCount));
        break;
    case 8:
        AddPump(new CColorMapToRGBPump(m_header.palette.data(), m_header.colorCount));
        break;
    case 24:
        // Straight from the file's B, G, R when YCC is wanted.
        if (pixelFormat == PF_YCC) {
            AddPump(new CReverseRGBToYCCPump);
            natural = PF_YCC;
        } else {
            AddPump(new CReverseRGBPump);
        }
        break;
    default:
        AddPump(new CFromMaskToRGBPump(m_header.biBitCount, m_header.redMask, m_header.greenMask, m_header.blueMask));
        break;
    }
    AddPixelConversion(*this, natural, pixelFormat, width, m_header.GetResolution(), invert);
}

CReverseReadPump::CReverseReadPump(CBaseFile* stream, int dataOffset, int lineSize, int lineCount, int bufferLines)
    : m_stream(stream), m_dataOffset(dataOffset), m_lineSize(lineSize), m_lineCount(lineCount),
      m_bufferLines(bufferLines)
{
    NOBJ_ASSERT(stream && lineSize > 0 && lineCount >= 0 && bufferLines > 0);
    outputSize[0] = lineSize;
    outputAlignment[0] = 0;
    m_buffer.resize(size_t(bufferLines) * size_t(lineSize));
}

CReverseReadPump::~CReverseReadPump()
{
    delete m_stream;
}

void CReverseReadPump::Start()
{
    m_remaining = m_lineCount;
    m_buffered = 0;
}

TPumpStepResult CReverseReadPump::Step()
{
    if (m_remaining == 0)
        return PSR_Complete;
    int room = GetOutputSpace(0, int(std::min<int64_t>(int64_t(m_remaining) * m_lineSize, INT32_MAX / 2)), 0);
    room -= room % m_lineSize;
    if (room == 0)
        return PSR_Wait;
    uint8_t* out = GetOutputBuffer(0);
    int written = 0;
    while (m_remaining > 0 && written + m_lineSize <= room) {
        if (m_buffered == 0) {
            const int n = std::min(m_bufferLines, m_remaining);
            const int bytes = n * m_lineSize;
            m_stream->Seek(int(m_dataOffset + int64_t(m_remaining - n) * m_lineSize), CBaseFile::begin);
            if (m_stream->Read(m_buffer.data(), bytes) != bytes)
                NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_stream->GetFileName().Ptr());
            m_buffered = n;
        }
        --m_buffered;
        std::memcpy(out + written, m_buffer.data() + size_t(m_buffered) * m_lineSize, m_lineSize);
        written += m_lineSize;
        --m_remaining;
    }
    CommitOutput(0, written);
    return m_remaining == 0 ? PSR_Complete : PSR_Wait;
}

CDibReadPump::CDibReadPump(const uint8_t* dib, size_t size, int bitsOffset, bool bottomUp, int lineBytes, int stride,
                           int height)
    : m_bits(dib + bitsOffset), m_bottomUp(bottomUp), m_lineBytes(lineBytes), m_stride(stride), m_height(height)
{
    NOBJ_ASSERT(dib != nullptr && height > 0);
    NOBJ_ASSERT(int64_t(bitsOffset) + int64_t(stride) * height <= int64_t(size));
    if (lineBytes <= 0 || stride <= 0)
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE);
    outputSize[0] = stride;
    outputAlignment[0] = 0;
}

void CDibReadPump::Start()
{
    m_current = 0;
}

TPumpStepResult CDibReadPump::Step()
{
    if (m_current >= m_height)
        return PSR_Complete;
    const int64_t left = int64_t(m_height - m_current) * m_stride;
    const int room = GetOutputSpace(0, int(std::min<int64_t>(left, INT32_MAX / 2)), 0);
    const int n = std::min(room / m_stride, m_height - m_current);
    if (n == 0)
        return PSR_Wait;
    uint8_t* out = GetOutputBuffer(0);
    for (int i = 0; i < n; ++i) {
        const int source = m_bottomUp ? m_height - m_current - i - 1 : m_current + i;
        std::memcpy(out + size_t(i) * m_lineBytes, m_bits + size_t(source) * m_stride, m_lineBytes);
    }
    CommitOutput(0, n * m_lineBytes);
    m_current += n;
    return PSR_Continue;
}

CBitmapReadPump::CBitmapReadPump(const CDibBitmap& bitmap)
    : CDibReadPump(bitmap.Bits(), bitmap.BitsSize(), 0, bitmap.Header().biHeight > 0,
                   int(LineBytes(bitmap.Header().biBitCount, bitmap.Header().biWidth)), bitmap.Stride(),
                   GetBitmapSize(bitmap).cy)
{
}

CDibBitmap* CreateDibBitmap(const CDibHolder& dib)
{
    const uint8_t* block = dib.Lock();
    CBmpHeader header;
    switch (block ? header.ReadPackedDib(block, dib.Size(), DefaultResolution()) : CBmpHeader::rrInvalid) {
    case CBmpHeader::rrInvalid:
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE);
        return nullptr;
    case CBmpHeader::rrUnsupported:
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE);
        return nullptr;
    case CBmpHeader::rrOk:
        break;
    }
    // The block's own header, resolution included, with the masks or the
    // table behind it; the reader has checked every size against the block.
    std::vector<uint8_t> info(block, block + kInfoHeaderSize);
    uint8_t* p = info.data();
    Put32(p, kInfoHeaderSize);
    if (header.biCompression == 3) {
        info.resize(kInfoHeaderSize + 12);
        p = info.data() + kInfoHeaderSize;
        Put32(p, header.redMask);
        Put32(p, header.greenMask);
        Put32(p, header.blueMask);
    }
    info.insert(info.end(), header.palette.begin(), header.palette.end());
    const uint8_t* bits = block + header.bfOffBits;
    std::vector<uint8_t> rows(bits, bits + size_t(header.Height()) * size_t(header.Stride()));
    return new CDibBitmap(std::move(info), std::move(rows));
}

// ------------------------------------------------------------- writing

CWriteBmp::CWriteBmp(CBaseFile* stream, const CBmpHeader& header, TPixelFormat pixelFormat)
{
    TPixelFormat target = PF_RGB;
    switch (header.biBitCount) {
    case 1:
        target = PF_BlackWhite;
        break;
    case 4:
        target = PF_Gray4;
        break;
    case 8:
        target = PF_Gray8;
        break;
    case 24:
        target = PF_RGB;
        break;
    default:
        NOBJ_ASSERT(!"BMP files are written with 1, 4, 8 or 24 bits");
    }
    AddPixelConversion(*this, pixelFormat, target, header.Width(), header.GetResolution(), false);
    // The file holds B, G, R.
    if (target == PF_RGB)
        AddPump(new CReverseRGBPump);
    if (header.LineBytes() < header.Stride())
        AddPump(new CAlignBmpPump(header.LineBytes()));
    if (header.IsBottomUp()) {
        AddPump(new CReverseWritePump(stream, int(header.bfOffBits), header.Stride(), header.Height(), kChunkLines));
    } else {
        stream->Seek(int(header.bfOffBits), CBaseFile::begin);
        AddPump(new CWritePump(stream));
    }
}

CReverseWritePump::CReverseWritePump(CBaseFile* stream, int dataOffset, int lineSize, int lineCount, int bufferLines)
    : m_stream(stream), m_dataOffset(dataOffset), m_lineSize(lineSize), m_lineCount(lineCount),
      m_bufferLines(bufferLines)
{
    NOBJ_ASSERT(stream && lineSize > 0 && lineCount >= 0 && bufferLines > 0);
    inputSize[0] = lineSize;
    inputAlignment[0] = 0;
    m_buffer.resize(size_t(bufferLines) * size_t(lineSize));
}

void CReverseWritePump::Start()
{
    m_remaining = m_lineCount;
    m_chunk = m_filled = std::min(m_lineCount, m_bufferLines);
}

TPumpStepResult CReverseWritePump::Step()
{
    int n = GetInputSize(0, 0);
    const uint8_t* in = GetInputBuffer(0);
    int used = 0;
    // Lines beyond the declared height are dropped.
    while (used + m_lineSize <= n) {
        if (m_remaining > 0) {
            --m_filled;
            std::memcpy(m_buffer.data() + size_t(m_filled) * m_lineSize, in + used, m_lineSize);
            if (m_filled == 0)
                flush();
        }
        used += m_lineSize;
    }
    ConsumeInput(0, used);
    return m_remaining == 0 || used == 0 ? PSR_Wait : PSR_Continue;
}

void CReverseWritePump::flush()
{
    m_remaining -= m_chunk;
    m_stream->Seek(int(m_dataOffset + int64_t(m_remaining) * m_lineSize), CBaseFile::begin);
    m_stream->Write(m_buffer.data(), m_chunk * m_lineSize);
    m_chunk = m_filled = std::min(m_bufferLines, m_remaining);
}
