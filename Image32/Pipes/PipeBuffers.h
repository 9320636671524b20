#pragma once
// Pipe buffers, and the large working buffers of pumps, kept for the next
// pipeline. A fresh mapping costs a page fault on the first touch of every
// page and an unmapping at the end, which for a short run is more than the
// pumps' own work; a released buffer is kept, bounded in count and bytes,
// and handed to the next request that fits in it.

#include "CriticalSection.h"

#include <cstddef>
#include <array>
#include <cstdint>

class CPipeBufferPool {
public:
    static CPipeBufferPool& Instance();

    // A buffer of at least size bytes; capacity receives its real size.
    uint8_t* Take(std::size_t size, std::size_t& capacity);
    // Keeps the buffer for a later Take, or releases it.
    void Give(uint8_t* buffer, std::size_t capacity);
    // Releases every kept buffer.
    void Clear();

    // No buffer larger than this is kept, nor more than this many bytes in all.
    static constexpr std::size_t kLargestKept = std::size_t(16) << 20;
    static constexpr std::size_t kMostKept = std::size_t(48) << 20;
    static constexpr std::size_t kMostBuffers = 8;

    CPipeBufferPool() = default;
    ~CPipeBufferPool();
    CPipeBufferPool(const CPipeBufferPool&) = delete;
    CPipeBufferPool& operator=(const CPipeBufferPool&) = delete;

private:
    struct CKept {
        uint8_t* buffer;
        std::size_t capacity;
    };
    // Fixed storage: the pool is first used inside whatever heap scope is
    // current, and a list grown there would leave its block in that heap.
    NObj::CCriticalSection m_lock;
    std::array<CKept, kMostBuffers + 1> m_kept{};
    std::size_t m_count = 0;
    std::size_t m_keptBytes = 0;

    void RemoveAt(std::size_t index);
};

// A buffer of the pool held by a pump for a run; its contents are undefined.
class CPooledBuffer {
public:
    CPooledBuffer() = default;
    ~CPooledBuffer() { Release(); }
    CPooledBuffer(const CPooledBuffer&) = delete;
    CPooledBuffer& operator=(const CPooledBuffer&) = delete;

    // At least size bytes, the buffer held before given back first.
    uint8_t* Acquire(std::size_t size);
    void Release();
    uint8_t* Data() const { return m_buffer; }

private:
    uint8_t* m_buffer = nullptr;
    std::size_t m_capacity = 0;
};
