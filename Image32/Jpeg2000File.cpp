#include "Jpeg2000File.h"

#include "ImageMessages.h"

#include "Exceptions.h"
#include "ERRORS.h"
#include "ThreadData.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <numeric>
#include <utility>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

namespace {

constexpr uint32_t BoxType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

constexpr uint32_t kSignatureBox = BoxType("jP  ");
constexpr uint32_t kSignature = 0x0D0A870A;
constexpr uint32_t kFileTypeBox = BoxType("ftyp");
constexpr uint32_t kBrand = BoxType("jp2 ");
constexpr uint32_t kHeaderBox = BoxType("jp2h");
constexpr uint32_t kImageHeaderBox = BoxType("ihdr");
constexpr uint32_t kColourBox = BoxType("colr");
constexpr uint32_t kResolutionBox = BoxType("res ");
constexpr uint32_t kCaptureResolutionBox = BoxType("resc");
constexpr uint32_t kDisplayResolutionBox = BoxType("resd");
constexpr uint32_t kCodestreamBox = BoxType("jp2c");
constexpr uint16_t kStartOfCodestream = 0xFF4F;
constexpr uint16_t kImageAndTileSize = 0xFF51;

// GenerateCheck returns when the failure was only shown: a reader must not
// go on with what it has.
[[noreturn]] void Refuse(const NObj::CError& error, const CUnicodeString& fileName)
{
    NObj::GenerateCheck(error, fileName.Ptr());
    NObj::ThrowFileException(NObj::CFileException::generic, fileName);
}

// Big-endian values read from a stream; a short read is the end-of-file
// exception with the file name.
class CBoxReader {
public:
    explicit CBoxReader(CBaseFile& stream) : m_stream(stream), m_name(stream.GetFileName()) {}

    uint64_t Read(int bytes)
    {
        uint8_t b[8];
        if (m_stream.Read(b, bytes) < bytes)
            NObj::ThrowFileException(NObj::CFileException::endOfFile, m_name);
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | b[i];
        return value;
    }
    uint8_t U8() { return uint8_t(Read(1)); }
    uint16_t U16() { return uint16_t(Read(2)); }
    uint32_t U32() { return uint32_t(Read(4)); }

    int64_t Position() const { return m_stream.GetPosition(); }
    int64_t Length() const { return m_stream.GetLength(); }
    void MoveTo(int64_t position) { m_stream.Seek(int(position), CBaseFile::begin); }
    void Skip(int bytes) { m_stream.Seek(bytes, CBaseFile::current); }

    [[noreturn]] void Invalid() const { Refuse(ERR_IMG32_INVALID_IMAGE_FILE, m_name); }

    // The next box within [position, limit): its type and where its content
    // starts and ends. A length of 0 runs to the limit, 1 has a 64-bit length.
    void NextBox(int64_t limit, uint32_t& type, int64_t& contentStart, int64_t& end)
    {
        const int64_t start = Position();
        if (limit < start + 8)
            Invalid();
        uint64_t length = U32();
        type = U32();
        contentStart = start + 8;
        if (length == 1) {
            if (limit < start + 16)
                Invalid();
            length = Read(8);
            contentStart = start + 16;
        } else if (length == 0) {
            length = uint64_t(limit - start);
        }
        if (length < uint64_t(contentStart - start) || length > uint64_t(limit - start))
            Invalid();
        end = start + int64_t(length);
    }

private:
    CBaseFile& m_stream;
    CUnicodeString m_name;
};

rational PowerOfTen(int exponent)
{
    rational value(1);
    for (int i = 0; i < exponent; ++i)
        value *= rational(10);
    return value;
}

// The resolution super-box: each axis from the later of its boxes.
void ReadResolution(CBoxReader& in, int64_t end, CImageResolution& resolution)
{
    for (int boxes = 0; boxes < 2 && in.Position() < end; ++boxes) {
        uint32_t type;
        int64_t start, boxEnd;
        in.NextBox(end, type, start, boxEnd);
        if (type != kCaptureResolutionBox && type != kDisplayResolutionBox) {
            in.MoveTo(end);
            break;
        }
        if (boxEnd - start != 10)
            in.Invalid();
        CJP2Density y, x;
        y.numerator = in.U16();
        y.denominator = in.U16();
        x.numerator = in.U16();
        x.denominator = in.U16();
        y.exponent = int8_t(in.U8());
        x.exponent = int8_t(in.U8());
        resolution = CImageResolution(JP2DpiOf(x), JP2DpiOf(y));
    }
    if (in.Position() != end)
        in.Invalid();
}

// Keeps what a callback caught until OpenJPEG has returned: no exception
// may pass through its C frames.
struct CJP2Context {
    CBaseFile* stream = nullptr;
    CUnicodeString fileName;
    // The code stream's place in the file.
    int64_t start = 0;
    int64_t length = 0;
    std::exception_ptr pending;

