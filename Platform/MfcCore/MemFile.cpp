#include "MfcCore/MemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Mfc {

MFC_IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(unsigned int growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(std::uint8_t* buffer, unsigned int size, unsigned int growBytes) : m_nGrowBytes(growBytes)
{
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer)
        CMemFile::Close();
}

void CMemFile::Attach(std::uint8_t* buffer, unsigned int size, unsigned int growBytes)
{
    m_nGrowBytes = growBytes;
    m_nPosition = 0;
    m_nBufferSize = size;
    m_nFileSize = growBytes == 0 ? size : 0;
    m_lpBuffer = buffer;
    m_bAutoDelete = false;
}

std::uint8_t* CMemFile::Detach()
{
    std::uint8_t* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    return buffer;
}

std::uint8_t* CMemFile::Alloc(std::size_t bytes)
{
    return static_cast<std::uint8_t*>(std::malloc(bytes));
}

std::uint8_t* CMemFile::Realloc(std::uint8_t* block, std::size_t bytes)
{
    return static_cast<std::uint8_t*>(std::realloc(block, bytes));
}

void CMemFile::Free(std::uint8_t* block)
{
    std::free(block);
}

void CMemFile::GrowFile(std::size_t newLength)
{
    if (newLength <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        ThrowMemoryException();
    std::size_t size = m_nBufferSize;
    while (size < newLength)
        size += m_nGrowBytes;
    std::uint8_t* grown = m_lpBuffer ? Realloc(m_lpBuffer, size) : Alloc(size);
    if (!grown)
        ThrowMemoryException();
    m_lpBuffer = grown;
    m_nBufferSize = size;
}

std::uint64_t CMemFile::GetPosition() const
{
    return m_nPosition;
}

std::uint64_t CMemFile::Seek(std::int64_t offset, unsigned int from)
{
    const std::int64_t base = from == current ? static_cast<std::int64_t>(m_nPosition)
                              : from == end   ? static_cast<std::int64_t>(m_nFileSize)
                                              : 0;
    const std::int64_t position = base + offset;
    if (position < 0)
        ThrowFileException(CFileException::badSeek, 131, m_strFileName);
    m_nPosition = static_cast<std::size_t>(position);
    return m_nPosition;
}

void CMemFile::SetLength(std::uint64_t length)
{
    if (length > m_nBufferSize)
        GrowFile(static_cast<std::size_t>(length));
    if (m_nPosition > length)
        m_nPosition = static_cast<std::size_t>(length);
    m_nFileSize = static_cast<std::size_t>(length);
}

std::uint64_t CMemFile::GetLength() const
{
    return m_nFileSize;
}

unsigned int CMemFile::Read(void* buffer, unsigned int count)
{
    if (m_nPosition >= m_nFileSize || count == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<unsigned int>(n);
}

void CMemFile::Write(const void* buffer, unsigned int count)
{
    if (count == 0)
        return;
    const std::size_t endAt = m_nPosition + count;
    if (endAt > m_nBufferSize)
        GrowFile(endAt);
    // A gap left by a seek past the end reads as zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = endAt;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

CFile* CMemFile::Duplicate() const
{
    ThrowNotSupportedException();
}

void CMemFile::LockRange(std::uint64_t, std::uint64_t)
{
    ThrowNotSupportedException();
}

void CMemFile::UnlockRange(std::uint64_t, std::uint64_t)
{
    ThrowNotSupportedException();
}

void CMemFile::Abort()
{
    Close();
}

void CMemFile::Flush() {}

void CMemFile::Close()
{
    m_nGrowBytes = m_nPosition = m_nBufferSize = m_nFileSize = 0;
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

unsigned int CMemFile::GetBufferPtr(unsigned int command, unsigned int count, void** start, void** max)
{
    if (command == bufferCheck)
        return 1; // direct buffering is supported
    if (command == bufferCommit) {
        m_nPosition += count;
        if (m_nPosition > m_nFileSize)
            m_nFileSize = m_nPosition;
        return 0;
    }
    if (command == bufferWrite && m_nPosition + count > m_nBufferSize)
        GrowFile(m_nPosition + count);
    const std::size_t limit = command == bufferWrite ? m_nBufferSize : m_nFileSize;
    const std::size_t n = m_nPosition >= limit ? 0 : std::min<std::size_t>(count, limit - m_nPosition);
    if (start)
        *start = m_lpBuffer + m_nPosition;
    if (max)
        *max = m_lpBuffer + m_nPosition + n;
    if (command == bufferRead)
        m_nPosition += n;
    return static_cast<unsigned int>(n);
}

} // namespace Mfc
