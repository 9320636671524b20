// The window library's exceptions. They are thrown as pointers; the catcher
// calls Delete, which frees what was made with new and leaves the one static
// memory exception alone.
#pragma once

#include "MfcCore/Object.h"

#include <string>
#include <string_view>

namespace Mfc {

// Message-box styles and answers, as the window system numbers them.
enum : unsigned int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The first button of a style's button set: what a report without a user answers.
int FirstButton(unsigned int style);

// Where ReportError shows its text. The default writes it to stderr and
// answers the first button; the window layer sets a message box.
using TReportHook = int (*)(std::string_view text, unsigned int style, unsigned int helpContext);
void SetReportHook(TReportHook hook); // null puts the default back
TReportHook GetReportHook();

class CException : public CObject {
    MFC_DECLARE_DYNAMIC(CException)
public:
    constexpr explicit CException(bool autoDelete = true) : m_bAutoDelete(autoDelete) {}

    // Frees an exception made with new; a static one stays.
    void Delete();

    // Copies at most size - 1 bytes of the text and a terminator; false when
    // there is no text. helpContext, when given, receives 0 unless the
    // exception has a help context of its own.
    virtual bool GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext = nullptr) const;
    // Shows the text (or the fallback when there is none) through the report hook.
    virtual int ReportError(unsigned int style = MB_OK, unsigned int messageId = 0) const;

protected:
    // The exception's text for GetErrorMessage; empty for none.
    virtual std::string Text() const { return {}; }
    static bool CopyText(const std::string& text, char* buffer, unsigned int size);

private:
    bool m_bAutoDelete;
};

class CMemoryException : public CException {
    MFC_DECLARE_DYNAMIC(CMemoryException)
public:
    constexpr explicit CMemoryException(bool autoDelete = true) : CException(autoDelete) {}

protected:
    std::string Text() const override;
};

class CNotSupportedException : public CException {
    MFC_DECLARE_DYNAMIC(CNotSupportedException)
protected:
    std::string Text() const override;
};

// An error already told to the user: it has no text of its own.
class CUserException : public CException {
    MFC_DECLARE_DYNAMIC(CUserException)
};

// The one memory exception of the process: it exists before anything
// allocates and is never destroyed, so it can be thrown when memory is out.
[[noreturn]] void ThrowMemoryException();
CMemoryException* TheMemoryException();
[[noreturn]] void ThrowNotSupportedException();
[[noreturn]] void ThrowUserException();

class CFileException : public CException {
    MFC_DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, long osError = -1, std::string_view fileName = {});

    int m_cause;
    long m_lOsError; // the Windows error code, -1 when there is none
    std::string m_strFileName;

    // Causes from a Windows error code and from errno.
    static int OsErrorToException(long osError);
    static int ErrnoToException(int error);
    // Throws with the cause of a Windows code (kept as the OS error).
    [[noreturn]] static void ThrowOsError(long osError, std::string_view fileName = {});
    // Throws with the cause of errno; the OS error is -1.
    [[noreturn]] static void ThrowErrno(int error, std::string_view fileName = {});

protected:
    std::string Text() const override;
};

[[noreturn]] void ThrowFileException(int cause, long osError = -1, std::string_view fileName = {});

class CArchiveException : public CException {
    MFC_DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
        bufferFull = 9,
    };

    explicit CArchiveException(int cause = none, std::string_view fileName = {});

    int m_cause;
    std::string m_strFileName;

protected:
    std::string Text() const override;
};

[[noreturn]] void ThrowArchiveException(int cause, std::string_view fileName = {});

// The Windows error code that stands for an errno value, and the errno that
// a Windows code stands for (0 for a code of no errno).
long WindowsErrorOfErrno(int error);
int ErrnoOfWindowsError(long code);

} // namespace Mfc
