#include "PipeBuffers.h"

#include "alloc.h"

#include <algorithm>

namespace {

// A kept buffer serves a request up to this much smaller than it; a larger
// one stays for a pipe that needs it.
bool Fits(std::size_t capacity, std::size_t size)
{
    return capacity >= size && capacity <= 2 * size + (std::size_t(64) << 10);
}

} // namespace

CPipeBufferPool& CPipeBufferPool::Instance()
{
    // Never destroyed: pipes may be released by other objects' destructors at exit.
    static CPipeBufferPool* const pool = new CPipeBufferPool;
    return *pool;
}

CPipeBufferPool::~CPipeBufferPool()
{
    Clear();
}

uint8_t* CPipeBufferPool::Take(std::size_t size, std::size_t& capacity)
{
    {
        NObj::CCriticalSectionLock lock(&m_lock);
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (Fits(it->capacity, size) && (best == m_kept.end() || it->capacity < best->capacity))
                best = it;
        if (best != m_kept.end()) {
            uint8_t* buffer = best->buffer;
            capacity = best->capacity;
            m_keptBytes -= capacity;
            m_kept.erase(best);
            return buffer;
        }
    }
    capacity = size;
    return static_cast<uint8_t*>(NObj::CVirtualMemoryManager::Instance().Alloc(size));
}

void CPipeBufferPool::Give(uint8_t* buffer, std::size_t capacity)
{
    if (!buffer)
        return;
    std::vector<uint8_t*> released;
    {
        NObj::CCriticalSectionLock lock(&m_lock);
        if (capacity > kLargestKept) {
            released.push_back(buffer);
        } else {
            m_kept.push_back({buffer, capacity});
            m_keptBytes += capacity;
        }
        // The oldest go first.
        while (m_kept.size() > kMostBuffers || m_keptBytes > kMostKept) {
            released.push_back(m_kept.front().buffer);
            m_keptBytes -= m_kept.front().capacity;
            m_kept.erase(m_kept.begin());
        }
    }
    for (uint8_t* b : released)
        NObj::CVirtualMemoryManager::Instance().Free(b);
}

void CPipeBufferPool::Clear()
{
    std::vector<CKept> kept;
    {
        NObj::CCriticalSectionLock lock(&m_lock);
        kept.swap(m_kept);
        m_keptBytes = 0;
    }
    for (const CKept& k : kept)
        NObj::CVirtualMemoryManager::Instance().Free(k.buffer);
}

uint8_t* CPooledBuffer::Acquire(std::size_t size)
{
    Release();
    m_buffer = CPipeBufferPool::Instance().Take(size, m_capacity);
    return m_buffer;
}

void CPooledBuffer::Release()
{
    uint8_t* buffer = m_buffer;
    m_buffer = nullptr;
    CPipeBufferPool::Instance().Give(buffer, m_capacity);
    m_capacity = 0;
}