    template <class F>
    bool Guard(F&& operation)
    {
        if (pending)
            return false;
        try {
            operation();
            return true;
        } catch (...) {
            pending = std::current_exception();
            return false;
        }
    }

    // Raises what a callback caught, or else the error given.
    [[noreturn]] void Fail(const NObj::CError& error)
    {
        if (pending)
            std::rethrow_exception(std::exchange(pending, nullptr));
        Refuse(error, fileName);
    }

    ~CJP2Context()
    {
        if (!pending)
            return;
        try {
            std::rethrow_exception(pending);
        } catch (NObj::CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
};

void OnMessage(const char* kind, const char* message, void* data)
{
    try {
        const auto* context = static_cast<const CJP2Context*>(data);
        NObj::Trace(u"OpenJPEG %s in %s: %s", CUnicodeString(kind, 65001).Ptr(), context->fileName.Ptr(),
                    CUnicodeString(message, 65001).Ptr());
    } catch (...) {
        // A trace that cannot be written is not worth a failure.
    }
}

void OnError(const char* message, void* data)
{
    OnMessage("error", message, data);
}

void OnWarning(const char* message, void* data)
{
    OnMessage("warning", message, data);
}

OPJ_SIZE_T OnRead(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto& context = *static_cast<CJP2Context*>(data);
    int n = 0;
    const bool ok = context.Guard([&] {
        const int64_t left = context.start + context.length - context.stream->GetPosition();
        const int want = int(std::min<int64_t>({int64_t(size), std::max<int64_t>(left, 0), INT32_MAX}));
        n = want > 0 ? context.stream->Read(buffer, want) : 0;
    });
    return ok && n > 0 ? OPJ_SIZE_T(n) : OPJ_SIZE_T(-1);
}

OPJ_SIZE_T OnWrite(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto& context = *static_cast<CJP2Context*>(data);
    const bool ok = context.Guard([&] {
        NOBJ_ASSERT(size <= OPJ_SIZE_T(INT32_MAX));
        context.stream->Write(buffer, int(size));
    });
    return ok ? size : OPJ_SIZE_T(-1);
}

OPJ_BOOL OnSeek(OPJ_OFF_T offset, void* data)
{
    auto& context = *static_cast<CJP2Context*>(data);
    return context.Guard([&] {
        const int64_t position = context.start + offset;
        if (offset < 0 || position > INT32_MAX)
            NObj::ThrowFileException(NObj::CFileException::badSeek, context.fileName);
        context.stream->Seek(int(position), CBaseFile::begin);
    });
}

OPJ_OFF_T OnSkip(OPJ_OFF_T offset, void* data)
{
    auto& context = *static_cast<CJP2Context*>(data);
    int64_t from = 0;
    if (!context.Guard([&] { from = context.stream->GetPosition(); }))
        return -1;
    return OnSeek(from - context.start + offset, data) ? offset : -1;
}

// An OpenJPEG stream over the context's stream, reading or writing.
struct CJP2StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct CJP2CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
using TJP2Stream = std::unique_ptr<opj_stream_t, CJP2StreamDeleter>;
using TJP2Codec = std::unique_ptr<opj_codec_t, CJP2CodecDeleter>;

TJP2Stream MakeStream(CJP2Context& context, bool reading)
{
    TJP2Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, reading ? OPJ_TRUE : OPJ_FALSE));
    NOBJ_ASSERT(stream != nullptr);
    opj_stream_set_user_data(stream.get(), &context, nullptr);
    if (reading) {
        opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(context.length));
        opj_stream_set_read_function(stream.get(), OnRead);
    } else {
        opj_stream_set_write_function(stream.get(), OnWrite);
    }
    opj_stream_set_seek_function(stream.get(), OnSeek);
    opj_stream_set_skip_function(stream.get(), OnSkip);
    return stream;
}

