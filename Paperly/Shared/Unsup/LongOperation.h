#pragma once
// A stretch of work that blocks the user-interface thread: while it lives the
// wait cursor shows and the main frame's status bar its message. Operations
// nest; the innermost running one is current. Used on the GUI thread only.

#include "UnicodeString.h"

// What an operation shows through; the window adapters install it, a
// window-less run has none.
class ILongOperationSink {
public:
    virtual ~ILongOperationSink() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The frame's message pane, repainted at once; nothing without a main window.
    virtual void ShowMessage(const NObj::CUnicodeString& message) = 0;
    // The frame's idle message, repainted at once.
    virtual void ShowIdleMessage() = 0;
};
// Null removes it. Returns the previous sink.
ILongOperationSink* SetLongOperationSink(ILongOperationSink* sink);
ILongOperationSink* GetLongOperationSink();

class CLongOperation {
public:
    // Starts at once. Every use shows the wait cursor, except quiet rendering.
    CLongOperation(const NObj::CUnicodeString& message, bool showWaitCursor);
    ~CLongOperation();
    CLongOperation(const CLongOperation&) = delete;
    CLongOperation& operator=(const CLongOperation&) = delete;

    // Starting a running operation is an internal error.
    void Start();
    // Ending one that is not current drops the whole chain.
    void Stop();

    static CLongOperation* GetCurrent();
    const NObj::CUnicodeString& GetMessage() const { return m_message; }

private:
    CLongOperation* m_previous = nullptr;
    NObj::CUnicodeString m_message;
    bool m_stopped = true;
    bool m_waitCursor;
};
