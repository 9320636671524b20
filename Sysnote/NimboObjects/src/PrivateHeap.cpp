/*
 * Puts a header in front of each block and links it into a ring around m_head, so blocks still in
 * use can be listed or freed together. Alloc adds at the tail, and Free steps back from the data
 * to its header to unlink it. The destructor takes no lock, so no other thread may use the heap by
 * then.
 */
#include "PrivateHeap.h"

#include <cstdlib>

namespace NimboObjects {

CPrivateHeap::~CPrivateHeap()
{
    CEntry* e = m_head.next;
    while (e != &m_head) {
        CEntry* next = e->next;
        std::free(e);
        e = next;
    }
}

void* CPrivateHeap::Alloc(std::size_t size)
{
    if (size > static_cast<std::size_t>(-1) - sizeof(CEntry))
        return nullptr;
    // Rounds up to a multiple of 16 as aligned_alloc requires: 20 bytes plus the 32 of the header
    // take 64.
    auto* e = static_cast<CEntry*>(std::aligned_alloc(16, (sizeof(CEntry) + size + 15) / 16 * 16));
    if (!e)
        return nullptr;
    e->size = size;
    std::lock_guard<std::mutex> lock(m_lock);
    e->prev = m_head.prev;
    e->next = &m_head;
    m_head.prev->next = e;
    m_head.prev = e;
    return e + 1;
}

void CPrivateHeap::Free(void* block)
{
    if (!block)
        return;
    CEntry* e = static_cast<CEntry*>(block) - 1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        e->prev->next = e->next;
        e->next->prev = e->prev;
    }
    std::free(e);
}

std::vector<CPrivateHeap::CBusyEntry> CPrivateHeap::Walk() const
{
    std::vector<CBusyEntry> entries;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const CEntry* e = m_head.next; e != &m_head; e = e->next)
        entries.push_back({e + 1, e->size});
    return entries;
}

} // namespace NimboObjects
