#include "TiffZip.h"

#include "TiffImage.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

voidpf ZipAlloc(voidpf, uInt count, uInt size)
{
    const std::size_t bytes = std::size_t(count) * size;
    return new (std::nothrow) uint8_t[bytes];
}

void ZipFree(voidpf, voidpf p)
{
    delete[] static_cast<uint8_t*>(p);
}

} // namespace

// ---- CZipStream -------------------------------------------------------------

bool CZipStream::Begin()
{
    NOBJ_ASSERT(!m_active);
    m_stream = z_stream{};
    m_stream.zalloc = ZipAlloc;
    m_stream.zfree = ZipFree;
    const int result = m_direction == zipInflate ? inflateInit(&m_stream)
                                                 : deflateInit(&m_stream, Z_DEFAULT_COMPRESSION);
    m_active = result == Z_OK;
    return m_active;
}

void CZipStream::End()
{
    if (!m_active)
        return;
    if (m_direction == zipInflate)
        inflateEnd(&m_stream);
    else
        deflateEnd(&m_stream);
    m_active = false;
}

int CZipStream::Run(const uint8_t* in, int inSize, uint8_t* out, int room, bool finish, int& taken, int& produced)
{
    NOBJ_ASSERT(m_active && inSize >= 0 && room >= 0);
    m_stream.next_in = const_cast<Bytef*>(in);
    m_stream.avail_in = static_cast<uInt>(inSize);
    m_stream.next_out = out;
    m_stream.avail_out = static_cast<uInt>(room);
    const int result = m_direction == zipInflate ? inflate(&m_stream, Z_SYNC_FLUSH)
                                                 : deflate(&m_stream, finish ? Z_FINISH : Z_NO_FLUSH);
    taken = inSize - static_cast<int>(m_stream.avail_in);
    produced = room - static_cast<int>(m_stream.avail_out);
    return result;
}

// ---- CZipStripDecoder -------------------------------------------------------

bool CZipStripDecoder::Decode(const uint8_t* in, int inSize, bool stripStarted, uint8_t* out, int room, int& taken,
                              int& delivered)
{
    taken = 0;
    delivered = 0;
    NOBJ_ASSERT(room > 0);
    int held = 0;
    if (m_hasHeldByte) {
        out[0] = m_heldByte;
        held = 1;
        m_hasHeldByte = false;
    }
    if (!m_stream.IsActive()) {
        // A second stream inside one strip is not Deflate data of this format.
        if (stripStarted || !m_stream.Begin())
            return false;
    }
    int produced = 0;
    int result = Z_OK;
    if (room > held)
        result = m_stream.Run(in, inSize, out + held, room - held, false, taken, produced);
    if (result == Z_STREAM_END) {
        m_stream.End();
        result = Z_OK;
    }
    if (result != Z_OK)
        return false;
    delivered = held + produced;
    if (m_wholeWords && delivered % 2 != 0) {
        m_heldByte = out[--delivered];
        m_hasHeldByte = true;
    }
    return true;
}

void CZipStripDecoder::EndStrip()
{
    m_stream.End();
    m_hasHeldByte = false;
}

// ---- CZipInTiffReadPump -----------------------------------------------------

CZipInTiffReadPump::CZipInTiffReadPump(CTiffImage* page, int firstRow, int rowCount)
    : CReadUnpacked(page, firstRow, rowCount), m_decoder(page->bitsPerSample == 16)
{
    expansion = 4;
}

void CZipInTiffReadPump::Start()
{
    CReadUnpacked::Start();
    m_stripRows = 0;
}

CZipInTiffReadPump::~CZipInTiffReadPump()
{
    libdeflate_free_decompressor(m_whole);
}

bool CZipInTiffReadPump::inflateWholeStrip()
{
    const int n = GetInputSize(0);
    if (stripByteCount == kUnknownStripLength || stripByteCount == 0 || int64_t(n) < int64_t(stripByteCount))
        return false;
    const int rows = std::min(rowsPerStrip, page->height - firstRow);
    const size_t bytes = size_t(rows) * size_t(rowBytes);
    if (!m_whole && !(m_whole = libdeflate_alloc_decompressor()))
        return false;
    if (m_strip.size() < bytes)
        m_strip.resize(bytes);
    size_t made = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(m_whole, GetInputBuffer(0), stripByteCount,
                                                                m_strip.data(), bytes, &made);
    if (result != LIBDEFLATE_SUCCESS || made != bytes)
        return false;
    m_stripRow = 0;
    m_stripRows = rows;
    return true;
}

