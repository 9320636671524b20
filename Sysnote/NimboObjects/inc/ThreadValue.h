// Values kept per thread: every variable takes a slot number once, and each
// thread holds one array of slots, grown as variables appear. A value is made
// zero-filled on its thread's first access and lives until the process ends,
// so a pointer to it stays good after its thread is gone.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace NimboObjects {

class CThreadSlots {
public:
    static CThreadSlots& Instance();
    int NewSlot();
    // This thread's entry of the slot, grown with null entries as needed.
    void*& Entry(int slot);

private:
    std::mutex m_lock;
    int m_count = 0;
};

template <class T>
class CThreadValue {
public:
    T& Get()
    {
        int slot;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_slot < 0)
                m_slot = CThreadSlots::Instance().NewSlot();
            slot = m_slot;
        }
        void*& entry = CThreadSlots::Instance().Entry(slot);
        if (!entry) {
            auto value = std::make_unique<T>();
            entry = value.get();
            std::lock_guard<std::mutex> lock(m_lock);
            m_values.push_back(std::move(value));
        }
        return *static_cast<T*>(entry);
    }

private:
    std::mutex m_lock;
    int m_slot = -1;
    std::vector<std::unique_ptr<T>> m_values;
};

} // namespace NimboObjects
