#include "PcxFile.h"

#include "ColorPumps.h"
#include "GreyPumps.h"
#include "ImageMessages.h"
#include "LittleEndian.h"

#include "StandardPumps.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>
#include <memory>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

namespace {

constexpr int kEndPaletteSize = 769;
constexpr uint8_t kEndPaletteMark = 0x0C;
constexpr int kLongestRun = 62;

// Whole dots per inch as the header holds them.
int16_t HeaderDpi(const rational& dpi)
{
    return int16_t(std::clamp<int64_t>((dpi.Numerator() + dpi.Denominator() / 2) / dpi.Denominator(), 0, INT16_MAX));
}

CImageResolution HeaderResolution(const CPcxHeader& header)
{
    return {rational(header.hDpi), rational(header.vDpi)};
}

// Writes the coded lines and, for more than 4 bits, the end palette once the
// last line is in: 0x0C and a ramp from black to white.
class CPcxLinesWritePump : public CWritePump {
public:
    CPcxLinesWritePump(CBaseFile* stream, int bits) : CWritePump(stream), m_stream(stream), m_bits(bits) {}

    void OnComplete() override
    {
        if (m_bits <= 4)
            return;
        uint8_t palette[kEndPaletteSize];
        palette[0] = kEndPaletteMark;
        const int top = (1 << m_bits) - 1;
        for (int i = 0; i < 256; ++i)
            std::fill_n(palette + 1 + 3 * i, 3, uint8_t(i * 255 / top));
        m_stream->Write(palette, kEndPaletteSize);
    }

private:
    CBaseFile* m_stream;
    int m_bits;
};

} // namespace

// ------------------------------------------------------------- the header

void CPcxHeader::Parse(const uint8_t* b)
{
    manufacturer = b[0];
    version = b[1];
    encoding = b[2];
    bitsPerPixel = b[3];
    xMin = int16_t(GetLE16(b + 4));
    yMin = int16_t(GetLE16(b + 6));
    xMax = int16_t(GetLE16(b + 8));
    yMax = int16_t(GetLE16(b + 10));
    hDpi = int16_t(GetLE16(b + 12));
    vDpi = int16_t(GetLE16(b + 14));
    std::memcpy(colorMap, b + 16, sizeof colorMap);
    reserved = b[64];
    planes = b[65];
    bytesPerLine = GetLE16(b + 66);
    paletteInfo = GetLE16(b + 68);
}

void CPcxHeader::Serialize(uint8_t* b) const
{
    std::memset(b, 0, kSize);
    b[0] = manufacturer;
    b[1] = version;
    b[2] = encoding;
    b[3] = bitsPerPixel;
    PutLE16(b + 4, uint16_t(xMin));
    PutLE16(b + 6, uint16_t(yMin));
    PutLE16(b + 8, uint16_t(xMax));
    PutLE16(b + 10, uint16_t(yMax));
    PutLE16(b + 12, uint16_t(hDpi));
    PutLE16(b + 14, uint16_t(vDpi));
    std::memcpy(b + 16, colorMap, sizeof colorMap);
    b[64] = reserved;
    b[65] = planes;
    PutLE16(b + 66, bytesPerLine);
    PutLE16(b + 68, paletteInfo);
}

bool CPcxHeader::IsValid() const
{
    // A page may be one pixel wide or high.
    return manufacturer == 10 && xMin >= 0 && yMin >= 0 && xMin <= xMax && yMin <= yMax && bytesPerLine > 0 &&
           bytesPerLine >= PlaneLineBytes();
}

bool CPcxHeader::IsSupported() const
{
    const bool knownVersion = version == 0 || version == 2 || version == 3 || version == 5;
    return knownVersion && encoding == 1 && (planes == 1 || planes == 3) && bitsPerPixel >= 1 && bitsPerPixel <= 8;
}

bool CPcxHeader::HasGreyColorMap() const
{
    for (int i = 0; i < 16; ++i)
        if (colorMap[3 * i] != colorMap[3 * i + 1] || colorMap[3 * i] != colorMap[3 * i + 2])
            return false;
    return true;
}

