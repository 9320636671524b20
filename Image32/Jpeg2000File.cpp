#include "Jpeg2000File.h"

#include "ImageMessages.h"
#include "Jpeg2000Icc.h"

#include "Exceptions.h"
#include "ERRORS.h"
#include "NimboObjects.h"
#include "Setup.h"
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

constexpr uint32_t kSignatureBox = JP2BoxType("jP  ");
constexpr uint32_t kSignature = 0x0D0A870A;
constexpr uint32_t kFileTypeBox = JP2BoxType("ftyp");
constexpr uint32_t kBrand = JP2BoxType("jp2 ");
constexpr uint32_t kHeaderBox = JP2BoxType("jp2h");
constexpr uint32_t kImageHeaderBox = JP2BoxType("ihdr");
constexpr uint32_t kColourBox = JP2BoxType("colr");
constexpr uint32_t kResolutionBox = JP2BoxType("res ");
constexpr uint32_t kCaptureResolutionBox = JP2BoxType("resc");
constexpr uint32_t kDisplayResolutionBox = JP2BoxType("resd");
constexpr uint32_t kCodestreamBox = JP2BoxType("jp2c");
constexpr uint16_t kStartOfCodestream = 0xFF4F;
constexpr int kDefaultMemoryLimitMB = 1024;

NObj::CCacheSetup<int>& MemoryLimitSetting()
{
    static NObj::CCacheSetup<int> setting(u"Image\\Jpeg2000", u"MemoryLimit", kDefaultMemoryLimitMB,
                                          NObj::stUserApplication);
    return setting;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

rational PowerOfTen(int exponent)
{
    rational value(1);
    for (int i = 0; i < exponent; ++i)
        value *= rational(10);
    return value;
}

// The resolution super-box: each axis from the later of its boxes.
void ReadResolution(CJP2BoxReader& in, int64_t end, CImageResolution& resolution)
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
        RefuseJP2(error, fileName);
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

// The whole code stream, once its header has been found to promise the
// image that was checked when the file was opened.
TJP2Image Decode(CBaseFile& file, int64_t start, int64_t length, const CJ2KSize& expected)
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
    // A file changed since it was opened.
    if (ok && (image->x0 != expected.x0 || image->y0 != expected.y0 || image->x1 != expected.x1 ||
               image->y1 != expected.y1 || image->numcomps != expected.components.size()))
        ok = false;
    ok = ok && opj_decode(codec.get(), stream.get(), image.get()) && opj_end_decompress(codec.get(), stream.get());
    if (!ok)
        context.Fail(ERR_IMG32_INVALID_IMAGE_FILE);
    return image;
}

} // namespace

// ------------------------------------------------------------- settings

int Jp2MemoryLimitMB()
{
    return MemoryLimitMB(MemoryLimitSetting, kDefaultMemoryLimitMB);
}

void SetJp2MemoryLimitMB(int megabytes)
{
    MemoryLimitSetting().Set(megabytes);
}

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
    const CUnicodeString name = GetFileName();
    stream->Seek(0, CBaseFile::begin);
    CJP2BoxReader in(*stream);
    CJP2ColourBoxes boxes;
    const bool bare = in.U16() == kStartOfCodestream;
    if (bare) {
        codestreamOffset = 0;
        codestreamLength = stream->GetLength();
    } else {
        readBoxes(boxes);
    }
    in.MoveTo(codestreamOffset);
    codestream = ReadJ2KSize(in);
    // OpenJPEG decodes what the code stream promises before anything could
    // be compared: a code stream larger than its header is refused here.
    if (!bare && (codestream.Width() != width || codestream.Height() != height ||
                  int64_t(codestream.components.size()) != samplesPerPixel))
        in.Invalid();
    if (codestream.Width() > kMaxPageSide || codestream.Height() > kMaxPageSide)
        RefuseJP2(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, name);
    width = int(codestream.Width());
    height = int(codestream.Height());
    colour = ResolveJP2Colour(boxes, codestream, name);
    samplesPerPixel = colour.Samples();
    bitsPerSample = 8;
    const int limitMB = Jp2MemoryLimitMB();
    if (J2KDecodingBytes(codestream) > int64_t(limitMB) * 1024 * 1024) {
        NObj::GenerateCheck(ERR_IMG32_JPEG_MEMORY_LIMIT, name, NObj::UnicodeStr(limitMB));
        RefuseJP2(ERR_IMG32_JPEG_MEMORY_LIMIT, name);
    }
    formatCode = IFF_JP2;
    compression = IC_JPEG2000;
    colorClass = samplesPerPixel < 3 ? ccGrey : ccColor;
    if (resolution.x <= rational(0) || resolution.y <= rational(0))
        resolution = DefaultResolution();
}

