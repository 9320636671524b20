/*
 * Gives a file descriptor the behaviour of a Windows file: share modes, a read-only attribute,
 * range locks, and errors as Windows codes with a cause. A regular file opened to be created and
 * truncated is written into a temporary file beside the target; Close syncs it and renames it over
 * the target, while Abort, or a destructor run by an exception, removes it and leaves the old file
 * alone. Other files are opened and changed in place. A non-empty m_tempPath tells closeDisk which
 * of the two ways applies.
 */
#include "MfcCore/File.h"

#include "MfcCore/Dump.h"
#include "MfcCore/Path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mfc {

MFC_IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

bool IsReadOnlyMode(mode_t mode)
{
    // Only the owner's write bit counts: mode 0464 is read-only here although the group may write.
    // Folders never count as read-only.
    return !S_ISDIR(mode) && (mode & S_IWUSR) == 0;
}

// An 8-bit name made full against the current folder.
std::string FullName(std::string_view name)
{
    // The native form only decides whether the name is already full; the result keeps the caller's
    // spelling. If the current folder cannot be found, the name stays as it was.
    const std::string native = NativePath(name);
    if (native.empty() || native[0] == '/')
        return std::string(name);
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder))
        return std::string(name);
    return FromNativePath(folder) + "/" + std::string(name);
}

std::string FileNamePart(const std::string& path)
{
    // Both kinds of slash separate, and a path that ends in one gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside path, made with O_EXCL so that nobody else's file is
// taken; the system applies the umask to 0666 as for any new file.
int CreateBeside(const std::string& path, std::string& temp)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the folder is then empty and the
    // name is the whole path.
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'x');
        // The - 1 leaves out the closing null of the array, so only its 62 visible characters are
        // drawn.
        for (char& c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        // "/tmp/a.txt" gives a name like "/tmp/.a.txt.k3Xb9Q". It must lie in the target's own
        // folder, because rename cannot cross file systems.
        temp = folder + "." + name + "." + suffix;
        const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other failures go back at once with
        // errno intact for the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool Fail(CFileException* error, int cause, long osError, std::string_view name)
{
    // Callers that want no details pass null. The result is always false, so that a caller can
    // fail and return in one statement.
    if (error) {
        error->m_cause = cause;
        error->m_lOsError = osError;
        error->m_strFileName = std::string(name);
    }
    return false;
}

bool FailErrno(CFileException* error, int errnoValue, std::string_view name)
{
    const long code = WindowsErrorOfErrno(errnoValue);
    return Fail(error, CFileException::OsErrorToException(code), code, name);
}

} // namespace

CFile::CFile() = default;

CFile::CFile(int descriptor) : m_hFile(descriptor) {}

