// The global operator new and delete, the heap-manager records, the stack
// manager and the string pools.
//
// Everything operator new needs is constant-initialised or built on first
// use and never destroyed: libraries allocate before our static objects are
// built, and blocks come back after they are gone.

#include "alloc.h"

#include "Errors.h"
#include "LibraryState.h"
#include "Mbcs.h"
#include "PrivateHeap.h"
#include "StringExt.h"

#include "MfcCore/Dump.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace NimboObjects {

namespace {

// In front of every block: where it came from, and how far back its
// allocation starts (more than 16 bytes only for over-aligned blocks).
struct alignas(16) CBlockHeader {
    std::intptr_t marker;
    std::size_t displacement;
};
static_assert(sizeof(CBlockHeader) == 16);

// A mapping keeps its length in its first bytes.
constexpr std::size_t kMappingPrefix = 16;

// Under AddressSanitizer large blocks come from the run time's heap too: the
// sanitizer neither checks the bounds of a mapping of ours nor looks inside
// it for pointers, so every block that only a large one points at would be
// reported as leaked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

constinit thread_local CHeapManager* t_current = nullptr;

CBlockHeader* HeaderOf(const void* block)
{
    return const_cast<CBlockHeader*>(static_cast<const CBlockHeader*>(block) - 1);
}

[[noreturn]] void MemoryException()
{
    if (GetBreakOnMemoryException())
        std::raise(SIGTRAP);
    Mfc::ThrowMemoryException();
}

template <class T>
union CLasting {
    T object;
    CLasting() : object() {}
    ~CLasting() {}
};

void* MapBlock(std::size_t length)
{
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    *static_cast<std::size_t*>(p) = length;
    return static_cast<unsigned char*>(p) + kMappingPrefix;
}

// operator delete throws nothing: an internal error found there is
// reported, and the block is given up.
void ReportInternalError(const char* file, int line) noexcept
{
    try {
        GenerateInternalError(file, line);
    } catch (Mfc::CException* e) {
        e->ReportError();
        e->Delete();
    } catch (...) {
    }
}

void UnmapBlock(void* raw) noexcept
{
    void* start = static_cast<unsigned char*>(raw) - kMappingPrefix;
    if (munmap(start, *static_cast<std::size_t*>(start)) != 0)
        ReportInternalError(__FILE_NAME__, __LINE__);
}

void* AllocateBlock(std::size_t size, std::size_t alignment)
{
    const std::size_t slack = alignment > sizeof(CBlockHeader) ? alignment : 0;
    const std::size_t needed = size + sizeof(CBlockHeader) + slack;
    if (needed < size)
        MemoryException();
    std::intptr_t marker;
    void* raw;
    CHeapManager* current = t_current;
    if (size > kLargestHeapRequest && kMapLargeBlocks) {
        marker = kMarkerMapped;
        raw = needed + kMappingPrefix < needed ? nullptr : MapBlock(needed + kMappingPrefix);
    } else if (current) {
        marker = reinterpret_cast<std::intptr_t>(current);
        raw = current->HeapAlloc(needed);
        if (raw)
            current->CountBlock();
    } else {
        marker = kMarkerRuntimeHeap;
        raw = std::malloc(needed);
    }
    if (!raw)
        MemoryException();
    auto first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(CBlockHeader);
    if (slack)
        first = (first + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    void* block = reinterpret_cast<void*>(first);
    CBlockHeader* header = HeaderOf(block);
    header->marker = marker;
    header->displacement = reinterpret_cast<unsigned char*>(header) - static_cast<unsigned char*>(raw);
    return block;
}

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return AllocateBlock(size, alignment);
    } catch (Mfc::CException* e) {
        e->Delete();
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

void FreeBlock(void* block) noexcept
{
    if (!block)
        return;
    CBlockHeader* header = HeaderOf(block);
    void* raw = reinterpret_cast<unsigned char*>(header) - header->displacement;
    const std::intptr_t marker = header->marker;
    if (marker == kMarkerRuntimeHeap) {
        std::free(raw);
    } else if (marker == kMarkerMapped) {
        UnmapBlock(raw);
    } else if (marker == 0) {
        ReportInternalError(__FILE_NAME__, __LINE__);
    } else {
        auto* record = reinterpret_cast<CHeapManager*>(marker);
        if (!record->HasHeap()) {
            ReportInternalError(__FILE_NAME__, __LINE__); // its heap is gone, and the block with it
            return;
        }
        record->HeapFree(raw);
        record->UncountBlock();
    }
}

int PageSize()
{
    static const int size = static_cast<int>(sysconf(_SC_PAGESIZE));
    return size;
}

int RoundUp(int n, int unit)
{
    return (n + unit - 1) / unit * unit;
}

} // namespace

std::intptr_t BlockMarker(const void* block)
{
    return HeaderOf(block)->marker;
}

// ---- heap-manager records

CHeapManager::CHeapManager() = default;

CHeapManager::CHeapManager(CPrivateHeap* existing) : m_heap(existing) {}

CHeapManager::~CHeapManager()
{
    if (m_heap && m_blocks.load() == 0 && this != &ProcessHeapManager())
        delete m_heap;
}

void CHeapManager::Create()
{
    if (!m_heap) {
        // The initial size and the absent maximum are the private heap's way
        // anyway: it grows as its blocks come.
        CMemoryManagerSwitcher process(&ProcessHeapManager());
        m_heap = new (std::nothrow) CPrivateHeap;
        if (!m_heap)
            MemoryException();
        m_blocks.store(0);
    }
    m_createdEmpty = m_blocks.load() == 0;
}

bool CHeapManager::Destroy(bool force)
{
    if (!m_heap)
        return false;
    ShowHeapMemoryLeaks();
    if (m_blocks.load() != 0 && (!force || !m_createdEmpty))
        return false;
    {
        CMemoryManagerSwitcher process(&ProcessHeapManager());
        delete m_heap;
    }
    m_heap = nullptr;
    m_blocks.store(0);
    return true;
}

void* CHeapManager::HeapAlloc(std::size_t size)
{
    return m_heap ? m_heap->Alloc(size) : nullptr;
}

void CHeapManager::HeapFree(void* block)
{
    if (m_heap)
        m_heap->Free(block);
}

void CHeapManager::Dump() const
{
    CMemoryManagerSwitcher byDefault(nullptr);
    Trace("Heap Handle=%llX\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_heap)));
    Trace("RefCount=%d\n", m_blocks.load());
    ShowHeapMemoryLeaks();
}

void CHeapManager::ShowHeapMemoryLeaks() const
{
    CMemoryManagerSwitcher byDefault(nullptr);
    if (!m_heap)
        return;
    bool leaks = false;
    for (const CPrivateHeap::CBusyEntry& entry : m_heap->Walk()) {
        const auto* caller = static_cast<const unsigned char*>(entry.data) + sizeof(CBlockHeader);
        if (m_blocks.load() != 0) {
            Trace("Undeleted memory block. Address: %p\n", static_cast<const void*>(caller));
            leaks = true;
        } else if (caller != static_cast<const unsigned char*>(HeapHandle()) + GetSystemMemoryBlockOffset() ||
                   GetTraceSystemMemoryBlocks()) {
            Trace("Used memory block. May be this block is used by system. Address: %p\n",
                  static_cast<const void*>(caller));
        }
    }
    if (!leaks || !ReadLibraryBool("ShowHeapMemoryLeaks", false))
        return;
    const CStringExt text = CStringExt::FormatStr(
        "Internal error: memory leak.\n\nHeap 0x%08llX (CHeapManager object at %s) is not empty.",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_heap)), DescribeAddress(this).Ptr());
    if (LibraryMessageBox(text, Mfc::MB_OKCANCEL | Mfc::MB_ICONHAND) == Mfc::IDCANCEL)
        std::raise(SIGTRAP);
}

