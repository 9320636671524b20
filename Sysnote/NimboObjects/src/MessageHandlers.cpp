// The four message handlers, the choice of the default one, installation per
// process or per thread, and the guard against reporting while reporting.

#include "MessageHandlers.h"

#include "FileExt.h"
#include "FileSystem.h"
#include "LibraryState.h"
#include "MessageBoxExt.h"
#include "Messages.h"
#include "ThreadValue.h"
#include "VersionInfo.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace NimboObjects {

namespace {

struct CDefaultAnswer {
    unsigned int buttons;
    int eventType;
    int results[3];
};

const CDefaultAnswer g_answers[] = {
    {Mfc::MB_OK, EVENTLOG_INFORMATION_TYPE, {Mfc::IDOK, Mfc::IDOK, Mfc::IDOK}},
    {Mfc::MB_OKCANCEL, EVENTLOG_WARNING_TYPE, {Mfc::IDOK, Mfc::IDCANCEL, Mfc::IDOK}},
    {Mfc::MB_YESNO, EVENTLOG_INFORMATION_TYPE, {Mfc::IDYES, Mfc::IDNO, Mfc::IDYES}},
    {Mfc::MB_YESNOCANCEL, EVENTLOG_INFORMATION_TYPE, {Mfc::IDYES, Mfc::IDNO, Mfc::IDCANCEL}},
    {Mfc::MB_RETRYCANCEL, EVENTLOG_ERROR_TYPE, {Mfc::IDRETRY, Mfc::IDCANCEL, Mfc::IDRETRY}},
    {Mfc::MB_ABORTRETRYIGNORE, EVENTLOG_ERROR_TYPE, {Mfc::IDABORT, Mfc::IDRETRY, Mfc::IDIGNORE}},
};

const CDefaultAnswer* AnswerOf(unsigned int style)
{
    for (const CDefaultAnswer& answer : g_answers)
        if (answer.buttons == (style & 0xFu))
            return &answer;
    return nullptr;
}

// Every call through the current handler and every installation.
std::recursive_mutex& HandlerLock()
{
    static std::recursive_mutex lock;
    return lock;
}

CMessageHandler* g_processHandler = nullptr;
CThreadValue<CMessageHandler*> g_threadHandler;

struct CReportState {
    bool reporting;
    bool messageMode;
    bool terminating;
};
CThreadValue<CReportState> g_reportState;

std::mutex g_consoleLock;
std::mutex g_fileLock;
std::mutex g_eventLogLock;

TEventLogSink& EventLogSink()
{
    static TEventLogSink sink;
    return sink;
}

void WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n <= 0)
            return;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

int SyslogPriority(int eventType)
{
    switch (eventType) {
    case EVENTLOG_ERROR_TYPE:
        return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
        return LOG_WARNING;
    default:
        return LOG_INFO;
    }
}

} // namespace

// ---- answers and texts

int DefaultMessageResult(unsigned int style)
{
    const CDefaultAnswer* answer = AnswerOf(style);
    if (!answer)
        return Mfc::IDABORT;
    const unsigned int which = (style & 0xF00u) >> 8;
    return answer->results[which < 3 ? which : 0];
}

int EventTypeOfStyle(unsigned int style)
{
    switch (style & 0xF0u) {
    case Mfc::MB_ICONHAND:
        return EVENTLOG_ERROR_TYPE;
    case Mfc::MB_ICONQUESTION:
    case Mfc::MB_ICONASTERISK:
        return EVENTLOG_INFORMATION_TYPE;
    case Mfc::MB_ICONEXCLAMATION:
        return EVENTLOG_WARNING_TYPE;
    default:
        break;
    }
    const CDefaultAnswer* answer = AnswerOf(style);
    return answer ? answer->eventType : EVENTLOG_INFORMATION_TYPE;
}

