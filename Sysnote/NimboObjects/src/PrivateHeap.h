// A private heap: its blocks are chained, so that they can be walked for
// the leak report and released all at once with the heap.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace NimboObjects {

class CPrivateHeap {
public:
    CPrivateHeap() = default;
    ~CPrivateHeap();
    CPrivateHeap(const CPrivateHeap&) = delete;
    CPrivateHeap& operator=(const CPrivateHeap&) = delete;

    // Null when the system has no memory left; blocks are 16-aligned.
    void* Alloc(std::size_t size);
    void Free(void* block);

    struct CBusyEntry {
        const void* data;
        std::size_t size;
    };
    // The live blocks, oldest first.
    std::vector<CBusyEntry> Walk() const;

private:
    struct alignas(16) CEntry {
        CEntry* prev;
        CEntry* next;
        std::size_t size;
    };
    static_assert(sizeof(CEntry) == 32);

    mutable std::mutex m_lock;
    CEntry m_head{&m_head, &m_head, 0};
};

} // namespace NimboObjects
