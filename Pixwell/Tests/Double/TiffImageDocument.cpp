/*
 * Implements a small image library for tests that handles uncompressed TIFF and JPEG through
 * libjpeg. Opening a path checks its first bytes, reads the whole file and decodes it into one
 * CPicture, which the document holds behind a shared pointer to const. Edits replace that pointer
 * instead of changing the picture, so images handed out earlier keep their old contents. Saving an
 * image encodes its picture and adds an entry to a process-wide log. Objects are created by name
 * while a CRegistration is alive, and operations outside this small set end in Unsupported.
 */
#include "TiffImageDocument.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "Messages.h"

#include <cstdio>
#include <memory>
#include <jpeglib.h>

using NObj::CArray;
using NObj::CPoint;
using NObj::CPtr;
using NObj::CRect;
using NObj::CSize;
using NObj::CUnicodeString;
using NObj::rational;

namespace PixwellDouble {

namespace {

// Raised by the explicit checks of both decoders, reads past the end of a TIFF included, and by
// the header test in CPixwellImpl::OpenDocument.
NObj::CError ERR_DOUBLE_NOT_TIFF(u"ERR_DOUBLE_NOT_TIFF", 0, u"The test image library cannot read this file.");
// Raised when an image is asked to save as anything but iftTiffCCITTFax4 or iftJpeg.
NObj::CError ERR_DOUBLE_SAVE_TYPE(u"ERR_DOUBLE_SAVE_TYPE", 0, u"The test image library cannot save this type.");

// Being [[noreturn]], it lets overrides that return a value call it without a return statement of
// their own.
[[noreturn]] void Unsupported()
{
    // A string literal is a non-null pointer, so its negation is false and the assertion fails,
    // with the text as part of the failed expression.
    NOBJ_ASSERT(!"not in the test image library");
    NObj::AbortProgram(); // not reached: the assertion throws
}

// Holds -1 before the first OpenDocumentEx and again after one called with a null mode, so the two
// cases look alike. Plain OpenDocument leaves it unchanged.
int32_t g_lastOpenAttributes = -1;

// Appends to a growing byte buffer, so the order of the calls is the layout of the file. Offsets
// must be worked out beforehand, as EncodeTiff does.
class CWriter {
public:
    // Low byte first, to agree with the 'II' mark that EncodeTiff puts at the start: 300 = 0x012C
    // becomes 2C 01.
    void U16(uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    // Writes one 12-byte directory entry: tag, type, count and a four-byte value field. The field
    // holds the value itself if it fits in four bytes, otherwise the offset of the data, and the
    // caller decides which of the two to pass.
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        // A single 16-bit value takes the first two bytes of the field and the rest is padding.
        // Three of them need six bytes, so for colour the bits per sample go through the other
        // branch as an offset.
        if (type == 3 && count == 1) {
            U16(uint16_t(value));
            U16(0);
        } else {
            U32(value);
        }
    }
    std::vector<uint8_t> bytes;
};

// Reads a little-endian number of `size` bytes, at most four. Each read is checked against the end
// of the buffer, so a cut file or a wild offset raises the check error instead of reading outside
// it.
uint32_t Get(const std::vector<uint8_t>& b, size_t at, int size)
{
    if (at + size > b.size())
        NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
    uint32_t v = 0;
    // Goes from the highest byte down: for 2C 01 v is first 0x01, then 0x012C, which is 300.
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

} // namespace

// Rows are packed to whole bytes with no further alignment, so 10 black-and-white pixels take (10
// + 7) / 8 = 2 bytes. TIFF strips use the same layout, which lets the TIFF functions copy pixels
// without repacking rows.
int CPicture::RowBytes() const
{
    switch (colorClass) {
    case ccBlackWhite: return (width + 7) / 8;
    case ccGrey: return width;
    default: return width * 3;
    }
}

// Scales by num / den, taking for each target pixel the nearest source pixel at or before its
// position, with no averaging. Both numbers must be positive, as each is used as a divisor. The
// resolution is carried over unchanged.
CPicture CPicture::Scaled(int64_t num, int64_t den) const
{
    CPicture out = *this;
    // At least one pixel remains: 2 pixels at 1/3 would give 0 and become 1. The product is
    // 64-bit, so a large numerator does not overflow int.
    out.width = int(std::max<int64_t>(1, width * num / den));
    out.height = int(std::max<int64_t>(1, height * num / den));
    out.pixels.assign(size_t(out.RowBytes()) * out.height, 0);
    const int sample = colorClass == ccColor ? 3 : 1;
    for (int y = 0; y < out.height; ++y) {
        // The inverse mapping rounds down and so stays inside the source. With 100 rows at 3/2
        // there are 150 target rows, and the last one, 149, reads row 149 * 2 / 3 = 99.
        const int sy = int(int64_t(y) * den / num);
        for (int x = 0; x < out.width; ++x) {
            const int sx = int(int64_t(x) * den / num);
            if (colorClass == ccBlackWhite) {
                // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1 under
                // mask 0x80 >> 2 = 0x20. The target starts out all zero, so just the set bits need
                // copying.
                if (pixels[size_t(sy) * RowBytes() + sx / 8] & (0x80 >> (sx % 8)))
                    out.pixels[size_t(y) * out.RowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                for (int s = 0; s < sample; ++s)
                    out.pixels[size_t(y) * out.RowBytes() + x * sample + s] =
                        pixels[size_t(sy) * RowBytes() + sx * sample + s];
            }
        }
    }
    return out;
}

// Samples below 128 become black, stored as a set bit. In a colour picture the first of the three
// samples decides alone, so a pixel of 230, 40, 40 turns white. Size, resolution and file type are
// kept.
CPicture CPicture::ToBlackWhite() const
{
    if (colorClass == ccBlackWhite)
        return *this;
    CPicture out = *this;
    out.colorClass = ccBlackWhite;
    out.pixels.assign(size_t(out.RowBytes()) * height, 0);
    const int sample = colorClass == ccColor ? 3 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[size_t(y) * RowBytes() + x * sample] < 128)
                out.pixels[size_t(y) * out.RowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
    return out;
}

// Lays the file out as header, directory, resolution, bits per sample for colour only, then all
// rows as a single strip. The offsets are computed before anything is written, so the writes below
// must follow exactly this order and these sizes.
std::vector<uint8_t> EncodeTiff(const CPicture& p)
{
    const int samples = p.colorClass == ccColor ? 3 : 1;
    const int bits = p.colorClass == ccBlackWhite ? 1 : 8;
    const uint32_t dataSize = uint32_t(p.RowBytes()) * p.height;
    // Must equal the number of Entry calls below, because the offset of everything after the
    // directory is derived from it.
    const uint16_t entries = 11;
    const uint32_t ifd = 8;
    // 8 + 2 + 11 * 12 + 4 = 146: the header, the entry count, the entries and the offset of the
    // next directory. The resolution's 8 bytes put bitsAt at 154, and the pixels start at 154, or
    // at 160 for colour.
    const uint32_t extra = ifd + 2 + entries * 12 + 4; // resolution, then bits per sample
    const uint32_t bitsAt = extra + 8;
    const uint32_t data = bitsAt + (samples == 3 ? 6 : 0);
    CWriter w;
    w.bytes = {'I', 'I', 42, 0};
    w.U32(ifd);
    w.U16(entries);
    // TIFF wants the entries in ascending order of tag, so a new one has to go in its numerical
    // place.
    w.Entry(256, 4, 1, uint32_t(p.width));
    w.Entry(257, 4, 1, uint32_t(p.height));
    w.Entry(258, 3, uint32_t(samples), samples == 3 ? bitsAt : uint32_t(bits));
    w.Entry(259, 3, 1, 1);
    // For black-and-white, 0 declares that zero bits are white, which is how CPicture stores them,
    // so the bits go out without inversion.
    w.Entry(262, 3, 1, p.colorClass == ccBlackWhite ? 0 : (p.colorClass == ccGrey ? 1 : 2));
    w.Entry(273, 4, 1, data);
    w.Entry(277, 3, 1, uint32_t(samples));
    w.Entry(278, 4, 1, uint32_t(p.height));
    w.Entry(279, 4, 1, dataSize);
    w.Entry(282, 5, 1, extra);
    w.Entry(296, 3, 1, 2);
    // A next-directory offset of zero ends the chain: the file has one page.
    w.U32(0);
    // The resolution as a fraction over 1, in dots per inch by the unit entry above.
    w.U32(uint32_t(p.resolution));
    w.U32(1);
    if (samples == 3) {
        w.U16(8);
        w.U16(8);
        w.U16(8);
    }
    w.bytes.insert(w.bytes.end(), p.pixels.begin(), p.pixels.end());
    return w.bytes;
}

// Collects the directory's values first, then validates them together, then gathers the strips
// into rows. It takes the buffer by value so that a caller can move the file in and a one-strip
// file can reuse that memory for its pixels.
CPicture DecodeTiff(std::vector<uint8_t> b)
{
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || Get(b, 2, 2) != 42)
        NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
    const size_t ifd = Get(b, 4, 4);
    const int count = int(Get(b, ifd, 2));
    // Starting values stand for tags the file leaves out. Width and height start at 0, so a file
    // without either is refused further down.
    uint32_t width = 0, height = 0, bits = 1, compression = 1, photometric = 0, samples = 1;
    uint32_t rowsPerStrip = 0, resolution = 0;
    std::vector<uint32_t> offsets, sizes;
    for (int i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + size_t(i) * 12;
        const uint32_t tag = Get(b, at, 2), type = Get(b, at + 2, 2), n = Get(b, at + 4, 4);
        // Type 3 is read as two-byte numbers and other types as four-byte ones. The resolution's
        // fraction is read separately, in its own case.
        const int size = type == 3 ? 2 : 4;
        // Gives the k-th number of the entry. Numbers that together fit in four bytes are in the
        // entry itself, others at the offset stored there: one short is read at `at + 8`, while
        // three shorts, six bytes, are read from elsewhere in the file.
        auto value = [&](uint32_t k) {
            const size_t place = n * size <= 4 ? at + 8 : Get(b, at + 8, 4);
            return Get(b, place + size_t(k) * size, size);
        };
        switch (tag) {
        case 256: width = value(0); break;
        case 257: height = value(0); break;
        case 258: bits = value(0); break;
        case 259: compression = value(0); break;
        case 262: photometric = value(0); break;
        case 277: samples = value(0); break;
        case 278: rowsPerStrip = value(0); break;
        case 282: {
            const size_t place = Get(b, at + 8, 4);
            const uint32_t den = Get(b, place + 4, 4);
            // Rounds the fraction to the nearest whole number: 3002 / 10 gives (3002 + 5) / 10 =
            // 300. A zero denominator gives 0 instead of a division by zero.
            resolution = den ? (Get(b, place, 4) + den / 2) / den : 0;
            break;
        }
        case 273:
        case 279:
            // One number per strip, kept in file order so that offsets[s] and sizes[s] describe
            // the same strip.
            for (uint32_t k = 0; k < n; ++k)
                (tag == 273 ? offsets : sizes).push_back(value(k));
            break;
        default: break;
        }
    }
    (void)rowsPerStrip;
    CPicture p;
    p.width = int(width);
    p.height = int(height);
    p.resolution = int(resolution);
    // Given to every decoded TIFF, whatever its colour class. Saving with this same type goes to
    // EncodeTiff, so the result can be opened again here.
    p.fileType = iftTiffCCITTFax4;
    if (bits == 1 && samples == 1)
        p.colorClass = ccBlackWhite;
    else if (bits == 8 && samples == 1)
        p.colorClass = ccGrey;
    else if (bits == 8 && samples == 3)
        p.colorClass = ccColor;
    else
        NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
    // Compression 1 means uncompressed, the one form read here. The limit on the sides is applied
    // before the pixel buffer is sized from them.
    if (compression != 1 || width == 0 || height == 0 || width > 65535 || height > 65535 ||
        offsets.size() != sizes.size())
        NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
    // Each strip must lie wholly inside the file. This has to precede the copying below, where an
    // iterator past the end would be undefined behaviour.
    for (size_t s = 0; s < offsets.size(); ++s) {
        if (size_t(offsets[s]) + sizes[s] > b.size())
            NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
    }
    if (offsets.size() == 1) {
        // One strip: the file's own bytes become the pixels.
        b.erase(b.begin(), b.begin() + offsets[0]);
        // After the erase the strip begins at index 0, so this cuts off whatever followed it. It
        // cannot grow the buffer, as the check above showed that the strip ends within the file.
        b.resize(sizes[0]);
        p.pixels = std::move(b);
    } else {
        for (size_t s = 0; s < offsets.size(); ++s)
            p.pixels.insert(p.pixels.end(), b.begin() + offsets[s], b.begin() + offsets[s] + sizes[s]);
    }
    // Makes the size match the dimensions: surplus bytes are dropped and missing ones filled with
    // zero. Code that indexes by row relies on this size.
    p.pixels.resize(size_t(p.RowBytes()) * p.height, 0);
    // White is zero in our pictures.
    if (p.colorClass == ccBlackWhite && photometric == 1)
        for (auto& byte : p.pixels)
            byte = uint8_t(~byte);
    return p;
}

// Compresses into memory with libjpeg's default settings, as colour or grey. JPEG has no one-bit
// form, so a black-and-white picture is expanded to grey and comes back from DecodeJpeg as ccGrey.
std::vector<uint8_t> EncodeJpeg(const CPicture& p)
{
    const CPicture& source = p;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the compressor is created, since creation already
    // reports through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and zero size libjpeg allocates the memory itself and enlarges it as
    // needed. It belongs to this function, which frees it at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(source.width);
    info.image_height = JDIMENSION(source.height);
    info.input_components = source.colorClass == ccColor ? 3 : 1;
    info.in_color_space = source.colorClass == ccColor ? JCS_RGB : JCS_GRAYSCALE;
    // Needs the input colour space set beforehand and also resets the density fields, so the
    // resolution has to be assigned after it.
    jpeg_set_defaults(&info);
    // Unit 1 is dots per inch, which DecodeJpeg looks for when it takes the resolution back.
    info.density_unit = 1;
    info.X_density = info.Y_density = UINT16(source.resolution);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(source.width) * info.input_components);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        if (source.colorClass == ccBlackWhite) {
            // A set bit is black and becomes 0, a clear one becomes 255.
            for (int x = 0; x < source.width; ++x)
                row[x] = (source.pixels[size_t(y) * source.RowBytes() + x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        } else {
            std::copy_n(source.pixels.begin() + size_t(y) * source.RowBytes(), row.size(), row.begin());
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied after the finish call, because buffer and size are final only then.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer. It came from malloc, hence
    // free.
    free(buffer);
    return out;
}

// Gives a grey picture for one-component files and RGB for the rest. The input is not copied by
// libjpeg, so `bytes` has to stay unchanged until decompression is finished.
CPicture DecodeJpeg(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header, which tells the number of components, and starting
    // decompression, which fixes the output format.
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    CPicture p;
    p.width = int(info.output_width);
    p.height = int(info.output_height);
    // The density counts only when stated per inch. Other units, or a bare aspect ratio, give 0
    // for an unknown resolution.
    p.resolution = info.density_unit == 1 ? info.X_density : 0;
    p.colorClass = info.output_components == 1 ? ccGrey : ccColor;
    p.fileType = iftJpeg;
    p.pixels.resize(size_t(p.RowBytes()) * p.height);
    while (info.output_scanline < info.output_height) {
        // The decoder writes straight into the picture, as its rows have the same packed layout as
        // libjpeg's scanlines.
        JSAMPROW rows[1] = {p.pixels.data() + size_t(info.output_scanline) * p.RowBytes()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return p;
}

// An empty file gives an empty vector, which both decoders refuse as too short.
std::vector<uint8_t> ReadWholeFile(const CUnicodeString& path)
{
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    std::vector<uint8_t> bytes(size_t(file.GetLength()));
    if (!bytes.empty())
        file.ReadRecord(bytes.data(), int(bytes.size()));
    return bytes;
}

void WriteWholeFile(const CUnicodeString& path, const std::vector<uint8_t>& bytes)
{
    NObj::CFile file(path, NObj::ofWrite | NObj::ofCreate);
    file.Write(bytes.data(), int(bytes.size()));
    file.Close();
}

// Returns the list itself, so a caller can clear it as well as read it. It lives as long as the
// process, and entries pile up across documents until someone clears them.
std::vector<CSaveRecord>& SaveLog()
{
    static std::vector<CSaveRecord> log;
    return log;
}

int32_t LastOpenAttributes() { return g_lastOpenAttributes; }

// Stays -1 until SetPdfDisabled is called, which tells an untouched setting from one set to 0.
int g_pdfDisabled = -1;
int PdfDisabled() { return g_pdfDisabled; }

namespace {

// Keeps settings so they can be read back. Opening a document takes nothing from it but its
// attributes, which begin as PIA_CorrectSkew, and does not prepare the picture by them.
class CPrepareImageModeImpl : public IPrepareImageMode {
public:
    CPrepareImageModeImpl() : IPrepareImageMode(PIA_CorrectSkew) {}

    int GetRotation() const override { return m_rotation; }
    void SetRotation(int rotation) override { m_rotation = rotation; }
    int GetXResolution() const override { return m_x; }
    int GetYResolution() const override { return m_y; }
    void SetResolution(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    CSize GetThumbnailSize() const override { return m_thumbnail; }
    void SetThumbnailSize(const CSize& size) override { m_thumbnail = size; }
    int GetColorCompression() const override { return m_compression; }
    void SetColorCompression(int kind) override { m_compression = kind; }
    int GetGrayJpegQuality() const override { return m_grayQuality; }
    void SetGrayJpegQuality(int quality) override { m_grayQuality = quality; }
    int GetColorJpegQuality() const override { return m_colorQuality; }
    void SetColorJpegQuality(int quality) override { m_colorQuality = quality; }

private:
    int m_rotation = 0;
    int m_x = 300;
    int m_y = 300;
    CSize m_thumbnail{64, 90};
    int m_compression = 1;
    int m_grayQuality = 25;
    int m_colorQuality = 75;
};

// Only the scale is used: documents of the double are scaled, not edited.
class CImageModificationImpl : public IImageModification {
public:
    void SetRegion(IRegion*) override { Unsupported(); }
    void SetScale(const rational& scale) override { m_scale = scale; }
    void AddInvertRegion(IRegion*) override { Unsupported(); }
    void AddPaintRegion(IRegion*, TColor) override { Unsupported(); }
    void AddTextPointsRegion(IRegion*, TColor, int) override { Unsupported(); }
    void AddBackgroundPointsRegion(IRegion*, TColor, int) override { Unsupported(); }
    void AddDustRegion(IRegion*, int, int) override { Unsupported(); }
    void SetBitmapModificationCallback(IBitmapModificationCallback*) override { Unsupported(); }

    // Not part of IImageModification, which is why CImageDocumentImpl::Modify casts to this class
    // to get it.
    rational Scale() const { return m_scale; }

private:
    // A modification whose scale was never set keeps the picture's size, though Modify still marks
    // the document as modified.
    rational m_scale{1};
};

class CImageImpl : public IImage {
public:
    // Images share the document's picture as it was when they were taken.
    CImageImpl(std::shared_ptr<const CPicture> picture, int index) : m_picture(std::move(picture)), m_index(index) {}

    int GetWidth() const override { return m_picture->width; }
    int GetHeight() const override { return m_picture->height; }
    int GetResolution() const override { return m_picture->resolution; }
    TColorClass GetColorClass() const override { return m_picture->colorClass; }
    TImageFileType GetFileType() const override { return m_picture->fileType; }
    // Handles the requests in order, logging each after its file is written. If a type is refused,
    // the files before it are already on disk and in the log, and the refused one is in neither.
    void Save(const CArray<CImageSaveRequest>& requests) override
    {
        for (const CImageSaveRequest& request : requests) {
            if (request.fileType == iftTiffCCITTFax4)
                WriteWholeFile(request.fileName, EncodeTiff(*m_picture));
            else if (request.fileType == iftJpeg)
                WriteWholeFile(request.fileName, EncodeJpeg(*m_picture));
            else
                NObj::GenerateCheck(ERR_DOUBLE_SAVE_TYPE);
            SaveLog().push_back({request.fileName, request.fileType, m_index});
        }
    }
    int64_t GetBitmapSize(IImageModification*, int) const override { Unsupported(); }
    void CreateBitmaps(const CArray<CImageBitmapRequest>&, CArray<CDibBitmap*>&) override { Unsupported(); }
    void CreateBitmapsInMemory(const CArray<CImageMemoryBitmapRequest>&, CArray<CPtr<IBitmapInMemory>>&) override
    {
        Unsupported();
    }
    void ReadRegion(IRegion*, ITransferCallback*, int, int, TColor) override { Unsupported(); }

private:
    std::shared_ptr<const CPicture> m_picture;
    // Tells in the save log which image was written: 0 for the one from GetImage, 1 for the one
    // from GetPrimaryImage.
    int m_index;
};

// Holds one picture, from which the black-and-white image is derived on request. The undo stack is
// kept and handed back, but no change made here adds an event to it.
class CImageDocumentImpl : public IImageDocument {
public:
    explicit CImageDocumentImpl(CPicture picture) : m_primary(std::make_shared<const CPicture>(std::move(picture))) {}

    void SetUndoStack(IUndoStack* stack) override { m_undo = stack; }
    IUndoStack* GetUndoStack() const override { return m_undo; }

    bool IsBoundToFile() const override { return true; }
    bool IsReadOnly() const override { return false; }
    bool IsModified() const override { return m_modified; }
    void GetTransformation(int* flags, int* rotation) const override { *flags = 0; *rotation = 0; }
    bool IsSkewReliable() const override { return true; }
    rational GetSkew() const override { return rational(0); }
    CPtr<IImage> GetImage() const override
    {
        // A black-and-white picture is shared as it is. Any other is converted anew on each call,
        // so the result follows the latest change.
        const auto image =
            m_primary->colorClass == ccBlackWhite ? m_primary : std::make_shared<const CPicture>(m_primary->ToBlackWhite());
        return CPtr<IImage>(new CImageImpl(image, 0));
    }
    CPtr<IImage> GetPrimaryImage() const override { return CPtr<IImage>(new CImageImpl(m_primary, 1)); }
    CPtr<IImage> GetReducedImage() const override { return nullptr; }
    // Changes just the recorded number and does not resample pixels. Setting the value already in
    // force leaves the document unmodified.
    void SetResolution(int dpi) override
    {
        NOBJ_ASSERT(dpi > 0);
        if (dpi != m_primary->resolution) {
            // Works on a copy, because images already handed out may share the current picture.
            CPicture changed = *m_primary;
            changed.resolution = dpi;
            m_primary = std::make_shared<const CPicture>(std::move(changed));
            m_modified = true;
        }
    }
    void Transform(int, int) override { Unsupported(); }
    // Accepts only modifications created by this library. The scale applies to the current
    // picture, so successive calls multiply: 1/2 twice leaves a quarter of each side.
    void Modify(IImageModification* modification) override
    {
        auto* own = dynamic_cast<CImageModificationImpl*>(modification);
        NOBJ_ASSERT(own != nullptr);
        const rational scale = own->Scale();
        m_primary = std::make_shared<const CPicture>(m_primary->Scaled(scale.Numerator(), scale.Denominator()));
        m_modified = true;
    }
    void Save() override { Unsupported(); }
    void SaveAs(const CUnicodeString&) override { Unsupported(); }
    void SaveCopyAs(const CUnicodeString&) override { Unsupported(); }
    CPtr<IImageDocument> CreateCopy(int) override { Unsupported(); }
    int MeasureGarbage(IRegion*, bool) override { Unsupported(); }
    CPtr<IImageDocument> CreatePartDocument(IRegion*, int, int) override { Unsupported(); }
    void ExportPreparedImage(const CUnicodeString&, IRegion*, IPrepareImageMode*) override { Unsupported(); }
    void ConvertRegion(int, int, CPtr<IRegion>&) override { Unsupported(); }
    void ConvertRect(int, int, CRect&) override { Unsupported(); }
    void ConvertPoint(int, int, CPoint&) override { Unsupported(); }
    void ConvertRegionToParent(int, int, CPtr<IRegion>&) override { Unsupported(); }
    void ConvertRectToParent(int, int, CRect&, bool) override { Unsupported(); }
    void ConvertPointToParent(int, int, CPoint&) override { Unsupported(); }
    void ConvertRegionFromParent(int, int, CPtr<IRegion>&) override { Unsupported(); }
    void ConvertRectFromParent(int, int, CRect&, bool) override { Unsupported(); }
    void ConvertPointFromParent(int, int, CPoint&) override { Unsupported(); }
    void GetTextAndBackgroundColors(const CArray<CColorRegion>&, CArray<TColor>&, CArray<TColor>&) override
    {
        Unsupported();
    }
    ISourceImageInfo* GetSourceImageInfo() const override { return nullptr; }
    bool GetVerticalSkewShifts(CArray<int>&) override { return false; }
    bool GetHorizontalSkewShifts(CArray<int>&) override { return false; }

private:
    std::shared_ptr<const CPicture> m_primary;
    bool m_modified = false;
    CPtr<IUndoStack> m_undo;
};

class CPixwellImpl : public IPixwell {
public:
    int GetImageToolsMode() const override { return 1; }
    void SetMaxMemoryTempFileSize(int bytes) override { m_maxMemory = bytes; }
    int GetMaxMemoryTempFileSize() const override { return m_maxMemory; }
    // Stored outside the object so that the free function PdfDisabled can report it.
    void SetPdfDisabled(int disabled) override { g_pdfDisabled = disabled; }
    CUnicodeString GetImageTypeDescription(int) const override { Unsupported(); }
    // Tells the colour class by type alone: iftJpeg counts as colour here, although a decoded JPEG
    // may turn out grey.
    TColorClass GetColorClass(int type) const override { return type == iftTiffCCITTFax4 ? ccBlackWhite : ccColor; }
    bool IsMultipageType(int type) const override { return type == iftTiffCCITTFax4; }
    // With no formats to list, a caller that loops up to this count never reaches the unsupported
    // GetOpenFormat. The save formats work the same way.
    int GetOpenFormatCount() const override { return 0; }
    void GetOpenFormat(int, CUnicodeString&, CArray<CUnicodeString>&) const override { Unsupported(); }
    int GetSaveFormatCount() const override { return 0; }
    void GetSaveFormat(int, CUnicodeString&, CUnicodeString&, int&) const override { Unsupported(); }
    // Opens the path twice, first for the signature and then for the contents, so a foreign file
    // is refused without being read in full.
    CPtr<IImageDocument> OpenDocument(const CUnicodeString& path) override
    {
        // As a library does, the first bytes tell whether the rest is worth reading.
        {
            // The enclosing block closes this file before ReadWholeFile opens the path again.
            NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
            uint8_t start[8] = {};
            const int n = file.Read(start, 8);
            const bool jpeg = n >= 2 && start[0] == 0xFF && start[1] == 0xD8;
            // A TIFF must supply its full 8-byte header, while two bytes are enough to pass as
            // JPEG. The buffer is zeroed, so a short read leaves no undefined bytes.
            if (!jpeg && (n < 8 || start[0] != 'I' || start[1] != 'I' || start[2] != 42 || start[3] != 0))
                NObj::GenerateCheck(ERR_DOUBLE_NOT_TIFF);
        }
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        const bool jpeg = bytes.size() > 1 && bytes[0] == 0xFF && bytes[1] == 0xD8;
        // Only the TIFF branch moves the buffer, as DecodeTiff may turn it into the pixels.
        return CPtr<IImageDocument>(new CImageDocumentImpl(jpeg ? DecodeJpeg(bytes) : DecodeTiff(std::move(bytes))));
    }
    void PrepareImageFiles(const CUnicodeString&, int, const CUnicodeString&, IPrepareImageMode*,
                           IPrepareImageCallback*, int) override
    {
        Unsupported();
    }
    // Notes the attributes before opening, so LastOpenAttributes reports them even when the open
    // fails.
    CPtr<IImageDocument> OpenDocumentEx(const CUnicodeString& path, IPrepareImageMode* mode, int) override
    {
        g_lastOpenAttributes = mode ? mode->GetAttributes() : -1;
        return OpenDocument(path);
    }
    CPtr<IImageDocument> CreateDocumentFromBitmap(CDibBitmap*, int) override { Unsupported(); }
    void SaveBitmap(CDibBitmap*, const CUnicodeString&, int, int, IPrepareImageMode*) override { Unsupported(); }
    CPtr<IImageDocument> ConvertBitmapToDocument(CDibBitmap*, int, int, IPrepareImageMode*) override
    {
        Unsupported();
    }
    CPtr<IImageDocument> CreateDocumentFromDib(const CPackedDib&, int) override { Unsupported(); }
    void SaveDib(const CPackedDib&, const CUnicodeString&, int, int, IPrepareImageMode*) override { Unsupported(); }
    CPtr<IImageDocument> ConvertDibToDocument(const CPackedDib&, int, int, IPrepareImageMode*) override
    {
        Unsupported();
    }
    CPtr<IImageDocument> CreateDocumentFromMemoryImage(const CMemoryImageDescription&, const void*) override
    {
        Unsupported();
    }
    void SaveMemoryImage(const CMemoryImageDescription&, const CUnicodeString&, IPrepareImageMode*,
                         const void*) override
    {
        Unsupported();
    }
    CPtr<IImageDocument> ConvertMemoryImageToDocument(const CMemoryImageDescription&, IPrepareImageMode*,
                                                      const void*) override
    {
        Unsupported();
    }
    CPtr<IImageDocument> CreateDocumentFromImageCallback(const CMemoryImageDescription&,
                                                         IMemoryImageCallback*) override
    {
        Unsupported();
    }
    void SaveCallbackImage(const CMemoryImageDescription&, const CUnicodeString&, IPrepareImageMode*,
                           IMemoryImageCallback*) override
    {
        Unsupported();
    }
    CPtr<IImageDocument> ConvertCallbackImageToDocument(const CMemoryImageDescription&, IPrepareImageMode*,
                                                        IMemoryImageCallback*) override
    {
        Unsupported();
    }
    // One page, of the file's own type.
    void GetFilePages(const CUnicodeString& path, CArray<CFilePageInfo>& pages, int) override
    {
        // Decodes the whole file to learn the size. The caller's array is emptied only after this
        // has succeeded, so a failed open leaves its contents alone.
        const CPtr<IImageDocument> document = OpenDocument(path);
        const CPtr<IImage> image = document->GetPrimaryImage();
        CFilePageInfo info;
        info.width = image->GetWidth();
        info.height = image->GetHeight();
        info.xResolution = info.yResolution = image->GetResolution();
        info.colorClass = image->GetColorClass();
        info.fileType = image->GetFileType();
        pages.DeleteAll();
        pages.Add(info);
    }
    CPtr<IMultipageImageWriter> CreateMultipageWriter(const CUnicodeString&, int) override { Unsupported(); }
    void ExportBitmap(CDibBitmap*, const CUnicodeString&, int, int, int, IJpegExtendedParams*) override
    {
        Unsupported();
    }
    void ExportDib(const CPackedDib&, const CUnicodeString&, int, int, int, IJpegExtendedParams*) override
    {
        Unsupported();
    }

private:
    int m_maxMemory = 0x200000;
};

// Every request by name gets the same object, so settings such as the memory limit carry over
// between callers. The static pointer holds a reference that keeps it alive after they let go.
NObj::IObject* CreatePixwell()
{
    static CPtr<IPixwell> shared(new CPixwellImpl);
    return shared.Get();
}

// Unlike the shared library object, modes and modifications are new on each request, so their
// settings start from the defaults.
NObj::IObject* CreatePrepareImageMode() { return new CPrepareImageModeImpl; }
NObj::IObject* CreateImageModification() { return new CImageModificationImpl; }

} // namespace

// Makes the three classes available by name until the destructor runs, so the object must outlive
// any creation by name. A class added here needs its counterpart there.
CRegistration::CRegistration()
{
    NObj::RegisterCreateObjectFunction(&CreatePixwell, typeid(CPixwellImpl), u"Pixwell");
    NObj::RegisterCreateObjectFunction(&CreatePrepareImageMode, typeid(CPrepareImageModeImpl), u"PrepareImageMode");
    NObj::RegisterCreateObjectFunction(&CreateImageModification, typeid(CImageModificationImpl),
                                       u"ImageModification");
}

CRegistration::~CRegistration()
{
    NObj::UnregisterCreateObjectFunction(typeid(CPixwellImpl));
    NObj::UnregisterCreateObjectFunction(typeid(CPrepareImageModeImpl));
    NObj::UnregisterCreateObjectFunction(typeid(CImageModificationImpl));
}

// Works without a CRegistration, through a temporary library object. The document keeps no link to
// that object and can outlive it.
CPtr<IImageDocument> OpenDocument(const CUnicodeString& path)
{
    return CPtr<CPixwellImpl>(new CPixwellImpl)->OpenDocument(path);
}

} // namespace PixwellDouble
