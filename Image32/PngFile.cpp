#include "PngFile.h"

#include "ImageMessages.h"

#include "StandardPumps.h"

#include "Exceptions.h"
#include "ThreadData.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <utility>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

// ------------------------------------------------------------- libpng calls
//
// libpng is C: no C++ exception may pass through its frames. Its callbacks
// catch what our streams throw and keep it, libpng's errors leave by longjmp
// back into CPngCodec::Call, and only there, in our own frame, is the
// failure raised.

namespace {

struct CPngContext {
    CBaseFile* stream = nullptr;
    CUnicodeString fileName;
    // What a callback caught, raised once libpng has returned.
    std::exception_ptr pending;
};

CPngContext& ContextOf(png_const_structrp png, bool io)
{
    return *static_cast<CPngContext*>(io ? png_get_io_ptr(png) : png_get_error_ptr(png));
}

void TraceLibpng(const CPngContext& context, const char16_t* kind, png_const_charp message)
{
    try {
        NObj::Trace(u"libpng %s in %s: %s\r\n", kind, context.fileName.Ptr(), CUnicodeString(message, 65001).Ptr());
    } catch (...) {
        // A trace that cannot be written is not worth a failure.
    }
}

void OnError(png_structp png, png_const_charp message)
{
    TraceLibpng(ContextOf(png, false), u"error", message);
    png_longjmp(png, 1);
}

// Warnings are about files libpng can still read (an outdated colour
// profile, a repeated chunk): they are logged, not refused.
void OnWarning(png_structp png, png_const_charp message)
{
    TraceLibpng(ContextOf(png, false), u"warning", message);
}

// Runs a stream operation inside a libpng callback: what it throws is kept
// for later, and libpng is told of the failure.
template <class F>
void OnStream(png_structp png, F&& operation)
{
    CPngContext& context = ContextOf(png, true);
    try {
        operation(*context.stream, context.fileName);
    } catch (...) {
        context.pending = std::current_exception();
    }
    if (context.pending)
        png_error(png, "the stream failed");
}

// Streams count in int.
constexpr size_t kBlock = size_t(1) << 20;

void OnRead(png_structp png, png_bytep data, size_t length)
{
    OnStream(png, [&](CBaseFile& stream, const CUnicodeString& fileName) {
        while (length > 0) {
            const size_t n = std::min(length, kBlock);
            if (stream.Read(data, int(n)) < int(n))
                NObj::ThrowFileException(NObj::CFileException::endOfFile, fileName);
            data += n;
            length -= n;
        }
    });
}

void OnWrite(png_structp png, png_bytep data, size_t length)
{
    OnStream(png, [&](CBaseFile& stream, const CUnicodeString&) {
        while (length > 0) {
            const size_t n = std::min(length, kBlock);
            stream.Write(data, int(n));
            data += n;
            length -= n;
        }
    });
}

void OnFlush(png_structp png)
{
    OnStream(png, [](CBaseFile& stream, const CUnicodeString&) { stream.Flush(); });
}

} // namespace

// The libpng records of one image and the guarded way to call libpng.
class CPngCodec {
public:
    CPngCodec(const CPngCodec&) = delete;
    CPngCodec& operator=(const CPngCodec&) = delete;

protected:
    CPngCodec(CBaseFile* stream, bool reading) : m_reading(reading)
    {
        m_context.stream = stream;
        m_context.fileName = stream->GetFileName();
    }

    ~CPngCodec()
    {
        if (m_reading)
            png_destroy_read_struct(&m_png, &m_info, nullptr);
        else
            png_destroy_write_struct(&m_png, &m_info);
        if (m_context.pending) {
            try {
                std::rethrow_exception(m_context.pending);
            } catch (NObj::CException* e) {
                e->Delete();
            } catch (...) {
            }
        }
    }

    void CheckRecords()
    {
        if (m_png == nullptr || m_info == nullptr)
            NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_context.fileName.Ptr());
    }

    // Runs f, which calls libpng and nothing that throws. A libpng error
    // comes back here by longjmp; the records are of no further use then.
    template <class F>
    void Call(F&& f)
    {
        NOBJ_ASSERT(!m_failed);
        if (setjmp(png_jmpbuf(m_png)) == 0) {
            f();
            return;
        }
        m_failed = true;
        if (m_context.pending)
            std::rethrow_exception(std::exchange(m_context.pending, nullptr));
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, m_context.fileName.Ptr());
    }

    CPngContext m_context;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    bool m_reading;
    bool m_failed = false;
};

