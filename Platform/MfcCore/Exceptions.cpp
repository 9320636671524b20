/*
 * Holds the exceptions' texts, the functions that throw them, and the tables between errno values,
 * Windows error codes and CFileException causes. Exceptions are thrown by pointer and given back
 * through Delete. ReportError gets its text from Text by way of GetErrorMessage and hands it to
 * the report hook. An errno value is first turned into a Windows code and then into a cause, so
 * that one table decides the causes.
 */
#include "MfcCore/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Mfc {

MFC_IMPLEMENT_DYNAMIC(CException, CObject)
MFC_IMPLEMENT_DYNAMIC(CMemoryException, CException)
MFC_IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
MFC_IMPLEMENT_DYNAMIC(CUserException, CException)
MFC_IMPLEMENT_DYNAMIC(CFileException, CException)
MFC_IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Nobody can answer here, so the first button of the style stands for the reply. The text is
// printed with its length because a view need not end in a null character.
int WriteToStderr(std::string_view text, unsigned int style, unsigned int)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    return FirstButton(style);
}

// Null stands for WriteToStderr, which GetReportHook puts in its place.
constinit std::atomic<TReportHook> g_reportHook{nullptr};

// Never destroyed: a block may fail to come even while statics are torn down.
union CStaticMemoryException {
    // A union does not destroy its member, and the empty destructor below leaves it so. Built at
    // compile time, the object needs no heap at the moment when there is none.
    CMemoryException object;
    constexpr CStaticMemoryException() : object(false) {}
    ~CStaticMemoryException() {}
};
constinit CStaticMemoryException g_memoryException;

std::string Quoted(const std::string& fileName)
{
    return fileName.empty() ? std::string("an unnamed file") : "\"" + fileName + "\"";
}

} // namespace

int FirstButton(unsigned int style)
{
    // The low four bits choose the set of buttons, and bits above them, such as those for an icon,
    // must not matter: 0x34 is looked up as 4. A set not listed gives IDOK.
    switch (style & 0xF) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

void SetReportHook(TReportHook hook)
{
    g_reportHook.store(hook);
}

TReportHook GetReportHook()
{
    const TReportHook hook = g_reportHook.load();
    return hook ? hook : WriteToStderr;
}

// ---- CException

void CException::Delete()
{
    // Handlers call this instead of delete, since an object without the flag, such as a static
    // one, must survive. With the flag set, the object is gone afterwards.
    if (m_bAutoDelete)
        delete this;
}

bool CException::CopyText(const std::string& text, char* buffer, unsigned int size)
{
    // The result says whether there is a text, not whether it fitted: a null buffer or size 0
    // still gives true. With size 4, "Out of memory." is cut to "Out" and the closing null.
    if (text.empty())
        return false;
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return true;
}

bool CException::GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    return CopyText(Text(), buffer, size);
}

int CException::ReportError(unsigned int style, unsigned int messageId) const
{
    char text[1024];
    unsigned int help = 0;
    if (!GetErrorMessage(text, sizeof text, &help))
        std::snprintf(text, sizeof text, "%s", "An unknown error has occurred.");
    // A help context set by GetErrorMessage goes before the caller's messageId, which is used only
    // when the context is 0.
    return GetReportHook()(text, style, help ? help : messageId);
}

std::string CMemoryException::Text() const
{
    return "Out of memory.";
}

std::string CNotSupportedException::Text() const
{
    return "The operation is not supported.";
}

CMemoryException* TheMemoryException()
{
    return &g_memoryException.object;
}

void ThrowMemoryException()
{
    // The type thrown is CException*, so a handler for a pointer to a derived class does not
    // match; catch CException* and look at the object. The same holds for the other throwing
    // functions here.
    throw static_cast<CException*>(TheMemoryException());
}

void ThrowNotSupportedException()
{
    // The object is on the heap and passes to whoever catches it, who ends its life with Delete.
    throw static_cast<CException*>(new CNotSupportedException);
}

void ThrowUserException()
{
    throw static_cast<CException*>(new CUserException);
}

// ---- CFileException