void SetHandlers(opj_codec_t* codec, CJP2Context& context)
{
    opj_set_error_handler(codec, OnError, &context);
    opj_set_warning_handler(codec, OnWarning, &context);
    opj_set_info_handler(codec, nullptr, nullptr);
}

TJP2Image Decode(CBaseFile& file, int64_t start, int64_t length)
{
    CJP2Context context;
    context.stream = &file;
    context.fileName = file.GetFileName();
    context.start = start;
    context.length = length;
    file.Seek(int(start), CBaseFile::begin);
    TJP2Stream stream = MakeStream(context, true);
    TJP2Codec codec(opj_create_decompress(OPJ_CODEC_J2K));
    NOBJ_ASSERT(codec != nullptr);
    SetHandlers(codec.get(), context);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* raw = nullptr;
    bool ok = opj_setup_decoder(codec.get(), &parameters) && opj_read_header(stream.get(), codec.get(), &raw);
    TJP2Image image(raw);
    ok = ok && opj_decode(codec.get(), stream.get(), image.get()) && opj_end_decompress(codec.get(), stream.get());
    if (!ok)
        context.Fail(ERR_IMG32_INVALID_IMAGE_FILE);
    return image;
}

int UsedComponents(const opj_image& image)
{
    return image.numcomps < 3 ? 1 : 3;
}

} // namespace

// ------------------------------------------------------------- resolution

CJP2Density JP2DensityOf(const rational& dpi)
{
    CJP2Density density;
    if (dpi <= rational(0))
        return density;
    const rational perMetre = dpi * InchesPerMetre();
    if (perMetre.Numerator() <= 0xFFFF && perMetre.Denominator() <= 0xFFFF) {
        density.numerator = uint16_t(perMetre.Numerator());
        density.denominator = uint16_t(perMetre.Denominator());
        return density;
    }
    // Too fine for 16 bits: whole points per metre, scaled down by tens.
    rational scaled = perMetre;
    while (scaled.Round() > 0xFFFF) {
        scaled /= rational(10);
        ++density.exponent;
    }
    density.numerator = uint16_t(scaled.Round());
    return density;
}

rational JP2DpiOf(const CJP2Density& density)
{
    const rational value(density.numerator, density.denominator);
    const rational scale = PowerOfTen(std::abs(int(density.exponent)));
    const rational perMetre = density.exponent < 0 ? value / scale : value * scale;
    const int dpi = (perMetre / InchesPerMetre()).Round();
    if (dpi >= 10)
        return rational(dpi);
    // Old files hold dots per inch; below 10 dpi nobody scans.
    return rational((density.exponent > 0 ? value * scale : value).Round());
}

// ------------------------------------------------------------- the file

void CJP2File::ReadFirstPage()
{
    stream->Seek(0, CBaseFile::begin);
    CBoxReader in(*stream);
    if (in.U16() == kStartOfCodestream)
        readCodestreamHeader();
    else
        readBoxes();
    formatCode = IFF_JP2;
    compression = IC_JPEG2000;
    colorClass = samplesPerPixel < 3 ? ccGrey : ccColor;
    if (resolution.x <= rational(0) || resolution.y <= rational(0))
        resolution = DefaultResolution();
}

void CJP2File::readCodestreamHeader()
{
    CBoxReader in(*stream);
    codestreamOffset = 0;
    codestreamLength = stream->GetLength();
    if (in.U16() != kImageAndTileSize)
        in.Invalid();
    in.Skip(4);
    const uint32_t xsiz = in.U32(), ysiz = in.U32(), xosiz = in.U32(), yosiz = in.U32();
    in.Skip(16);
    const uint16_t components = in.U16();
    const uint8_t ssiz = in.U8();
    if (xsiz <= xosiz || ysiz <= yosiz || components == 0)
        in.Invalid();
    // Larger than a page can be is the base's unsupported error.
    width = int(std::min<uint32_t>(xsiz - xosiz, INT32_MAX));
    height = int(std::min<uint32_t>(ysiz - yosiz, INT32_MAX));
    samplesPerPixel = components;
    bitsPerSample = (ssiz & 0x7F) + 1;
}

