#include "PDFInputFile.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "MemoryFile.h"
#include "String.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CPDFInputFile::CPDFInputFile(const NObj::CUnicodeString& path) : m_path(path)
{
    NObj::CUnicodeString name = path;
    name.Trim();
    if (NObj::CMemoryFilesTable::Instance().Exists(name)) {
        m_memoryFile = std::make_unique<NObj::CFile>(name, NObj::ofRead | NObj::ofShareRead);
        m_length = m_memoryFile->GetLength();
        return;
    }
    NObj::FileSystem::MakeFullPath(name);
    const NObj::CString native(name.Ptr(), 65001);
    const int fd = open(native.Ptr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        NObj::ThrowFileExceptionFromErrno(errno, name);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        NObj::ThrowFileException(NObj::CFileException::accessDenied, name);
    }
    // A shared lock: other readers may come, the foundation's writers may not.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            NObj::ThrowFileException(NObj::CFileException::sharingViolation, name);
        NObj::ThrowFileExceptionFromErrno(error, name);
    }
    m_fd = fd;
    m_length = st.st_size;
}

CPDFInputFile::~CPDFInputFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CPDFInputFile::ReadAt(int64_t offset, uint8_t* data, int count)
{
    if (offset < 0 || count < 0 || offset > m_length - count)
        return false;
    if (m_memoryFile) {
        m_memoryFile->Seek(static_cast<int>(offset), NObj::CBaseFile::begin);
        return m_memoryFile->Read(data, count) == count;
    }
    int done = 0;
    while (done < count) {
        const ssize_t n = pread(m_fd, data + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            NObj::ThrowFileExceptionFromErrno(errno, m_path);
        if (n == 0)
            return false;
        done += static_cast<int>(n);
    }
    return true;
}
