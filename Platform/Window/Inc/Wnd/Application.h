#pragma once
// The application object of the window layer: the idle pass that updates the
// frames' bars, the nesting wait cursor, the main window, the last target of
// command routing, and the boundary that keeps exceptions out of Qt's loop.
// A QApplication must exist first; one Application lives at a time.

#include "Wnd/Commands.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace Wnd {

class FrameWindow;

// Something the idle pass updates (a frame's bars and panes).
class IdleClient {
public:
    virtual ~IdleClient() = default;
    virtual void OnIdleUpdate() = 0;
};

class Application : public QObject, public CommandTarget {
public:
    // The exit command: the main window closes as its close button closes it.
    enum : int { kAppExit = 57665 };

    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The living application, null when there is none.
    static Application* Instance();

    FrameWindow* MainWindow() const;
    void SetMainWindow(FrameWindow* frame);

    // The idle pass runs once when the event loop is about to wait after
    // events that may have changed what the bars show were delivered; it posts
    // no events itself. RunIdle runs one pass at once.
    void RunIdle();
    int IdlePasses() const { return m_idlePasses; }
    void AddIdleClient(IdleClient* client);
    void RemoveIdleClient(IdleClient* client);
    // Asks for a pass at the next wait (a timer or another source changed state).
    void NoteActivity() { m_pending = true; }

    // The wait cursor while at least one Begin is not yet ended.
    void BeginWaitCursor();
    void EndWaitCursor();
    int WaitCursorDepth() const { return m_waitDepth; }

    // Hooks of the program's application class.
    virtual void OnMainFrameCreated() {}
    virtual void OnEndSession(bool) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AboutToBlock();

    std::vector<IdleClient*> m_idleClients;
    QPointer<QObject> m_mainWindow;
    FrameWindow* m_main = nullptr;
    bool m_pending = true;
    bool m_inIdle = false;
    int m_idlePasses = 0;
    int m_waitDepth = 0;
    QPoint m_lastMouse;
};

// Where an exception that reached a handler called from Qt goes; the program
// reports it (and frees the foundation's exception objects). Without a
// reporter it is written to standard error. Returns the previous reporter.
using ExceptionReporter = std::function<void(std::exception_ptr)>;
ExceptionReporter SetExceptionReporter(ExceptionReporter reporter);
void ReportException(std::exception_ptr exception);

// Runs body; an exception it raises goes to the reporter and never further.
// False when one was raised.
template <class F>
bool Protect(F&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

// Texts of the window layer's own items (the idle message, prompts and tips
// of commands, document strings, titles), by string-resource number. The
// program installs its resource look-up; without one every text is empty.
using StringSource = std::function<QString(int id)>;
StringSource SetStringSource(StringSource source);
QString LoadString(int id);

// A command's string in its two parts: the prompt before the first "\n"
// (status text, and what assistive tools read as the description) and the
// tip after it (tooltip, and the accessible name); the tip is empty when
// the string has no "\n".
struct CommandTexts {
    QString prompt;
    QString tip;
};
CommandTexts LoadCommandTexts(int id);

// The layer's own message boxes go through this; by default Wnd::MessageBox
// over the active window. flags and the answer are message-box numbers.
using MessageSink = std::function<int(const QString& text, int flags)>;
MessageSink SetMessageSink(MessageSink sink);
int ShowMessage(const QString& text, int flags);

} // namespace Wnd
