#include "TiffLossless.h"

#include "TiffImage.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

using NObj::CBaseFile;

namespace {

// Small windows would read the file in tiny pieces.
constexpr int kMinReadWindow = 65536;

} // namespace

// ------------------------------------------------------------- side layer

void CTiffLosslessPump::SetRLEInputBuffer(const TRLEWord* words, int count)
{
    NOBJ_ASSERT(words != nullptr && count > 0);
    m_sideWords = words;
    m_sideCount = count;
}

CLosslessSideLayer CTiffLosslessPump::SideLayerFrom(int first) const
{
    NOBJ_ASSERT(m_sideWords != nullptr);
    // The side layer comes only from the buffer.
    NOBJ_ASSERT(!IsConnected(1, dirInput));
    const TRLEWord* end = m_sideWords + m_sideCount;
    const TRLEWord* at = SkipRLELines(m_sideWords, end, first);
    NOBJ_ASSERT(at != nullptr);
    return {at, size_t(end - at), first};
}

// ------------------------------------------------------------- writing

CTiffColorLosslessWritePump::CTiffColorLosslessWritePump(CTiffImage* page)
    : m_page(page), m_width(page->width), m_planes(page->samplesPerPixel)
{
    NOBJ_ASSERT(page->file != nullptr);
    NOBJ_ASSERT(m_planes == 1 || m_planes == 3);
    page->stripOffsets.clear();
    page->stripByteCounts.clear();
    page->stripTableOffsets.clear();
    m_filePosition = page->file->Seek(0, CBaseFile::end);
    inputSize[0] = kLosslessBlockRows * m_width * m_planes;
    outputSize[0] = LosslessMaxBlockBytes(m_width);
}

void CTiffColorLosslessWritePump::Start()
{
    const CLosslessSideLayer side = SideLayerFrom(0);
    // A page of unknown height has as many rows as its side layer.
    m_rows = m_page->height;
    if (m_rows == kUnknownHeight)
        CountRLELines(side.words, side.words + side.wordCount, m_rows);
    NOBJ_ASSERT(m_rows > 0);
    m_lines = std::make_unique<CSideLayerLines>(side, m_width, m_rows);
    m_rowsPerStrip = LosslessRowsPerStrip(m_width, m_rows);
    m_page->rowsPerStrip = m_rowsPerStrip;
    m_page->isPlanarSeparate = m_planes == 3;

    m_encoders.clear();
    for (int k = 0; k < m_planes; ++k)
        m_encoders.emplace_back(m_width, k);
    m_offsets.assign(size_t(m_planes), {});
    m_byteCounts.assign(size_t(m_planes), {});
    m_tableBlocks.assign(size_t(m_planes), {});
    m_strip.resize(size_t(m_rowsPerStrip) * m_width * m_planes);
    m_block.resize(size_t(kLosslessBlockRows) * m_width);
    m_stripFirst = 0;
    m_stripRows = m_rowsPerStrip;
    m_collected = 0;
    m_collecting = true;
}

bool CTiffColorLosslessWritePump::collectStrip()
{
    const int rowBytes = m_width * m_planes;
    const int rows = std::min(GetInputSize(0) / rowBytes, m_stripRows - m_collected);
    std::memcpy(m_strip.data() + size_t(m_collected) * rowBytes, GetInputBuffer(0), size_t(rows) * rowBytes);
    ConsumeInput(0, rows * rowBytes);
    m_collected += rows;
    if (m_collected == m_stripRows)
        return true;
    // The pixel rows end before the page's rows do.
    NOBJ_ASSERT(!GetInputSourcePump(0)->IsComplete());
    return false;
}

TPumpStepResult CTiffColorLosslessWritePump::Step()
{
    if (m_collecting) {
        if (m_stripFirst == m_rows) {
            // More pixel rows than the page has.
            NOBJ_ASSERT(GetInputSize(0) == 0);
            return PSR_Wait;
        }
        if (!collectStrip())
            return PSR_Wait;
        for (int k = 0; k < m_planes; ++k)
            m_tableBlocks[k].push_back(m_encoders[k].TableBlock());
        m_collecting = false;
        m_plane = 0;
        m_blockRow = 0;
    }
    const int room = LosslessMaxBlockBytes(m_width);
    if (GetOutputSpace(0, room) < room)
        return PSR_Wait;
    int produced = 0;
    codeBlock(GetOutputBuffer(0), produced);
    CommitOutput(0, produced);
    return PSR_Continue;
}

