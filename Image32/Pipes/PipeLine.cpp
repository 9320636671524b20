#include "PipeLine.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "ThreadData.h"
#include "Time.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<IWaitCursor*> g_waitCursor{nullptr};

// Milliseconds of the library's clock.
int64_t Ticks()
{
    return NObj::CTime::GetTickCount().Value() / (NObj::CTime::kPerSecond / 1000);
}

// Shows the wait cursor once a run has taken long enough, and puts the
// previous cursor back however the run ends.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_start(Ticks()) {}
    ~CWaitCursorScope() { Restore(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

    void Update()
    {
        if (m_cursor || Ticks() - m_start <= kWaitCursorDelay)
            return;
        if (IWaitCursor* cursor = g_waitCursor.load()) {
            m_previous = cursor->ShowWaitCursor();
            m_cursor = cursor;
        }
    }
    void Restore()
    {
        if (IWaitCursor* cursor = m_cursor) {
            m_cursor = nullptr;
            cursor->RestoreCursor(m_previous);
        }
    }

private:
    int64_t m_start;
    IWaitCursor* m_cursor = nullptr;
    void* m_previous = nullptr;
};

} // namespace

void SetWaitCursor(IWaitCursor* cursor)
{
    g_waitCursor.store(cursor);
}

IWaitCursor* GetWaitCursor()
{
    return g_waitCursor.load();
}

CPipeLine::CPipeLine(bool trace) : trace(trace) {}

CPipeLine::~CPipeLine()
{
    for (CPipe* pipe : pipes)
        delete pipe;
    pipes.clear();
}

CPipe* CPipeLine::AddPipe(int size)
{
    auto* pipe = new CPipe(size);
    pipe->m_pipeLine = this;
    pipes.push_back(pipe);
    return pipe;
}

int CPipeLine::Run()
{
    int result;
    try {
        idlePasses = 0;
        for (CPipe* pipe : pipes) {
            pipe->reliefPasses = 0;
            pipe->Allocate();
            pipe->LayOut();
        }
        // A pump left started by an earlier run that never reached it starts again.
        for (CPipe* pipe : pipes)
            for (int i = 0; i < pipe->PumpCount(); ++i)
                pipe->PumpAt(i)->started = false;
        for (CPipe* pipe : pipes)
            pipe->StartPumps();
        result = RunPasses();
        if (result == rrFinished)
            for (CPipe* pipe : pipes)
                pipe->CompletePumps();
    } catch (...) {
        CloseAll(true);
        throw;
    }
    CloseAll(false);
    return result;
}

int CPipeLine::RunPasses()
{
    {
        CWaitCursorScope cursor;
        for (;;) {
            RunOnePass();
            cursor.Update();
            if (passStatus == PS_Ok) {
                if (progressCount == 0) {
                    if (++idlePasses > 2)
                        passStatus = PS_CantDo;
                } else {
                    idlePasses = 0;
                }
            }
            if (passStatus != PS_Ok)
                break;
        }
    }
    switch (passStatus) {
    case PS_Complete:
    case PS_Break:
        return rrFinished;
    case PS_Abort:
        return rrAborted;
    default:
        // Stuck: one more pass over all pipes, for the trace, before giving up.
        RunOnePass();
        return rrStuck;
    }
}

void CPipeLine::RunOnePass()
{
    if (trace)
        NObj::Trace(u"\r\n\r\n");
    passStatus = PS_Null;
    for (CPipe* pipe : pipes)
        pipe->BeginPass();
    pipeCount = static_cast<int>(pipes.size());
    progressCount = 0;

    // Visits in a row that reached no pump. A blocked pipe moves to the end of
    // the list and is visited again; once every pipe has been visited without
    // reaching a pump, they wait on each other in a cycle.
    int blockedRun = 0;
    std::size_t i = 0;
    while (i < pipes.size()) {
        CPipe* pipe = pipes[i];
        bool advanced = false;
        const bool blocked = pipe->RunPass(*this, advanced);
        passStatus = std::max(passStatus, pipe->passStatus);
        if (passStatus >= PS_Break)
            break;
        if (blocked) {
            pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
            pipes.push_back(pipe);
        } else {
            ++i;
        }
        blockedRun = blocked && !advanced ? blockedRun + 1 : 0;
        if (blockedRun >= pipeCount) {
            NOBJ_ASSERT(!"the pipes wait on each other in a cycle");
            break;
        }
    }
}

void CPipeLine::CloseAll(bool afterFailure)
{
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        if (afterFailure) {
            pipes[i]->ClosePumps(true);
            continue;
        }
        try {
            pipes[i]->ClosePumps(false);
        } catch (...) {
            for (std::size_t j = i + 1; j < pipes.size(); ++j)
                pipes[j]->ClosePumps(true);
            throw;
        }
    }
}
