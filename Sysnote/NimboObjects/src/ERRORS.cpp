// The library's exceptions, the functions that raise them, and the last error.

#include "Errors.h"

#include "LibraryState.h"
#include "MessageHandlers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NimboObjects {

MFC_IMPLEMENT_DYNAMIC(CNimboException, Mfc::CException)
MFC_IMPLEMENT_DYNAMIC(CInternalError, Mfc::CException)
MFC_IMPLEMENT_DYNAMIC(CLastErrorException, Mfc::CException)

namespace {

constinit thread_local std::uint32_t t_lastError = 0;

bool CopyOut(const CStringExt& text, char* buffer, unsigned int size)
{
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), size - 1);
        std::memcpy(buffer, text.Ptr(), n);
        buffer[n] = 0;
    }
    return true;
}

CStringExt NimboText(const CMessage& message, const CStringExt& parameter)
{
    if (MessageID(message) != 0)
        return message.GetTextCopy().SubstParam(parameter);
    if (parameter.IsEmpty())
        return message.GetTextCopy();
    return message.GetTextCopy() + " " + parameter;
}

// The system's text for a Windows code: that of the errno it stands for.
CStringExt SystemText(std::uint32_t code)
{
    const int error = Mfc::ErrnoOfWindowsError(static_cast<long>(code));
    if (error == 0)
        return CStringExt();
    char buffer[256];
    return CStringExt(strerror_r(error, buffer, sizeof buffer));
}

CStringExt LastErrorText(std::uint32_t code)
{
    const CStringExt text = SystemText(code);
    if (!text.IsEmpty())
        return text;
    return ERR_UNKNOWN_LAST_ERROR_TEXT.GetTextCopy().SubstParam(CStringExt::Str(code));
}

// Shown instead of thrown: the error box, and the thread's error flag.
void Show(const CStringExt& text)
{
    LibraryMessageBox(text, Mfc::MB_OK | Mfc::MB_ICONHAND | Mfc::MB_SYSTEMMODAL);
    SetErrorFlag();
}

} // namespace

// ---- exceptions

CNimboException::CNimboException(const CMessage* message, const CStringExt& parameter)
    : m_message(message), m_parameter(parameter)
{
}

bool CNimboException::GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext) const
{
    if (helpContext)
        *helpContext = static_cast<unsigned int>(MessageID(*m_message));
    return CopyOut(NimboText(*m_message, m_parameter), buffer, size);
}

CInternalError::CInternalError(const char* file, int line) : m_file(file), m_line(line) {}

CStringExt InternalErrorText(const char* file, int line)
{
    return GetMessageTextOr(MSG_INTERNAL_ERROR, "Internal error!\n\"%0\", %1").SubstParam(CStringExt(file), CStringExt::Str(line));
}

bool CInternalError::GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    return CopyOut(InternalErrorText(m_file, m_line), buffer, size);
}

int CInternalError::ReportError(unsigned int style, unsigned int) const
{
    const unsigned int buttons = Mfc::MB_OKCANCEL | (style & ~0xFu) | Mfc::MB_ICONHAND;
    const int answer = Mfc::GetReportHook()(InternalErrorText(m_file, m_line).View(), buttons, 0);
    if (answer == Mfc::IDCANCEL) {
        // As the run time's abort ends a program: its message, exit code 3.
        std::fputs("\nabnormal program termination\n", stderr);
        std::fflush(stderr);
        std::_Exit(3);
    }
    return answer;
}

CLastErrorException::CLastErrorException(std::uint32_t code) : m_code(code) {}

bool CLastErrorException::GetErrorMessage(char* buffer, unsigned int size, unsigned int* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    return CopyOut(LastErrorText(m_code), buffer, size);
}

// ---- raising

void GenerateInternalError(const char* file, int line)
{
    ApplyStopMode(GetAssertStopMode());
    if (CanThrow())
        throw static_cast<CException*>(new CInternalError(file, line));
    CErrorReportGuard guard(1);
    Show(GetMessageTextOr(MSG_ASSERT, "Assertion Failed: \n%0, %1").SubstParam(CStringExt(file), CStringExt::Str(line)));
}

void GenerateLastErrorException(std::uint32_t code)
{
    ApplyStopMode(GetErrorStopMode());
    if (CanThrow())
        throw static_cast<CException*>(new CLastErrorException(code));
    Show(LastErrorText(code));
}

void GenerateCheckLastError()
{
    GenerateLastErrorException(GetLastError());
}

void GenerateNimboException(const CMessage& message, const char* file, int line)
{
    GenerateNimboException(message, CStringExt(), file, line);
}

void GenerateNimboException(const CMessage& message, const CStringExt& parameter, const char*, int)
{
    ApplyStopMode(GetErrorStopMode());
    if (CanThrow())
        throw static_cast<CException*>(new CNimboException(&message, parameter));
    Show(message.GetTextCopy().SubstParam(parameter));
}

void GenerateNimboException(const CMessage& message, const CUnicodeString& parameter, const char* file, int line)
{
    GenerateNimboException(message, parameter.CreateString(), file, line);
}

// ---- the last error

std::uint32_t GetLastError()
{
    return t_lastError;
}

void SetLastError(std::uint32_t code)
{
    t_lastError = code;
}

std::uint32_t SetLastErrorFromErrno(int error)
{
    t_lastError = static_cast<std::uint32_t>(Mfc::WindowsErrorOfErrno(error));
    return t_lastError;
}

// ---- texts for callers

CStringExt GetExceptionText(const CException* e)
{
    if (!e || e->IsKindOf(MFC_RUNTIME_CLASS(Mfc::CUserException)))
        return CStringExt();
    char buffer[1024];
    if (e->GetErrorMessage(buffer, sizeof buffer))
        return CStringExt(buffer);
    return ERR_UNKNOWN_EXCEPTION.GetTextCopy().SubstParam(CStringExt(e->GetRuntimeClass()->m_lpszClassName));
}

CUnicodeString GetExceptionTextW(const CException* e)
{
    return GetExceptionText(e).UnicodeStrLenient();
}

unsigned int GetExceptionHelpContext(const CException* e)
{
    if (!e || e->IsKindOf(MFC_RUNTIME_CLASS(Mfc::CUserException)))
        return 0;
    unsigned int help = 0;
    return e->GetErrorMessage(nullptr, 0, &help) ? help : 0;
}

void ThrowFileExceptionFromLastError(std::uint32_t code, const CStringExt& path)
{
    Mfc::CFileException::ThrowOsError(static_cast<long>(code), path.View());
}

void ThrowFileExceptionFromErrno(int error, const CStringExt& path)
{
    Mfc::CFileException::ThrowErrno(error, path.View());
}

void ThrowFileException(int cause, const CStringExt& path)
{
    Mfc::ThrowFileException(cause, -1, path.View());
}

} // namespace NimboObjects