CHeapManager& ProcessHeapManager()
{
    struct CProcessHeap {
        CPrivateHeap heap;
        CHeapManager record{&heap};
    };
    static CLasting<CProcessHeap> process;
    return process.object.record;
}

// ---- the current record

CMemoryManagerSwitcher::CMemoryManagerSwitcher(CHeapManager* manager) : m_saved(t_current)
{
    t_current = manager;
}

CMemoryManagerSwitcher::~CMemoryManagerSwitcher()
{
    t_current = m_saved;
}

CHeapManager* GetCurrentMemoryManager()
{
    return t_current;
}

// ---- stack manager

int CStackManager::CommitUnit()
{
    static const int unit = 10 * PageSize();
    return unit;
}

CStackManager::CStackManager(int size)
{
    if (!NIMBO_ASSERT(size > 0))
        size = 1;
    const int reserved = RoundUp(size, CommitUnit());
    void* p = mmap(nullptr, static_cast<std::size_t>(reserved), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED)
        NIMBO_RAISE(ERR_ALLOC);
    m_base = p;
    m_reserved = reserved;
}

CStackManager::~CStackManager()
{
    Rewind(0);
    if (m_base && munmap(m_base, static_cast<std::size_t>(m_reserved)) != 0)
        NIMBO_RAISE(ERR_ALLOC);
}