void CTiffColorLosslessWritePump::codeBlock(uint8_t* out, int& produced)
{
    const int k = m_plane;
    const int rows = std::min(kLosslessBlockRows, m_stripRows - m_blockRow);
    const uint8_t* samples = m_strip.data() + size_t(m_blockRow) * m_width * m_planes;
    if (m_planes > 1) {
        for (size_t i = 0; i < size_t(rows) * m_width; ++i)
            m_block[i] = samples[i * m_planes + k];
        samples = m_block.data();
    }
    const int row = m_stripFirst + m_blockRow;
    produced = m_encoders[k].EncodeBlock(samples, rows, m_lines->Block(row, rows, m_stripFirst, m_rows), out);
    if (m_blockRow == 0) {
        NOBJ_ASSERT(m_filePosition <= int64_t(UINT32_MAX));
        m_offsets[k].push_back(uint32_t(m_filePosition));
        m_byteCounts[k].push_back(0);
    }
    m_byteCounts[k].back() += uint32_t(produced);
    m_filePosition += produced;

    m_blockRow += rows;
    if (m_blockRow < m_stripRows)
        return;
    m_blockRow = 0;
    if (++m_plane < m_planes)
        return;
    m_collecting = true;
    m_stripFirst += m_stripRows;
    m_stripRows = std::min(m_rowsPerStrip, m_rows - m_stripFirst);
    m_collected = 0;
}

void CTiffColorLosslessWritePump::OnComplete()
{
    NOBJ_ASSERT(m_collecting && m_stripFirst == m_rows);
    if (m_page->height == kUnknownHeight)
        m_page->SetHeight(m_rows);
    // Strips and table blocks plane-major: all strips of plane 0 first.
    m_page->stripOffsets.clear();
    m_page->stripByteCounts.clear();
    m_page->stripTableOffsets.clear();
    CBaseFile* file = m_page->file;
    int64_t position = file->Seek(0, CBaseFile::end);
    for (int k = 0; k < m_planes; ++k) {
        m_page->stripOffsets.insert(m_page->stripOffsets.end(), m_offsets[k].begin(), m_offsets[k].end());
        m_page->stripByteCounts.insert(m_page->stripByteCounts.end(), m_byteCounts[k].begin(), m_byteCounts[k].end());
        for (const std::vector<uint8_t>& block : m_tableBlocks[k]) {
            NOBJ_ASSERT(position <= int64_t(UINT32_MAX));
            m_page->stripTableOffsets.push_back(uint32_t(position));
            file->Write(block.data(), int(block.size()));
            position += int64_t(block.size());
        }
    }
    m_page->WriteDirectory();
}

void CTiffColorLosslessWritePump::Close()
{
    m_tableBlocks.clear();
    m_strip = {};
    m_lines.reset();
}

// ------------------------------------------------------------- reading

// One plane's strip data, read a window at a time so that the next block
// always lies whole in memory.
class CTiffColorLosslessReadPump::CPlaneReader {
public:
    CPlaneReader(const CTiffImage& page, int plane, const char16_t* fileName)
        : m_page(page), m_decoder(page.width, plane, fileName), m_blockBytes(LosslessMaxBlockBytes(page.width)),
          m_buffer(size_t(std::max(2 * m_blockBytes, kMinReadWindow)))
    {
    }

    void Begin(CBaseFile& file, const CHuffmanTableSet& set, uint32_t offset, uint32_t byteCount)
    {
        m_decoder.StartStrip(set);
        const int64_t length = file.GetLength();
        m_known = byteCount != kUnknownStripLength;
        m_left = m_known ? int64_t(byteCount) : length - offset;
        if (int64_t(offset) > length || int64_t(offset) + m_left > length)
            m_page.Corrupt();
        m_next = offset;
        m_begin = m_end = 0;
    }

    void DecodeBlock(CBaseFile& file, int rows, const CLosslessSideLines& side, uint8_t* out)
    {
        if (m_end - m_begin < m_blockBytes && m_left > 0)
            refill(file);
        m_begin += m_decoder.DecodeBlock(m_buffer.data() + m_begin, m_end - m_begin, rows, side, out);
    }

    // A strip of known length is used up exactly.
    void EndStrip() const
    {
        if (m_known && (m_left > 0 || m_begin != m_end))
            m_page.Corrupt();
    }

private:
    // Moves the unread rest to the front and reads what follows it.
    void refill(CBaseFile& file)
    {
        const int rest = m_end - m_begin;
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, size_t(rest));
        const int n = int(std::min<int64_t>(m_left, int64_t(m_buffer.size()) - rest));
        file.Seek(int(m_next), CBaseFile::begin);
        if (file.Read(m_buffer.data() + rest, n) != n)
            m_page.Corrupt();
        m_begin = 0;
        m_end = rest + n;
        m_next += n;
        m_left -= n;
    }

    const CTiffImage& m_page;
    CLosslessPlaneDecoder m_decoder;
    int m_blockBytes;
    std::vector<uint8_t> m_buffer;
    int m_begin = 0;
    int m_end = 0;
    // The file position after the buffered bytes and the strip bytes after it.
    int64_t m_next = 0;
    int64_t m_left = 0;
    bool m_known = true;
};

CTiffColorLosslessReadPump::CTiffColorLosslessReadPump(CTiffImage* page, CBaseFile* stream, int firstRow,
                                                       int rowCount, bool greyOnly)
    : m_page(page), m_file(stream), m_fileName(stream->GetFileName()), m_width(page->width), m_firstRow(firstRow),
      m_endRow(page->height), m_planes(greyOnly ? 1 : page->samplesPerPixel)
{
    NOBJ_ASSERT(firstRow >= 0 && rowCount >= 0 && rowCount <= page->height && firstRow <= page->height - rowCount);
    NOBJ_ASSERT(page->samplesPerPixel == 1 || page->samplesPerPixel == 3);
    if (rowCount != 0)
        m_endRow = firstRow + rowCount;
    outputSize[0] = kLosslessBlockRows * m_width * m_planes;
}

