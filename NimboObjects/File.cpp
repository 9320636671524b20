// Disk files, text streams and whole text files.

#include "File.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "TempFile.h"
#include "LibraryMessages.h"
#include "MemoryFile.h"
#include "MessageHandlers.h"
#include "NativePath.h"
#include "String.h"
#include "ThreadData.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <exception>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NObj {

using FileSystem::NativePath;

namespace {

// Replacements that a writer killed mid-way left beside the file: a live
// writer holds a lock on its replacement until the rename, a dead one none.
void RemoveStaleReplacements(const std::string& folder, const std::string& prefix)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string stale = folder + name;
        const int fd = open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(stale.c_str());
        close(fd);
    }
    closedir(dir);
}

[[noreturn]] void Fail(const CUnicodeString& name)
{
    ThrowFileExceptionFromErrno(errno, name);
}

// UTF-16LE bytes of text, after a byte-order mark when asked.
CString Utf16LE(const CUnicodeString& text, bool mark)
{
    CString bytes;
    const int n = text.Length() + (mark ? 1 : 0);
    char* p = bytes.GetBuffer(2 * n);
    int k = 0;
    auto put = [&](char16_t c) {
        p[k++] = static_cast<char>(c & 0xFF);
        p[k++] = static_cast<char>(c >> 8);
    };
    if (mark)
        put(0xFEFF);
    for (int i = 0; i < text.Length(); ++i)
        put(text[i]);
    bytes.ReleaseBuffer(k);
    return bytes;
}

} // namespace

// ---- CFile

CFile::CFile(const CUnicodeString& name, unsigned int flags)
{
    Open(name, flags);
}

CFile::~CFile()
{
    if (!IsOpen())
        return;
    if (std::uncaught_exceptions() > m_uncaught) {
        Abort(); // a half-written replacement must not win
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        Warning(e);
        e->Delete();
    }
}

CFile::CFile(const CFile& other) : CBaseFile()
{
    NOBJ_ASSERT(!other.IsOpen());
}

CFile& CFile::operator=(const CFile& other)
{
    NOBJ_ASSERT(!IsOpen() && !other.IsOpen());
    return *this;
}

bool CFile::IsOpen() const
{
    return m_fd >= 0 || m_memory != nullptr;
}

void CFile::Open(const CUnicodeString& name, unsigned int flags)
{
    if (!NOBJ_ASSERT(!IsOpen()))
        return;
    CUnicodeString trimmed = name;
    trimmed.Trim();
    m_uncaught = std::uncaught_exceptions();
    CMemoryFilesTable& table = CMemoryFilesTable::Instance();
    if (table.Exists(trimmed)) {
        m_memory = table.OpenFile(trimmed);
        m_name = trimmed;
        return;
    }
    FileSystem::MakeFullPath(trimmed);
    m_name = trimmed;
    openDisk(trimmed, flags);
}