void CStackManager::SetTop(int top)
{
    if (top > m_committed) {
        const int committed = RoundUp(top, CommitUnit());
        if (committed > m_reserved ||
            mprotect(static_cast<char*>(m_base) + m_committed, static_cast<std::size_t>(committed - m_committed),
                     PROT_READ | PROT_WRITE) != 0)
            MemoryException();
        m_committed = committed;
    }
    m_top = top;
}

void CStackManager::Rewind(int top)
{
    if (!NIMBO_ASSERT(top <= m_top))
        return;
    m_top = top;
    m_lastBlock = nullptr;
}

// ---- string pools

void* CStringPool::Get()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (CFree* block = m_free) {
            m_free = block->next;
            return block;
        }
    }
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    return ::operator new(static_cast<std::size_t>(m_blockSize));
}

void CStringPool::Put(void* block)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto* free = static_cast<CFree*>(block);
    free->next = m_free;
    m_free = free;
}

int CBodyAllocator::BlockSizeFor(int total)
{
    for (int size = 32; size <= kLargestPooled; size *= 2)
        if (total <= size)
            return size;
    return total;
}

void* CBodyAllocator::Alloc(int total, int& blockSize)
{
    blockSize = BlockSizeFor(total);
    for (CStringPool& pool : m_pools)
        if (pool.BlockSize() == blockSize)
            return pool.Get();
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    return ::operator new(static_cast<std::size_t>(total));
}

void CBodyAllocator::Free(void* body, int capacity)
{
    for (CStringPool& pool : m_pools)
        if (capacity <= pool.BlockSize()) {
            pool.Put(body);
            return;
        }
    ::operator delete(body);
}

// Built on first use and never torn down, so that every body made goes back
// to the pool it came from, however late.
CBodyAllocator& CBodyAllocator::ForStrings()
{
    static CLasting<CBodyAllocator> pools;
    return pools.object;
}

CBodyAllocator& CBodyAllocator::ForUnicodeStrings()
{
    static CLasting<CBodyAllocator> pools;
    return pools.object;
}

CStringExt DescribeAddress(const void* address)
{
    CStringExt text = CStringExt::FormatStr("0x%08llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    Dl_info info{};
    if (address && dladdr(address, &info) != 0 && info.dli_fname && *info.dli_fname) {
        char full[4096];
        const char* name = info.dli_fname;
        if (*name != '/' && realpath(name, full))
            name = full;
        text += " (";
        text += name;
        text += ")";
    }
    return text;
}

} // namespace NimboObjects

// The process's allocator: every standard form.

using NimboObjects::AllocateBlock;
using NimboObjects::AllocateNoThrow;
using NimboObjects::FreeBlock;

namespace {
constexpr std::size_t kPlain = 0;
std::size_t AlignmentOf(std::align_val_t a) { return static_cast<std::size_t>(a); }
} // namespace

void* operator new(std::size_t size) { return AllocateBlock(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateBlock(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateBlock(size, AlignmentOf(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateBlock(size, AlignmentOf(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size, AlignmentOf(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size, AlignmentOf(a));
}

void operator delete(void* p) noexcept { FreeBlock(p); }
void operator delete[](void* p) noexcept { FreeBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { FreeBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FreeBlock(p); }
void operator delete(void* p, std::size_t) noexcept { FreeBlock(p); }
void operator delete[](void* p, std::size_t) noexcept { FreeBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeBlock(p); }
