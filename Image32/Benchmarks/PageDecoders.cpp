#include "PageDecoders.h"

#include "ImageFile.h"
#include "PipeLine.h"
#include "PixelFormat.h"

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace FormPages {

namespace {

// Hands what reaches it to a callback.
class CSinkPump : public CPump {
public:
    CSinkPump(TLinesSink sink, void* context) : m_sink(sink), m_context(context) { inputAlignment[0] = 0; }
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0, 0);
        if (m_sink && n > 0)
            m_sink(GetInputBuffer(0), n, m_context);
        bytes += uint64_t(n);
        ConsumeInput(0, n);
        return PSR_Wait;
    }
    uint64_t bytes = 0;

private:
    TLinesSink m_sink;
    void* m_context;
};

// Hands the bytes on as they come.
class CBytesSource : public CPump {
public:
    explicit CBytesSource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) { outputSize[0] = 1; }
    void Start() override { m_at = 0; }
    TPumpStepResult Step() override
    {
        if (m_at == m_bytes.size())
            return PSR_Complete;
        const int n = GetOutputSpace(0, int(std::min<size_t>(m_bytes.size() - m_at, 1 << 20)));
        if (n == 0)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), m_bytes.data() + m_at, size_t(n));
        CommitOutput(0, n);
        m_at += size_t(n);
        return PSR_Continue;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

// ---- libtiff ---------------------------------------------------------------

uint64_t DecodeTiff(const std::vector<uint8_t>& file)
{
    CTiffMemory view{const_cast<std::vector<uint8_t>*>(&file)};
    TIFF* tif = OpenTiffMemory(view, "r");
    if (!tif)
        throw std::runtime_error("libtiff cannot read the page");
    const tmsize_t stripSize = TIFFStripSize(tif);
    std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
    uint64_t total = 0;
    for (uint32_t s = 0, n = TIFFNumberOfStrips(tif); s < n; ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), stripSize);
        if (got < 0)
            throw std::runtime_error("libtiff cannot decode a strip");
        total += uint64_t(got);
    }
    TIFFClose(tif);
    return total;
}

// ---- libjpeg-turbo ---------------------------------------------------------

uint64_t DecodeJpeg(const std::vector<uint8_t>& file)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * 3;
    constexpr int kRows = 16;
    std::vector<uint8_t> rows(rowBytes * kRows);
    JSAMPROW pointers[kRows];
    for (int i = 0; i < kRows; ++i)
        pointers[i] = rows.data() + size_t(i) * rowBytes;
    uint64_t total = 0;
    while (info.output_scanline < info.output_height)
        total += jpeg_read_scanlines(&info, pointers, kRows) * rowBytes;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return total;
}

// ---- libpng ----------------------------------------------------------------

struct CPngInput {
    const std::vector<uint8_t>* data;
    size_t position = 0;
};

void PngRead(png_structp png, png_bytep to, png_size_t length)
{
    auto* in = static_cast<CPngInput*>(png_get_io_ptr(png));
    if (in->position + length > in->data->size())
        png_error(png, "the file ends early");
    std::memcpy(to, in->data->data() + in->position, length);
    in->position += length;
}

uint64_t DecodePng(const std::vector<uint8_t>& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    CPngInput input{&file};
    std::vector<uint8_t> row;
    uint64_t total = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng cannot read the page");
    }
    png_set_read_fn(png, &input, PngRead);
    png_read_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    row.resize(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        total += row.size();
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return total;
}

// ---- OpenJPEG --------------------------------------------------------------

struct COpjInput {
    const std::vector<uint8_t>* data;
    size_t position = 0;
};

OPJ_SIZE_T OpjRead(void* to, OPJ_SIZE_T size, void* user)
{
    auto* in = static_cast<COpjInput*>(user);
    const size_t left = in->data->size() - in->position;
    if (left == 0)
        return OPJ_SIZE_T(-1);
    const size_t n = std::min<size_t>(size, left);
    std::memcpy(to, in->data->data() + in->position, n);
    in->position += n;
    return n;
}
OPJ_OFF_T OpjSkip(OPJ_OFF_T size, void* user)
{
    auto* in = static_cast<COpjInput*>(user);
    const OPJ_OFF_T n = std::min<OPJ_OFF_T>(size, OPJ_OFF_T(in->data->size() - in->position));
    in->position += size_t(n);
    return n;
}
OPJ_BOOL OpjSeek(OPJ_OFF_T position, void* user)
{
    auto* in = static_cast<COpjInput*>(user);
    if (position < 0 || size_t(position) > in->data->size())
        return OPJ_FALSE;
    in->position = size_t(position);
    return OPJ_TRUE;
}

