#include "MfcCore/File.h"

namespace Mfc {

MFC_IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr unsigned int kReadAhead = 4096;
}

CStdioFile::CStdioFile(std::string_view fileName, unsigned int openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        ThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

bool CStdioFile::Open(std::string_view fileName, unsigned int openFlags, CFileException* error)
{
    m_text = (openFlags & typeBinary) == 0;
    m_buffer.clear();
    m_next = 0;
    return CFile::Open(fileName, openFlags & ~static_cast<unsigned int>(typeText | typeBinary), error);
}

int CStdioFile::peekByte()
{
    if (m_next >= m_buffer.size()) {
        m_buffer.resize(kReadAhead);
        m_buffer.resize(CFile::Read(m_buffer.data(), kReadAhead));
        m_next = 0;
        if (m_buffer.empty())
            return -1;
    }
    return static_cast<unsigned char>(m_buffer[m_next]);
}

int CStdioFile::nextByte()
{
    const int c = peekByte();
    if (c >= 0)
        ++m_next;
    return c;
}

// Bytes read ahead go back to the file, so that its position is ours again.
void CStdioFile::dropBuffer()
{
    const std::size_t unread = m_buffer.size() - m_next;
    m_buffer.clear();
    m_next = 0;
    if (unread > 0)
        CFile::Seek(-static_cast<std::int64_t>(unread), current);
}

bool CStdioFile::ReadString(std::string& line)
{
    line.clear();
    int c = nextByte();
    if (c < 0)
        return false;
    for (; c >= 0 && c != '\n'; c = nextByte()) {
        if (c == '\r' && m_text && peekByte() == '\n')
            continue;
        line += static_cast<char>(c);
    }
    return true;
}

char* CStdioFile::ReadString(char* buffer, unsigned int max)
{
    if (max == 0)
        return nullptr;
    unsigned int n = 0;
    while (n + 1 < max) {
        int c = nextByte();
        if (c < 0)
            break;
        if (c == '\r' && m_text && peekByte() == '\n')
            c = nextByte();
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return n == 0 ? nullptr : buffer;
}

void CStdioFile::WriteString(std::string_view text)
{
    Write(text.data(), static_cast<unsigned int>(text.size()));
}

std::uint64_t CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_buffer.size() - m_next);
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, unsigned int from)
{
    dropBuffer();
    return CFile::Seek(offset, from);
}

void CStdioFile::SetLength(std::uint64_t length)
{
    dropBuffer();
    CFile::SetLength(length);
}

unsigned int CStdioFile::Read(void* buffer, unsigned int count)
{
    auto* out = static_cast<char*>(buffer);
    unsigned int n = 0;
    while (n < count) {
        int c = nextByte();
        if (c < 0)
            break;
        if (c == '\r' && m_text && peekByte() == '\n')
            c = nextByte();
        out[n++] = static_cast<char>(c);
    }
    return n;
}

void CStdioFile::Write(const void* buffer, unsigned int count)
{
    dropBuffer();
    const auto* in = static_cast<const char*>(buffer);
    if (!m_text) {
        CFile::Write(in, count);
        return;
    }
    std::string text;
    text.reserve(count + count / 16);
    for (unsigned int i = 0; i < count; ++i) {
        if (in[i] == '\n')
            text += '\r';
        text += in[i];
    }
    CFile::Write(text.data(), static_cast<unsigned int>(text.size()));
}

void CStdioFile::Abort()
{
    m_buffer.clear();
    m_next = 0;
    CFile::Abort();
}

void CStdioFile::Flush()
{
    if (m_hFile != hFileNull)
        dropBuffer();
    CFile::Flush();
}

void CStdioFile::Close()
{
    m_buffer.clear();
    m_next = 0;
    CFile::Close();
}

} // namespace Mfc
