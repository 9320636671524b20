/*
 * Renders one page through the converter program and serves the pixels from memory in chunks. The
 * constructor fixes the size and row length from the document's page box; the first Read calls
 * render, which has the program write a BMP to a temporary file, checks it with CBmpPixels and
 * copies it into m_pixels in the layout callers expect. m_next is the read position and m_rendered
 * tells whether m_pixels holds the picture. The two must stay in step with the buffer, since Read
 * copies from it without a further check.
 */
#include "ConverterObjects.h"

#include "PDFConverterProgram.h"
#include "PDFMessages.h"

#include "Exceptions.h"
#include "File.h"
#include "TempFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using NObj::CUnicodeString;

namespace {

// Reads a little-endian number of up to four bytes, last byte first: 2C 01 gives 0x01, then
// 0x012C, which is 300. The caller must have checked that the bytes exist.
uint32_t Le(const std::vector<uint8_t>& data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | data[at + static_cast<size_t>(i)];
    return value;
}

// Leaves the file in place; render deletes it on success and on failure alike.
std::vector<uint8_t> ReadWhole(const CUnicodeString& name)
{
    NObj::CFile file(name, NObj::ofRead | NObj::ofShareRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    const int read = file.Read(bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max(read, 0)));
    return bytes;
}

// The program's BMP: 24 bits, or 8 bits through a palette, no compression.
struct CBmpPixels {
    int width = 0;
    int height = 0;
    int bits = 0;
    bool bottomUp = true;
    size_t offset = 0;
    size_t stride = 0;
    size_t palette = 0;
    int colours = 0;

    bool Read(const std::vector<uint8_t>& data)
    {
        // The 14-byte file header and the 40-byte info header must be there before the fixed
        // offsets below are read.
        if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
            return false;
        offset = Le(data, 10, 4);
        const uint32_t infoSize = Le(data, 14, 4);
        width = static_cast<int>(Le(data, 18, 4));
        const int32_t signedHeight = static_cast<int32_t>(Le(data, 22, 4));
        bits = static_cast<int>(Le(data, 28, 2));
        // INT32_MIN is refused because std::abs cannot represent its positive value.
        if (Le(data, 30, 4) != 0 || (bits != 8 && bits != 24) || width <= 0 || signedHeight == 0 ||
            signedHeight == INT32_MIN)
            return false;
        // A negative height marks a BMP whose top row is stored first.
        bottomUp = signedHeight > 0;
        height = std::abs(signedHeight);
        // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
        stride = (static_cast<size_t>(width) * static_cast<size_t>(bits / 8) + 3) / 4 * 4;
        palette = 14 + size_t(infoSize);
        // A colour count of 0 in an 8-bit BMP means the full 256; larger counts are cut to 256.
        colours = bits == 8 ? (Le(data, 46, 4) ? static_cast<int>(std::min<uint32_t>(Le(data, 46, 4), 256)) : 256) : 0;
        // The offset is compared with the size first, so the subtraction after it cannot wrap
        // below zero.
        return palette + 4 * size_t(colours) <= data.size() && offset <= data.size() &&
               stride * static_cast<size_t>(height) <= data.size() - offset;
    }
    const uint8_t* Row(const std::vector<uint8_t>& data, int y) const
    {
        // In a bottom-up picture of 10 rows, row 0 is the stored row 9. Here y must lie between 0
        // and height - 1.
        return data.data() + offset + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    }
};

} // namespace

CConverterPage::CConverterPage(CConverterDocument* document, int page, double xResolution, double yResolution,
                               bool grey)
    : m_document(document), m_page(page), m_xResolution(xResolution), m_yResolution(yResolution), m_grey(grey)
{
    PDF_REQUIRE(xResolution >= 1 && xResolution <= 4800 && yResolution >= 1 && yResolution <= 4800);
    m_size = PagePixels(document->Box(page), xResolution, yResolution);
    if (m_size.cx <= 0)
        ThrowInvalidPDFFile(document->GetFileName());
    // A colour row of 2550 pixels has 7650 bytes and is padded to 7652. The widening to 64 bits
    // comes before the multiplication.
    m_rowBytes = (int64_t(m_size.cx) * (grey ? 1 : 3) + 3) / 4 * 4;
}

void CConverterPage::GetResolution(double* x, double* y)
{
    *x = m_xResolution;
    *y = m_yResolution;
}

