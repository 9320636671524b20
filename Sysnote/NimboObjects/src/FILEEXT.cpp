/*
 * Gives one file object two back ends: a file held by the memory-files table, or a disk file of
 * the base class. Opening asks the table first and sets m_memory when the table knows the name,
 * and from then on the reads, writes, seeks and locks test that pointer to pick the side. They run
 * inside withPath, which passes the file's name along with the work. The length-prefixed strings
 * and the text lines are built on Read, Write, Seek and the two length calls alone, so they work
 * the same on either side.
 */
#include "FileExt.h"

#include "Errors.h"
#include "Messages.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace NimboObjects {

CFileExt::CFileExt() = default;

CFileExt::CFileExt(int descriptor) : Mfc::CFile(descriptor) {}

CFileExt::CFileExt(const char* path, unsigned int mode) : CFileExt(CStringExt(path), mode) {}

CFileExt::CFileExt(const CStringExt& path, unsigned int mode)
{
    Open(path, mode);
}

CFileExt::~CFileExt()
{
    // A disk file is the base's to close, or to drop while an exception passes.
    delete m_memory;
    m_memory = nullptr;
}

// Takes a copy of the name before the body runs. Close depends on this, because its body clears
// m_strFileName while the path may still be needed.
template <class Body>
decltype(auto) CFileExt::withPath(Body body) const
{
    const CStringExt path = FilePath();
    return WithFilePath(path, body);
}

// For a memory file neither mode nor error is used: the table's object is taken as it is. The
// object must be closed first, or an assertion fails and false is returned.
bool CFileExt::Open(std::string_view path, unsigned int mode, Mfc::CFileException* error)
{
    if (!NIMBO_ASSERT(!IsOpen()))
        return false;
    const CStringExt name(path);
    CMemoryFilesTable& table = CMemoryFilesTable::Instance();
    if (table.Exists(name)) {
        // The object is owned from here on; Close, Abort and the destructor each delete it.
        m_memory = table.OpenFile(name);
        m_strFileName = std::string(path);
        m_bCloseOnDelete = true;
        return true;
    }
    return Mfc::CFile::Open(path, mode, error);
}

// The throwing form. A memory file goes through the other overload, so that pointer, name and
// close flag are set in one place.
void CFileExt::Open(const CStringExt& path, unsigned int mode)
{
    if (!NIMBO_ASSERT(!IsOpen()))
        return;
    CMemoryFilesTable& table = CMemoryFilesTable::Instance();
    if (table.Exists(path)) {
        Open(path.View(), mode, nullptr);
        return;
    }
    Mfc::CFileException error(Mfc::CFileException::none, -1, path.View());
    // Thrown as a CException pointer, so a handler for CFileException pointers does not catch it;
    // handlers must name the base type.
    if (!Mfc::CFile::Open(path.View(), mode, &error))
        throw static_cast<CException*>(new Mfc::CFileException(error));
}

std::uint64_t CFileExt::GetPosition() const
{
    return withPath([&] { return m_memory ? m_memory->GetPosition() : Mfc::CFile::GetPosition(); });
}

std::uint64_t CFileExt::Seek(std::int64_t offset, unsigned int from)
{
    return withPath([&] { return m_memory ? m_memory->Seek(offset, from) : Mfc::CFile::Seek(offset, from); });
}

void CFileExt::SetLength(std::uint64_t length)
{
    withPath([&] { m_memory ? m_memory->SetLength(length) : Mfc::CFile::SetLength(length); });
}

std::uint64_t CFileExt::GetLength() const
{
    return withPath([&] { return m_memory ? m_memory->GetLength() : Mfc::CFile::GetLength(); });
}

unsigned int CFileExt::Read(void* buffer, unsigned int count)
{
    return withPath([&] { return m_memory ? m_memory->Read(buffer, count) : Mfc::CFile::Read(buffer, count); });
}

void CFileExt::Write(const void* buffer, unsigned int count)
{
    withPath([&] { m_memory ? m_memory->Write(buffer, count) : Mfc::CFile::Write(buffer, count); });
}

void CFileExt::LockRange(std::uint64_t position, std::uint64_t count)
{
    withPath([&] { m_memory ? m_memory->LockRange(position, count) : Mfc::CFile::LockRange(position, count); });
}

void CFileExt::UnlockRange(std::uint64_t position, std::uint64_t count)
{
    withPath([&] { m_memory ? m_memory->UnlockRange(position, count) : Mfc::CFile::UnlockRange(position, count); });
}

void CFileExt::Flush()
{
    withPath([&] { m_memory ? m_memory->Flush() : Mfc::CFile::Flush(); });
}

void CFileExt::Abort()
{
    delete m_memory;
    m_memory = nullptr;
    Mfc::CFile::Abort();
}

// The pointer moves into a local first, so m_memory is null and the memory object is freed even if
// something below throws.
void CFileExt::Close()
{
    std::unique_ptr<CMemFileExt> memory(m_memory); // let go of in every case
    m_memory = nullptr;
    withPath([&] {
        if (memory) {
            memory.reset(); // its destructor finishes the file
            m_bCloseOnDelete = false;
            m_strFileName.clear();
        } else {
            Mfc::CFile::Close();
        }
    });
}