void CJP2File::readBoxes()
{
    CBoxReader in(*stream);
    in.MoveTo(0);
    const int64_t length = in.Length();
    if (in.U32() != 12 || in.U32() != kSignatureBox || in.U32() != kSignature)
        in.Invalid();
    uint32_t type;
    int64_t start, end;
    in.NextBox(length, type, start, end);
    if (type != kFileTypeBox)
        in.Invalid();
    in.MoveTo(end);
    bool haveHeader = false;
    // Other boxes may stand between the header and the code stream.
    for (;;) {
        in.NextBox(length, type, start, end);
        if (type == kCodestreamBox)
            break;
        if (type == kHeaderBox) {
            haveHeader = true;
            while (in.Position() < end) {
                uint32_t inner;
                int64_t innerStart, innerEnd;
                in.NextBox(end, inner, innerStart, innerEnd);
                if (inner == kImageHeaderBox) {
                    if (innerEnd - innerStart != 14)
                        in.Invalid();
                    height = int(std::min<uint32_t>(in.U32(), INT32_MAX));
                    width = int(std::min<uint32_t>(in.U32(), INT32_MAX));
                    samplesPerPixel = in.U16();
                    bitsPerSample = (in.U8() & 0x7F) + 1;
                } else if (inner == kResolutionBox) {
                    ReadResolution(in, innerEnd, resolution);
                } else if (inner != BoxType("bpcc") && inner != BoxType("cdef") && inner != BoxType("cmap") &&
                           inner != kColourBox && inner != BoxType("pclr")) {
                    in.Invalid();
                }
                in.MoveTo(innerEnd);
            }
        }
        in.MoveTo(end);
    }
    if (!haveHeader)
        in.Invalid();
    codestreamOffset = int32_t(start);
    codestreamLength = int32_t(end - start);
}

void CJP2File::Create()
{
    NOBJ_ASSERT(compression == IC_Default || compression == IC_JPEG2000);
    NOBJ_ASSERT(samplesPerPixel == 1 || samplesPerPixel == 3);
    compression = IC_JPEG2000;
    bitsPerSample = 8;
    colorClass = samplesPerPixel == 3 ? ccColor : ccGrey;
    greyRate = 55;
    colourRate = 45;
    const CJP2Density x = JP2DensityOf(resolution.x);
    const CJP2Density y = JP2DensityOf(resolution.y);

    std::vector<uint8_t> b;
    auto put = [&b](uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.push_back(uint8_t(value >> (8 * i)));
    };
    put(12, 4), put(kSignatureBox, 4), put(kSignature, 4);
    put(20, 4), put(kFileTypeBox, 4), put(kBrand, 4), put(0, 4), put(kBrand, 4);
    put(8 + 22 + 15 + 26, 4), put(kHeaderBox, 4);
    put(22, 4), put(kImageHeaderBox, 4);
    put(uint32_t(height), 4), put(uint32_t(width), 4), put(uint16_t(samplesPerPixel), 2);
    put(bitsPerSample - 1, 1), put(7, 1), put(1, 1), put(0, 1);
    put(15, 4), put(kColourBox, 4), put(1, 1), put(0, 1), put(0, 1), put(samplesPerPixel < 3 ? 17 : 16, 4);
    put(26, 4), put(kResolutionBox, 4);
    put(18, 4), put(kDisplayResolutionBox, 4);
    put(y.numerator, 2), put(y.denominator, 2), put(x.numerator, 2), put(x.denominator, 2);
    put(uint8_t(y.exponent), 1), put(uint8_t(x.exponent), 1);
    put(0, 4), put(kCodestreamBox, 4);
    stream->Seek(0, CBaseFile::begin);
    stream->Write(b.data(), int(b.size()));
}

