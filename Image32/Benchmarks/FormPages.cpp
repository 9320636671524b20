/*
 * Draws form pages from a page number, encodes them in one of several codings and keeps the
 * resulting files for benchmarks. PageFile looks in its map, then in the input folder, and only
 * then has MakeFile draw and encode the page. MakeFile asks PagePixels for the depth its coding
 * needs and hands the samples to the TIFF, JPEG, PNG or JPEG 2000 writer. The drawing depends on
 * nothing but the page number, so a file made again shows the same page. The TIFF writer works on
 * a byte vector through the callbacks that OpenTiffMemory registers, which callers can also use
 * for reading.
 */
#include "FormPages.h"

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace FormPages {

namespace {

// Raised with the drawing: files made by another version are made again.
constexpr int kGeneratorVersion = 1;

struct CRgb {
    uint8_t r, g, b;
};

// Three bytes a pixel, rows without padding, black at first. Fill clips to the page; Row does not
// check its argument.
class CCanvas {
public:
    CCanvas() : m_pixels(size_t(kWidth) * kHeight * 3) {}

    // Paints x0 to x1 - 1 and y0 to y1 - 1. After clipping, x0 = -5 and x1 = 10 paint columns 0 to
    // 9; a rectangle wholly outside leaves the loops with nothing to do.
    void Fill(int x0, int y0, int x1, int y1, CRgb c)
    {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, kWidth), y1 = std::min(y1, kHeight);
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = Row(y) + 3 * x0;
            for (int x = x0; x < x1; ++x, p += 3)
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    }
    // The thickness goes inwards, so the frame stays within the given rectangle.
    void Frame(int x0, int y0, int x1, int y1, int thickness, CRgb c)
    {
        Fill(x0, y0, x1, y0 + thickness, c);
        Fill(x0, y1 - thickness, x1, y1, c);
        Fill(x0, y0, x0 + thickness, y1, c);
        Fill(x1 - thickness, y0, x1, y1, c);
    }
    uint8_t* Row(int y) { return m_pixels.data() + size_t(y) * kWidth * 3; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

private:
    std::vector<uint8_t> m_pixels;
};

// A line of glyph-like strokes from x0 to x1 with its base line at y.
void TextLine(CCanvas& c, std::mt19937& rnd, int x0, int x1, int y, int size, CRgb ink)
{
    int x = x0;
    // A glyph is at most size wide, so one that starts before x1 - size also ends before x1.
    while (x < x1 - size) {
        // For size 38, width and height each fall between 19 and 38, and the stroke is 38 / 9 = 4
        // thick.
        const int w = size / 2 + int(rnd() % unsigned(size / 2 + 1)), h = size / 2 + int(rnd() % unsigned(size / 2 + 1));
        const int stroke = std::max(2, size / 9);
        // The left stroke is drawn for every glyph, so none is blank; the top, bottom and right
        // ones are left to chance. Each glyph takes six random numbers whatever it shows, and one
        // more or fewer would change everything drawn after it.
        c.Fill(x, y - h, x + stroke, y, ink);
        if (rnd() % 2)
            c.Fill(x, y - h, x + w, y - h + stroke, ink);
        if (rnd() % 3)
            c.Fill(x, y - stroke, x + w, y, ink);
        if (rnd() % 2)
            c.Fill(x + w - stroke, y - h, x + w, y, ink);
        x += w + stroke + (rnd() % 7 == 0 ? size : 3);
    }
}

std::vector<uint8_t> DrawPage(int page)
{
    // Seeding by page number gives each page its own content and the same content whenever it is
    // drawn.
    std::mt19937 rnd(1000u + unsigned(page));
    CCanvas c;
    const CRgb paper{252, 251, 246}, ink{20, 20, 24}, shade{228, 230, 236};
    const CRgb accents[] = {{30, 70, 150}, {150, 40, 40}, {30, 120, 60}, {120, 80, 20}};
    // Page 5 takes accents[1]; the page number must not be negative.
    const CRgb accent = accents[page % 4];
    c.Fill(0, 0, kWidth, kHeight, paper);

    // The heading: a coloured bar with its title in paper colour, and a logo.
    c.Fill(180, 160, kWidth - 180, 330, accent);
    TextLine(c, rnd, 420, 1700, 290, 90, paper);
    const int cx = 300, cy = 245, radius = 70;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d <= radius * radius) {
                // Shades the disc from 255 at its centre to 55 at its rim, where d = 4900 takes
                // off the full 200. This gives the page a smooth gradient beside its flat colours.
                const uint8_t v = uint8_t(255 - d * 200 / (radius * radius));
                c.Fill(x, y, x + 1, y + 1, CRgb{v, uint8_t(v * 3 / 4), uint8_t(60 + v / 4)});
            }
        }

    // Rows of fields: a caption, then a box, a comb of cells or checkmarks.
    int y = 420;
    while (y < kHeight - 400) {
        const unsigned kind = rnd() % 5;
        TextLine(c, rnd, 200, 200 + 400 + int(rnd() % 600), y + 40, 38, ink);
        y += 60;
        if (kind == 0) {
            c.Fill(200, y, kWidth - 200, y + 110, shade);
            c.Frame(200, y, kWidth - 200, y + 110, 3, ink);
            y += 150;
        } else if (kind == 1) {
            const int cells = 10 + int(rnd() % 20), cell = 62;
            // The extra 3 pixels let neighbours share a wall: cell 0 has its right wall at columns
            // 262 to 264, where cell 1 has its left one.
            for (int i = 0; i < cells; ++i)
                c.Frame(200 + i * cell, y, 200 + (i + 1) * cell + 3, y + 80, 3, ink);
            y += 120;
        } else if (kind == 2) {
            for (int i = 0; i < 4; ++i) {
                c.Frame(200 + i * 520, y, 260 + i * 520, y + 60, 4, ink);
                TextLine(c, rnd, 290 + i * 520, 640 + i * 520, y + 52, 34, ink);
            }
            y += 100;
        } else if (kind == 3) {
            // y moves on with each of the six lines, 348 pixels in all, so only the gap to the
            // next row is added afterwards.
            for (int line = 0; line < 6; ++line, y += 58)
                TextLine(c, rnd, 200, kWidth - 200 - int(rnd() % 400), y + 40, 36, ink);
            y += 30;
        } else {
            c.Fill(200, y, kWidth - 200, y + 6, accent);
            y += 50;
        }
    }
    // Drawn after the fields, so it lies over any that reach it.
    c.Frame(120, 120, kWidth - 120, kHeight - 120, 5, ink);

    // A scan's noise: a level or two everywhere, and a few specks.
    std::vector<uint8_t> pixels = c.Pixels();
    uint32_t state = 12345u + uint32_t(page);
    for (size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top two bits give 0 to 3, hence a noise of -2 to 1; in a generator of this kind the
        // low bits repeat much sooner than the high ones.
        const int noise = int(state >> 30) - 2;
        // Without the clamp a 255 in the logo plus 1 would wrap round to 0.
        pixels[i] = uint8_t(std::clamp(int(pixels[i]) + noise, 0, 255));
    }
    // Set after the noise, so each speck is exactly 30 in all three channels; two may fall on the
    // same pixel.
    for (int k = 0; k < 400; ++k) {
        const size_t at = (size_t(rnd() % unsigned(kHeight)) * kWidth + rnd() % unsigned(kWidth)) * 3;
        pixels[at] = pixels[at + 1] = pixels[at + 2] = 30;
    }
    return pixels;
}

