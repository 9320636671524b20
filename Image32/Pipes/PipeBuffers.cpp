#include "PipeBuffers.h"

#include "alloc.h"

#include <algorithm>
#include <new>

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
    // Never destroyed: pipes may be released by other objects' destructors at
    // exit. Static storage, not the heap current at the first call.
    alignas(CPipeBufferPool) static unsigned char storage[sizeof(CPipeBufferPool)];
    static CPipeBufferPool* const pool = new (storage) CPipeBufferPool;
    return *pool;
}

CPipeBufferPool::~CPipeBufferPool()
{
    Clear();
}

void CPipeBufferPool::RemoveAt(std::size_t index)
{
    m_keptBytes -= m_kept[index].capacity;
    std::copy(m_kept.begin() + index + 1, m_kept.begin() + m_count, m_kept.begin() + index);
    --m_count;
}

uint8_t* CPipeBufferPool::Take(std::size_t size, std::size_t& capacity)
{
    {
        NObj::CCriticalSectionLock lock(&m_lock);
        std::size_t best = m_count;
        for (std::size_t i = 0; i < m_count; ++i)
            if (Fits(m_kept[i].capacity, size) && (best == m_count || m_kept[i].capacity < m_kept[best].capacity))
                best = i;
        if (best != m_count) {
            uint8_t* buffer = m_kept[best].buffer;
            capacity = m_kept[best].capacity;
            RemoveAt(best);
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
    // At most the given buffer and the kept ones are released.
    std::array<uint8_t*, kMostBuffers + 1> released{};
    std::size_t releasedCount = 0;
    {
        NObj::CCriticalSectionLock lock(&m_lock);
        if (capacity > kLargestKept) {
            released[releasedCount++] = buffer;
        } else {
            m_kept[m_count++] = {buffer, capacity};
            m_keptBytes += capacity;
        }
        // The oldest go first.
        while (m_count > kMostBuffers || m_keptBytes > kMostKept) {
            released[releasedCount++] = m_kept[0].buffer;
            RemoveAt(0);
        }
    }
    for (std::size_t i = 0; i < releasedCount; ++i)
        NObj::CVirtualMemoryManager::Instance().Free(released[i]);
}

void CPipeBufferPool::Clear()
{
    std::array<CKept, kMostBuffers + 1> kept{};
    std::size_t count = 0;
    {
        NObj::CCriticalSectionLock lock(&m_lock);
        kept = m_kept;
        count = m_count;
        m_count = 0;
        m_keptBytes = 0;
    }
    for (std::size_t i = 0; i < count; ++i)
        NObj::CVirtualMemoryManager::Instance().Free(kept[i].buffer);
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