CFileException::CFileException(int cause, long osError, std::string_view fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

// Many codes share one cause: 5 and 80 both become accessDenied. The cause alone therefore does
// not lead back to the code, which is why the exception keeps both.
int CFileException::OsErrorToException(long osError)
{
    switch (osError) {
    case 0:
        return none;
    case 2: // file not found
        return fileNotFound;
    case 3: // path not found
    case 15: // invalid drive
    case 53: // bad network path
    case 123: // invalid name
    case 161: // bad path name
    case 206: // name too long
        return badPath;
    case 4:
        return tooManyOpenFiles;
    case 5: // access denied
    case 19: // write protected
    case 80: // file exists
    case 145: // folder not empty
    case 183: // already exists
        return accessDenied;
    case 6: // invalid handle
        return invalidFile;
    case 16:
        return removeCurrentDir;
    case 18: // no more files
    case 82: // cannot make
        return directoryFull;
    case 25: // seek
    case 131: // negative seek
        return badSeek;
    case 21: // not ready
    case 23: // CRC
    case 29: // write fault
    case 30: // read fault
    case 1117: // I/O device
        return hardIO;
    case 32:
        return sharingViolation;
    case 33:
        return lockViolation;
    case 39: // handle disk full
    case 112: // disk full
        return diskFull;
    case 38: // handle EOF
        return endOfFile;
    default:
        return genericException;
    }
}

// Folds kinds of failure together: EACCES, EPERM, EROFS and EISDIR all give 5. Some results, such
// as 8, 17, 87, 170 and the default 31, have no case in OsErrorToException and end as
// genericException.
long WindowsErrorOfErrno(int error)
{
    switch (error) {
    case 0:
        return 0;
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case EBADF:
        return 6;
    case ENOMEM:
        return 8;
    case EXDEV:
        return 17;
    case ESPIPE:
        return 25;
    case ETXTBSY:
    case EWOULDBLOCK:
        return 32;
    case EEXIST:
        return 80;
    case EINVAL:
        return 87;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 112;
    case ENOTEMPTY:
        return 145;
    case EBUSY:
        return 170;
    case ENAMETOOLONG:
        return 206;
    case EIO:
        return 1117;
    default:
        return 31; // a device attached to the system is not functioning
    }
}

// Goes back to one errno value per code, so a round trip can change it: EPERM becomes 5 and then
// EACCES. The result 0 also stands for a code without an entry, so it does not mean success.
int ErrnoOfWindowsError(long code)
{
    switch (code) {
    case 2:
        return ENOENT;
    case 3:
        return ENOTDIR;
    case 4:
        return EMFILE;
    case 5:
        return EACCES;
    case 6:
        return EBADF;
    case 8:
        return ENOMEM;
    case 17:
        return EXDEV;
    case 25:
        return ESPIPE;
    case 32:
        return ETXTBSY;
    case 80:
        return EEXIST;
    case 87:
        return EINVAL;
    case 112:
        return ENOSPC;
    case 145:
        return ENOTEMPTY;
    case 170:
        return EBUSY;
    case 206:
        return ENAMETOOLONG;
    case 1117:
        return EIO;
    default:
        return 0;
    }
}

int CFileException::ErrnoToException(int error)
{
    // For example, ENOSPC becomes 112 and then diskFull.
    return OsErrorToException(WindowsErrorOfErrno(error));
}

void CFileException::ThrowOsError(long osError, std::string_view fileName)
{
    throw static_cast<CException*>(new CFileException(OsErrorToException(osError), osError, fileName));
}

void CFileException::ThrowErrno(int error, std::string_view fileName)
{
    // Only the cause is kept, with -1 as the system error. To keep the code as well, convert with
    // WindowsErrorOfErrno and call ThrowOsError, as CFile does.
    throw static_cast<CException*>(new CFileException(ErrnoToException(error), -1, fileName));
}

std::string CFileException::Text() const
{
    const std::string file = Quoted(m_strFileName);
    // The causes none and genericException have no case of their own and take the default
    // sentence.
    switch (m_cause) {
    case fileNotFound:
        return "The file " + file + " was not found.";
    case badPath:
        return "The path of " + file + " does not exist or is not valid.";
    case tooManyOpenFiles:
        return "Too many files are open to open " + file + ".";
    case accessDenied:
        return "Access to " + file + " was denied.";
    case invalidFile:
        return file + " is not a usable file.";
    case removeCurrentDir:
        return file + " is the current folder and cannot be removed.";
    case directoryFull:
        return "There is no room for " + file + " in its folder.";
    case badSeek:
        return "A position beyond the limits of " + file + " was asked for.";
    case hardIO:
        return "A hardware error occurred while " + file + " was accessed.";
    case sharingViolation:
        return file + " is in use.";
    case lockViolation:
        return "A part of " + file + " is locked.";
    case diskFull:
        return "The disk is full: " + file + " cannot be written.";
    case endOfFile:
        return "The end of " + file + " was reached before the data expected.";
    default:
        return "An error occurred while " + file + " was accessed.";
    }
}

void ThrowFileException(int cause, long osError, std::string_view fileName)
{
    throw static_cast<CException*>(new CFileException(cause, osError, fileName));
}

// ---- CArchiveException

CArchiveException::CArchiveException(int cause, std::string_view fileName) : m_cause(cause), m_strFileName(fileName)
{
}

std::string CArchiveException::Text() const
{
    const std::string file = Quoted(m_strFileName);
    switch (m_cause) {
    case readOnly:
        return "The archive of " + file + " is open for reading and cannot be written.";
    case endOfFile:
        return "The archive of " + file + " ended before the data expected.";
    case writeOnly:
        return "The archive of " + file + " is open for writing and cannot be read.";
    // The three causes share a sentence; a handler that must tell them apart has to look at
    // m_cause.
    case badIndex:
    case badClass:
    case badSchema:
        return "The archive of " + file + " holds data of an unexpected form.";
    case bufferFull:
        return "The buffer of the archive of " + file + " is full.";
    default:
        return "An error occurred in the archive of " + file + ".";
    }
}

void ThrowArchiveException(int cause, std::string_view fileName)
{
    throw static_cast<CException*>(new CArchiveException(cause, fileName));
}

} // namespace Mfc