CStringExt ConsoleText(const CStringExt& text)
{
    // A CR already before a LF stays alone, so CR LF is not doubled.
    constexpr int limit = 1023;
    std::string out;
    const char* p = text.Ptr();
    for (int i = 0; i < text.GetLength() && static_cast<int>(out.size()) < limit; ++i) {
        if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r')) {
            out += '\r';
            if (static_cast<int>(out.size()) == limit)
                break;
        }
        out += p[i];
    }
    return CStringExt(out.data(), static_cast<int>(out.size()));
}

// ---- the handlers

void CMessageHandler::ShowException(Mfc::CException* e)
{
    CErrorReportGuard guard(2);
    if (e->IsKindOf(MFC_RUNTIME_CLASS(Mfc::CMemoryException)))
        LibraryMessageBox(GetMessageTextOr(MSG_NOT_ENOUGH_MEMORY, "Not enough memory!"), 0);
    else if (!e->IsKindOf(MFC_RUNTIME_CLASS(Mfc::CUserException)))
        e->ReportError(Mfc::MB_TASKMODAL | Mfc::MB_ICONHAND);
}

int CMessageBoxHandler::ShowMessage(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style)
{
    return MessageBoxExt(owner, text, caption, style);
}

CConsoleMessageHandler::CConsoleMessageHandler() = default;

CConsoleMessageHandler::CConsoleMessageHandler(int fd) : m_fd(fd)
{
    if (fd < 0)
        GenerateInternalError(__FILE__, __LINE__);
}

int CConsoleMessageHandler::ShowMessage(HWND, const CStringExt& text, const CStringExt&, unsigned int style)
{
    std::lock_guard<std::mutex> lock(g_consoleLock);
    const int fd = m_fd < 0 ? STDOUT_FILENO : m_fd;
    const CStringExt out = ConsoleText(text) + "\r\n";
    WriteAll(fd, out.Ptr(), static_cast<std::size_t>(out.GetLength()));
    return DefaultMessageResult(style);
}

int CFileMessageHandler::ShowMessage(HWND, const CStringExt& text, const CStringExt&, unsigned int style)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    CFileExt file(m_path, Mfc::CFile::modeWrite | Mfc::CFile::modeCreate | Mfc::CFile::modeNoTruncate);
    file.Seek(0, Mfc::CFile::end);
    const CStringExt out = ConsoleText(text) + "\r\n\r\n";
    file.Write(out.Ptr(), static_cast<unsigned int>(out.GetLength()));
    file.Flush();
    file.Close();
    return DefaultMessageResult(style);
}

CEventLogMessageHandler::~CEventLogMessageHandler()
{
    if (m_open)
        ::closelog();
}

int CEventLogMessageHandler::ShowMessage(HWND, const CStringExt& text, const CStringExt& caption, unsigned int style)
{
    std::lock_guard<std::mutex> lock(g_eventLogLock);
    const int type = EventTypeOfStyle(style);
    if (EventLogSink()) {
        EventLogSink()(type, caption, text);
    } else {
        if (!m_open) {
            ::openlog("Nimbo Objects", LOG_PID, LOG_USER);
            m_open = true;
        }
        ::syslog(SyslogPriority(type), "%s: %s", caption.Ptr(), text.Ptr());
    }
    return DefaultMessageResult(style);
}

void SetEventLogSink(TEventLogSink sink)
{
    std::lock_guard<std::mutex> lock(g_eventLogLock);
    EventLogSink() = std::move(sink);
}

CMessageBoxHandler& MessageBoxHandler()
{
    static CMessageBoxHandler handler;
    return handler;
}

CConsoleMessageHandler& ConsoleMessageHandler()
{
    static CConsoleMessageHandler handler;
    return handler;
}

CEventLogMessageHandler& EventLogMessageHandler()
{
    static CEventLogMessageHandler handler;
    return handler;
}

// ---- choosing and calling