CPump* CJP2File::CreateFormatReadPump(CBaseFile* pumpStream, int firstRow, int rowCount, int format)
{
    std::unique_ptr<CBaseFile> owned(pumpStream);
    NOBJ_ASSERT(isReading);
    const CUnicodeString name = owned->GetFileName();
    TJP2Image image = Decode(*owned, codestreamOffset, codestreamLength);
    owned.reset();
    if (int64_t(image->x1) - image->x0 != width || int64_t(image->y1) - image->y0 != height)
        Refuse(ERR_IMG32_INVALID_IMAGE_FILE, name);
    if (!JP2ImageSupported(*image))
        Refuse(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, name);
    auto pump = std::make_unique<CCompoundPump>();
    auto* reader = new CJP2ReadPump(std::move(image), firstRow, rowCount);
    pump->AddPump(reader);
    // Grey samples are brightness, the library's grey darkness.
    if (reader->Samples() == 1)
        AddPixelConversion(*pump, PF_Gray8, format, width, resolution, !invert);
    else
        AddPixelConversion(*pump, PF_RGB, format, width, resolution, invert);
    return pump.release();
}

CPump* CJP2File::CreateWritePump()
{
    NOBJ_ASSERT(isWriting);
    auto pump = std::make_unique<CCompoundPump>();
    if (samplesPerPixel == 1) {
        AddPixelConversion(*pump, pixelFormat, PF_Gray8, width, resolution, true);
        pump->AddPump(new CJP2WritePump(stream, width, height, 1, greyRate));
    } else {
        NOBJ_ASSERT(samplesPerPixel == 3);
        AddPixelConversion(*pump, pixelFormat, PF_RGB, width, resolution, false);
        pump->AddPump(new CJP2WritePump(stream, width, height, 3, colourRate));
    }
    return pump.release();
}

// ------------------------------------------------------------- reading

void CJP2ImageDeleter::operator()(opj_image* image) const
{
    opj_image_destroy(image);
}

bool JP2ImageSupported(const opj_image& image)
{
    if (image.numcomps == 0 || image.comps == nullptr)
        return false;
    const int used = UsedComponents(image);
    if (int(image.numcomps) < used)
        return false;
    int64_t h = 1, v = 1;
    for (int i = 0; i < used; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.prec != 8 || c.data == nullptr || c.dx == 0 || c.dy == 0 || c.dx > 255 || c.dy > 255)
            return false;
        h = std::lcm(h, int64_t(c.dx));
        v = std::lcm(v, int64_t(c.dy));
    }
    const int64_t width = int64_t(image.x1) - image.x0, height = int64_t(image.y1) - image.y0;
    const int64_t roundedWidth = (width + h - 1) / h * h, roundedHeight = (height + v - 1) / v * v;
    for (int i = 0; i < used; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (int64_t(c.w) * c.dx != roundedWidth || int64_t(c.h) * c.dy != roundedHeight)
            return false;
    }
    return true;
}

CJP2ReadPump::CJP2ReadPump(TJP2Image image, int firstRow, int rowCount)
    : m_image(std::move(image)), m_firstRow(firstRow)
{
    NOBJ_ASSERT(m_image != nullptr && JP2ImageSupported(*m_image));
    NOBJ_ASSERT(firstRow >= 0 && rowCount >= 0);
    m_samples = UsedComponents(*m_image);
    m_width = int(m_image->x1 - m_image->x0);
    const int height = int(m_image->y1 - m_image->y0);
    m_lastRow = rowCount == 0 ? height : firstRow + rowCount;
    NOBJ_ASSERT(firstRow <= m_lastRow && m_lastRow <= height);
    m_currentRow = firstRow;
    outputSize[0] = m_samples * m_width;
    outputAlignment[0] = 0;
}

TPumpStepResult CJP2ReadPump::Step()
{
    const int rowBytes = m_samples * m_width;
    while (m_currentRow < m_lastRow) {
        if (GetOutputSpace(0, rowBytes, 1) < rowBytes)
            return PSR_Wait;
        uint8_t* out = GetOutputBuffer(0);
        for (int j = 0; j < m_samples; ++j) {
            const opj_image_comp_t& c = m_image->comps[j];
            const OPJ_INT32* row = c.data + size_t(m_currentRow / int(c.dy)) * c.w;
            const int shift = c.sgnd ? 128 : 0;
            for (int i = 0; i < m_width; ++i)
                out[size_t(i) * m_samples + j] = uint8_t(row[i / int(c.dx)] + shift);
        }
        CommitOutput(0, rowBytes);
        ++m_currentRow;
    }
    return PSR_Complete;
}

void CJP2ReadPump::Close()
{
    m_image.reset();
}

