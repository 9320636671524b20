#include "TiffZip.h"

#include "ERRORS.h"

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