EDefaultHandler ChooseDefaultHandler(const CStringExt& configured, int stdoutFd)
{
    CStringExt name = configured;
    name.MakeUpper();
    if (name == "EVENTLOG")
        return EDefaultHandler::EventLog;
    if (name == "MESSAGEBOX")
        return EDefaultHandler::MessageBox;
    if (name == "CONSOLE")
        return EDefaultHandler::Console;
    struct stat status{};
    if (stdoutFd < 0 || ::fstat(stdoutFd, &status) != 0)
        return EDefaultHandler::MessageBox;
    if (S_ISCHR(status.st_mode) || S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))
        return EDefaultHandler::Console;
    return EDefaultHandler::MessageBox;
}

CMessageHandler& GetDefaultMessageHandler()
{
    static CMessageHandler* const chosen = [] {
        const CVersionInfo version(FileSystem::GetEXEName());
        switch (ChooseDefaultHandler(version.GetString("MessageHandler"), STDOUT_FILENO)) {
        case EDefaultHandler::EventLog:
            return static_cast<CMessageHandler*>(&EventLogMessageHandler());
        case EDefaultHandler::Console:
            return static_cast<CMessageHandler*>(&ConsoleMessageHandler());
        default:
            return static_cast<CMessageHandler*>(&MessageBoxHandler());
        }
    }();
    return *chosen;
}

CMessageHandler& GetCurrentMessageHandler()
{
    std::lock_guard<std::recursive_mutex> lock(HandlerLock());
    if (CMessageHandler* handler = g_threadHandler.Get())
        return *handler;
    if (g_processHandler)
        return *g_processHandler;
    return GetDefaultMessageHandler();
}

int ShowMessageByCurrentHandler(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style)
{
    std::lock_guard<std::recursive_mutex> lock(HandlerLock());
    return GetCurrentMessageHandler().ShowMessage(owner, text, caption, style);
}

void ShowExceptionByCurrentHandler(Mfc::CException* e)
{
    std::lock_guard<std::recursive_mutex> lock(HandlerLock());
    GetCurrentMessageHandler().ShowException(e);
}

CMessageHandlerSwitcher::CMessageHandlerSwitcher(CMessageHandler* handler, bool install, bool threadOnly)
    : m_handler(handler), m_threadOnly(threadOnly)
{
    if (install)
        Install();
}

CMessageHandlerSwitcher::~CMessageHandlerSwitcher()
{
    Uninstall();
}

void CMessageHandlerSwitcher::Install()
{
    std::lock_guard<std::recursive_mutex> lock(HandlerLock());
    if (m_installed)
        return;
    CMessageHandler*& slot = m_threadOnly ? g_threadHandler.Get() : g_processHandler;
    m_previous = slot;
    slot = m_handler;
    m_installed = true;
}

void CMessageHandlerSwitcher::Uninstall()
{
    std::lock_guard<std::recursive_mutex> lock(HandlerLock());
    if (!m_installed)
        return;
    CMessageHandler*& slot = m_threadOnly ? g_threadHandler.Get() : g_processHandler;
    slot = m_previous;
    m_installed = false;
}

// ---- the error-report guard

CErrorReportGuard::CErrorReportGuard(int mode)
{
    CReportState& state = g_reportState.Get();
    m_reporting = state.reporting;
    m_messageMode = state.messageMode;
    if (mode == 0)
        return;
    if (state.reporting) {
        // The box itself may fail again; then there is nothing left to show.
        if (state.terminating)
            std::abort();
        state.terminating = true;
        LibraryMessageBox(GetMessageTextOr(MSG_DOUBLE_INTERNAL_ERROR, "Double internal error!\nApplication terminated."), 0);
        std::abort();
    }
    state.reporting = true;
    if (mode == 2)
        state.messageMode = true;
}

CErrorReportGuard::~CErrorReportGuard()
{
    CReportState& state = g_reportState.Get();
    state.reporting = m_reporting;
    state.messageMode = m_messageMode;
}

bool IsReportingMessage()
{
    return g_reportState.Get().messageMode;
}

} // namespace NimboObjects