// ------------------------------------------------------------- the file

int CPcxFile::FindPageEnd()
{
    return stream->GetLength();
}

void CPcxFile::readEndPalette()
{
    endPalette.clear();
    if (header.planes != 1 || int64_t(pageEnd) - kEndPaletteSize < int64_t(pageOffset) + CPcxHeader::kSize)
        return;
    uint8_t bytes[kEndPaletteSize];
    stream->Seek(pageEnd - kEndPaletteSize, CBaseFile::begin);
    if (stream->Read(bytes, kEndPaletteSize) != kEndPaletteSize || bytes[0] != kEndPaletteMark)
        return;
    endPalette.assign(256 * 4, 0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = bytes + 1 + 3 * i;
        endPalette[4 * i] = rgb[2];
        endPalette[4 * i + 1] = rgb[1];
        endPalette[4 * i + 2] = rgb[0];
    }
}

int CPcxFile::pageColorClass() const
{
    if (header.planes == 3)
        return ccColor;
    const int bits = header.bitsPerPixel;
    if (bits == 1)
        return ccBlackWhite;
    if (header.paletteInfo != 1)
        return ccGrey;
    if (bits <= 4)
        return header.HasGreyColorMap() ? ccGrey : ccColor;
    const int taken = std::min(1 << bits, 256);
    for (int i = 0; i < taken && !endPalette.empty(); ++i)
        if (endPalette[4 * i] != endPalette[4 * i + 1] || endPalette[4 * i] != endPalette[4 * i + 2])
            return ccColor;
    return ccGrey;
}

void CPcxFile::ReadFirstPage()
{
    NOBJ_ASSERT(!m_headerRead);
    m_headerRead = true;
    const CUnicodeString name = GetFileName();
    uint8_t bytes[CPcxHeader::kSize];
    if (int64_t(pageOffset) + CPcxHeader::kSize > stream->GetLength())
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
    stream->Seek(pageOffset, CBaseFile::begin);
    if (stream->Read(bytes, CPcxHeader::kSize) != CPcxHeader::kSize)
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
    header.Parse(bytes);
    if (!header.IsValid())
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
    if (!header.IsSupported())
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, name.Ptr());
    const int16_t defaultDpi = HeaderDpi(DefaultResolution().x);
    if (header.hDpi < 1)
        header.hDpi = defaultDpi;
    if (header.vDpi < 1)
        header.vDpi = defaultDpi;

    pageEnd = FindPageEnd();
    if (int64_t(pageEnd) < int64_t(pageOffset) + CPcxHeader::kSize)
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
    readEndPalette();
    colorClass = pageColorClass();
    // Colours of one plane come only from the end palette.
    if (colorClass == ccColor && header.planes == 1 && endPalette.empty())
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, name.Ptr());

    bitsPerSample = header.bitsPerPixel;
    samplesPerPixel = header.planes;
    width = header.Width();
    height = header.Height();
    resolution = HeaderResolution(header);
    formatCode = IFF_PCX;
    compression = IC_PackBits;
}

void CPcxFile::Create()
{
    NOBJ_ASSERT(samplesPerPixel == 1);
    NOBJ_ASSERT(compression == IC_Default || compression == IC_PackBits);
    NOBJ_ASSERT(bitsPerSample >= 1 && bitsPerSample <= 8);
    compression = IC_PackBits;
    const int bits = bitsPerSample;
    colorClass = bits == 1 ? ccBlackWhite : ccGrey;
    header = CPcxHeader();
    header.encoding = 1;
    header.bitsPerPixel = uint8_t(bits);
    header.xMax = int16_t(width - 1);
    header.yMax = int16_t(height - 1);
    header.hDpi = HeaderDpi(resolution.x);
    header.vDpi = HeaderDpi(resolution.y);
    header.planes = 1;
    header.bytesPerLine = uint16_t((bits * width + 15) / 16 * 2);
    header.paletteInfo = bits == 1 ? 1 : 2;
    if (bits <= 4) {
        // The palette in the header: a ramp from black to white.
        header.version = 3;
        const int top = (1 << bits) - 1;
        for (int i = 0; i <= top; ++i)
            std::fill_n(header.colorMap + 3 * i, 3, uint8_t(i * 255 / top));
    } else {
        // The palette follows the lines at the end of the file.
        header.version = 5;
    }
    NOBJ_ASSERT(header.IsValid() && header.IsSupported());
    uint8_t bytes[CPcxHeader::kSize];
    header.Serialize(bytes);
    stream->Seek(0, CBaseFile::begin);
    stream->Write(bytes, CPcxHeader::kSize);
}

