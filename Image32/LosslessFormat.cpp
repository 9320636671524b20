/*
 * Splits interleaved pixels into planes and strips, runs a Huffman coder over each strip block by
 * block, and puts a row range of such a page back together. Encoding keeps one coder per plane, so
 * its table set runs on from strip to strip; decoding makes a new decoder per strip and loads the
 * set from the table block, so a read can start at any strip. Within a strip the blocks must go in
 * order, as each one leaves behind the set for the next. Bad file data end in Corrupt; NOBJ_ASSERT
 * covers the caller's duties.
 */
#include "LosslessFormat.h"

#include "ImageMessages.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>

namespace {

[[noreturn]] void Corrupt(const char16_t* fileName)
{
    NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, fileName);
    NObj::AbortProgram();
}

int ReadLittle32(const uint8_t* p)
{
    return static_cast<int>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace

int LosslessRowsPerStrip(int width, int height, int bitsPerSample)
{
    NOBJ_ASSERT(width > 0 && height > 0 && bitsPerSample > 0);
    // The + 1 keeps r above zero for very wide pages. At width 1000 and 8 bits, 131072 / 1000 + 1
    // = 132, which rounds up to 160 rows.
    const int r = 1048576 / bitsPerSample / width + 1;
    return std::min((r + kLosslessBlockRows - 1) / kLosslessBlockRows * kLosslessBlockRows, height);
}

int CheckLosslessRowsPerStrip(int rowsPerStrip, int height, const char16_t* fileName)
{
    // Cut first, so a page of 100 rows accepts 4000 as one strip of 100 but refuses 48. Refusing 0
    // and less also protects the later divisions by this value.
    const int rows = std::min(rowsPerStrip, height);
    if (rows <= 0 || (rows % kLosslessBlockRows != 0 && rows != height))
        Corrupt(fileName);
    return rows;
}

int LosslessStripCount(int height, int rowsPerStrip)
{
    return (height + rowsPerStrip - 1) / rowsPerStrip;
}

void GetLosslessSideLayerRows(int rowsPerStrip, int height, int firstRow, int rowCount, int& first, int& count)
{
    NOBJ_ASSERT(rowsPerStrip > 0 && firstRow >= 0 && rowCount >= 0 && firstRow + rowCount <= height);
    const int end = rowCount == 0 ? height : firstRow + rowCount;
    first = firstRow / rowsPerStrip * rowsPerStrip;
    // With strips of 64 on a page of 200 rows, rows 70 to 79 need the strip 64 to 127, so first is
    // 64 and count is 65: row 128 is the line below the strip's last block.
    const int stripsEnd = (end + rowsPerStrip - 1) / rowsPerStrip * rowsPerStrip;
    count = std::min(stripsEnd - first + 1, height - first);
}

int CheckTableBlockLength(const uint8_t* header, const char16_t* fileName)
{
    const int length = ReadLittle32(header);
    if (length < kMinTableBlockLength || length > kMaxTableBlockLength)
        Corrupt(fileName);
    return length;
}

CHuffmanTableSet LoadTableBlock(const uint8_t* data, size_t size, const char16_t* fileName)
{
    if (size < 4)
        Corrupt(fileName);
    const size_t length = static_cast<size_t>(CheckTableBlockLength(data, fileName));
    CHuffmanTableSet set;
    CHuffmanDecodeTable check;
    if (length > size || !set.Deserialize(data, data + length))
        Corrupt(fileName);
    // A table can read well and still hold codes that clash, so each is built once as a decode
    // table, which fails on that, before any sample depends on it.
    for (const CHuffmanEncodeTable& t : set.tables)
        if (!check.Build(t))
            Corrupt(fileName);
    return set;
}

int LosslessMaxBlockBytes(int width)
{
    // At width 100 this is 3200 samples of 22 bits, 70400 bits or 8800 bytes.
    const int64_t bits = int64_t(kLosslessBlockRows) * width * (kMaxHuffmanLength + 6);
    return static_cast<int>((bits + 15) / 16 * 2);
}

CSideLayerLines::CSideLayerLines(const CLosslessSideLayer& side, int width, int rows) : m_firstRow(side.firstRow)
{
    const TRLEWord* at = side.words;
    const TRLEWord* end = side.words + side.wordCount;
    m_starts.reserve(size_t(rows));
    for (int y = 0; y < rows; ++y) {
        m_starts.push_back(at);
        // The limit for a line is the smaller of its largest size and what is left. The stored
        // pointers lead into side.words, which must outlive this object.
        at = SkipRLELines(at, std::min(end, at + (width + 3) / 2), 1);
        NOBJ_ASSERT(at != nullptr);
    }
}

CLosslessSideLines CSideLayerLines::Block(int row, int rows, int stripFirst, int height) const
{
    // The line below may belong to the next strip, which is why GetLosslessSideLayerRows asks for
    // one row more.
    return {Line(row), row > stripFirst ? Line(row - 1) : nullptr, row + rows < height ? Line(row + rows) : nullptr};
}

CLosslessPlaneEncoder::CLosslessPlaneEncoder(int width, int plane)
    : m_encoder(width, plane == 0), m_set(MakeDefaultTableSet(plane != 0)), m_withClasses(plane == 0)
{
}

int CLosslessPlaneEncoder::EncodeBlock(const uint8_t* samples, int rows, const CLosslessSideLines& side, uint8_t* out)
{
    // The set goes into the coder and is fetched again afterwards, so m_set holds what the next
    // block, or the next strip's TableBlock, starts from.
    m_encoder.SetTables(m_set);
    const int n = m_withClasses ? m_encoder.EncodeRows(samples, rows, side, out)
                                : m_encoder.EncodePlaneRows(samples, rows, out);
    m_encoder.GetTables(m_set);
    return n;
}

CLosslessPlaneDecoder::CLosslessPlaneDecoder(int width, int plane, const char16_t* fileName)
    : m_decoder(width, plane == 0), m_withClasses(plane == 0), m_fileName(fileName)
{
}

int CLosslessPlaneDecoder::DecodeBlock(const uint8_t* in, int size, int rows, const CLosslessSideLines& side,
                                       uint8_t* out)
{
    if (!m_decoder.SetTables(m_set))
        Corrupt(m_fileName.Ptr());
    const int n = m_withClasses ? m_decoder.DecodeRows(in, size, rows, side, out)
                                : m_decoder.DecodePlaneRows(in, size, rows, out);
    // This keeps the sum of used bytes in DecodeLosslessPage within the strip, so the size left
    // for the next block can't go below zero.
    if (n < 0 || n > size)
        Corrupt(m_fileName.Ptr());
    m_decoder.GetTables(m_set);
    return n;
}

CLosslessPageData EncodeLosslessPage(int width, int height, int planes, const uint8_t* pixels,
                                     const CLosslessSideLayer& side)
{
    NOBJ_ASSERT(planes == 1 || planes == 3);
    NOBJ_ASSERT(side.firstRow == 0);
    CLosslessPageData page;
    page.width = width;
    page.height = height;
    page.planes = planes;
    page.rowsPerStrip = LosslessRowsPerStrip(width, height);
    const int strips = LosslessStripCount(height, page.rowsPerStrip);
    page.strips.resize(size_t(strips) * planes);
    page.tableBlocks.resize(size_t(strips) * planes);
    const CSideLayerLines lines(side, width, height);
    std::vector<uint8_t> plane(size_t(kLosslessBlockRows) * width);
    for (int k = 0; k < planes; ++k) {
        CLosslessPlaneEncoder encoder(width, k);
        for (int s = 0; s < strips; ++s) {
            const int stripFirst = s * page.rowsPerStrip;
            const int stripEnd = std::min(height, stripFirst + page.rowsPerStrip);
            // Taken before the strip's first block, since coding replaces the set. Plane 1 of 3
            // with 4 strips stores strip 2 at index 1 * 4 + 2 = 6.
            page.tableBlocks[size_t(k) * strips + s] = encoder.TableBlock();
            std::vector<uint8_t>& out = page.strips[size_t(k) * strips + s];
            for (int row = stripFirst; row < stripEnd; row += kLosslessBlockRows) {
                const int rows = std::min(kLosslessBlockRows, stripEnd - row);
                for (size_t i = 0; i < size_t(rows) * width; ++i)
                    plane[i] = pixels[(size_t(row) * width + i) * planes + k];
                const size_t at = out.size();
                // Room for the worst case first, then a cut to the bytes really written; the
                // pointer passed to EncodeBlock is taken between the two.
                out.resize(at + LosslessMaxBlockBytes(width));
                out.resize(at + encoder.EncodeBlock(plane.data(), rows, lines.Block(row, rows, stripFirst, height),
                                                    out.data() + at));
            }
        }
    }
    return page;
}

std::vector<uint8_t> DecodeLosslessPage(const CLosslessPageData& page, int firstRow, int rowCount, bool greyOnly,
                                        const CLosslessSideLayer& side, const char16_t* fileName)
{
    const int width = page.width, height = page.height;
    NOBJ_ASSERT(firstRow >= 0 && rowCount >= 0 && firstRow + rowCount <= height);
    const int rowsPerStrip = CheckLosslessRowsPerStrip(page.rowsPerStrip, height, fileName);
    const int strips = LosslessStripCount(height, rowsPerStrip);
    NOBJ_ASSERT(page.strips.size() == size_t(strips) * page.planes);
    NOBJ_ASSERT(page.tableBlocks.size() == size_t(strips) * page.planes);
    int sideFirst = 0, sideCount = 0;
    GetLosslessSideLayerRows(rowsPerStrip, height, firstRow, rowCount, sideFirst, sideCount);
    NOBJ_ASSERT(side.firstRow == sideFirst);
    const CSideLayerLines lines(side, width, sideCount);

    const int end = rowCount == 0 ? height : firstRow + rowCount;
    const int planes = greyOnly ? 1 : page.planes;
    std::vector<uint8_t> result;
    result.reserve(size_t(end - firstRow) * width * planes);
    std::vector<std::vector<uint8_t>> decoded(planes, std::vector<uint8_t>(size_t(rowsPerStrip) * width));
    for (int s = firstRow / rowsPerStrip; s * rowsPerStrip < end; ++s) {
        const int stripFirst = s * rowsPerStrip;
        const int stripEnd = std::min(height, stripFirst + rowsPerStrip);
        for (int k = 0; k < planes; ++k) {
            CLosslessPlaneDecoder decoder(width, k, fileName);
            const std::vector<uint8_t>& block = page.tableBlocks[size_t(k) * strips + s];
            decoder.StartStrip(LoadTableBlock(block.data(), block.size(), fileName));
            const std::vector<uint8_t>& data = page.strips[size_t(k) * strips + s];
            const int size = static_cast<int>(data.size());
            int used = 0;
            // Whole strips are decoded even when only some rows are asked for, because a block's
            // tables come from the blocks before it and the total length is checked at the end.
            for (int row = stripFirst; row < stripEnd; row += kLosslessBlockRows) {
                const int rows = std::min(kLosslessBlockRows, stripEnd - row);
                uint8_t* out = decoded[k].data() + size_t(row - stripFirst) * width;
                used += decoder.DecodeBlock(data.data() + used, size - used, rows,
                                            lines.Block(row, rows, stripFirst, height), out);
            }
            if (used != size)
                Corrupt(fileName);
        }
        for (int row = std::max(stripFirst, firstRow); row < std::min(stripEnd, end); ++row)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < planes; ++k)
                    result.push_back(decoded[k][size_t(row - stripFirst) * width + x]);
    }
    return result;
}
