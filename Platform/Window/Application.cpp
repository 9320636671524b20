#include "Wnd/Application.h"

#include "Wnd/FrameWindow.h"
#include "Wnd/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Wnd {

namespace {

Application* g_application = nullptr;
ExceptionReporter g_reporter;
StringSource g_strings;
MessageSink g_messages;

// Events after which what the bars show may have changed. Painting, layout,
// timers and the like are left out, so that a pass never causes the next.
bool MayChangeState(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Close:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::MetaCall:
    case QEvent::ApplicationStateChange:
        return true;
    default:
        return type >= QEvent::User && type <= QEvent::MaxUser;
    }
}

} // namespace

Application::Application()
{
    g_application = this;
    qApp->installEventFilter(this);
    On(kAppExit, [this] {
        if (FrameWindow* frame = MainWindow())
            frame->close();
    });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { AboutToBlock(); });
}

Application::~Application()
{
    qApp->removeEventFilter(this);
    while (m_waitDepth > 0)
        EndWaitCursor();
    if (g_application == this)
        g_application = nullptr;
}

Application* Application::Instance()
{
    return g_application;
}

FrameWindow* Application::MainWindow() const
{
    return m_mainWindow ? m_main : nullptr;
}

void Application::SetMainWindow(FrameWindow* frame)
{
    m_main = frame;
    m_mainWindow = frame;
}

void Application::AddIdleClient(IdleClient* client)
{
    if (std::find(m_idleClients.begin(), m_idleClients.end(), client) == m_idleClients.end())
        m_idleClients.push_back(client);
}

void Application::RemoveIdleClient(IdleClient* client)
{
    std::erase(m_idleClients, client);
}

void Application::RunIdle()
{
    if (m_inIdle)
        return;
    m_inIdle = true;
    m_pending = false;
    ++m_idlePasses;
    // A client may remove itself or others while it updates.
    const std::vector<IdleClient*> clients = m_idleClients;
    for (IdleClient* client : clients)
        if (std::find(m_idleClients.begin(), m_idleClients.end(), client) != m_idleClients.end())
            Protect([client] { client->OnIdleUpdate(); });
    m_inIdle = false;
}

void Application::AboutToBlock()
{
    if (m_pending && !m_inIdle)
        RunIdle();
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_inIdle && !m_pending) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove) {
            // Only a move to another place counts, as the cursor may be still.
            const QPoint position = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (position != m_lastMouse) {
                m_lastMouse = position;
                m_pending = true;
            }
        } else if (MayChangeState(type)) {
            m_pending = true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Application::BeginWaitCursor()
{
    if (m_waitDepth++ == 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Application::EndWaitCursor()
{
    if (m_waitDepth == 0)
        return;
    if (--m_waitDepth == 0)
        QGuiApplication::restoreOverrideCursor();
}

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter)
{
    return std::exchange(g_reporter, std::move(reporter));
}

void ReportException(std::exception_ptr exception)
{
    if (g_reporter) {
        // A reporter that fails itself must not take the loop with it.
        try {
            g_reporter(exception);
            return;
        } catch (...) {
            exception = std::current_exception();
        }
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled exception\n");
    }
}

StringSource SetStringSource(StringSource source)
{
    return std::exchange(g_strings, std::move(source));
}

QString LoadString(int id)
{
    return g_strings ? g_strings(id) : QString();
}

CommandTexts LoadCommandTexts(int id)
{
    const QString whole = LoadString(id);
    const qsizetype newline = whole.indexOf(u'\n');
    if (newline < 0)
        return {whole, QString()};
    return {whole.left(newline), whole.mid(newline + 1)};
}

MessageSink SetMessageSink(MessageSink sink)
{
    return std::exchange(g_messages, std::move(sink));
}

int ShowMessage(const QString& text, int flags)
{
    if (g_messages)
        return g_messages(text, flags);
    return MessageBox(QApplication::activeWindow(), text, QString(), flags);
}

} // namespace Wnd