CTiffColorLosslessReadPump::~CTiffColorLosslessReadPump() = default;

void CTiffColorLosslessReadPump::GetSideLayerRows(int& first, int& count) const
{
    GetLosslessSideLayerRows(m_page->rowsPerStrip, m_page->height, m_firstRow,
                             m_endRow == m_page->height ? 0 : m_endRow - m_firstRow, first, count);
}

void CTiffColorLosslessReadPump::Start()
{
    // The coding knows 8-bit samples only.
    if (m_page->bitsPerSample != 8)
        m_page->Corrupt();
    m_rowsPerStrip = CheckLosslessRowsPerStrip(m_page->rowsPerStrip, m_page->height, m_fileName.Ptr());
    m_strips = LosslessStripCount(m_page->height, m_rowsPerStrip);
    const size_t blocks = size_t(m_strips) * (m_page->isPlanarSeparate ? m_page->samplesPerPixel : 1);
    NOBJ_ASSERT(m_page->stripOffsets.size() == blocks && m_page->stripByteCounts.size() == blocks);
    NOBJ_ASSERT(m_page->stripTableOffsets.size() == blocks);
    loadTableBlocks();

    int first = 0, count = 0;
    GetSideLayerRows(first, count);
    m_lines = std::make_unique<CSideLayerLines>(SideLayerFrom(first), m_width, count);
    m_readers.clear();
    for (int k = 0; k < m_planes; ++k)
        m_readers.emplace_back(*m_page, k, m_fileName.Ptr());
    m_blocks.assign(size_t(m_planes), std::vector<uint8_t>(size_t(kLosslessBlockRows) * m_width));
    m_row = m_endRow;
    if (m_firstRow < m_endRow)
        beginStrip(m_firstRow / m_rowsPerStrip);
}

void CTiffColorLosslessReadPump::loadTableBlocks()
{
    m_tableSets.clear();
    const int64_t length = m_file->GetLength();
    uint8_t block[kMaxTableBlockLength];
    for (uint32_t offset : m_page->stripTableOffsets) {
        if (int64_t(offset) + 4 > length)
            m_page->Corrupt();
        m_file->Seek(int(offset), CBaseFile::begin);
        if (m_file->Read(block, 4) != 4)
            m_page->Corrupt();
        const int size = CheckTableBlockLength(block, m_fileName.Ptr());
        if (m_file->Read(block + 4, size - 4) != size - 4)
            m_page->Corrupt();
        m_tableSets.push_back(LoadTableBlock(block, size_t(size), m_fileName.Ptr()));
    }
}

void CTiffColorLosslessReadPump::beginStrip(int strip)
{
    m_stripFirst = strip * m_rowsPerStrip;
    m_stripEnd = std::min(m_page->height, m_stripFirst + m_rowsPerStrip);
    m_row = m_stripFirst;
    for (int k = 0; k < m_planes; ++k) {
        const size_t i = size_t(k) * m_strips + strip;
        m_readers[k].Begin(*m_file, m_tableSets[i], m_page->stripOffsets[i], m_page->stripByteCounts[i]);
    }
}

TPumpStepResult CTiffColorLosslessReadPump::Step()
{
    if (m_row >= m_endRow)
        return PSR_Complete;
    const int rows = std::min(kLosslessBlockRows, m_stripEnd - m_row);
    // The rows of the block that are delivered; those before the range are not.
    const int first = std::max(m_row, m_firstRow);
    const int last = std::min(m_row + rows, m_endRow);
    const int bytes = std::max(0, last - first) * m_width * m_planes;
    if (bytes > 0 && GetOutputSpace(0, bytes) < bytes)
        return PSR_Wait;

    const CLosslessSideLines side = m_lines->Block(m_row, rows, m_stripFirst, m_page->height);
    for (int k = 0; k < m_planes; ++k)
        m_readers[k].DecodeBlock(*m_file, rows, side, m_blocks[k].data());
    if (bytes > 0) {
        uint8_t* out = GetOutputBuffer(0);
        for (size_t i = size_t(first - m_row) * m_width; i < size_t(last - m_row) * m_width; ++i)
            for (int k = 0; k < m_planes; ++k)
                *out++ = m_blocks[k][i];
        CommitOutput(0, bytes);
    }

    m_row += rows;
    if (m_row == m_stripEnd) {
        for (const CPlaneReader& reader : m_readers)
            reader.EndStrip();
        if (m_row < m_endRow)
            beginStrip(m_row / m_rowsPerStrip);
    }
    return m_row >= m_endRow ? PSR_Complete : PSR_Continue;
}

void CTiffColorLosslessReadPump::Close()
{
    m_tableSets.clear();
    m_readers.clear();
    m_lines.reset();
}