// Reads the header on construction; Prepare sets the transformations.
class CPngDecoder : public CPngCodec {
public:
    explicit CPngDecoder(CBaseFile* stream) : CPngCodec(stream, true)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_context, OnError, OnWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        CheckRecords();
        stream->Seek(0, CBaseFile::begin);
        png_set_read_fn(m_png, &m_context, OnRead);
        Call([this] {
            png_read_info(m_png, m_info);
            png_get_IHDR(m_png, m_info, &width, &height, &bitDepth, &colourType, &interlaceType, nullptr, nullptr);
            png_uint_32 x = 0, y = 0;
            int unit = 0;
            if (png_get_pHYs(m_png, m_info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
                xPixelsPerMetre = x;
                yPixelsPerMetre = y;
            }
            png_colorp palette = nullptr;
            int entries = 0;
            if (png_get_PLTE(m_png, m_info, &palette, &entries) != 0)
                for (int i = 0; i < entries; ++i)
                    if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue)
                        colourPalette = true;
        });
    }

    // 16-bit samples to 8 bits, palettes to R, G, B (with alpha when the
    // file has transparency), interlaced rows merged.
    void Prepare()
    {
        Call([this] {
            png_set_strip_16(m_png);
            if (colourType == PNG_COLOR_TYPE_PALETTE)
                png_set_expand(m_png);
            png_set_interlace_handling(m_png);
            png_read_update_info(m_png, m_info);
            rowBytes = png_get_rowbytes(m_png, m_info);
            channels = png_get_channels(m_png, m_info);
            outputDepth = png_get_bit_depth(m_png, m_info);
        });
        const int64_t imageBytes = int64_t(height) * int64_t(rowBytes);
        if (interlaceType != PNG_INTERLACE_NONE && imageBytes > kMaxInterlacedImageBytes) {
            NObj::Trace(u"%s: an interlaced image of %lld bytes is beyond the limit of %lld\r\n",
                        m_context.fileName.Ptr(), static_cast<long long>(imageBytes),
                        static_cast<long long>(kMaxInterlacedImageBytes));
            NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, m_context.fileName.Ptr());
        }
    }

    void ReadRows(uint8_t* out, int count)
    {
        Call([&] {
            for (int i = 0; i < count; ++i)
                png_read_row(m_png, out + size_t(i) * rowBytes, nullptr);
        });
    }

    void ReadImage(std::vector<png_bytep>& rows)
    {
        Call([&] { png_read_image(m_png, rows.data()); });
    }

    void Finish()
    {
        Call([this] { png_read_end(m_png, nullptr); });
    }

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlaceType = 0;
    png_uint_32 xPixelsPerMetre = 0;
    png_uint_32 yPixelsPerMetre = 0;
    bool colourPalette = false;
    size_t rowBytes = 0;
    int channels = 0;
    int outputDepth = 0;
};

class CPngEncoder : public CPngCodec {
public:
    CPngEncoder(CBaseFile* stream, int width, int height, int bitDepth, int colourType,
                const CImageResolution& resolution)
        : CPngCodec(stream, false), m_bitDepth(bitDepth)
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &m_context, OnError, OnWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        CheckRecords();
        png_set_write_fn(m_png, &m_context, OnWrite, OnFlush);
        const png_uint_32 x = PngPixelsPerMetre(resolution.x);
        const png_uint_32 y = PngPixelsPerMetre(resolution.y);
        Call([&] {
            png_set_IHDR(m_png, m_info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_pHYs(m_png, m_info, x, y, PNG_RESOLUTION_METER);
        });
    }

    void Start()
    {
        Call([this] {
            png_write_info(m_png, m_info);
            // The library's 16-bit grey has its significant byte second.
            if (m_bitDepth == 16)
                png_set_swap(m_png);
        });
    }

    void WriteRows(const uint8_t* rows, int count, int rowBytes)
    {
        Call([&] {
            for (int i = 0; i < count; ++i)
                png_write_row(m_png, rows + size_t(i) * rowBytes);
        });
    }

    void Finish()
    {
        Call([this] { png_write_end(m_png, m_info); });
    }

private:
    int m_bitDepth;
};

// ------------------------------------------------------------- resolution

uint32_t PngPixelsPerMetre(const rational& dpi)
{
    if (dpi <= rational(0))
        return 0;
    return uint32_t((dpi * InchesPerMetre()).Ceil());
}

rational PngDpi(uint32_t pixelsPerMetre)
{
    const int dpi = (rational(int64_t(pixelsPerMetre)) / InchesPerMetre()).Round();
    return dpi > 0 ? rational(dpi) : rational(300);
}