void CConverterPage::GetSampleLayout(int* bitsPerComponent, int* componentsPerPixel)
{
    *bitsPerComponent = 8;
    *componentsPerPixel = m_grey ? 1 : 3;
}

int64_t CConverterPage::GetChunkSize()
{
    // Chunks of a large picture may end in the middle of a row: a 70 MiB picture comes as eight
    // reads of 8 MiB, one of 6 MiB, and then a count of 0.
    return GetTotalSize() <= kWholeLimit ? GetTotalSize() : kChunk;
}

void CConverterPage::Start()
{
    // Only the position is reset; a picture still in memory is served again without another run of
    // the program.
    m_next = 0;
}

void CConverterPage::Read(uint8_t* target, int* count)
{
    *count = 0;
    if (m_next >= GetTotalSize()) {
        // Read to its end, the picture is let go: a document's pages would
        // otherwise all stay in memory until it closes. A new start renders
        // it again.
        std::vector<uint8_t>().swap(m_pixels);
        // Must be cleared together with the pixels, or render would return early and the copy in
        // Read would use an empty buffer.
        m_rendered = false;
        return;
    }
    render();
    *count = static_cast<int>(std::min(GetChunkSize(), GetTotalSize() - m_next));
    std::memcpy(target, m_pixels.data() + m_next, static_cast<size_t>(*count));
    m_next += *count;
}

void CConverterPage::render()
{
    if (m_rendered)
        return;
    const CUnicodeString bmpFile = NObj::TempFile::New(u"PDF");
    std::vector<uint8_t> data;
    try {
        std::vector<std::string> arguments = {"/c:print"};
        std::string input;
        m_document->AddSource(arguments, input);
        arguments.push_back("/d:" + ConverterArgument(bmpFile));
        arguments.push_back("/p:" + std::to_string(m_page));
        arguments.push_back(m_grey ? "/f:bmpgray" : "/f:bmp16m");
        // The program gets whole dpi while m_size comes from the exact resolution, so the two
        // sizes can differ; the copy below evens that out.
        arguments.push_back("/rx:" + std::to_string(static_cast<int>(std::lround(m_xResolution))));
        arguments.push_back("/ry:" + std::to_string(static_cast<int>(std::lround(m_yResolution))));
        // GetFileName returns by value; binding the result to a const reference keeps it alive to
        // the end of the block.
        const CUnicodeString& path = m_document->GetFileName();
        const CConverterPaths& paths = GetConverterPaths();
        CheckConverterResult(RunConverter(paths.program, arguments, path, input.empty() ? nullptr : &input),
                             paths.library, path);
        data = ReadWhole(bmpFile);
    } catch (...) {
        NObj::TempFile::Delete(bmpFile);
        throw;
    }
    NObj::TempFile::Delete(bmpFile);

    CBmpPixels bmp;
    // The depth must match the request: 8 bits for grey, 24 for colour. The copy below picks its
    // branch by m_grey alone.
    if (!bmp.Read(data) || (m_grey != (bmp.bits == 8)))
        ThrowPDFCheck(ERR_PDF_UNKNOWN_ERROR, m_document->GetFileName());
    // Rows top first, red-green-blue; a picture a pixel larger or smaller
    // than the page is cut or filled with white.
    m_pixels.assign(static_cast<size_t>(GetTotalSize()), 0);
    const int components = m_grey ? 1 : 3;
    for (int y = 0; y < m_size.cy; ++y) {
        uint8_t* out = m_pixels.data() + static_cast<size_t>(m_rowBytes) * static_cast<size_t>(y);
        // Only the pixels are made white; the padding at the row's end stays 0.
        std::fill_n(out, m_size.cx * components, uint8_t(255));
        if (y >= bmp.height)
            continue;
        const uint8_t* in = bmp.Row(data, y);
        for (int x = 0; x < std::min(m_size.cx, bmp.width); ++x) {
            if (m_grey) {
                // An index past the palette is held to its last entry, which keeps the lookup
                // inside the range CBmpPixels::Read has checked.
                const int index = std::min<int>(in[x], bmp.colours - 1);
                // Palette entries are blue, green, red, 0.
                out[x] = data[bmp.palette + 4 * static_cast<size_t>(index) + 2];
            } else {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
    }
    // Set last, so that after a failure the next Read tries the rendering again.
    m_rendered = true;
}
