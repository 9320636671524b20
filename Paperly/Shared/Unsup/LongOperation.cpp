#include "LongOperation.h"

#include "ERRORS.h"

namespace {
// The GUI thread's alone, as the operations are.
CLongOperation* g_current = nullptr;
int g_suppressed = 0;
ILongOperationSink* g_sink = nullptr;
} // namespace

ILongOperationSink* SetLongOperationSink(ILongOperationSink* sink)
{
    ILongOperationSink* previous = g_sink;
    g_sink = sink;
    return previous;
}

ILongOperationSink* GetLongOperationSink()
{
    return g_sink;
}

CLongOperation::CLongOperation(const NObj::CUnicodeString& message, bool showWaitCursor)
    : m_message(message), m_waitCursor(showWaitCursor)
{
    Start();
}

CLongOperation::~CLongOperation()
{
    if (!m_stopped)
        Stop();
}

CLongOperation* CLongOperation::GetCurrent()
{
    return g_current;
}

void CLongOperation::Start()
{
    NOBJ_ASSERT(m_stopped);
    m_stopped = false;
    m_previous = g_current;
    g_current = this;
    if (!m_waitCursor)
        ++g_suppressed;
    // An operation without the cursor, and any nested in it, leaves it alone.
    if (g_suppressed == 0 && g_sink)
        g_sink->BeginWaitCursor();
    if (!m_message.IsEmpty() && g_sink)
        g_sink->ShowMessage(m_message);
}

void CLongOperation::Stop()
{
    g_current = g_current == this ? m_previous : nullptr;
    if (g_suppressed == 0 && g_sink)
        g_sink->EndWaitCursor();
    if (!m_waitCursor) {
        NOBJ_ASSERT(g_suppressed >= 1);
        --g_suppressed;
    }
    if (!m_message.IsEmpty() && g_sink)
        g_sink->ShowIdleMessage();
    m_stopped = true;
}
