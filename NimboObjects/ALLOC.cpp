// The global operator new and delete and the process-wide memory managers.
//
// libstdc++ and other libraries allocate before any static constructor of ours
// has run, so everything this file needs is constant-initialised and never
// destroyed: blocks may still come back after static destruction at exit.

#include "alloc.h"
#include "Exceptions.h"
#include "ERRORS.h"
#include "Lasting.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace NObj {

namespace {

constinit CLasting<CRuntimeHeapManager> g_runtimeHeap;
constinit CLasting<CVirtualMemoryManager> g_virtualMemory;
constinit std::atomic<unsigned long> g_debugFlags{dfInitialDebugFlags};
constinit thread_local IMemoryManager* t_currentManager = nullptr;

// In front of every block of operator new; padded so that blocks stay 16-aligned.
struct alignas(16) CBlockHeader {
    IMemoryManager* manager;
    std::size_t displacement; // from the manager's allocation to this header
};
static_assert(sizeof(CBlockHeader) == 16);

CBlockHeader* headerOf(const void* block)
{
    return const_cast<CBlockHeader*>(static_cast<const CBlockHeader*>(block) - 1);
}

IMemoryManager* managerFor(std::size_t size)
{
    if (size > kLargeBlockLimit)
        return &g_virtualMemory.object;
    IMemoryManager* current = t_currentManager;
    if (current && (g_debugFlags.load(std::memory_order_relaxed) & dfHeapSwitching))
        return current;
    return &g_runtimeHeap.object;
}

void* allocateBlock(std::size_t size, std::size_t alignment)
{
    IMemoryManager* manager = managerFor(size);
    const std::size_t slack = alignment > sizeof(CBlockHeader) ? alignment : 0;
    const std::size_t needed = size + sizeof(CBlockHeader) + slack;
    if (needed < size)
        ThrowMemoryException();
    auto* raw = static_cast<unsigned char*>(manager->Alloc(needed));
    if (!raw)
        ThrowMemoryException();
    auto first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(CBlockHeader);
    if (slack)
        first = (first + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    auto* block = reinterpret_cast<void*>(first);
    CBlockHeader* header = headerOf(block);
    header->manager = manager;
    header->displacement = reinterpret_cast<unsigned char*>(header) - raw;
    return block;
}

void* allocateNoThrow(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return allocateBlock(size, alignment);
    } catch (CException* e) {
        // The exception holds a slot of the small reserve: give it back.
        e->Delete();
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

void freeBlock(void* block) noexcept
{
    if (!block)
        return;
    CBlockHeader* header = headerOf(block);
    header->manager->Free(reinterpret_cast<unsigned char*>(header) - header->displacement);
}

// The start of every mapping records its length for munmap.
constexpr std::size_t kMappingHeader = 16;

} // namespace

void* CRuntimeHeapManager::Alloc(std::size_t size)
{
    void* p = std::malloc(size);
    if (!p)
        ThrowMemoryException();
    return p;
}

void CRuntimeHeapManager::Free(void* block)
{
    std::free(block);
}

CRuntimeHeapManager& CRuntimeHeapManager::Instance()
{
    return g_runtimeHeap.object;
}

void* CVirtualMemoryManager::Alloc(std::size_t size)
{
    const std::size_t length = size + kMappingHeader;
    if (length < size)
        ThrowMemoryException();
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        ThrowMemoryException();
    *static_cast<std::size_t*>(p) = length;
    return static_cast<unsigned char*>(p) + kMappingHeader;
}

void CVirtualMemoryManager::Free(void* block)
{
    if (!block)
        return;
    void* start = static_cast<unsigned char*>(block) - kMappingHeader;
    const std::size_t length = *static_cast<std::size_t*>(start);
    const bool released = munmap(start, length) == 0;
    NOBJ_ASSERT_LAST_ERROR(released, errno);
}

CVirtualMemoryManager& CVirtualMemoryManager::Instance()
{
    return g_virtualMemory.object;
}

CMemoryManagerSwitcher::CMemoryManagerSwitcher(IMemoryManager* manager)
    : m_saved(t_currentManager)
{
    t_currentManager = manager;
}

CMemoryManagerSwitcher::~CMemoryManagerSwitcher()
{
    t_currentManager = m_saved;
}

IMemoryManager* CMemoryManagerSwitcher::CurrentManager()
{
    return t_currentManager;
}

unsigned long GetDebugFlags()
{
    return g_debugFlags.load(std::memory_order_relaxed);
}

void SetDebugFlags(unsigned long flags)
{
    g_debugFlags.store(flags, std::memory_order_relaxed);
}

IMemoryManager* ManagerOfBlock(const void* block)
{
    return headerOf(block)->manager;
}

void* AllocFromProcessHeap(int size)
{
    NOBJ_PRESUME(size >= 0);
    void* p = std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
    if (!p)
        ThrowMemoryException();
    return p;
}

void FreeToProcessHeap(void* block)
{
    std::free(block);
}

} // namespace NObj

// The process's allocator: every standard form. The static build for loaded
// modules leaves the host's allocator alone.
#ifndef NOBJ_NO_GLOBAL_OPERATORS

using NObj::allocateBlock;
using NObj::allocateNoThrow;
using NObj::freeBlock;

namespace {
constexpr std::size_t kPlain = 0;
std::size_t alignmentOf(std::align_val_t a) { return static_cast<std::size_t>(a); }
} // namespace

void* operator new(std::size_t size) { return allocateBlock(size, kPlain); }
void* operator new[](std::size_t size) { return allocateBlock(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateBlock(size, alignmentOf(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateBlock(size, alignmentOf(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size, alignmentOf(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size, alignmentOf(a));
}

void operator delete(void* p) noexcept { freeBlock(p); }
void operator delete[](void* p) noexcept { freeBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { freeBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { freeBlock(p); }
void operator delete(void* p, std::size_t) noexcept { freeBlock(p); }
void operator delete[](void* p, std::size_t) noexcept { freeBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeBlock(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeBlock(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeBlock(p); }
#endif