int PngGreyDepth(int bits)
{
    NOBJ_ASSERT(bits >= 1 && bits <= 16);
    if (bits <= 2)
        return bits;
    if (bits <= 4)
        return 4;
    return bits <= 8 ? 8 : 16;
}

// ------------------------------------------------------------- the file

void CPngFile::ReadFirstPage()
{
    CPngDecoder decoder(stream);
    decoder.Prepare();
    width = int(decoder.width);
    height = int(decoder.height);
    bitsPerSample = decoder.bitDepth;
    colourType = decoder.colourType;
    interlaceType = decoder.interlaceType;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        samplesPerPixel = 1;
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        samplesPerPixel = 3;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        samplesPerPixel = decoder.colourPalette ? 3 : 1;
        break;
    default:
        NOBJ_ASSERT(!"libpng passed an unknown colour type");
    }
    formatCode = IFF_PNG;
    compression = IC_PNG;
    colorClass = samplesPerPixel == 3 ? ccColor : bitsPerSample == 1 ? ccBlackWhite : ccGrey;
    // Without a density per metre, each axis reads as 300 dpi.
    resolution = CImageResolution(PngDpi(decoder.xPixelsPerMetre), PngDpi(decoder.yPixelsPerMetre));
}

void CPngFile::Create()
{
    NOBJ_ASSERT(compression == IC_Default || compression == IC_PNG);
    NOBJ_ASSERT(samplesPerPixel == 1 || samplesPerPixel == 3);
    compression = IC_PNG;
    colorClass = samplesPerPixel == 3 ? ccColor : bitsPerSample == 1 ? ccBlackWhite : ccGrey;
    interlaceType = 0;
    colourType = colorClass == ccColor ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    // Colour is written as 8-bit R, G, B; grey at a depth PNG has.
    bitsPerSample = colorClass == ccColor ? 8 : PngGreyDepth(bitsPerSample);
    // A resolution beyond what pHYs holds fails here, where it is reported
    // as an incorrect resolution.
    PngPixelsPerMetre(resolution.x);
    PngPixelsPerMetre(resolution.y);
}

CPump* CPngFile::CreateFormatReadPump(CBaseFile* pumpStream, int firstRow, int rowCount, int format)
{
    std::unique_ptr<CBaseFile> owned(pumpStream);
    NOBJ_ASSERT(isReading);
    const int lastRow = rowCount == 0 ? height : firstRow + rowCount;
    NOBJ_ASSERT(firstRow >= 0 && firstRow <= lastRow && lastRow <= height);
    auto pump = std::make_unique<CCompoundPump>();
    auto* reader = new CPngReadPump(owned.release(), firstRow, lastRow);
    pump->AddPump(reader);
    int natural = PF_RGB;
    bool inverted = false;
    switch (reader->Channels()) {
    case 2:
        pump->AddPump(new CGuillotinePump(0, 1, 2));
        [[fallthrough]];
    case 1:
        // PNG grey is brightness, the library's darkness.
        natural = GreyPixelFormat(reader->BitDepth());
        inverted = true;
        break;
    case 4:
        pump->AddPump(new CGuillotinePump(0, 3, 4));
        break;
    default:
        NOBJ_ASSERT(reader->Channels() == 3);
    }
    AddPixelConversion(*pump, natural, format, width, resolution, invert != inverted);
    return pump.release();
}

CPump* CPngFile::CreateWritePump()
{
    NOBJ_ASSERT(isWriting);
    const int natural = colorClass == ccColor ? PF_RGB : GreyPixelFormat(bitsPerSample);
    auto pump = std::make_unique<CCompoundPump>();
    AddPixelConversion(*pump, pixelFormat, natural, width, resolution, colorClass != ccColor);
    pump->AddPump(new CPngWritePump(stream, width, height, bitsPerSample, resolution, colourType));
    return pump.release();
}

// ------------------------------------------------------------- reading

CPngReadPump::CPngReadPump(CBaseFile* stream, int firstRow, int lastRow)
    : m_stream(stream), m_firstRow(firstRow), m_lastRow(lastRow)
{
    NOBJ_ASSERT(stream != nullptr && firstRow >= 0 && firstRow <= lastRow);
    m_decoder = std::make_unique<CPngDecoder>(stream);
    m_decoder->Prepare();
    NOBJ_ASSERT(int64_t(lastRow) <= int64_t(m_decoder->height));
    m_rowBytes = int(m_decoder->rowBytes);
    outputSize[0] = m_rowBytes;
    outputAlignment[0] = 0;
}

CPngReadPump::~CPngReadPump() = default;

int CPngReadPump::Channels() const
{
    return m_decoder->channels;
}

