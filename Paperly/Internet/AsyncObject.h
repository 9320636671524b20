#pragma once
// The program's small thread library: a waitable object (an event, or the
// end of a thread), a thread with its lock, and a thread with a stop flag and
// the one exception it keeps for whoever waits for it.

#include "CriticalSection.h"
#include "Exceptions.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CAsyncObject {
public:
    // What Wait answers.
    enum : int { waitSignalled = 0, waitTimeout = 258 };
    static constexpr int kInfinite = -1;

    CAsyncObject() = default;
    virtual ~CAsyncObject() = default;
    CAsyncObject(const CAsyncObject&) = delete;
    CAsyncObject& operator=(const CAsyncObject&) = delete;

    bool HasHandle() const { return m_state != nullptr; }
    // Waits until signalled, at most milliseconds (kInfinite: no bound).
    // Without a handle an internal error.
    int Wait(int milliseconds);
    // A handle exists and is not signalled.
    bool IsRunning();
    virtual void Close();

    // An existing handle is an internal error. Answers true: the event is new.
    bool CreateEvent(bool manualReset, bool initialState);
    // Without a handle an internal error.
    void SetEvent();
    void ResetEvent();

protected:
    struct CState {
        std::mutex mutex;
        std::condition_variable changed;
        bool signalled = false;
        bool manualReset = true;
    };
    std::shared_ptr<CState> m_state;
};

class CThread : public CAsyncObject {
public:
    CThread() = default;
    // The thread must have ended: a derived class ends it in its own
    // destructor, while its members still exist.
    ~CThread() override;

    // Starts Run on a new thread; a thread that exists is an internal error.
    void Create();
    // Joins an ended thread; closing one that runs is an internal error.
    void Close() override;
    std::thread::id GetThreadId() const { return m_id; }
    int ExitCode() const { return m_exitCode; }

    virtual int Run() = 0;

protected:
    // Waits without bound for the thread to end and joins it.
    void Join();

    NObj::CCriticalSection m_threadLock;

private:
    void procedure(std::shared_ptr<CState> state);

    std::thread m_thread;
    std::thread::id m_id;
    int m_exitCode = 0;
};

class CBaseThread : public CThread {
public:
    CBaseThread() = default;
    ~CBaseThread() override;

    virtual void Stop();
    bool IsStopped();
    bool HasException();
    // Takes ownership; a second one while one is kept is an internal error.
    void SetException(NObj::CException* e);
    // Throws the kept exception, which the caller then owns; none is an
    // internal error.
    void ThrowStoredException();
    // Deletes a kept exception and clears the stop flag.
    void ClearState();

private:
    bool m_stopped = false;
    NObj::CException* m_exception = nullptr;
};