CPump* CPcxFile::CreateFormatReadPump(CBaseFile* pumpStream, int firstLine, int lineCount, int format)
{
    std::unique_ptr<CBaseFile> owned(pumpStream);
    NOBJ_ASSERT(isReading);
    return new CReadPcx(owned.release(), *this, firstLine, lineCount, format);
}

CPump* CPcxFile::CreateWritePump()
{
    NOBJ_ASSERT(isWriting);
    return new CWritePcx(stream, header, colorClass, pixelFormat);
}

// ------------------------------------------------------------- reading

CReadPcx::CReadPcx(CBaseFile* stream, const CPcxFile& page, int firstLine, int lineCount, int pixelFormat)
{
    std::unique_ptr<CBaseFile> owned(stream);
    NOBJ_ASSERT(stream != nullptr && pixelFormat >= kFirstPixelFormat && pixelFormat <= kLastPixelFormat);
    const CPcxHeader& header = page.header;
    const int height = header.Height();
    const int width = header.Width();
    NOBJ_ASSERT(firstLine >= 0 && firstLine <= height);
    const int count = lineCount == 0 ? height - firstLine : lineCount;
    NOBJ_ASSERT(count >= 0 && count <= height - firstLine);
    const int bits = header.bitsPerPixel;
    const int planeLineBytes = header.PlaneLineBytes();
    const CUnicodeString name = stream->GetFileName();

    AddPump(new CReadPump(owned.release(), page.pageOffset + CPcxHeader::kSize, page.pageEnd));
    AddPump(new CUnpackPcx(name, header.bytesPerLine * header.planes, firstLine, count));
    if (planeLineBytes < header.bytesPerLine)
        AddPump(new CGuillotinePump(0, planeLineBytes, header.bytesPerLine));

    // The file stores 0 for black, the library's grey and black-and-white 0 for white.
    bool invert = page.invert;
    int natural = PF_RGB;
    if (page.colorClass == ccColor && header.planes == 3) {
        if (bits < 8) {
            // Every plane line on its own, each sample widened to a byte.
            AddPump(new CUnpackGray(width, bits));
            AddPump(new CIncreaseGreyPump(bits));
        }
        AddPump(new CColorMixerPump(width));
    } else if (page.colorClass != ccBlackWhite && !page.endPalette.empty()) {
        m_palette = page.endPalette;
        if (bits < 8)
            AddPump(new CUnpackGray(width, bits));
        AddPump(new CColorMapToRGBPump(m_palette.data(), std::min(1 << bits, 256)));
    } else {
        NOBJ_ASSERT(page.colorClass != ccColor);
        natural = GreyPixelFormat(bits);
        invert = !invert;
    }
    AddPixelConversion(*this, natural, pixelFormat, width, HeaderResolution(header), invert);
}

CUnpackPcx::CUnpackPcx(const CUnicodeString& fileName, int lineLength, int firstLine, int lineCount)
    : m_fileName(fileName), m_lineLength(lineLength), m_firstLine(firstLine), m_lineCount(lineCount)
{
    NOBJ_ASSERT(lineLength > 0 && firstLine >= 0 && lineCount >= 0);
    inputSize[0] = 2 * lineLength;
    outputSize[0] = lineLength;
    expansion = 3;
}

void CUnpackPcx::Start()
{
    m_linesLeft = m_lineCount;
    m_linesToSkip = m_firstLine;
}

