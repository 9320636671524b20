#include "AsyncObject.h"

#include "MessageHandlers.h"

#include <chrono>
#include <utility>

int CAsyncObject::Wait(int milliseconds)
{
    NOBJ_ASSERT(m_state != nullptr);
    const std::shared_ptr<CState> state = m_state;
    std::unique_lock lock(state->mutex);
    const auto signalled = [&] { return state->signalled; };
    bool ended = true;
    if (milliseconds == kInfinite)
        state->changed.wait(lock, signalled);
    else
        ended = state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled);
    if (ended && !state->manualReset)
        state->signalled = false;
    return ended ? waitSignalled : waitTimeout;
}

bool CAsyncObject::IsRunning()
{
    return m_state && Wait(0) == waitTimeout;
}

void CAsyncObject::Close()
{
    m_state.reset();
}

bool CAsyncObject::CreateEvent(bool manualReset, bool initialState)
{
    NOBJ_ASSERT(m_state == nullptr);
    m_state = std::make_shared<CState>();
    m_state->manualReset = manualReset;
    m_state->signalled = initialState;
    return true;
}

void CAsyncObject::SetEvent()
{
    NOBJ_ASSERT(m_state != nullptr);
    {
        std::lock_guard lock(m_state->mutex);
        m_state->signalled = true;
    }
    m_state->changed.notify_all();
}

void CAsyncObject::ResetEvent()
{
    NOBJ_ASSERT(m_state != nullptr);
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = false;
}

// ---------------------------------------------------------------- threads

CThread::~CThread()
{
    // A last resort: a derived class has ended its thread already.
    Join();
}

void CThread::Create()
{
    NOBJ_ASSERT(m_state == nullptr && !m_thread.joinable());
    m_state = std::make_shared<CState>();
    m_thread = std::thread(&CThread::procedure, this, m_state);
    m_id = m_thread.get_id();
}

void CThread::Close()
{
    if (!m_state)
        return;
    NOBJ_ASSERT(!IsRunning());
    Join();
    m_state.reset();
}

void CThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CThread::procedure(std::shared_ptr<CState> state)
{
    int code = -1;
    try {
        code = Run();
    } catch (NObj::CException* e) {
        NObj::Warning(e);
        e->Delete();
    } catch (...) {
        // Nothing may leave a thread; Run keeps what it can report.
    }
    m_exitCode = code;
    {
        std::lock_guard lock(state->mutex);
        state->signalled = true;
    }
    state->changed.notify_all();
}

// ---------------------------------------------------------------- stop flag and exception

CBaseThread::~CBaseThread()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    NObj::CException::Delete(std::exchange(m_exception, nullptr));
}

void CBaseThread::Stop()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    m_stopped = true;
}

bool CBaseThread::IsStopped()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    return m_stopped;
}

bool CBaseThread::HasException()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    return m_exception != nullptr;
}

void CBaseThread::SetException(NObj::CException* e)
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    if (m_exception) {
        NObj::CException::Delete(e);
        lock.Unlock();
        NOBJ_ASSERT(!"a second exception for the thread");
        return;
    }
    m_exception = e;
}

void CBaseThread::ThrowStoredException()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    NOBJ_ASSERT(m_exception != nullptr);
    NObj::CException* e = std::exchange(m_exception, nullptr);
    lock.Unlock();
    throw e;
}

void CBaseThread::ClearState()
{
    NObj::CCriticalSectionLock lock(&m_threadLock);
    NObj::CException::Delete(std::exchange(m_exception, nullptr));
    m_stopped = false;
}