CFile::CFile(std::string_view fileName, unsigned int openFlags)
{
    // A local object that only collects the details; what is thrown is a new one on the heap,
    // which the catcher can release with Delete.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        ThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile == hFileNull || !m_bCloseOnDelete)
        return;
    // Compared with the count taken in Open, so a file opened during the unwinding of some earlier
    // exception is still closed in the normal way.
    if (std::uncaught_exceptions() > m_uncaught) {
        Abort(); // a half-written file must not replace the old one
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
}

void CFile::ThrowErrno(int error) const
{
    CFileException::ThrowOsError(WindowsErrorOfErrno(error), m_strFileName);
}

std::string CFile::GetFileName() const
{
    return FileNamePart(m_strFileName);
}

std::string CFile::GetFileTitle() const
{
    const std::string name = GetFileName();
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" gives "a.tar". A name whose only dot comes first, such
    // as ".profile", is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string CFile::GetFilePath() const
{
    return m_strFileName;
}

void CFile::SetFilePath(std::string_view path)
{
    m_strFileName = std::string(path);
}

bool CFile::Open(std::string_view fileName, unsigned int openFlags, CFileException* error)
{
    // An object that already has a file refuses, and that file stays open and unchanged.
    if (m_hFile != hFileNull)
        return Fail(error, CFileException::genericException, -1, fileName);
    m_uncaught = std::uncaught_exceptions();
    // Kept as a full name, so that a later change of the current folder does not make GetStatus
    // look elsewhere.
    m_strFileName = FullName(fileName);
    if (!openDisk(m_strFileName, openFlags, error)) {
        m_strFileName.clear();
        return false;
    }
    m_bCloseOnDelete = true;
    return true;
}

bool CFile::openDisk(std::string_view fileName, unsigned int openFlags, CFileException* error)
{
    int access = O_RDONLY;
    if ((openFlags & 3) == modeWrite)
        access = O_WRONLY;
    else if ((openFlags & 3) == modeReadWrite)
        access = O_RDWR;
    const unsigned int share = openFlags & 0x70;
    // Covers both shareExclusive and no share flag at all, which is 0. The other modes take a
    // shared lock.
    const bool exclusive = share <= shareExclusive;
    const bool create = (openFlags & modeCreate) != 0;
    const bool truncate = create && !(openFlags & modeNoTruncate);
    // Truncating changes the file even when the access asked for is reading, so it counts as
    // writing.
    const bool writes = access != O_RDONLY || truncate;

    std::string path = NativePath(fileName);
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    // Only a regular file is created whole; a device is written in place.
    const bool whole = truncate && (!existed || S_ISREG(st.st_mode));
    if (existed && S_ISDIR(st.st_mode))
        return Fail(error, CFileException::accessDenied, 5, fileName);
    // A read-only file refuses writing, whoever asks.
    if (existed && writes && S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode))
        return Fail(error, CFileException::accessDenied, 5, fileName);

    int fd;
    if (whole) {
        if (existed) {
            // Someone holding the old file exclusively keeps it.
            const int old = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (old >= 0) {
                // A shared lock can be refused only by an exclusive holder. One that is granted
                // goes away with the close that follows.
                const bool held = flock(old, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                close(old);
                if (held)
                    return Fail(error, CFileException::sharingViolation, 32, fileName);
            }
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved))
                path = resolved; // replace the file a link points to, not the link
        }
        std::string temp;
        fd = CreateBeside(path, temp);
        // The call creates the file itself, so ENOENT here means that the folder is missing: it is
        // reported as a bad path, 3, not as a missing file, 2.
        if (fd < 0)
            return errno == ENOENT ? Fail(error, CFileException::badPath, 3, fileName) : FailErrno(error, errno, fileName);
        // The rename will put this new file in the old one's place, so it takes over the old
        // permissions, which the umask would otherwise decide.
        if (existed && fchmod(fd, st.st_mode & 07777) != 0) {
            // Saved first, because close and unlink can change errno.
            const int failure = errno;
            close(fd);
            unlink(temp.c_str());
            return FailErrno(error, failure, fileName);
        }
        m_tempPath = temp;
        m_targetPath = path;
    } else {
        // O_NONBLOCK keeps the open from waiting for the other end of a FIFO. Truncation on this
        // branch only concerns something that exists and is not a regular file.
        fd = open(path.c_str(), access | (create ? O_CREAT : 0) | (truncate ? O_TRUNC : 0) | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0) {
            if (errno == ENOENT && create)
                return Fail(error, CFileException::badPath, 3, fileName);
            return FailErrno(error, errno, fileName);
        }
        // Looks at what was actually opened, not at the path, and turns away pipes, sockets and
        // folders.
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || S_ISFIFO(opened.st_mode) || S_ISSOCK(opened.st_mode) || S_ISDIR(opened.st_mode)) {
            close(fd);
            return Fail(error, CFileException::accessDenied, 5, fileName);
        }
        // The flag was wanted for the open only; left on, it could make later reads and writes on
        // a device fail with EAGAIN.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int failure = errno;
        close(fd);
        if (!m_tempPath.empty())
            unlink(m_tempPath.c_str());
        // Both paths must be emptied, or closing a file opened in place later would be taken for a
        // replacement.
        m_tempPath.clear();
        m_targetPath.clear();
        if (failure == EWOULDBLOCK)
            return Fail(error, CFileException::sharingViolation, 32, fileName);
        return FailErrno(error, failure, fileName);
    }
    m_hFile = fd;
    return true;
}

