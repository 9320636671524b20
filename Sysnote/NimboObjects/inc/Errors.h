// The library's exceptions and the functions that raise them. Exceptions
// are thrown as pointers to the window library's CException; the catcher
// calls Delete. File errors are the window library's CFileException.
#pragma once

#include "Messages.h"
#include "StringExt.h"
#include "UnicodeString.h"

#include "MfcCore/Exceptions.h"

#include <cstdint>

namespace NimboObjects {

using Mfc::CException;
using Mfc::CFileException;

// An error by message identifier, with one parameter for "%0".
class CNimboException : public CException {
    MFC_DECLARE_DYNAMIC(CNimboException)
public:
    CNimboException(const CMessage* message, const CStringExt& parameter);
    bool GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext = nullptr) const override;
    const CMessage* Message() const { return m_message; }
    const CStringExt& Parameter() const { return m_parameter; }

private:
    const CMessage* m_message;
    CStringExt m_parameter;
};

// A broken assumption, with the source file and line where it was found.
class CInternalError : public CException {
    MFC_DECLARE_DYNAMIC(CInternalError)
public:
    CInternalError(const char* file, int line);
    bool GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext = nullptr) const override;
    // The error box with OK and Cancel; Cancel ends the program with exit code 3.
    int ReportError(unsigned int style = Mfc::MB_OK, unsigned int messageId = 0) const override;
    const char* File() const { return m_file; }
    int Line() const { return m_line; }

private:
    const char* m_file;
    int m_line;
    CStringExt m_extra;
};

// A Windows error code with the system's text for it.
class CLastErrorException : public CException {
    MFC_DECLARE_DYNAMIC(CLastErrorException)
public:
    explicit CLastErrorException(std::uint32_t code);
    bool GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext = nullptr) const override;
    std::uint32_t Code() const { return m_code; }

private:
    std::uint32_t m_code;
};

// Each raiser stops as the stop mode says, then throws when the library may
// throw on this thread, else shows the text and sets the thread's error flag.
void GenerateInternalError(const char* file, int line);
void GenerateLastErrorException(std::uint32_t code);
void GenerateCheckLastError();
void GenerateNimboException(const CMessage& message, const char* file, int line);
void GenerateNimboException(const CMessage& message, const CStringExt& parameter, const char* file, int line);
void GenerateNimboException(const CMessage& message, const CUnicodeString& parameter, const char* file, int line);

// The text of an internal error or a message, as raised or shown.
CStringExt InternalErrorText(const char* file, int line);

// The last error of the calling thread: a Windows code, as every system
// call of the library leaves it.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// The code of errno, left as the last error, and the code itself.
std::uint32_t SetLastErrorFromErrno(int error);

// Empty for a user exception; else the exception's text, or
// ERR_UNKNOWN_EXCEPTION with the exception's class name.
CStringExt GetExceptionText(const CException* e);
CUnicodeString GetExceptionTextW(const CException* e);
unsigned int GetExceptionHelpContext(const CException* e);

// File exceptions of the library: from the last Windows code (kept as the
// OS error), from errno (OS error -1), or with a cause given (OS error -1).
[[noreturn]] void ThrowFileExceptionFromLastError(std::uint32_t code, const CStringExt& path);
[[noreturn]] void ThrowFileExceptionFromErrno(int error, const CStringExt& path);
[[noreturn]] void ThrowFileException(int cause, const CStringExt& path);
// Runs body; a file exception from inside gets path as its file name.
template <class Body>
decltype(auto) WithFilePath(const CStringExt& path, Body body)
{
    try {
        return body();
    } catch (CException* e) {
        if (auto* file = dynamic_cast<CFileException*>(e))
            file->m_strFileName = std::string(path.View());
        throw;
    }
}

} // namespace NimboObjects

// A broken assumption: raised with this file's name and line. As an
// expression it is whether the condition held, for code that goes on after
// an error that was shown instead of thrown.
#define NIMBO_INTERNAL_ERROR() ::NimboObjects::GenerateInternalError(__FILE_NAME__, __LINE__)
#define NIMBO_ASSERT(condition) ((condition) ? true : (NIMBO_INTERNAL_ERROR(), false))
#define NIMBO_RAISE(message) ::NimboObjects::GenerateNimboException(message, __FILE_NAME__, __LINE__)
#define NIMBO_RAISE_WITH(message, parameter)                                                                           \
    ::NimboObjects::GenerateNimboException(message, parameter, __FILE_NAME__, __LINE__)
