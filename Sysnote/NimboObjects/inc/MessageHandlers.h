// Where the library's messages, warnings and exception reports go: a message
// box, the console, a log file or the system log. Each handler shows the
// message, or writes it and answers with the message's default button.
#pragma once

#include "StringExt.h"

#include "MfcCore/Exceptions.h"

#include <functional>

class QWidget;

namespace NimboObjects {

using HWND = QWidget*;

class CMessageHandler {
public:
    virtual ~CMessageHandler() = default;
    virtual int ShowMessage(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style) = 0;
    // A memory exception says "Not enough memory!", a user exception nothing;
    // any other exception reports itself.
    virtual void ShowException(Mfc::CException* e);
};

class CMessageBoxHandler : public CMessageHandler {
public:
    int ShowMessage(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style) override;
};

class CConsoleMessageHandler : public CMessageHandler {
public:
    // -1 writes to the standard output as it is at the time of writing.
    CConsoleMessageHandler();
    explicit CConsoleMessageHandler(int fd);
    int ShowMessage(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style) override;

private:
    int m_fd = -1;
};

class CFileMessageHandler : public CMessageHandler {
public:
    explicit CFileMessageHandler(const CStringExt& path) : m_path(path) {}
    int ShowMessage(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style) override;

private:
    CStringExt m_path;
};

// The system log under the ident "Nimbo Objects".
class CEventLogMessageHandler : public CMessageHandler {
public:
    ~CEventLogMessageHandler() override;
    int ShowMessage(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style) override;

private:
    bool m_open = false;
};

// Event types of the system's event log.
enum : int { EVENTLOG_ERROR_TYPE = 1, EVENTLOG_WARNING_TYPE = 2, EVENTLOG_INFORMATION_TYPE = 4 };

// Where event-log entries go: syslog unless a test sets a sink (null puts syslog back).
using TEventLogSink = std::function<void(int eventType, const CStringExt& caption, const CStringExt& text)>;
void SetEventLogSink(TEventLogSink sink);

// The answer of a handler that asks nobody: the default button of the style.
int DefaultMessageResult(unsigned int style);
// The event type of the style's icon, or of its buttons when it has none.
int EventTypeOfStyle(unsigned int style);
// The text as the console and file handlers write it: a CR before every bare
// LF, at most 1023 bytes.
CStringExt ConsoleText(const CStringExt& text);

CMessageBoxHandler& MessageBoxHandler();
CConsoleMessageHandler& ConsoleMessageHandler();
CEventLogMessageHandler& EventLogMessageHandler();

enum class EDefaultHandler { MessageBox, Console, EventLog };
// The choice of a program whose version block says configured ("EVENTLOG",
// "MESSAGEBOX" or "CONSOLE", any case), otherwise by what the descriptor
// stdoutFd is: a terminal, file or pipe gives the console, anything else or
// no descriptor the message box.
EDefaultHandler ChooseDefaultHandler(const CStringExt& configured, int stdoutFd);

// Chosen once from the program's "MessageHandler" value and its standard output.
CMessageHandler& GetDefaultMessageHandler();
// The thread's handler, else the process's, else the default.
CMessageHandler& GetCurrentMessageHandler();

int ShowMessageByCurrentHandler(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style);
void ShowExceptionByCurrentHandler(Mfc::CException* e);

// Puts a handler in place of the process's or the thread's for its lifetime.
class CMessageHandlerSwitcher {
public:
    CMessageHandlerSwitcher(CMessageHandler* handler, bool install = true, bool threadOnly = false);
    ~CMessageHandlerSwitcher();
    CMessageHandlerSwitcher(const CMessageHandlerSwitcher&) = delete;
    CMessageHandlerSwitcher& operator=(const CMessageHandlerSwitcher&) = delete;

    void Install();
    void Uninstall();

private:
    CMessageHandler* m_handler;
    CMessageHandler* m_previous = nullptr;
    bool m_installed = false;
    bool m_threadOnly;
};

// Keeps a thread from reporting an internal error while it reports one.
// Mode 0 only saves the thread's state; 1 enters reporting, 2 enters
// reporting in message mode. A second report ends the program.
class CErrorReportGuard {
public:
    explicit CErrorReportGuard(int mode);
    ~CErrorReportGuard();
    CErrorReportGuard(const CErrorReportGuard&) = delete;
    CErrorReportGuard& operator=(const CErrorReportGuard&) = delete;

private:
    bool m_reporting;
    bool m_messageMode;
};

bool IsReportingMessage();

} // namespace NimboObjects
