#include "ImageFile.h"

#include "BmpFile.h"
#include "DcxFile.h"
#include "FormatConvertPump.h"
#include "ImageMessages.h"
#include "Jpeg2000File.h"
#include "JpegFile.h"
#include "PngFile.h"
#include "TiffFile.h"

#include "Exceptions.h"
#include "LibraryMessages.h"

#include <cstring>
#include <memory>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

const CImageResolution& DefaultResolution()
{
    static const CImageResolution resolution{rational(300), rational(300)};
    return resolution;
}

const rational& InchesPerMetre()
{
    static const rational value(3937, 100);
    return value;
}

const rational& CentimetresPerInch()
{
    static const rational value(254, 100);
    return value;
}

int MemoryLimitMB(NObj::CCacheSetup<int>& (*setting)(), int defaultMB)
{
    if (!NObj::IsLibraryInitialized())
        return defaultMB;
    const int megabytes = setting().Get();
    return megabytes > 0 ? megabytes : defaultMB;
}

int NaturalPixelFormat(int colorClass)
{
    switch (colorClass) {
    case 0:
        return 1;
    case 1:
        return 9;
    case 2:
        return 12;
    }
    NOBJ_ASSERT(!"unknown colour class");
    return 0;
}

int PixelFormatBits(int pixelFormat)
{
    if (pixelFormat >= 2 && pixelFormat <= 8)
        return pixelFormat - 1;
    switch (pixelFormat) {
    case 9:
        return 8;
    case 10:
        return 16;
    case 11:
    case 12:
        return 24;
    }
    NOBJ_ASSERT(!"pixel format without a bit count");
    return 8;
}

int64_t LineBytes(int64_t bitsPerPixel, int64_t width)
{
    return (bitsPerPixel * width + 7) / 8;
}

int GreyPixelFormat(int bits)
{
    if (bits >= 1 && bits <= 7)
        return bits + 1;
    if (bits == 8)
        return 9;
    NOBJ_ASSERT(bits == 16);
    return 10;
}

void AddPixelConversion(CCompoundPump& pump, int from, int to, int width, const CImageResolution& resolution,
                        bool invert)
{
    if (from == to && !invert)
        return;
    // The converter inverts colour only on its way to 1, 2 or 9: other grey
    // targets are reached from inverted 8-bit grey.
    const bool colour = from == PF_RGB || from == PF_YCC;
    const bool otherGrey = (to >= PF_Gray2 && to <= PF_Gray7) || to == PF_Gray16;
    if (invert && colour && otherGrey) {
        pump.AddPump(new CFormatConvertPump(TPixelFormat(from), PF_Gray8, width, resolution, true));
        pump.AddPump(new CFormatConvertPump(PF_Gray8, TPixelFormat(to), width, resolution, false));
        return;
    }
    pump.AddPump(new CFormatConvertPump(TPixelFormat(from), TPixelFormat(to), width, resolution, invert));
}

// ------------------------------------------------------------- detection

namespace {

// Reads up to n bytes from offset 0; the count read.
int ReadSignature(CBaseFile* stream, uint8_t* bytes, int n)
{
    stream->Seek(0, CBaseFile::begin);
    return stream->Read(bytes, n);
}

bool StartsWith(CBaseFile* stream, std::initializer_list<uint8_t> signature)
{
    uint8_t bytes[8] = {};
    const int n = int(signature.size());
    if (ReadSignature(stream, bytes, n) < n)
        return false;
    return std::equal(signature.begin(), signature.end(), bytes);
}

// A new, empty object of the format class; formats that are not built yet
// are refused as unsupported.
CImageFile* MakeFormatObject(int formatCode, const CUnicodeString& fileName)
{
    if (formatCode == IFF_BMP)
        return new CBmpFile;
    if (formatCode == IFF_TIFF || formatCode == IFF_TIFF2)
        return new CTiffFile;
    if (formatCode == IFF_JPEG)
        return new CJpegFile;
    if (formatCode == IFF_PCX)
        return new CPcxFile;
    if (formatCode == IFF_DCX)
        return new CDcxFile;
    if (formatCode == IFF_PNG)
        return new CPngFile;
    if (formatCode == IFF_JP2)
        return new CJP2File;
    NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, fileName.Ptr());
    return nullptr;
}

// Raises the resolution error in place of a rational overflow.
template <class F>
auto TranslatingOverflow(const CUnicodeString& fileName, F&& body)
{
    try {
        return body();
    } catch (NObj::CCheckException* e) {
        if (&e->Error() != &NObj::ERR_RATIONAL_OVERFLOW)
            throw;
        e->Delete();
        NObj::GenerateCheck(ERR_IMG32_INCORRECT_RESOLUTION, fileName.Ptr());
        throw;
    }
}

// Steps 5 and 6 of opening a page.
void FinishOpening(CImageFile& image, int pixelFormat)
{
    if (pixelFormat == 0)
        pixelFormat = image.colorClass == 2 ? image.StoredColourFormat() : NaturalPixelFormat(image.colorClass);
    image.pixelFormat = pixelFormat;
    if (image.width < 1 || image.width > kMaxPageSide || image.height < 1 || image.height > kMaxPageSide)
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, image.GetFileName().Ptr());
}

