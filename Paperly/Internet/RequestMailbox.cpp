#include "RequestMailbox.h"

#include <chrono>
#include <utility>

namespace {

std::mutex dispatcherMutex;
TGuiDispatcher dispatcher;

TGuiDispatcher CurrentDispatcher()
{
    std::lock_guard lock(dispatcherMutex);
    return dispatcher;
}

} // namespace

TGuiDispatcher SetRequestDispatcher(TGuiDispatcher newDispatcher)
{
    std::lock_guard lock(dispatcherMutex);
    return std::exchange(dispatcher, std::move(newDispatcher));
}

bool HasRequestDispatcher()
{
    return CurrentDispatcher() != nullptr;
}

void CRequestMailbox::Post(int state)
{
    bool ask = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(state);
        ask = !std::exchange(m_deliveryAsked, true);
    }
    m_posted.notify_all();
    if (!ask)
        return;
    if (const TGuiDispatcher dispatch = CurrentDispatcher())
        dispatch([mailbox = std::weak_ptr<CRequestMailbox>(shared_from_this())] {
            if (const std::shared_ptr<CRequestMailbox> alive = mailbox.lock())
                alive->Deliver();
        });
}

void CRequestMailbox::Deliver()
{
    if (m_delivering)
        return;
    // The target may destroy the request, and with it its hold on us.
    const std::shared_ptr<CRequestMailbox> self = shared_from_this();
    m_delivering = true;
    while (m_target) {
        int state = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                m_deliveryAsked = false;
                break;
            }
            state = m_queue.front();
            m_queue.pop_front();
        }
        m_delivered |= 1u << state;
        m_target->OnRequestNotify(state);
    }
    m_delivering = false;
}

bool CRequestMailbox::DeliverUntil(int state, int milliseconds)
{
    const auto reached = [&] { return (m_delivered & (1u << state)) != 0; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const std::shared_ptr<CRequestMailbox> self = shared_from_this();
    // Inside a delivery of this mailbox nothing more can be handed over.
    if (m_delivering)
        return reached();
    for (;;) {
        Deliver();
        if (reached())
            return true;
        if (!m_target)
            return false;
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_until(lock, deadline, [&] { return !m_queue.empty(); }))
            return false;
    }
}

void CRequestMailbox::Detach()
{
    m_target = nullptr;
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}