TPumpStepResult CUnpackPcx::Step()
{
    const int available = GetInputSize(0, 1);
    if (m_linesLeft == 0) {
        // The rest of the page (and an end palette) is of no interest.
        ConsumeInput(0, available);
        return PSR_Wait;
    }
    const bool sourceDone = GetInputSourcePump(0)->IsComplete();
    if (available < 2 * m_lineLength && !sourceDone)
        return PSR_Wait;
    if (GetOutputSpace(0, m_lineLength, 1) < m_lineLength)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    int used = 0;
    int filled = 0;
    while (filled < m_lineLength) {
        // A run's count may stand at the end of what has arrived so far.
        if (used == available || (in[used] >= 0xC0 && used + 1 == available)) {
            if (sourceDone)
                NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_fileName.Ptr());
            return PSR_Wait;
        }
        const uint8_t b = in[used++];
        if (b >= 0xC0) {
            // A run past the end of the line is cut there.
            const int n = std::min(b & 0x3F, m_lineLength - filled);
            std::memset(out + filled, in[used++], size_t(n));
            filled += n;
        } else {
            out[filled++] = b;
        }
    }
    ConsumeInput(0, used);
    if (m_linesToSkip > 0) {
        --m_linesToSkip;
    } else {
        CommitOutput(0, m_lineLength);
        --m_linesLeft;
    }
    return PSR_Continue;
}

// ------------------------------------------------------------- writing

CWritePcx::CWritePcx(CBaseFile* stream, const CPcxHeader& header, int colorClass, int pixelFormat)
{
    NOBJ_ASSERT(pixelFormat >= kFirstPixelFormat && pixelFormat <= kLastPixelFormat);
    NOBJ_ASSERT(colorClass == ccBlackWhite || colorClass == ccGrey);
    const int bits = header.bitsPerPixel;
    const int target = colorClass == ccBlackWhite ? PF_BlackWhite : GreyPixelFormat(bits);
    // Always inverted: the file stores 0 for black.
    AddPixelConversion(*this, pixelFormat, target, header.Width(), HeaderResolution(header), true);
    const int lineBytes = header.PlaneLineBytes();
    if (lineBytes < header.bytesPerLine)
        AddPump(new CAlignBmpPump(lineBytes, 2));
    AddPump(new CPackPcx(header.bytesPerLine));
    stream->Seek(CPcxHeader::kSize, CBaseFile::begin);
    AddPump(new CPcxLinesWritePump(stream, bits));
}

int PackPcxLine(const uint8_t* line, int length, uint8_t* out)
{
    int written = 0;
    for (int i = 0; i < length;) {
        const uint8_t v = line[i];
        int run = 1;
        while (run < kLongestRun && i + run < length && line[i + run] == v)
            ++run;
        if (run >= 2) {
            out[written++] = uint8_t(0xC0 + run);
            out[written++] = v;
        } else if (v >= 0xC0) {
            out[written++] = 0xC1;
            out[written++] = v;
        } else {
            out[written++] = v;
        }
        i += run;
    }
    return written;
}

CPackPcx::CPackPcx(int bytesPerLine) : m_bytesPerLine(bytesPerLine)
{
    NOBJ_ASSERT(bytesPerLine > 0);
    inputSize[0] = bytesPerLine;
    outputSize[0] = 2 * bytesPerLine;
}

TPumpStepResult CPackPcx::Step()
{
    const int available = GetInputSize(0, 1);
    if (available < m_bytesPerLine) {
        NOBJ_ASSERT(available == 0 || !GetInputSourcePump(0)->IsComplete());
        return PSR_Wait;
    }
    if (GetOutputSpace(0, 2 * m_bytesPerLine, 1) < 2 * m_bytesPerLine)
        return PSR_Wait;
    CommitOutput(0, PackPcxLine(GetInputBuffer(0), m_bytesPerLine, GetOutputBuffer(0)));
    ConsumeInput(0, m_bytesPerLine);
    return PSR_Continue;
}