// The detected format's object, owning stream, ready for its header.
std::unique_ptr<CImageFile> MakeReader(CFileObject* file, std::unique_ptr<CBaseFile>& stream, bool invert)
{
    const CUnicodeString name = stream->GetFileName();
    const int format = DetectImageFileFormat(stream.get());
    if (format < 0)
        NObj::GenerateCheck(ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT, name.Ptr());
    std::unique_ptr<CImageFile> image(MakeFormatObject(format, name));
    NOBJ_ASSERT(image != nullptr);
    image->file = file;
    image->stream = stream.release();
    image->isReading = true;
    image->invert = invert;
    return image;
}

void CheckCreateArguments(int pixelFormat, int formatCode, int width, int height, int bitsPerSample,
                          int samplesPerPixel)
{
    NOBJ_ASSERT(pixelFormat >= 1 && pixelFormat <= 12);
    NOBJ_ASSERT(width >= 1 && width <= kMaxPageSide);
    NOBJ_ASSERT((height >= 1 && height <= kMaxPageSide) || height == kUnknownHeight);
    NOBJ_ASSERT(formatCode >= 0 && formatCode <= 8);
    NOBJ_ASSERT(height != kUnknownHeight || formatCode == IFF_TIFF || formatCode == IFF_TIFF2);
    NOBJ_ASSERT(bitsPerSample >= 1 && samplesPerPixel >= 1);
}

void SetWritingFields(CImageFile& image, CFileObject* file, CBaseFile* stream, int pixelFormat, int formatCode,
                      int compression, int width, int height, const CImageResolution& resolution,
                      int bitsPerSample, int samplesPerPixel)
{
    image.file = file;
    image.stream = stream;
    image.isWriting = true;
    image.pixelFormat = pixelFormat;
    image.formatCode = TImageFileFormat(formatCode);
    image.compression = TImageCompression(compression);
    image.width = width;
    image.height = height;
    image.bitsPerSample = bitsPerSample;
    image.samplesPerPixel = samplesPerPixel;
    image.resolution = resolution;
}

} // namespace

int DetectImageFileFormat(CBaseFile* stream)
{
    if (StartsWith(stream, {0x49, 0x49, 0x2A, 0x00}) || StartsWith(stream, {0x4D, 0x4D, 0x00, 0x2A}))
        return IFF_TIFF;
    if (StartsWith(stream, {0x42, 0x4D}))
        return IFF_BMP;
    if (StartsWith(stream, {0xFF, 0xD8}))
        return IFF_JPEG;
    // One byte only: anything else that starts with 0x0A is taken for PCX.
    if (StartsWith(stream, {0x0A}))
        return IFF_PCX;
    if (StartsWith(stream, {0xB1, 0x68, 0xDE, 0x3A}))
        return IFF_DCX;
    if (StartsWith(stream, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}))
        return IFF_PNG;
    if (StartsWith(stream, {0xFF, 0x4F}) || StartsWith(stream, {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20}))
        return IFF_JP2;
    return -1;
}

// ------------------------------------------------------------- the base

CImageFile::~CImageFile()
{
    delete stream;
}

int CImageFile::GetBlockSize()
{
    return int(LineBytes(int64_t(bitsPerSample) * samplesPerPixel, width));
}

int CImageFile::GetBlockRows()
{
    return height;
}

void CImageFile::ReadNextPage(CImageFile*, CBaseFile*)
{
    NOBJ_ASSERT(!"the format has one page");
}

void CImageFile::AppendPage(CImageFile*)
{
    NOBJ_ASSERT(!"the format takes no appended pages");
}

CImageFile* OpenImageFileForReading(CFileObject* file, int pixelFormat, bool invert)
{
    NOBJ_ASSERT(file != nullptr);
    std::unique_ptr<CBaseFile> stream(file->Open(fomRead));
    const CUnicodeString name = stream->GetFileName();
    return TranslatingOverflow(name, [&] {
        std::unique_ptr<CImageFile> image = MakeReader(file, stream, invert);
        image->ReadFirstPage();
        FinishOpening(*image, pixelFormat);
        return image.release();
    });
}

CImageFile* CImageFile::OpenNextPage(int wantedFormat, bool wantInvert)
{
    if (!HasNextPage())
        return nullptr;
    std::unique_ptr<CBaseFile> next(file->Open(fomRead));
    const CUnicodeString name = next->GetFileName();
    return TranslatingOverflow(name, [&] {
        CBaseFile* raw = next.get();
        std::unique_ptr<CImageFile> image = MakeReader(file, next, wantInvert);
        image->ReadNextPage(this, raw);
        FinishOpening(*image, wantedFormat);
        return image.release();
    });
}