int CPngReadPump::BitDepth() const
{
    return m_decoder->outputDepth;
}

void CPngReadPump::Start()
{
    m_rowsRead = 0;
    m_nextRow = m_firstRow;
}

TPumpStepResult CPngReadPump::Step()
{
    if (m_decoder->interlaceType != PNG_INTERLACE_NONE)
        return stepInterlaced();
    if (m_rowsRead >= m_lastRow)
        return PSR_Complete;
    const int unit = OutputSectionAlignment(0);
    int64_t want = int64_t(m_lastRow - m_rowsRead) * m_rowBytes;
    want = std::min<int64_t>(want, INT32_MAX / 2);
    const int room = GetOutputSpace(0, int(want - want % unit), 0);
    int n = std::min(room / m_rowBytes, m_lastRow - m_rowsRead);
    if (n == 0)
        return PSR_Wait;
    // Rows before the first wanted one are decoded into the room and dropped.
    const bool skipping = m_rowsRead < m_firstRow;
    if (skipping)
        n = std::min(n, m_firstRow - m_rowsRead);
    m_decoder->ReadRows(GetOutputBuffer(0), n);
    if (!skipping)
        CommitOutput(0, n * m_rowBytes);
    m_rowsRead += n;
    if (m_rowsRead < m_lastRow)
        return PSR_Continue;
    if (int64_t(m_lastRow) == int64_t(m_decoder->height))
        m_decoder->Finish();
    return PSR_Complete;
}

// The seven passes fill the rows bit by bit: the whole image is decoded into
// a buffer of our own, then the wanted rows are handed out as room allows.
TPumpStepResult CPngReadPump::stepInterlaced()
{
    if (m_image.empty() && m_nextRow < m_lastRow) {
        const size_t rows = m_decoder->height;
        m_image.resize(rows * size_t(m_rowBytes));
        std::vector<png_bytep> pointers(rows);
        for (size_t i = 0; i < rows; ++i)
            pointers[i] = m_image.data() + i * size_t(m_rowBytes);
        m_decoder->ReadImage(pointers);
        m_decoder->Finish();
    }
    if (m_nextRow >= m_lastRow) {
        m_image = {};
        return PSR_Complete;
    }
    const int unit = OutputSectionAlignment(0);
    int64_t want = std::min<int64_t>(int64_t(m_lastRow - m_nextRow) * m_rowBytes, INT32_MAX / 2);
    const int room = GetOutputSpace(0, int(want - want % unit), 0);
    const int n = std::min(room / m_rowBytes, m_lastRow - m_nextRow);
    if (n == 0)
        return PSR_Wait;
    std::copy_n(m_image.data() + size_t(m_nextRow) * size_t(m_rowBytes), size_t(n) * size_t(m_rowBytes),
                GetOutputBuffer(0));
    CommitOutput(0, n * m_rowBytes);
    m_nextRow += n;
    return PSR_Continue;
}

// ------------------------------------------------------------- writing

CPngWritePump::CPngWritePump(CBaseFile* stream, int width, int height, int bitDepth,
                             const CImageResolution& resolution, int colourType)
    : m_stream(stream), m_height(height)
{
    NOBJ_ASSERT(stream != nullptr && width >= 1 && height >= 1);
    NOBJ_ASSERT(colourType == PNG_COLOR_TYPE_GRAY || (colourType == PNG_COLOR_TYPE_RGB && bitDepth == 8));
    m_encoder = std::make_unique<CPngEncoder>(stream, width, height, bitDepth, colourType, resolution);
    m_rowBytes = int(LineBytes(colourType == PNG_COLOR_TYPE_RGB ? 24 : bitDepth, width));
    inputSize[0] = m_rowBytes;
    inputAlignment[0] = 0;
}

CPngWritePump::~CPngWritePump() = default;

void CPngWritePump::Start()
{
    m_rowsWritten = 0;
    m_encoder->Start();
}

TPumpStepResult CPngWritePump::Step()
{
    const int rows = GetInputSize(0, 0) / m_rowBytes;
    if (rows == 0)
        return PSR_Wait;
    // Rows beyond the declared height are dropped.
    const int n = std::min(rows, m_height - m_rowsWritten);
    if (n > 0)
        m_encoder->WriteRows(GetInputBuffer(0), n, m_rowBytes);
    m_rowsWritten += n;
    ConsumeInput(0, rows * m_rowBytes);
    return PSR_Continue;
}

void CPngWritePump::OnComplete()
{
    // Fewer rows than the header declares would make a broken file.
    NOBJ_ASSERT(m_rowsWritten == m_height);
    m_encoder->Finish();
    m_stream->Close();
}