void CFile::openDisk(const CUnicodeString& fullName, unsigned int flags)
{
    int access = O_RDONLY;
    switch (flags & ofAccessMask) {
    case ofRead:
        break;
    case ofWrite:
        access = O_WRONLY;
        break;
    case ofReadWrite:
        access = O_RDWR;
        break;
    default:
        NOBJ_ASSERT(!"access bits");
    }
    const unsigned int share = flags & ofShareMask;
    NOBJ_ASSERT(share <= ofShareReadWrite);
    const bool exclusive = share <= ofShareExclusive || share > ofShareReadWrite;
    const bool create = (flags & ofCreate) != 0;
    const bool truncate = create && !(flags & ofNoTruncate);
    const bool writes = access != O_RDONLY || truncate;

    std::string path = NativePath(fullName);
    if (path.empty()) // a share that is not mounted
        ThrowFileException(CFileException::badPath, fullName);
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    // Only a regular file is replaced by a new one; a device is written in
    // place, and so is a temporary file of ours: no one else reads it, so
    // there is no old content to keep and nothing to sync.
    const bool replace = truncate && (!existed || S_ISREG(st.st_mode)) && !TempFile::IsTempFile(fullName);
    if (existed && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        Fail(fullName);
    }
    // A read-only file refuses writing, whoever asks.
    if (existed && writes && S_ISREG(st.st_mode) && FileSystem::IsReadOnlyMode(st.st_mode))
        ThrowFileException(CFileException::accessDenied, fullName);

    int fd;
    if (replace) {
        if (existed) {
            // Someone holding the old file exclusively keeps it.
            const int old = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (old >= 0) {
                const bool held = flock(old, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                close(old);
                if (held)
                    ThrowFileException(CFileException::sharingViolation, fullName);
            }
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved))
                path = resolved; // replace the file a link points to, not the link
        }
        const size_t slash = path.rfind('/');
        RemoveStaleReplacements(path.substr(0, slash + 1), "." + path.substr(slash + 1) + ".");
        std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                ThrowFileException(CFileException::badPath, fullName);
            Fail(fullName);
        }
        const mode_t mode = existed ? (st.st_mode & 07777) : FileSystem::NewFileMode();
        if (fchmod(fd, mode) != 0) {
            const int error = errno;
            close(fd);
            unlink(temp.c_str());
            errno = error;
            Fail(fullName);
        }
        m_tempPath = temp;
        m_targetPath = path;
    } else {
        fd = open(path.c_str(), access | (create ? O_CREAT : 0) | (truncate ? O_TRUNC : 0) | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0) {
            if (errno == ENOENT && create)
                ThrowFileException(CFileException::badPath, fullName);
            Fail(fullName);
        }
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || S_ISFIFO(opened.st_mode) || S_ISSOCK(opened.st_mode) ||
            S_ISDIR(opened.st_mode)) {
            close(fd);
            ThrowFileException(CFileException::accessDenied, fullName);
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (!m_tempPath.empty())
            unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_targetPath.clear();
        if (error == EWOULDBLOCK)
            ThrowFileException(CFileException::sharingViolation, fullName);
        errno = error;
        Fail(fullName);
    }
    m_fd = fd;
}