void CJP2File::readBoxes(CJP2ColourBoxes& boxes)
{
    CJP2BoxReader in(*stream);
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
            if (haveHeader)
                in.Invalid();
            haveHeader = true;
            bool haveImageHeader = false;
            while (in.Position() < end) {
                uint32_t inner;
                int64_t innerStart, innerEnd;
                in.NextBox(end, inner, innerStart, innerEnd);
                if (inner == kImageHeaderBox) {
                    if (innerEnd - innerStart != 14)
                        in.Invalid();
                    haveImageHeader = true;
                    height = int(std::min<uint32_t>(in.U32(), INT32_MAX));
                    width = int(std::min<uint32_t>(in.U32(), INT32_MAX));
                    samplesPerPixel = in.U16();
                    bitsPerSample = (in.U8() & 0x7F) + 1;
                } else if (inner == kResolutionBox) {
                    ReadResolution(in, innerEnd, resolution);
                } else if (!ReadJP2ColourBox(in, inner, innerStart, innerEnd, boxes) &&
                           inner != JP2BoxType("bpcc")) {
                    in.Invalid();
                }
                in.MoveTo(innerEnd);
            }
            if (!haveImageHeader)
                in.Invalid();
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
    TJP2Image image = Decode(*owned, codestreamOffset, codestreamLength, codestream);
    owned.reset();
    if (!JP2ImageSupported(*image, colour))
        RefuseJP2(ERR_IMG32_INVALID_IMAGE_FILE, name);
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(new CJP2ReadPump(std::move(image), colour, firstRow, rowCount));
    // Grey samples are brightness, the library's grey darkness.
    if (colour.Samples() == 1)
        AddPixelConversion(*pump, PF_Gray8, format, width, resolution, !invert);
    else
        AddPixelConversion(*pump, StoredColourFormat(), format, width, resolution, invert);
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

bool JP2ImageSupported(const opj_image& image, const CJP2Colour& colour)
{
    if (image.comps == nullptr || image.x1 <= image.x0 || image.y1 <= image.y0 || colour.channels.empty())
        return false;
    for (const CJP2Channel& channel : colour.channels) {
        if (channel.component < 0 || OPJ_UINT32(channel.component) >= image.numcomps)
            return false;
        const opj_image_comp_t& c = image.comps[channel.component];
        if (c.data == nullptr || c.dx == 0 || c.dy == 0 || (channel.paletteColumn < 0 && c.prec != 8))
            return false;
        // The grid points k × dx inside the image.
        if (c.x0 != CeilDiv(image.x0, c.dx) || c.y0 != CeilDiv(image.y0, c.dy) ||
            c.w != CeilDiv(image.x1, c.dx) - c.x0 || c.h != CeilDiv(image.y1, c.dy) - c.y0 || c.w == 0 || c.h == 0)
            return false;
    }
    return true;
}

CJP2ReadPump::CJP2ReadPump(TJP2Image image, const CJP2Colour& colour, int firstRow, int rowCount)
    : m_image(std::move(image)), m_colour(colour), m_firstRow(firstRow)
{
    NOBJ_ASSERT(m_image != nullptr && JP2ImageSupported(*m_image, colour));
    NOBJ_ASSERT(firstRow >= 0 && rowCount >= 0);
    m_samples = colour.Samples();
    m_width = int(m_image->x1 - m_image->x0);
    if (!colour.iccProfile.empty()) {
        m_profile = std::make_unique<CIccToSrgb>(colour.iccProfile, colour.greyProfile);
        m_row.resize(colour.channels.size() * size_t(m_width));
    }
    const int height = int(m_image->y1 - m_image->y0);
    m_lastRow = rowCount == 0 ? height : firstRow + rowCount;
    NOBJ_ASSERT(firstRow <= m_lastRow && m_lastRow <= height);
    m_currentRow = firstRow;
    for (const CJP2Channel& channel : colour.channels) {
        const opj_image_comp_t& c = m_image->comps[channel.component];
        std::vector<int>& columns = m_columns.emplace_back(size_t(m_width));
        for (int i = 0; i < m_width; ++i)
            columns[size_t(i)] = int((m_image->x0 + OPJ_UINT32(i)) / c.dx) - int(c.x0);
    }
    outputSize[0] = m_samples * m_width;
    outputAlignment[0] = 0;
}

CJP2ReadPump::~CJP2ReadPump() = default;

const int32_t* CJP2ReadPump::componentRow(const opj_image_comp& c, int row) const
{
    const int k = int((m_image->y0 + OPJ_UINT32(row)) / c.dy) - int(c.y0);
    return k < 0 ? nullptr : c.data + size_t(k) * c.w;
}

namespace {

// R, G, B of Y, Cb, Cr as OpenJPEG's tools compute them: chroma centred on
// 128, each product truncated towards zero, the sums clamped.
void YccToRgb(int y, int cb, int cr, uint8_t* rgb)
{
    cb -= 128;
    cr -= 128;
    const auto clamped = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    rgb[0] = clamped(y + int(1.402 * double(float(cr))));
    rgb[1] = clamped(y - int(0.344 * double(float(cb)) + 0.714 * double(float(cr))));
    rgb[2] = clamped(y + int(1.772 * double(float(cb))));
}

} // namespace

// OpenJPEG's tools pair chroma with luma from the image's first column and
// row: a column or row before the first chroma sample (an odd origin) has
// chroma 0, except that the second row of a pair starts with the pair's
// first sample.
void CJP2ReadPump::convertYccRow(uint8_t* out) const
{
    const opj_image_comp_t& y = m_image->comps[m_colour.channels[0].component];
    const opj_image_comp_t& cb = m_image->comps[m_colour.channels[1].component];
    const opj_image_comp_t& cr = m_image->comps[m_colour.channels[2].component];
    const int row = m_currentRow;
    const int32_t* luma = y.data + size_t(row) * y.w;
    const int offx = cb.dx == 2 ? int(m_image->x0 & 1) : 0;
    int chromaRow = row;
    bool leadingZero = offx != 0;
    if (cb.dy == 2) {
        const int r = row - int(m_image->y0 & 1);
        chromaRow = r < 0 ? -1 : r / 2;
        leadingZero = leadingZero && r % 2 == 0;
    }
    chromaRow = std::min(chromaRow, int(cb.h) - 1);
    for (int i = 0; i < m_width; ++i) {
        int u = 0, v = 0;
        if (chromaRow >= 0 && !(leadingZero && i == 0)) {
            const int k = cb.dx == 1 ? i : (i - offx) / 2;
            const size_t at = size_t(chromaRow) * cb.w + size_t(std::clamp(k, 0, int(cb.w) - 1));
            u = cb.data[at];
            v = cr.data[at];
        }
        YccToRgb(luma[i], u, v, out + 3 * size_t(i));
    }
}

TPumpStepResult CJP2ReadPump::Step()
{
    const int rowBytes = m_samples * m_width;
    const int entries = m_colour.paletteEntries;
    while (m_currentRow < m_lastRow) {
        if (GetOutputSpace(0, rowBytes, 1) < rowBytes)
            return PSR_Wait;
        // Through the profile, the channels are gathered apart first.
        uint8_t* out = m_profile ? m_row.data() : GetOutputBuffer(0);
        const int channels = int(m_colour.channels.size());
        if (m_colour.yccToRgb)
            convertYccRow(out);
        for (int j = 0; j < channels && !m_colour.yccToRgb; ++j) {
            const CJP2Channel& channel = m_colour.channels[size_t(j)];
            const opj_image_comp_t& c = m_image->comps[channel.component];
            const OPJ_INT32* row = componentRow(c, m_currentRow);
            const int* columns = m_columns[size_t(j)].data();
            const auto sample = [&](int i) { return row && columns[i] >= 0 ? row[columns[i]] : 0; };
            if (channel.paletteColumn >= 0) {
                // An index beyond the palette takes its nearest entry.
                const uint8_t* column = m_colour.palette.data() + channel.paletteColumn;
                for (int i = 0; i < m_width; ++i) {
                    const int index = std::clamp<int>(sample(i), 0, entries - 1);
                    out[size_t(i) * channels + j] =
                        row && columns[i] >= 0 ? column[size_t(index) * m_colour.paletteColumns] : 0;
                }
                continue;
            }
            const int shift = c.sgnd ? 128 : 0;
            // The library's chroma is signed.
            const uint8_t flip = m_colour.ycc && j > 0 ? 0x80 : 0;
            for (int i = 0; i < m_width; ++i)
                out[size_t(i) * channels + j] = uint8_t(sample(i) + shift) ^ flip;
        }
        if (m_profile)
            m_profile->Apply(out, GetOutputBuffer(0), m_width);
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
    // Colour through the component transform, as OpenJPEG's own encoder does.
    parameters.tcp_mct = m_components == 3 ? 1 : 0;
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