Mfc::CFile* CFileExt::Duplicate() const
{
    return DuplicateExt();
}

// Works for disk files only; a memory file raises the not-supported exception. The caller owns the
// returned object.
CFileExt* CFileExt::DuplicateExt() const
{
    if (m_memory)
        Mfc::ThrowNotSupportedException();
    if (!NIMBO_ASSERT(m_hFile != hFileNull))
        return nullptr;
    // The new descriptor is closed on exec and shares its file position with this one, so a Seek
    // through either object moves both.
    const int fd = fcntl(m_hFile, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowFileExceptionFromLastError(SetLastErrorFromErrno(errno), FilePath());
    auto* copy = new CFileExt(fd);
    copy->m_bCloseOnDelete = m_bCloseOnDelete;
    copy->m_strFileName = m_strFileName;
    return copy;
}

// Turns a short read into an end-of-file exception, so that callers need not check counts.
void CFileExt::ReadExact(void* buffer, unsigned int count)
{
    if (Read(buffer, count) < count)
        ThrowFileException(Mfc::CFileException::endOfFile, FilePath());
}

CStringExt CFileExt::FilePath() const
{
    return CStringExt(std::string_view(m_strFileName));
}

CUnicodeString CFileExt::UnicodeFilePath() const
{
    return FilePath().UnicodeStrLenient();
}

// The counterpart of WriteString. The text is assigned only after the whole read succeeded; a
// failure leaves it empty, not half filled.
void CFileExt::ReadString(CStringExt& text)
{
    text.Empty();
    std::uint8_t shortLength = 0;
    ReadExact(&shortLength, 1);
    std::uint32_t length = shortLength;
    if (shortLength == 255) {
        std::uint8_t bytes[4];
        ReadExact(bytes, 4);
        // Lowest byte first: 255, 44, 1, 0, 0 gives 44 + 1 * 256 = 300. The last byte is widened
        // to unsigned before its shift, so that a high bit does not land in a signed int.
        length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    if (length == 0)
        return;
    // Checked before the buffer is made, so a damaged length ends in an exception and not in a
    // huge allocation.
    if (length > GetLength() - GetPosition())
        ThrowFileException(Mfc::CFileException::endOfFile, FilePath());
    CStringExt read;
    ReadExact(read.GetBuffer(static_cast<int>(length)), length);
    read.ReleaseBuffer(static_cast<int>(length));
    text = read;
}

void CFileExt::WriteString(const CStringExt& text)
{
    const auto n = static_cast<std::uint32_t>(text.GetLength());
    // Lengths up to 254 take one byte. 255 marks the long form, so a text of exactly 255 bytes
    // already needs the five-byte prefix.
    if (n <= 254) {
        const auto b = static_cast<std::uint8_t>(n);
        Write(&b, 1);
    } else {
        const std::uint8_t bytes[5] = {255, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                       static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
        Write(bytes, 5);
    }
    Write(text.Ptr(), n);
}

// The end of the file is told by an exception, since an empty result is a valid blank line. A last
// line without a line feed is returned as it stands.
CStringExt CFileExt::ReadLine()
{
    std::uint64_t remaining = GetLength() - GetPosition();
    if (remaining == 0)
        throw static_cast<CException*>(new Mfc::CFileException(Mfc::CFileException::endOfFile, 0, m_strFileName));
    CStringExt line;
    char chunk[80];
    while (remaining > 0) {
        const auto n = static_cast<unsigned int>(std::min<std::uint64_t>(remaining, sizeof chunk));
        const unsigned int got = Read(chunk, n);
        const CStringExt text(chunk, static_cast<int>(got));
        if (text.GetLength() < static_cast<int>(got))
            NIMBO_RAISE_WITH(ERR_BAD_TEXT_FILE, FilePath());
        const int feed = text.Find('\n');
        if (feed >= 0) {
            line += text.Left(feed);
            // Steps back over what was read beyond the line feed. With 80 bytes read and the feed
            // at index 9, it seeks by -70 and the next call starts at byte 10.
            Seek(-static_cast<std::int64_t>(got - static_cast<unsigned int>(feed) - 1), current);
            break;
        }
        line += text;
        remaining = got < n ? 0 : remaining - got;
    }
    // Removes each carriage return, not just the one before the feed. The search resumes at the
    // same index because the deletion moved the next character there.
    for (int i = line.Find('\r'); i >= 0; i = line.Find('\r', i))
        line.Delete(i, 1);
    return line;
}

// Bare line feeds get a carriage return, existing pairs stay: "a\nb" is written as "a\r\nb\r\n".
// ReadLine gives such a text back as two lines.
void CFileExt::WriteLine(const CStringExt& text)
{
    CStringExt out;
    out.Reserve(text.GetLength() + text.GetLength() / 8 + 2);
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    out += "\r\n";
    Write(out.Ptr(), static_cast<unsigned int>(out.GetLength()));
}

} // namespace NimboObjects