// ------------------------------------------------------------- writing

double JP2Rate(int quality)
{
    NOBJ_ASSERT(quality >= 1 && quality <= 100);
    if (quality <= 50)
        return quality * 0.001;
    if (quality <= 90)
        return 0.05 + (quality - 50) * 0.00375;
    return 0.2 + (quality - 90) * 0.08;
}

CJP2WritePump::CJP2WritePump(CBaseFile* stream, int width, int height, int components, int quality)
    : m_stream(stream), m_width(width), m_height(height), m_components(components), m_quality(quality)
{
    NOBJ_ASSERT(stream != nullptr && width >= 1 && height >= 1);
    NOBJ_ASSERT(components == 1 || components == 3);
    NOBJ_ASSERT(quality >= 1 && quality <= 100);
    inputSize[0] = components * width;
    inputAlignment[0] = 0;
}

void CJP2WritePump::Start()
{
    NOBJ_ASSERT(int64_t(m_width) * m_height <= INT32_MAX);
    m_rowsWritten = 0;
    m_samples.clear();
    for (int j = 0; j < m_components; ++j)
        m_samples.push_back(std::make_unique<NObj::CMemoryFile>(m_width * m_height));
}

TPumpStepResult CJP2WritePump::Step()
{
    const int rowBytes = m_components * m_width;
    const int rows = GetInputSize(0, 0) / rowBytes;
    if (rows == 0)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    // Rows beyond the declared height are dropped.
    const int n = std::min(rows, m_height - m_rowsWritten);
    std::vector<uint8_t> plane(static_cast<size_t>(m_width));
    for (int r = 0; r < n; ++r, in += rowBytes)
        for (int j = 0; j < m_components; ++j) {
            for (int i = 0; i < m_width; ++i)
                plane[i] = in[size_t(i) * m_components + j];
            m_samples[j]->Write(plane.data(), m_width);
        }
    m_rowsWritten += n;
    ConsumeInput(0, rows * rowBytes);
    return PSR_Continue;
}

void CJP2WritePump::OnComplete()
{
    // Fewer rows than the header declares would make a broken file.
    NOBJ_ASSERT(m_rowsWritten == m_height);
    std::vector<opj_image_cmptparm_t> parts(static_cast<size_t>(m_components));
    for (auto& p : parts) {
        p = {};
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(m_width);
        p.h = OPJ_UINT32(m_height);
        p.prec = 8;
        p.sgnd = 0;
    }
    TJP2Image image(opj_image_create(OPJ_UINT32(m_components), parts.data(),
                                     m_components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image)
        NObj::ThrowMemoryException();
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(m_width);
    image->y1 = OPJ_UINT32(m_height);
    for (int j = 0; j < m_components; ++j) {
        const unsigned char* samples = m_samples[j]->GetData();
        std::copy_n(samples, size_t(m_width) * m_height, image->comps[j].data);
    }
    m_samples.clear();

    const double rate = JP2Rate(m_quality);
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    // Compression ratio of the one layer; the full rate is lossless.
    parameters.tcp_rates[0] = rate < 1.0 ? float(1.0 / rate) : 0.0f;
    parameters.irreversible = rate < 1.0 ? 1 : 0;
    int tileHeight = m_height;
    if (m_height > 192) {
        tileHeight = 128;
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = m_width;
        parameters.cp_tdy = tileHeight;
    }
    // Each resolution level halves the tile; a level needs at least a sample.
    int levels = 1;
    while (levels < 6 && (std::min(m_width, tileHeight) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;

    CJP2Context context;
    context.stream = m_stream;
    context.fileName = m_stream->GetFileName();
    context.start = m_stream->GetPosition();
    TJP2Stream stream = MakeStream(context, false);
    TJP2Codec codec(opj_create_compress(OPJ_CODEC_J2K));
    NOBJ_ASSERT(codec != nullptr);
    SetHandlers(codec.get(), context);
    const bool ok = opj_setup_encoder(codec.get(), &parameters, image.get()) &&
                    opj_start_compress(codec.get(), image.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
    if (context.pending)
        std::rethrow_exception(std::exchange(context.pending, nullptr));
    NOBJ_ASSERT(ok);
    m_stream->Close();
}

void CJP2WritePump::Close()
{
    m_samples.clear();
}
