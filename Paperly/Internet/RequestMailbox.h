#pragma once
// How a request's worker reaches the GUI thread. The worker posts the states
// of its request into the request's mailbox; they are delivered, in order, to
// the request on the GUI thread: through the dispatcher that the window
// layer installs (a queued call into its event loop), or by a window-less
// caller that drains the mailbox itself.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The states a worker posts.
enum TRequestState : int {
    RS_Sending = 1,          // before the request goes out
    RS_Sent = 2,             // the request went out, the reply began
    RS_DataReceived = 3,     // after each piece of the reply
    RS_ResponseReceived = 4, // the reply is complete; the worker waits for Continue
    RS_Finished = 5,         // the worker ends, after an error too
};

class IHttpRequestNotifyTarget {
public:
    virtual void OnRequestNotify(int state) = 0;

protected:
    ~IHttpRequestNotifyTarget() = default;
};

// Runs a call later on the GUI thread; any thread may hand one over.
using TGuiDispatcher = std::function<void(std::function<void()>)>;
// Returns the previous one; none: states wait for ProcessNotifications.
TGuiDispatcher SetRequestDispatcher(TGuiDispatcher dispatcher);
bool HasRequestDispatcher();

class CRequestMailbox : public std::enable_shared_from_this<CRequestMailbox> {
public:
    explicit CRequestMailbox(IHttpRequestNotifyTarget* target) : m_target(target) {}

    // Worker: queues the state; the first of a batch asks the dispatcher for
    // one delivery of everything queued.
    void Post(int state);

    // GUI thread: hands each queued state to the target, in order, until the
    // queue is empty or the target left. A delivery begun meanwhile by the
    // target's own handling (a nested event loop) returns at once.
    void Deliver();
    // GUI thread: delivers states as they come until one equal to state has
    // been handed over (now or before) or milliseconds passed; true in the
    // first case.
    bool DeliverUntil(int state, int milliseconds);

    // GUI thread: the target goes; nothing is delivered any more.
    void Detach();

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<int> m_queue;
    bool m_deliveryAsked = false;
    // GUI thread only.
    IHttpRequestNotifyTarget* m_target;
    bool m_delivering = false;
    unsigned m_delivered = 0; // a bit per state
};