// The weights add up to 256, so the shift brings white back to 255. The accent {30, 70, 150}
// becomes 17160 >> 8 = 67.
std::vector<uint8_t> ToGrey(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> grey(rgb.size() / 3);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t((77 * rgb[3 * i] + 150 * rgb[3 * i + 1] + 29 * rgb[3 * i + 2]) >> 8);
    return grey;
}

// Grey below 128 becomes a set bit, which stands for black. The accent colours all fall below it,
// so the heading bar turns black, while the light shade of the boxes disappears into the paper.
std::vector<uint8_t> ToBits(const std::vector<uint8_t>& grey)
{
    // Rounded up to whole bytes; spare bits at the end of a row stay 0, which is white.
    const int rowBytes = (kWidth + 7) / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (grey[size_t(y) * kWidth + x] < 128)
                bits[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

// ---- libtiff in memory -----------------------------------------------------

CTiffMemory& MemoryOf(thandle_t h)
{
    return *static_cast<CTiffMemory*>(h);
}

tmsize_t MemoryRead(thandle_t h, void* to, tmsize_t n)
{
    CTiffMemory& m = MemoryOf(h);
    // Computed in signed numbers because a seek may have left the position beyond the end; the
    // difference is then negative and the read returns 0.
    const tmsize_t k = std::min<tmsize_t>(n, tmsize_t(m.bytes->size()) - tmsize_t(m.position));
    if (k <= 0)
        return 0;
    std::memcpy(to, m.bytes->data() + m.position, size_t(k));
    m.position += uint64_t(k);
    return k;
}
tmsize_t MemoryWrite(thandle_t h, void* from, tmsize_t n)
{
    CTiffMemory& m = MemoryOf(h);
    // Grows the file only when the write passes its end, so going back to fill in an offset
    // overwrites in place. A gap left by a seek is filled with zeros.
    if (m.position + uint64_t(n) > m.bytes->size())
        m.bytes->resize(size_t(m.position) + size_t(n));
    std::memcpy(m.bytes->data() + m.position, from, size_t(n));
    m.position += uint64_t(n);
    return n;
}
toff_t MemorySeek(thandle_t h, toff_t offset, int whence)
{
    CTiffMemory& m = MemoryOf(h);
    // offset is unsigned, and a negative step works by wrapping round. Seeking past the end does
    // not grow the vector; the next write does.
    m.position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m.position + offset : m.bytes->size() + offset;
    return m.position;
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return MemoryOf(h).bytes->size(); }
// Hands out the vector's own storage, so nothing has to be freed on unmapping, but the vector must
// not be resized while it is mapped.
int MemoryMap(thandle_t h, void** base, toff_t* size)
{
    *base = MemoryOf(h).bytes->data();
    *size = MemoryOf(h).bytes->size();
    return 1;
}
void MemoryUnmap(thandle_t, void*, toff_t) {}

} // namespace

TIFF* OpenTiffMemory(CTiffMemory& file, const char* mode)
{
    // Rewinding lets the same object be written, closed and then opened for reading. The bytes are
    // left as they are: a caller who wants a new file empties the vector first.
    file.position = 0;
    return TIFFClientOpen("page", mode, &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose, MemorySize,
                          MemoryMap, MemoryUnmap);
}

namespace {

// samples holds the whole page in rows without gaps, either 1 or 8 bits a pixel; a predictor of 0
// leaves that tag unset.
std::vector<uint8_t> WriteTiff(const std::vector<uint8_t>& samples, int bits, int compression, int predictor)
{
    std::vector<uint8_t> bytes;
    CTiffMemory buffer{&bytes};
    TIFF* tif = OpenTiffMemory(buffer, "w");
    if (!tif)
        throw std::runtime_error("libtiff cannot write");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // ToBits sets a bit for black, whereas in grey samples 0 is black.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // libtiff knows this tag only once a compression that supports it has been set, so it has to
    // follow TIFFTAG_COMPRESSION.
    if (predictor)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, predictor);
    // The default strip size is worked out from the width and sample fields, which must be set by
    // now. The 1-bit page goes into a single strip.
    const uint32_t rowsPerStrip = bits == 1 ? uint32_t(kHeight) : TIFFDefaultStripSize(tif, 0);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    const size_t rowBytes = bits == 1 ? size_t(kWidth + 7) / 8 : size_t(kWidth);
    for (uint32_t row = 0, strip = 0; row < uint32_t(kHeight); row += rowsPerStrip, ++strip) {
        // The last strip takes what is left: 10 rows in strips of 3 would make 3, 3, 3 and 1.
        const uint32_t rows = std::min(rowsPerStrip, uint32_t(kHeight) - row);
        std::vector<uint8_t> part(samples.begin() + ptrdiff_t(row * rowBytes),
                                  samples.begin() + ptrdiff_t((row + rows) * rowBytes));
        if (TIFFWriteEncodedStrip(tif, strip, part.data(), tmsize_t(part.size())) < 0)
            throw std::runtime_error("libtiff cannot write a strip");
    }
    // The directory is written here, so bytes is a complete file only after this call.
    TIFFClose(tif);
    return bytes;
}

// ---- libjpeg, libpng, OpenJPEG ---------------------------------------------

std::vector<uint8_t> WriteJpeg(const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output itself and stores its address and size in these variables when
    // compression finishes; the caller frees it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and would overwrite a quality or density set earlier,
    // so this call stands between them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    info.density_unit = 1;
    info.X_density = info.Y_density = 300;
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * kWidth * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> WritePng(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng cannot write");
    png_set_write_fn(png, &file, PngWrite, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // 300 dots per inch in pixels per metre: 300 / 0.0254 = 11811.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, rgb.data() + size_t(y) * kWidth * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// The position is kept apart from the size because the encoder seeks back to fill in lengths it
// learns only later.
struct COpjOutput {
    std::vector<uint8_t> data;
    size_t position = 0;
};

OPJ_SIZE_T OpjWrite(void* from, OPJ_SIZE_T size, void* user)
{
    auto* out = static_cast<COpjOutput*>(user);
    if (out->position + size > out->data.size())
        out->data.resize(out->position + size);
    std::memcpy(out->data.data() + out->position, from, size);
    out->position += size;
    return size;
}
OPJ_OFF_T OpjSkip(OPJ_OFF_T size, void* user)
{
    auto* out = static_cast<COpjOutput*>(user);
    // Skipped bytes become part of the file as zeros, so the data is at least as long as the
    // position.
    out->position += size_t(size);
    if (out->position > out->data.size())
        out->data.resize(out->position);
    return size;
}
OPJ_BOOL OpjSeek(OPJ_OFF_T position, void* user)
{
    auto* out = static_cast<COpjOutput*>(user);
    out->position = size_t(position);
    if (out->position > out->data.size())
        out->data.resize(out->position);
    return OPJ_TRUE;
}

std::vector<uint8_t> WriteJp2(const std::vector<uint8_t>& rgb)
{
    opj_image_cmptparm_t parts[3];
    // Zero leaves the offsets at the origin and the samples unsigned.
    std::memset(parts, 0, sizeof parts);
    for (auto& p : parts) {
        p.dx = p.dy = 1;
        p.w = kWidth;
        p.h = kHeight;
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
    // opj_image_create sets up the components but not the extent of the image, which has to be
    // given here.
    image->x1 = kWidth;
    image->y1 = kHeight;
    // Splits the interleaved bytes into one plane per component: pixel 2 takes its green from
    // rgb[7].
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
        for (int k = 0; k < 3; ++k)
            image->comps[k].data[i] = rgb[3 * i + size_t(k)];
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // Compresses to about a twentieth of the raw size; cp_disto_alloc makes the encoder go by this
    // rate, and the irreversible transform makes the result lossy.
    parameters.tcp_rates[0] = 20;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 1;
    parameters.tcp_mct = 1;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &parameters, image);
    opj_codec_set_threads(codec, 4);
    COpjOutput file;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &file, nullptr);
    opj_stream_set_write_function(stream, OpjWrite);
    opj_stream_set_skip_function(stream, OpjSkip);
    opj_stream_set_seek_function(stream, OpjSeek);
    // The chain stops at the first step that fails. Its result is kept so that stream, codec and
    // image are released before the exception is thrown.
    const bool made = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                      opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!made)
        throw std::runtime_error("OpenJPEG cannot write");
    return file.data;
}

std::vector<uint8_t> MakeFile(int page, ECoding coding)
{
    switch (coding) {
    case ECoding::G4:
        return WriteG4Tiff(PagePixels(page, 1));
    case ECoding::LzwGrey:
        return WriteTiff(PagePixels(page, 8), 8, COMPRESSION_LZW, 0);
    case ECoding::DeflateGrey:
        return WriteTiff(PagePixels(page, 8), 8, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL);
    case ECoding::JpegColour:
        return WriteJpeg(PagePixels(page, 24));
    case ECoding::Png:
        return WritePng(PagePixels(page, 24));
    case ECoding::Jpeg2000:
        return WriteJp2(PagePixels(page, 24));
    }
    // Reached only by a value outside the cases above.
    return {};
}

} // namespace

std::vector<uint8_t> WriteG4Tiff(const std::vector<uint8_t>& bits)
{
    return WriteTiff(bits, 1, COMPRESSION_CCITTFAX4, 0);
}

// The name is part of the stored file's name, so changing one makes PageFile create that file
// again.
const char* Name(ECoding coding)
{
    switch (coding) {
    case ECoding::G4: return "G4";
    case ECoding::LzwGrey: return "LzwGrey";
    case ECoding::DeflateGrey: return "DeflateGrey";
    case ECoding::JpegColour: return "JpegColour";
    case ECoding::Png: return "Png";
    case ECoding::Jpeg2000: return "Jpeg2000";
    }
    return "?";
}

// 24 gives RGB and 8 gives grey; any other value gives packed 1-bit rows. The page is drawn anew
// on each call.
std::vector<uint8_t> PagePixels(int page, int bits)
{
    std::vector<uint8_t> rgb = DrawPage(page);
    if (bits == 24)
        return rgb;
    std::vector<uint8_t> grey = ToGrey(rgb);
    return bits == 8 ? grey : ToBits(grey);
}

std::string InputFolder()
{
    if (const char* folder = std::getenv("PAPERLY_BENCHMARK_INPUTS"))
        return folder;
    // Taken from the running program's own path, so the folder does not depend on the working
    // directory; /proc makes this specific to Linux.
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "inputs").string();
}