TPumpStepResult CZipInTiffReadPump::deliverStripRow()
{
    if (!IsSkipping()) {
        if (GetOutputSpace(0, rowBytes, rowBytes) < rowBytes)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), m_strip.data() + size_t(m_stripRow) * size_t(rowBytes), size_t(rowBytes));
        CommitOutput(0, rowBytes);
    }
    if (++m_stripRow == m_stripRows)
        m_stripRows = 0;
    // The strip's bytes go when the reader moves on to the next strip.
    return AdvanceInput(0, true);
}

TPumpStepResult CZipInTiffReadPump::Step()
{
    PositionReader();
    if (rowsLeft == 0)
        return PSR_Complete;
    if (m_stripRows > 0)
        return deliverStripRow();
    if (stripBytesUsed == 0 && rowFill == 0 && !m_decoder.IsActive() && inflateWholeStrip())
        return deliverStripRow();
    // At the end of the file the stream may still hold output.
    const int n = GetInputSize(0);
    if (n == 0 && !InputEnded())
        return PSR_Wait;
    const int room = GetOutputSpace(0, rowBytes - rowFill);
    if (room == 0)
        return PSR_Wait;
    int taken = 0;
    int delivered = 0;
    if (!m_decoder.Decode(GetInputBuffer(0), n, stripBytesUsed > 0, GetOutputBuffer(0), room, taken, delivered))
        Corrupt();
    if (!IsSkipping())
        CommitOutput(0, delivered);
    rowFill = (rowFill + delivered) % rowBytes;
    const bool rowCompleted = delivered > 0 && rowFill == 0;
    // The strip's rows are all there: what is left of its stream (its end
    // code and check value) is not needed.
    if (rowCompleted && ((firstRow + 1) % rowsPerStrip == 0 || firstRow + 1 == page->height))
        m_decoder.EndStrip();
    return AdvanceInput(taken, rowCompleted);
}

void CZipInTiffReadPump::Close()
{
    m_decoder.EndStrip();
}

// ---- CZipInTiffWritePump ----------------------------------------------------

namespace {

constexpr int kFinishBlock = 12288;

} // namespace

CZipInTiffWritePump::CZipInTiffWritePump(CTiffImage* page) : CWriteUnpacked(page), m_height(page->height)
{
    if (m_height != kUnknownHeight) {
        page->rowsPerStrip = m_height;
        rowsPerStrip = m_height;
    }
}

TPumpStepResult CZipInTiffWritePump::Finish()
{
    const int room = GetOutputSpace(0, kFinishBlock);
    if (room == 0)
        return PSR_Wait;
    int taken = 0;
    int produced = 0;
    const int result = m_stream.Run(nullptr, 0, GetOutputBuffer(0), room, true, taken, produced);
    NOBJ_ASSERT(result == Z_OK || result == Z_STREAM_END);
    CommitOutput(0, produced);
    AddStripBytes(produced);
    if (result != Z_STREAM_END)
        return PSR_Continue;
    m_stream.End();
    NOBJ_ASSERT(stripBytes > 0);
    CloseStrip();
    m_finishing = false;
    return m_finalStrip ? PSR_Complete : PSR_Wait;
}

TPumpStepResult CZipInTiffWritePump::Step()
{
    if (m_finishing)
        return Finish();
    int n = GetInputSize(0);
    if (n == 0) {
        if (m_height != kUnknownHeight || !GetInputSourcePump(0)->IsComplete())
            return PSR_Wait;
        NOBJ_ASSERT(rowOffset == 0);
        if (!m_stream.IsActive())
            return PSR_Complete;
        page->rowsPerStrip = rowsWritten;
        m_finishing = true;
        m_finalStrip = true;
        return PSR_Continue;
    }
    n = std::min(n, rowBytes - rowOffset);
    const int room = GetOutputSpace(0, n);
    if (room == 0)
        return PSR_Wait;
    if (!m_stream.IsActive()) {
        const bool begun = m_stream.Begin();
        NOBJ_ASSERT(begun);
    }
    int taken = 0;
    int produced = 0;
    const int result = m_stream.Run(GetInputBuffer(0), n, GetOutputBuffer(0), room, false, taken, produced);
    NOBJ_ASSERT(result == Z_OK);
    ConsumeInput(0, taken);
    CommitOutput(0, produced);
    AddStripBytes(produced);
    rowOffset = (rowOffset + taken) % rowBytes;
    if (taken > 0 && rowOffset == 0) {
        ++rowsWritten;
        if (m_height != kUnknownHeight && rowsWritten % m_height == 0)
            m_finishing = true;
    }
    return PSR_Continue;
}

void CZipInTiffWritePump::Close()
{
    m_stream.End();
}
