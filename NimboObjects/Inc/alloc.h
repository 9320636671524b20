#pragma once
// Memory managers of the foundation library.
//
// Every block of the global operator new carries a 16-byte header in front of
// it: the manager that served it and the distance back to the start of the
// manager's allocation (non-zero only for over-aligned blocks). operator delete
// hands the block back to that manager, whatever the thread's manager is now.

#include "CriticalSection.h"

#include <cstddef>

namespace NObj {

class IMemoryManager {
public:
    virtual ~IMemoryManager() = default;
    // Never returns null: a manager that cannot serve throws the memory exception.
    virtual void* Alloc(std::size_t size) = 0;
    virtual void Free(void* block) = 0;
};

// The default manager: the run-time library heap.
class CRuntimeHeapManager : public IMemoryManager {
public:
    constexpr CRuntimeHeapManager() = default;
    void* Alloc(std::size_t size) override;
    void Free(void* block) override;
    static CRuntimeHeapManager& Instance();
};

// Whole mappings from the system; serves the large blocks and the block pools' pages.
class CVirtualMemoryManager : public IMemoryManager {
public:
    constexpr CVirtualMemoryManager() = default;
    void* Alloc(std::size_t size) override;
    void Free(void* block) override;
    static CVirtualMemoryManager& Instance();
};

// Fixed-size blocks carved from pages of the virtual-memory manager. Freed blocks
// go onto a free list and are reused; pages are released only by the destructor.
// No lock of its own: the owner serialises it.
class CBlockManager : public IMemoryManager {
public:
    CBlockManager(int blockSize, int pageSize);
    ~CBlockManager() override;
    CBlockManager(const CBlockManager&) = delete;
    CBlockManager& operator=(const CBlockManager&) = delete;

    void* Alloc(std::size_t size) override;
    void Free(void* block) override;

    int BlockSize() const { return m_blockSize; }
    // Distance between two blocks of a page.
    int Step() const { return m_step; }
    // Usable bytes of a page, after its link word.
    int PageSize() const { return m_pageSize; }

private:
    struct Link { Link* next; };
    Link* m_pages = nullptr;
    Link* m_free = nullptr;
    int m_offset = 0;
    int m_blockSize;
    int m_step;
    int m_pageSize;
};

// Installs a manager for the calling thread for the length of a scope.
// Null installs the default manager. Switchers nest in stack order.
class CMemoryManagerSwitcher {
public:
    explicit CMemoryManagerSwitcher(IMemoryManager* manager);
    ~CMemoryManagerSwitcher();
    CMemoryManagerSwitcher(const CMemoryManagerSwitcher&) = delete;
    CMemoryManagerSwitcher& operator=(const CMemoryManagerSwitcher&) = delete;

    // The calling thread's manager; null means the default one.
    static IMemoryManager* CurrentManager();

private:
    IMemoryManager* m_saved;
};

// Debug flags read by the allocation code.
enum : unsigned long {
    dfHeapSwitching = 0x08,          // operator new honours the thread's manager
    dfBreakOnMemoryException = 0x20, // debugger break before a memory exception
    dfInitialDebugFlags = 0x48,
};
unsigned long GetDebugFlags();
void SetDebugFlags(unsigned long flags);

// Requests above this size go straight to virtual memory.
constexpr std::size_t kLargeBlockLimit = 65532;

// The manager stored in front of a block of the global operator new.
IMemoryManager* ManagerOfBlock(const void* block);

// The process heap: large string bodies, the library's own records.
void* AllocFromProcessHeap(int size);
void FreeToProcessHeap(void* block);

// The pooled allocator for string bodies: bodies up to 512 bytes come from
// size classes, larger ones from the process heap.
class CStringAllocator {
public:
    static CStringAllocator& Instance();

    // actualSize receives the size class (or the exact size above 512);
    // the caller keeps it with the block and passes it back to Free.
    void* Alloc(int size, int& actualSize);
    void Free(void* body, int actualSize);
    // A thread keeps free bodies of its own, taken from the pools in groups;
    // when it ends they go back.
    void ReturnThreadBlocks();

    static constexpr int kPoolCount = 5;
    static constexpr int kLargestClass = 512;

    CStringAllocator();

private:
    CCriticalSection m_lock;
    CBlockManager m_pools[kPoolCount];
};

// 64 slots from which memory exceptions are taken, so that one can be thrown
// when the heap is exhausted. When all are in use the program ends.
class CMemoryExceptionReserve {
public:
    static CMemoryExceptionReserve& Instance();

    static constexpr int kSlots = 64;
    static constexpr int kSlotSize = sizeof(void*);

    void* Take(std::size_t size);
    void Return(void* p);

    CMemoryExceptionReserve() = default;

private:
    struct Slot {
        bool inUse = false;
        alignas(void*) unsigned char storage[kSlotSize];
    };
    CCriticalSection m_lock;
    Slot m_slots[kSlots];
};

} // namespace NObj