const std::vector<uint8_t>& PageFile(int page, ECoding coding)
{
    static std::map<std::pair<int, ECoding>, std::vector<uint8_t>> files;
    // A new entry is empty, and empty means not loaded yet, so the next call tries again after
    // MakeFile has thrown. Entries are not erased and std::map does not move them, so returned
    // references stay valid.
    std::vector<uint8_t>& file = files[{page, coding}];
    if (!file.empty())
        return file;
    const std::filesystem::path folder = InputFolder();
    // For example page3-G4-v1; the version keeps files of an earlier drawing from being taken for
    // current ones.
    const std::filesystem::path path =
        folder / ("page" + std::to_string(page) + "-" + Name(coding) + "-v" + std::to_string(kGeneratorVersion));
    if (std::ifstream in{path, std::ios::binary}) {
        file.assign(std::istreambuf_iterator<char>(in), {});
        // An empty file on disk counts as missing and is made again.
        if (!file.empty())
            return file;
    }
    file = MakeFile(page, coding);
    std::filesystem::create_directories(folder);
    // Written under a name of this process's own and then renamed within the same folder, so that
    // another process looking for the path does not find a half-written file.
    const std::filesystem::path part = path.string() + ".part" + std::to_string(getpid());
    std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::filesystem::rename(part, path);
    return file;
}

} // namespace FormPages