uint64_t DecodeJp2(const std::vector<uint8_t>& file)
{
    COpjInput input{&file};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &input, nullptr);
    opj_stream_set_user_data_length(stream, file.size());
    opj_stream_set_read_function(stream, OpjRead);
    opj_stream_set_skip_function(stream, OpjSkip);
    opj_stream_set_seek_function(stream, OpjSeek);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    opj_image_t* image = nullptr;
    const bool decoded = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
                         opj_end_decompress(codec, stream);
    uint64_t total = 0;
    if (decoded) {
        // What a caller wants: 8-bit samples, interleaved.
        const size_t pixels = size_t(image->comps[0].w) * image->comps[0].h;
        std::vector<uint8_t> row(size_t(image->comps[0].w) * image->numcomps);
        for (size_t i = 0, w = image->comps[0].w; i < pixels; i += w) {
            for (size_t x = 0; x < w; ++x)
                for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
                    row[x * image->numcomps + c] = uint8_t(std::clamp(image->comps[c].data[i + x], 0, 255));
            total += row.size();
        }
    }
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    if (!decoded)
        throw std::runtime_error("OpenJPEG cannot read the page");
    return total;
}

void Hash(const uint8_t* bytes, int count, void* context)
{
    uint64_t& hash = *static_cast<uint64_t*>(context);
    for (int i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
}

} // namespace

int OurPixelFormat(ECoding coding)
{
    switch (coding) {
    case ECoding::G4:
        return PF_BlackWhite;
    case ECoding::LzwGrey:
    case ECoding::DeflateGrey:
        return PF_Gray8;
    default:
        return PF_RGB;
    }
}

NObj::CPtr<CFileObject> MemoryFileOf(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> copy = file;
    return CreateMemoryFileObjectFromData(copy);
}

uint64_t DecodeWithOurs(ECoding coding, CFileObject* file, TLinesSink sink, void* context)
{
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, OurPixelFormat(coding), false));
    auto* out = new CSinkPump(sink, context);
    CPipeLine line;
    line.AddPipe(65536)->Attach(image->CreateReadPump(0, 0))->Attach(out);
    if (line.Run() != CPipeLine::rrFinished)
        throw std::runtime_error("the library did not read the page");
    return out->bytes;
}

uint64_t DecodeWithPeer(ECoding coding, const std::vector<uint8_t>& file)
{
    switch (coding) {
    case ECoding::G4:
    case ECoding::LzwGrey:
    case ECoding::DeflateGrey:
        return DecodeTiff(file);
    case ECoding::JpegColour:
        return DecodeJpeg(file);
    case ECoding::Png:
        return DecodePng(file);
    case ECoding::Jpeg2000:
        return DecodeJp2(file);
    }
    return 0;
}

uint64_t WriteG4WithOurs(const std::vector<uint8_t>& bits)
{
    const NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, PF_BlackWhite, IFF_TIFF, IC_CCITTFax4, kWidth,
                                                                kHeight, DefaultResolution(), 1, 1));
    CPipeLine line;
    line.AddPipe(65536)->Attach(new CBytesSource(bits))->Attach(image->CreateWritePump());
    if (line.Run() != CPipeLine::rrFinished)
        throw std::runtime_error("the library did not write the page");
    image->stream->Close();
    std::unique_ptr<NObj::CBaseFile> written(file->Open(fomRead));
    return uint64_t(written->GetLength());
}

uint64_t HashOfOurs(ECoding coding, const std::vector<uint8_t>& file)
{
    uint64_t hash = 14695981039346656037ull;
    const NObj::CPtr<CFileObject> object = MemoryFileOf(file);
    DecodeWithOurs(coding, object, Hash, &hash);
    return hash;
}

} // namespace FormPages