CImageFile* CreateImageFileForWriting(CFileObject* file, int pixelFormat, int formatCode, int compression, int width,
                                      int height, const CImageResolution& resolution, int bitsPerSample,
                                      int samplesPerPixel)
{
    NOBJ_ASSERT(file != nullptr);
    CheckCreateArguments(pixelFormat, formatCode, width, height, bitsPerSample, samplesPerPixel);
    NOBJ_ASSERT(formatCode != 4 && formatCode != IFF_DCX);
    std::unique_ptr<CBaseFile> stream(file->Open(fomCreate));
    const CUnicodeString name = stream->GetFileName();
    std::unique_ptr<CImageFile> image(MakeFormatObject(formatCode, name));
    if (!image)
        return nullptr;
    SetWritingFields(*image, file, stream.release(), pixelFormat, formatCode, compression, width, height, resolution,
                     bitsPerSample, samplesPerPixel);
    TranslatingOverflow(name, [&] {
        image->Create();
        return 0;
    });
    return image.release();
}

CImageFile* CreateImageFileForAppend(CFileObject* file, int pixelFormat, int formatCode, int compression, int width,
                                     int height, const CImageResolution& resolution, int bitsPerSample,
                                     int samplesPerPixel)
{
    NOBJ_ASSERT(file != nullptr);
    CheckCreateArguments(pixelFormat, formatCode, width, height, bitsPerSample, samplesPerPixel);
    std::unique_ptr<CImageFile> last(OpenImageFileForReading(file, pixelFormat, false));
    while (last->HasNextPage())
        last.reset(last->OpenNextPage(pixelFormat, false));
    NOBJ_ASSERT(last->formatCode == IFF_TIFF || last->formatCode == IFF_TIFF2);
    last->stream->Close();
    std::unique_ptr<CBaseFile> stream(file->Open(fomAppend));
    stream->Seek(0, CBaseFile::end);
    const CUnicodeString name = stream->GetFileName();
    std::unique_ptr<CImageFile> image(MakeFormatObject(IFF_TIFF, name));
    if (!image)
        return nullptr;
    SetWritingFields(*image, file, stream.release(), pixelFormat, formatCode, compression, width, height, resolution,
                     bitsPerSample, samplesPerPixel);
    TranslatingOverflow(name, [&] {
        image->AppendPage(last.get());
        return 0;
    });
    return image.release();
}

CCompoundPump* CImageFile::CreateReadPump(int firstLine, int lineCount)
{
    NOBJ_ASSERT(isReading);
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(CreateFormatReadPump(file->Open(fomRead), firstLine, lineCount, pixelFormat));
    const int expected = firstLine == 0 && lineCount == 0 ? height : lineCount;
    pump->AddPump(new CCheckImageDataSizePump(pixelFormat, width, expected, GetFileName()));
    return pump.release();
}

// ------------------------------------------------------------- line check

CCheckImageDataSizePump::CCheckImageDataSizePump(int pixelFormat, int width, int lineCount,
                                                 const CUnicodeString& fileName)
    : m_format(pixelFormat), m_lineCount(lineCount), m_fileName(fileName)
{
    NOBJ_ASSERT(pixelFormat >= 1 && pixelFormat <= 12);
    NOBJ_ASSERT(width >= 1 && width <= kMaxPageSide);
    NOBJ_ASSERT((lineCount >= 1 && lineCount <= kMaxPageSide) || lineCount == kUnknownHeight);
    sharesBuffer = true;
    if (pixelFormat == 1) {
        inputSize[0] = outputSize[0] = 4;
        inputAlignment[0] = outputAlignment[0] = 4;
    } else {
        m_lineBytes = int(LineBytes(PixelFormatBits(pixelFormat), width));
        inputAlignment[0] = outputAlignment[0] = 0;
    }
}

void CCheckImageDataSizePump::Start()
{
    m_counted = 0;
    m_remainder = 0;
}

TPumpStepResult CCheckImageDataSizePump::Step()
{
    const int unit = m_format == 1 ? 4 : PassUnit();
    const int n = GetAvailableOutputSpace(GetInputSize(0, unit), unit);
    if (m_lineCount != kUnknownHeight) {
        if (m_counted > m_lineCount)
            NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_fileName.Ptr());
        if (m_format == 1) {
            const uint8_t* words = GetInputBuffer(0);
            for (int i = 0; i + 4 <= n; i += 4) {
                uint16_t pair[2];
                std::memcpy(pair, words + i, 4);
                if (pair[0] == 0x7FFF && pair[1] == 0xFFFF)
                    ++m_counted;
            }
        } else {
            const int64_t bytes = int64_t(n) + m_remainder;
            m_counted += int(bytes / m_lineBytes);
            m_remainder = int(bytes % m_lineBytes);
        }
    }
    if (n == 0)
        return PSR_Wait;
    PassInputToOutput(n);
    return m_lineCount == kUnknownHeight ? PSR_Wait : PSR_Continue;
}

void CCheckImageDataSizePump::checkCount()
{
    if (m_lineCount == kUnknownHeight || m_counted == m_lineCount)
        return;
    // Reported once, however often the pipeline closes the pump.
    m_counted = m_lineCount;
    NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_fileName.Ptr());
}

void CCheckImageDataSizePump::OnComplete()
{
    checkCount();
}

void CCheckImageDataSizePump::Close()
{
    checkCount();
}
