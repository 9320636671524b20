/*
 * Moves bytes between a caller and a CFile through one buffer, in the one direction that the mode
 * fixes. When storing, m_next counts the bytes waiting to be written; when loading, the bytes from
 * m_next to m_end are read but not yet handed out. The stream operators go through writeLittle and
 * readLittle, so the stored form is little-endian on any machine. Close flushes and lets go of the
 * file, Abort lets go without flushing, and neither closes the CFile.
 */
#include "MfcCore/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

namespace Mfc {

CArchive::CArchive(CFile* file, unsigned int mode, int bufferSize, void* buffer)
    : m_file(file), m_mode(mode), m_uncaught(std::uncaught_exceptions())
{
    // At least 1, because the loops of Read and Write could not advance with an empty buffer.
    m_size = bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 1;
    if (buffer) {
        // A buffer passed in stays the caller's: it must hold m_size bytes and outlive the
        // archive.
        m_buffer = static_cast<std::uint8_t*>(buffer);
    } else {
        m_own.resize(m_size);
        m_buffer = m_own.data();
    }
}

CArchive::~CArchive()
{
    // With bNoFlushOnDelete, bytes still in the buffer are lost unless Close was called before.
    if (!m_file || (m_mode & bNoFlushOnDelete))
        return;
    // More exceptions in flight than at construction mean that this archive is being unwound, so
    // its partial data is dropped. Comparing counts lets an archive made during some other
    // unwinding still flush.
    if (std::uncaught_exceptions() > m_uncaught) {
        Abort();
        return;
    }
    // A destructor must not let an exception out, so a failed flush is reported instead of thrown.
    try {
        Close();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
}

void CArchive::fill()
{
    // Overwrites the buffer, so it may be called only when everything in it has been handed out.
    // An m_end of 0 afterwards means the end of the file.
    m_end = m_file->Read(m_buffer, static_cast<unsigned int>(m_size));
    m_next = 0;
}

// Returns fewer bytes than asked for only at the end of the file and leaves it to the caller to
// treat that as an error.
unsigned int CArchive::Read(void* buffer, unsigned int count)
{
    if (!IsLoading())
        ThrowArchiveException(CArchiveException::writeOnly, m_file ? m_file->GetFilePath() : std::string());
    auto* out = static_cast<std::uint8_t*>(buffer);
    unsigned int done = 0;
    while (done < count) {
        // With a buffer of 4096, 100 bytes left in it and 10000 asked for, the first round copies
        // the 100 and the second reads 9900 directly. The buffer stays empty, so the file position
        // still matches.
        if (m_next >= m_end) {
            // A large rest goes straight from the file into the caller's buffer.
            if (count - done >= m_size)
                return done + m_file->Read(out + done, count - done);
            fill();
            if (m_end == 0)
                break;
        }
        const std::size_t n = std::min<std::size_t>(count - done, m_end - m_next);
        std::memcpy(out + done, m_buffer + m_next, n);
        m_next += n;
        done += static_cast<unsigned int>(n);
    }
    return done;
}

void CArchive::Write(const void* buffer, unsigned int count)
{
    if (IsLoading())
        ThrowArchiveException(CArchiveException::readOnly, m_file ? m_file->GetFilePath() : std::string());
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        // A full buffer is written only when another byte arrives, so data can wait here until
        // Flush or Close.
        if (m_next == m_size)
            Flush();
        const std::size_t n = std::min<std::size_t>(count, m_size - m_next);
        std::memcpy(m_buffer + m_next, in, n);
        m_next += n;
        in += n;
        count -= static_cast<unsigned int>(n);
    }
}

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (IsLoading()) {
        // The file stands ahead of the caller by the unread bytes. After 4096 bytes loaded and 10
        // handed out it is moved back by 4086, so that direct use of the file goes on at the right
        // place.
        const std::size_t unread = m_end - m_next;
        m_next = m_end = 0;
        if (unread > 0)
            m_file->Seek(-static_cast<std::int64_t>(unread), CFile::current);
        return;
    }
    const std::size_t n = m_next;
    // Reset before the write: if that throws, a later Close does not send the same bytes again.
    m_next = 0;
    if (n > 0)
        m_file->Write(m_buffer, static_cast<unsigned int>(n));
}

void CArchive::Close()
{
    // If this throws, m_file stays set and the destructor calls Close once more, by then with an
    // empty buffer.
    Flush();
    m_file = nullptr;
}

void CArchive::Abort()
{
    m_next = m_end = 0;
    m_file = nullptr;
}

void CArchive::writeLittle(std::uint64_t value, int bytes)
{
    // Holds at most 8 bytes, the limit for the count. 0x1234 in 2 bytes is stored as 34 12.
    std::uint8_t b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Write(b, static_cast<unsigned int>(bytes));
}

std::uint64_t CArchive::readLittle(int bytes)
{
    std::uint8_t b[8];
    // A value cut short throws, but the bytes read up to then stay consumed.
    if (Read(b, static_cast<unsigned int>(bytes)) < static_cast<unsigned int>(bytes))
        ThrowArchiveException(CArchiveException::endOfFile, m_file ? m_file->GetFilePath() : std::string());
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return value;
}

CArchive& CArchive::operator<<(std::uint8_t value)
{
    writeLittle(value, 1);
    return *this;
}

CArchive& CArchive::operator<<(std::uint16_t value)
{
    writeLittle(value, 2);
    return *this;
}

CArchive& CArchive::operator<<(std::uint32_t value)
{
    writeLittle(value, 4);
    return *this;
}

CArchive& CArchive::operator<<(std::uint64_t value)
{
    writeLittle(value, 8);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    // Stores the bit pattern, not a converted number, so that loading gives back exactly the same
    // value.
    return *this << std::bit_cast<std::uint32_t>(value);
}

CArchive& CArchive::operator<<(double value)
{
    return *this << std::bit_cast<std::uint64_t>(value);
}

CArchive& CArchive::operator>>(std::uint8_t& value)
{
    value = static_cast<std::uint8_t>(readLittle(1));
    return *this;
}

CArchive& CArchive::operator>>(std::int8_t& value)
{
    // The cast brings the sign back: a stored FF becomes -1.
    value = static_cast<std::int8_t>(readLittle(1));
    return *this;
}

CArchive& CArchive::operator>>(char& value)
{
    value = static_cast<char>(readLittle(1));
    return *this;
}

CArchive& CArchive::operator>>(bool& value)
{
    // Any byte other than 0 loads as true.
    value = readLittle(1) != 0;
    return *this;
}

CArchive& CArchive::operator>>(std::uint16_t& value)
{
    value = static_cast<std::uint16_t>(readLittle(2));
    return *this;
}

CArchive& CArchive::operator>>(std::int16_t& value)
{
    value = static_cast<std::int16_t>(readLittle(2));
    return *this;
}

CArchive& CArchive::operator>>(std::uint32_t& value)
{
    value = static_cast<std::uint32_t>(readLittle(4));
    return *this;
}

CArchive& CArchive::operator>>(std::int32_t& value)
{
    value = static_cast<std::int32_t>(readLittle(4));
    return *this;
}

CArchive& CArchive::operator>>(std::uint64_t& value)
{
    value = readLittle(8);
    return *this;
}

CArchive& CArchive::operator>>(std::int64_t& value)
{
    value = static_cast<std::int64_t>(readLittle(8));
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    value = std::bit_cast<float>(static_cast<std::uint32_t>(readLittle(4)));
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    value = std::bit_cast<double>(readLittle(8));
    return *this;
}

} // namespace Mfc
