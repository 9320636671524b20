#include "ThreadValue.h"

namespace NimboObjects {

namespace {
thread_local std::vector<void*> t_slots;
}

CThreadSlots& CThreadSlots::Instance()
{
    static CThreadSlots slots;
    return slots;
}

int CThreadSlots::NewSlot()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_count++;
}

void*& CThreadSlots::Entry(int slot)
{
    if (t_slots.size() <= static_cast<std::size_t>(slot)) {
        std::lock_guard<std::mutex> lock(m_lock);
        t_slots.resize(static_cast<std::size_t>(m_count), nullptr);
    }
    return t_slots[static_cast<std::size_t>(slot)];
}

} // namespace NimboObjects
