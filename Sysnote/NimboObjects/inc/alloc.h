// Memory managers of the earlier foundation.
//
// The library's global operator new serves every allocation of the program.
// A 16-byte header before each block holds its marker: -1 for a block of
// its own mapping (requests above 65532 bytes), -2 for the C run-time heap,
// or the heap-manager record whose private heap served it. operator delete
// reads the marker, so a block goes back where it came from whatever
// manager the releasing thread has made current.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace NimboObjects {

class CPrivateHeap;

// Requests above this many bytes get a mapping of their own.
constexpr std::size_t kLargestHeapRequest = 65532;

constexpr std::intptr_t kMarkerMapped = -1;
constexpr std::intptr_t kMarkerRuntimeHeap = -2;

// The marker before a block of operator new (for the leak report and tests).
std::intptr_t BlockMarker(const void* block);

// A record a thread can make current: operator new then takes its blocks
// from the record's private heap and counts them.
class CHeapManager {
public:
    CHeapManager();
    // The process heap's record (see ProcessHeapManager).
    explicit CHeapManager(CPrivateHeap* existing);
    // Releases the heap when no block is counted; otherwise the heap and its
    // blocks stay, since the blocks still name this record.
    ~CHeapManager();
    CHeapManager(const CHeapManager&) = delete;
    CHeapManager& operator=(const CHeapManager&) = delete;

    // Makes the private heap when there is none (initial size 128 KB, no
    // maximum); notes whether the record counts no block at that moment.
    void Create();
    // Reports leaks; keeps the heap while blocks are counted unless force is
    // set and the heap was created empty. True when the heap was destroyed.
    bool Destroy(bool force);
    // Writes the heap and its count to the debugger output, then the leaks.
    void Dump() const;
    void ShowHeapMemoryLeaks() const;

    // Heap blocks of the record (operator new's own source); the count is
    // operator new's business, not theirs.
    void* HeapAlloc(std::size_t size);
    void HeapFree(void* block);

    bool HasHeap() const { return m_heap != nullptr; }
    const void* HeapHandle() const { return m_heap; }
    int BlockCount() const { return m_blocks.load(); }
    bool CreatedEmpty() const { return m_createdEmpty; }

    void CountBlock() { m_blocks.fetch_add(1); }
    void UncountBlock() { m_blocks.fetch_sub(1); }

private:
    CPrivateHeap* m_heap = nullptr;
    bool m_createdEmpty = false;
    std::atomic<int> m_blocks{0};
};

// The record of the process heap: built on first use, never destroyed.
// String bodies and the library's own data come from it.
CHeapManager& ProcessHeapManager();

// Makes a record (or null: the C run-time heap) current for the calling
// thread while it lives, also when an exception passes.
class CMemoryManagerSwitcher {
public:
    explicit CMemoryManagerSwitcher(CHeapManager* manager);
    ~CMemoryManagerSwitcher();
    CMemoryManagerSwitcher(const CMemoryManagerSwitcher&) = delete;
    CMemoryManagerSwitcher& operator=(const CMemoryManagerSwitcher&) = delete;

private:
    CHeapManager* m_saved;
};

CHeapManager* GetCurrentMemoryManager();

// Address space reserved at once and made usable in units of ten pages as
// the top grows; nothing is handed back before destruction.
class CStackManager {
public:
    explicit CStackManager(int size);
    virtual ~CStackManager();
    CStackManager(const CStackManager&) = delete;
    CStackManager& operator=(const CStackManager&) = delete;

    void SetTop(int top);
    void Rewind(int top);

    int GetTop() const { return m_top; }
    void* GetBase() const { return m_base; }
    int ReservedSize() const { return m_reserved; }
    int CommittedSize() const { return m_committed; }
    // Ten system pages.
    static int CommitUnit();

private:
    int m_reserved = 0;
    int m_committed = 0;
    int m_top = 0;
    void* m_base = nullptr;
    void* m_lastBlock = nullptr; // cleared at creation and every rewind; nothing reads it
};

// Fixed-size blocks on a free list; blocks come from operator new under the
// process heap and are never handed back while the program runs.
class CStringPool {
public:
    constexpr explicit CStringPool(int blockSize) : m_blockSize(blockSize) {}
    CStringPool(const CStringPool&) = delete;
    CStringPool& operator=(const CStringPool&) = delete;

    void* Get();
    void Put(void* block);
    int BlockSize() const { return m_blockSize; }

private:
    struct CFree {
        CFree* next;
    };
    std::mutex m_lock;
    int m_blockSize;
    CFree* m_free = nullptr;
};

// The five pools of one string class (32 to 512 bytes) and the bodies
// above them. Each string class has its own.
class CBodyAllocator {
public:
    static constexpr int kLargestPooled = 512;

    // A block for a body of total bytes; blockSize receives the pool's size,
    // or the total itself for a body above 512 bytes.
    void* Alloc(int total, int& blockSize);
    // A body goes back by its capacity: to the first pool of at least that
    // size, or to the allocator above 512.
    void Free(void* body, int capacity);
    // What Alloc would give for a total.
    static int BlockSizeFor(int total);

    static CBodyAllocator& ForStrings();
    static CBodyAllocator& ForUnicodeStrings();

private:
    CStringPool m_pools[5] = {CStringPool(32), CStringPool(64), CStringPool(128), CStringPool(256), CStringPool(512)};
};

// "0x" and at least eight upper-case hexadecimal digits, followed by
// " (" the file of the module that holds the address ")" when there is one.
class CStringExt;
CStringExt DescribeAddress(const void* address);

} // namespace NimboObjects