int CFile::Read(void* buffer, int count)
{
    if (count == 0)
        return 0;
    if (!NOBJ_ASSERT(buffer != nullptr && count > 0 && IsOpen()))
        return 0;
    if (m_memory)
        return m_memory->Read(buffer, count);
    int done = 0;
    while (done < count) {
        const ssize_t n = read(m_fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(m_name);
        }
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

void CFile::ReadRecord(void* buffer, int count)
{
    if (Read(buffer, count) < count)
        ThrowFileException(CFileException::endOfFile, m_name);
}

void CFile::Write(const void* buffer, int count)
{
    if (count == 0)
        return;
    if (!NOBJ_ASSERT(buffer != nullptr && count > 0 && IsOpen()))
        return;
    if (m_memory) {
        m_memory->Write(buffer, count);
        return;
    }
    int done = 0;
    while (done < count) {
        const ssize_t n = write(m_fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(m_name);
        }
        done += static_cast<int>(n);
    }
}

int CFile::GetPosition() const
{
    if (!NOBJ_ASSERT(IsOpen()))
        return 0;
    if (m_memory)
        return m_memory->GetPosition();
    const off_t position = lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        Fail(m_name);
    NOBJ_ASSERT(position <= INT_MAX);
    return static_cast<int>(position & 0xFFFFFFFF);
}

int CFile::Seek(int offset, TSeekPosition from)
{
    if (!NOBJ_ASSERT(IsOpen()))
        return 0;
    if (m_memory)
        return m_memory->Seek(offset, from);
    long long base = 0;
    if (from == current)
        base = GetPosition();
    else if (from == end)
        base = GetLength();
    else
        NOBJ_ASSERT(from == begin);
    const long long position = base + offset;
    if (position < 0 || position > INT_MAX)
        ThrowFileException(CFileException::badSeek, m_name);
    if (lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        Fail(m_name);
    return static_cast<int>(position);
}

void CFile::SetLength(int length)
{
    if (!NOBJ_ASSERT(length >= 0 && IsOpen()))
        return;
    if (m_memory) {
        m_memory->SetLength(length);
        return;
    }
    if (ftruncate(m_fd, length) != 0 || lseek(m_fd, length, SEEK_SET) < 0)
        Fail(m_name);
}

int CFile::GetLength() const
{
    if (!NOBJ_ASSERT(IsOpen()))
        return 0;
    if (m_memory)
        return m_memory->GetLength();
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        Fail(m_name);
    NOBJ_ASSERT(st.st_size <= INT_MAX);
    return static_cast<int>(st.st_size & 0xFFFFFFFF);
}

void CFile::Flush()
{
    if (!NOBJ_ASSERT(IsOpen()))
        return;
    if (m_memory) {
        m_memory->Flush();
        return;
    }
    if (fdatasync(m_fd) != 0 && errno != EINVAL)
        Fail(m_name);
}

void CFile::closeDisk(bool report)
{
    const int fd = m_fd;
    m_fd = -1;
    const std::string temp = m_tempPath;
    const std::string target = m_targetPath;
    m_tempPath.clear();
    m_targetPath.clear();
    if (temp.empty()) {
        if (close(fd) != 0 && report && errno != EINTR)
            Fail(m_name);
        return;
    }
    if (!report) {
        close(fd);
        unlink(temp.c_str()); // the old file stays as it was
        return;
    }
    // The new contents must be on disk before they replace the old ones.
    int error = fsync(fd) != 0 ? errno : 0;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        errno = error;
        Fail(m_name);
    }
}

void CFile::Close()
{
    if (m_memory) {
        CSharedMemoryFile* memory = m_memory;
        m_memory = nullptr;
        memory->Close();
        delete memory;
    } else if (m_fd >= 0) {
        closeDisk(true);
    } else {
        return;
    }
    m_name = CUnicodeString();
}

void CFile::Abort()
{
    if (m_memory) {
        m_memory->Abort();
        delete m_memory;
        m_memory = nullptr;
    } else if (m_fd >= 0) {
        closeDisk(false);
    }
    m_name = CUnicodeString();
}

// ---- CTextStream

CTextStream::CTextStream(CBaseFile* file, TFormat format) : m_file(file), m_format(format) {}

void CTextStream::writeHeader()
{
    if (m_headerWritten)
        return;
    m_headerWritten = true;
    if (m_format == unicode && m_file && m_file->GetPosition() == 0)
        m_file->Write("\xFF\xFE", 2);
}

void CTextStream::writeUnicode(const CUnicodeString& text)
{
    const CString bytes = Utf16LE(text, false);
    m_file->Write(bytes.Ptr(), bytes.Length());
}

void CTextStream::writeString(const CUnicodeString& text)
{
    writeHeader();
    if (!m_file) {
        Trace(u"%s", text.Ptr());
    } else if (m_format == unicode) {
        writeUnicode(text);
    } else {
        const CString bytes(text.Ptr(), 0);
        m_file->Write(bytes.Ptr(), bytes.Length());
    }
}

void CTextStream::writeString(const CString& text)
{
    writeHeader();
    if (!m_file)
        Trace(u"%s", text.CreateUnicodeString(0).Ptr());
    else if (m_format == unicode)
        writeUnicode(text.CreateUnicodeString(0));
    else
        m_file->Write(text.Ptr(), text.Length());
}

CTextStream& CTextStream::operator<<(const CUnicodeString& text)
{
    writeString(text);
    return *this;
}

CTextStream& CTextStream::operator<<(const char16_t* text)
{
    writeString(CUnicodeString(text));
    return *this;
}

CTextStream& CTextStream::operator<<(const CString& text)
{
    writeString(text);
    return *this;
}

CTextStream& CTextStream::operator<<(const char* text)
{
    writeString(CString(text));
    return *this;
}

void CTextStream::Flush()
{
    if (m_file)
        m_file->Flush();
}

// ---- whole text files

CUnicodeString ReadTextFile(const CUnicodeString& name, unsigned int codePage)
{
    CFile file(name, ofRead | ofShareRead);
    const int length = file.GetLength();
    unsigned char mark[2] = {0, 0};
    if (length >= 2) {
        file.ReadRecord(mark, 2);
        const bool little = mark[0] == 0xFF && mark[1] == 0xFE;
        const bool big = mark[0] == 0xFE && mark[1] == 0xFF;
        if (little || big) {
            if (length % 2 != 0)
                GenerateCheck(ERR_BAD_TEXT_FILE, file.GetFileName().Ptr());
            const int units = length / 2 - 1;
            CString bytes;
            file.ReadRecord(bytes.GetBuffer(2 * units), 2 * units);
            const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.Ptr());
            CUnicodeString text;
            char16_t* t = text.GetBuffer(units);
            for (int i = 0; i < units; ++i) {
                const char16_t c = little ? static_cast<char16_t>(b[2 * i] | b[2 * i + 1] << 8)
                                          : static_cast<char16_t>(b[2 * i] << 8 | b[2 * i + 1]);
                t[i] = c == 0 ? u' ' : c;
            }
            text.ReleaseBuffer(units);
            file.Close();
            return text;
        }
        file.Seek(0, CBaseFile::begin);
    }
    CString bytes;
    char* p = bytes.GetBuffer(length);
    file.ReadRecord(p, length);
    for (int i = 0; i < length; ++i)
        if (p[i] == 0)
            p[i] = ' ';
    bytes.ReleaseBuffer(length);
    file.Close();
    return bytes.CreateUnicodeString(codePage);
}

void ReadTextFileLines(const CUnicodeString& name, CArray<CUnicodeString>& lines, unsigned int codePage)
{
    lines.DeleteAll();
    const CUnicodeString text = ReadTextFile(name, codePage);
    if (text.IsEmpty())
        return;
    int start = 0;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        if ((c >= 10 && c <= 13) || c == 0x2028 || c == 0x2029) {
            lines.Add(text.Mid(start, i - start));
            if (c == 13 && i + 1 < text.Length() && text[i + 1] == 10)
                ++i;
            start = i + 1;
        }
    }
    lines.Add(text.Mid(start));
}

