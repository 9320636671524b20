#pragma once
// The pipeline: owns its pipes and pumps and runs them in passes on the
// calling thread until every pump has finished, one has asked to stop, or
// nothing can move any more.

#include "Pipe.h"
#include "Pump.h"

#include <cstdint>
#include <vector>

class CPipeList {
public:
    int GetPipeCount() const { return static_cast<int>(pipes.size()); }
    CPipe* GetPipe(int i) const { return pipes[i]; }

protected:
    CPipeList() = default;
    ~CPipeList() = default;
    // In list order; a pipe blocked in a pass moves to the end.
    std::vector<CPipe*> pipes;
};

class CPipeLine : public CPump, public CPipeList {
public:
    enum TRunResult { rrStuck = 0, rrFinished = 1, rrAborted = 2 };

    explicit CPipeLine(bool trace = false);
    // Deletes the pipes first, then the pumps.
    ~CPipeLine() override;

    CPipe* AddPipe(int size);
    // 1 when every pump completed or one asked to break, 2 when one aborted,
    // 0 when the graph got stuck. An exception closes every pump and goes on.
    int Run();
    int GetPumpCount() const { return GetChildCount(); }
    // Appends a pump to the pump list (a pump connected without a parent).
    void AdoptPump(CPump* pump) { Adopt(pump); }

    bool trace;
    // The most bytes one compaction may move while a pipe is not in relief.
    long long moveBudget = 2147483647;

private:
    friend class CPump;
    friend class CPipe;

    int RunPasses();
    void RunOnePass();
    void CloseAll(bool afterFailure);

    int pipeCount = 0;
    int progressCount = 0;
    int idlePasses = 0;
    TPumpStatus passStatus = PS_Null;
};

// Shown while a long run goes on; the window library installs it.
class IWaitCursor {
public:
    virtual ~IWaitCursor() = default;
    // Shows the wait cursor and returns the previous one.
    virtual void* ShowWaitCursor() = 0;
    virtual void RestoreCursor(void* previous) = 0;
};
// Null: no cursor is shown.
void SetWaitCursor(IWaitCursor* cursor);
IWaitCursor* GetWaitCursor();

// A run longer than this many milliseconds shows the wait cursor.
constexpr int64_t kWaitCursorDelay = 3000;