// The new descriptor shares the position and the flock with this one, so a seek or read through
// either moves both, and the lock lasts until both are closed. The copy gets no temporary path, so
// closing it never renames or removes anything; that stays with the original. The caller owns the
// copy.
CFile* CFile::Duplicate() const
{
    if (m_hFile == hFileNull)
        ThrowFileException(CFileException::invalidFile, 6, m_strFileName);
    const int fd = fcntl(m_hFile, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowErrno(errno);
    auto* copy = new CFile(fd);
    copy->m_bCloseOnDelete = true;
    copy->m_strFileName = m_strFileName;
    return copy;
}

std::uint64_t CFile::GetPosition() const
{
    const off_t position = lseek(m_hFile, 0, SEEK_CUR);
    if (position < 0)
        ThrowErrno(errno);
    return static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::Seek(std::int64_t offset, unsigned int from)
{
    // Any value other than current and end counts from the beginning.
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    const off_t position = lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (position < 0) {
        // Handled apart because the table would turn EINVAL into 87 and so into a generic cause,
        // while here it means a position before the start of the file.
        if (errno == EINVAL)
            ThrowFileException(CFileException::badSeek, 131, m_strFileName);
        ThrowErrno(errno);
    }
    return static_cast<std::uint64_t>(position);
}

void CFile::SetLength(std::uint64_t length)
{
    // The position does not move, and bytes gained by lengthening read as zero.
    if (ftruncate(m_hFile, static_cast<off_t>(length)) != 0)
        ThrowErrno(errno);
}

std::uint64_t CFile::GetLength() const
{
    struct stat st {};
    if (fstat(m_hFile, &st) != 0)
        ThrowErrno(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

unsigned int CFile::Read(void* buffer, unsigned int count)
{
    unsigned int done = 0;
    // One read may deliver less than asked for, so the loop goes on until the count is full or the
    // file ends. A short result therefore means the end of the file.
    while (done < count) {
        const ssize_t n = read(m_hFile, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<unsigned int>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, unsigned int count)
{
    unsigned int done = 0;
    while (done < count) {
        const ssize_t n = write(m_hFile, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EBADF also comes from writing to a descriptor opened for reading only; it is
            // reported as access denied rather than as an invalid file.
            ThrowErrno(errno == EBADF ? EACCES : errno);
        }
        done += static_cast<unsigned int>(n);
    }
}

// Open-file-description locks: they hold against every other open of the
// file, this process's included, as the Windows range locks do. A file open
// only for reading can hold a shared lock only: it keeps out the locks of
// writers, not those of other readers.
void CFile::LockRange(std::uint64_t position, std::uint64_t count)
{
    // Must be zeroed: these locks require l_pid to be 0.
    struct flock lock {};
    lock.l_type = (fcntl(m_hFile, F_GETFL) & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(position);
    // A count of 0 locks from the position to the end of the file, however far it grows.
    lock.l_len = static_cast<off_t>(count);
    if (fcntl(m_hFile, F_OFD_SETLK, &lock) != 0) {
        // Thrown directly as 33, a lock violation; the table would make EAGAIN, which is
        // EWOULDBLOCK on Linux, a sharing violation, 32.
        if (errno == EAGAIN || errno == EACCES)
            ThrowFileException(CFileException::lockViolation, 33, m_strFileName);
        ThrowErrno(errno);
    }
}

void CFile::UnlockRange(std::uint64_t position, std::uint64_t count)
{
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(position);
    lock.l_len = static_cast<off_t>(count);
    if (fcntl(m_hFile, F_OFD_SETLK, &lock) != 0)
        ThrowErrno(errno);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // EINVAL and EROFS mean that this kind of file cannot be synced, which is no loss of data. For
    // a file being replaced, this syncs the temporary file; the target changes only at Close.
    if (fdatasync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

// With report the file is completed and failures are thrown; without it a replacement is discarded
// and errors are ignored.
void CFile::closeDisk(bool report)
{
    // The state is copied and cleared before anything can fail, so an exception leaves the object
    // closed and the destructor does not close the descriptor a second time.
    const int fd = m_hFile;
    const std::string temp = m_tempPath;
    const std::string target = m_targetPath;
    const std::string name = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = false;
    m_strFileName.clear();
    m_tempPath.clear();
    m_targetPath.clear();
    if (temp.empty()) {
        // Linux has released the descriptor even when close gives EINTR, so that is neither an
        // error nor a reason to try again.
        if (close(fd) != 0 && report && errno != EINTR)
            CFileException::ThrowOsError(WindowsErrorOfErrno(errno), name);
        return;
    }
    if (!report) {
        close(fd);
        unlink(temp.c_str()); // the old file stays as it was
        return;
    }
    // The new contents must be on disk before they replace the old ones.
    int error = fsync(fd) != 0 ? errno : 0;
    // The descriptor is closed whether or not the sync worked, and the first error is the one
    // kept. The rename below runs only if both succeeded.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        // After any failure the target still has its old contents, and only the temporary file has
        // to go.
        unlink(temp.c_str());
        CFileException::ThrowOsError(WindowsErrorOfErrno(error), name);
    }
}

void CFile::Close()
{
    // Closing an object without a file is allowed and does no more than clear the fields below.
    if (m_hFile != hFileNull)
        closeDisk(true);
    m_bCloseOnDelete = false;
    m_strFileName.clear();
}

void CFile::Abort()
{
    // Only a replacement can be undone; what was written to a file opened in place stays written.
    if (m_hFile != hFileNull)
        closeDisk(false);
    m_bCloseOnDelete = false;
    m_strFileName.clear();
}

unsigned int CFile::GetBufferPtr(unsigned int, unsigned int, void**, void**)
{
    return 0;
}

bool CFile::GetStatus(CFileStatus& status) const
{
    // Works by name, not by descriptor: while a replacement is being written, it describes the
    // file still at the target, not the new contents.
    if (m_strFileName.empty())
        return false;
    return GetStatus(m_strFileName, status);
}

bool CFile::GetStatus(std::string_view fileName, CFileStatus& status)
{
    const std::string path = NativePath(fileName);
    struct statx sx {};
    if (path.empty() || statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    // Not every file system records a birth time; without one, the time of the last status change
    // stands in.
    status.m_ctime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    status.m_mtime = sx.stx_mtime.tv_sec;
    status.m_atime = sx.stx_atime.tv_sec;
    status.m_size = sx.stx_size;
    std::uint8_t attributes = 0;
    if (S_ISDIR(sx.stx_mode))
        attributes |= directory;
    if (IsReadOnlyMode(sx.stx_mode))
        attributes |= readOnly;
    const std::string name = FileNamePart(path);
    // A leading dot makes a file hidden, except in "." and "..", which are folder references.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= hidden;
    status.m_attribute = attributes;
    status.m_szFullName = FullName(fileName);
    return true;
}

void CFile::SetStatus(std::string_view fileName, const CFileStatus& status)
{
    const std::string path = NativePath(fileName);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        CFileException::ThrowOsError(WindowsErrorOfErrno(errno), fileName);
    auto setMode = [&](bool makeReadOnly) {
        // Leaves folders alone, as well as files that are already in the wanted state.
        if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode) == makeReadOnly)
            return;
        mode_t mode = st.st_mode & 07777;
        // Removing takes all three write bits, giving back only the owner's: 0664 becomes 0444 and
        // then 0644.
        if (makeReadOnly)
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        else
            mode |= S_IWUSR;
        if (chmod(path.c_str(), mode) != 0)
            CFileException::ThrowOsError(WindowsErrorOfErrno(errno), fileName);
    };
    const bool wantReadOnly = (status.m_attribute & readOnly) != 0;
    // A read-only file takes new times only once it is writable again.
    if (!wantReadOnly)
        setMode(false);
    if (status.m_mtime != 0 || status.m_atime != 0) {
        // The system expects the access time first, then the modification time. A 0 in the status
        // means "leave as it is", and UTIME_OMIT says that for one of the two.
        struct timespec times[2] = {};
        times[0].tv_sec = status.m_atime;
        times[1].tv_sec = status.m_mtime;
        if (status.m_atime == 0)
            times[0].tv_nsec = UTIME_OMIT;
        if (status.m_mtime == 0)
            times[1].tv_nsec = UTIME_OMIT;
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            CFileException::ThrowOsError(WindowsErrorOfErrno(errno), fileName);
    }
    if (wantReadOnly)
        setMode(true);
}

void CFile::Remove(std::string_view fileName)
{
    // Removes a symbolic link itself, not the file it points to. A folder is refused as access
    // denied.
    if (unlink(NativePath(fileName).c_str()) != 0)
        CFileException::ThrowOsError(WindowsErrorOfErrno(errno == EISDIR ? EACCES : errno), fileName);
}

// As on Windows, an existing file of the new name is not replaced.
void CFile::Rename(std::string_view oldName, std::string_view newName)
{
    const std::string from = NativePath(oldName);
    const std::string to = NativePath(newName);
    // The flag makes check and rename one step, so a file that appears in between cannot be
    // overwritten.
    int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
        // A file system without the flag: look first.
        struct stat st {};
        // lstat also finds a link whose target is missing, which would be replaced too. Setting
        // errno while result stays non-zero lets the common check below report EEXIST, as code 80.
        if (lstat(to.c_str(), &st) == 0)
            errno = EEXIST;
        else
            result = rename(from.c_str(), to.c_str());
    }
    if (result != 0)
        CFileException::ThrowOsError(WindowsErrorOfErrno(errno), oldName);
}

} // namespace Mfc