void WriteTextFile(const CUnicodeString& name, const CUnicodeString& text)
{
    CFile file(name, ofWrite | ofShareRead | ofCreate);
    const CString bytes = Utf16LE(text, true);
    file.Write(bytes.Ptr(), bytes.Length());
    file.Close();
}

// ---- file status

void GetFileStatus(const CUnicodeString& name, CFileStatus& status)
{
    CUnicodeString full = name;
    FileSystem::MakeFullPath(full);
    status.fullName = full;
    const std::string path = NativePath(full);
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        Fail(full);
    struct stat st {};
    st.st_mode = sx.stx_mode;
    const bool born = (sx.stx_mask & STATX_BTIME) != 0;
    status.creationTime = born ? CTime::FromUnixTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                               : CTime::FromUnixTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    status.lastWriteTime = CTime::FromUnixTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    status.lastAccessTime = CTime::FromUnixTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    status.size = static_cast<int64_t>(sx.stx_size);
    status.attributes = FileSystem::AttributesOf(st, full);
}

void SetFileStatus(const CUnicodeString& name, const CFileStatus& status)
{
    const unsigned long current = FileSystem::GetAttributes(name);
    const bool differ = (current & faReadOnly) != (status.attributes & faReadOnly);
    if (differ && (current & faReadOnly))
        FileSystem::SetAttributes(name, status.attributes);
    if (status.lastWriteTime.IsSet() || status.lastAccessTime.IsSet()) {
        struct timespec times[2];
        times[0] = status.lastAccessTime.ToUnixTime();
        times[1] = status.lastWriteTime.ToUnixTime();
        if (!status.lastAccessTime.IsSet())
            times[0].tv_nsec = UTIME_OMIT;
        if (!status.lastWriteTime.IsSet())
            times[1].tv_nsec = UTIME_OMIT;
        if (utimensat(AT_FDCWD, NativePath(name).c_str(), times, 0) != 0)
            Fail(name);
    }
    // Also when no time is given: the attributes alone are a change too.
    if (differ && !(current & faReadOnly))
        FileSystem::SetAttributes(name, status.attributes);
}

} // namespace NObj
