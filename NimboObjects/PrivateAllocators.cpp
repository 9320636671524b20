// Fixed-size block pools, the string-body allocator and the memory-exception reserve.

#include "alloc.h"
#include "ERRORS.h"
#include "Lasting.h"
#include "Messages.h"

#include <algorithm>
#include <bit>

namespace NObj {

namespace {

constexpr int kWord = sizeof(void*);

int roundUp(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

constexpr int kStringPageSize = 65536;

} // namespace

// A free block and each page begin with a link word, so no step is below a word.
CBlockManager::CBlockManager(int blockSize, int pageSize)
    : m_blockSize(blockSize),
      m_step(blockSize <= kWord ? kWord : roundUp(blockSize, kWord)),
      m_pageSize(roundUp(std::max(pageSize - kWord, m_step), m_step))
{
}

CBlockManager::~CBlockManager()
{
    while (m_pages) {
        Link* next = m_pages->next;
        CVirtualMemoryManager::Instance().Free(m_pages);
        m_pages = next;
    }
}

void* CBlockManager::Alloc(std::size_t size)
{
    if (size > static_cast<std::size_t>(m_blockSize)) {
        NOBJ_ASSERT(size <= static_cast<std::size_t>(m_blockSize));
        ThrowMemoryException();
    }
    if (m_free) {
        Link* block = m_free;
        m_free = block->next;
        return block;
    }
    if (!m_pages || m_offset + m_step > m_pageSize) {
        auto* page = static_cast<Link*>(CVirtualMemoryManager::Instance().Alloc(m_pageSize + kWord));
        page->next = m_pages;
        m_pages = page;
        m_offset = 0;
    }
    void* block = reinterpret_cast<unsigned char*>(m_pages) + kWord + m_offset;
    m_offset += m_step;
    return block;
}

void CBlockManager::Free(void* block)
{
    if (!block)
        return;
    auto* link = static_cast<Link*>(block);
    link->next = m_free;
    m_free = link;
}

CStringAllocator::CStringAllocator()
    : m_pools{{32, kStringPageSize}, {64, kStringPageSize}, {128, kStringPageSize},
              {256, kStringPageSize}, {512, kStringPageSize}}
{
}

namespace {

// Blocks a thread takes from a pool at once, and how many of a class it may
// keep before it gives half of them back.
constexpr int kRefill = 32;
constexpr int kKept = 128;

struct CFreeBlock {
    CFreeBlock* next;
};

// A thread's own free bodies of every class, so that most strings are made
// and freed without the pools' lock. Constant-initialised and trivially
// destroyed: it stays usable to the thread's very end, where the bodies
// freed after its blocks went back take the lock again.
struct CThreadBlocks {
    CFreeBlock* head[CStringAllocator::kPoolCount];
    int count[CStringAllocator::kPoolCount];
    bool started;
    bool ended;
};
// The library is loaded with the program, so its own TLS block is reached
// directly rather than through the dynamic loader.
constinit thread_local CThreadBlocks t_blocks __attribute__((tls_model("initial-exec"))){};

// Gives the thread's blocks back when the thread ends.
struct CThreadBlocksReturn {
    ~CThreadBlocksReturn() { CStringAllocator::Instance().ReturnThreadBlocks(); }
};
thread_local CThreadBlocksReturn t_return;

// The class of a size up to the largest; -1 above it.
int classOf(int size)
{
    if (size > CStringAllocator::kLargestClass)
        return -1;
    return size <= 32 ? 0 : std::bit_width(unsigned(size - 1)) - 5;
}

} // namespace

void CStringAllocator::ReturnThreadBlocks()
{
    CThreadBlocks& t = t_blocks;
    CCriticalSectionLock lock(&m_lock);
    for (int k = 0; k < kPoolCount; ++k) {
        while (CFreeBlock* block = t.head[k]) {
            t.head[k] = block->next;
            m_pools[k].Free(block);
        }
        t.count[k] = 0;
    }
    t.ended = true;
}

CStringAllocator& CStringAllocator::Instance()
{
    static CLasting<CStringAllocator> instance;
    return instance.object;
}

void* CStringAllocator::Alloc(int size, int& actualSize)
{
    const int k = classOf(size);
    if (k < 0) {
        actualSize = size;
        return AllocFromProcessHeap(size);
    }
    CBlockManager& pool = m_pools[k];
    actualSize = pool.BlockSize();
    CThreadBlocks& t = t_blocks;
    if (t.ended) {
        CCriticalSectionLock lock(&m_lock);
        return pool.Alloc(static_cast<std::size_t>(std::max(size, 0)));
    }
    if (!t.started) {
        t.started = true;
        (void)&t_return; // its destructor is now arranged for the thread's end
    }
    if (!t.head[k]) {
        CCriticalSectionLock lock(&m_lock);
        for (int i = 0; i < kRefill; ++i) {
            auto* block = static_cast<CFreeBlock*>(pool.Alloc(static_cast<std::size_t>(pool.BlockSize())));
            block->next = t.head[k];
            t.head[k] = block;
            ++t.count[k];
        }
    }
    CFreeBlock* block = t.head[k];
    t.head[k] = block->next;
    --t.count[k];
    return block;
}

void CStringAllocator::Free(void* body, int actualSize)
{
    if (!body)
        return;
    const int k = classOf(actualSize);
    if (k < 0) {
        FreeToProcessHeap(body);
        return;
    }
    CThreadBlocks& t = t_blocks;
    if (t.ended || !t.started) {
        CCriticalSectionLock lock(&m_lock);
        m_pools[k].Free(body);
        return;
    }
    auto* block = static_cast<CFreeBlock*>(body);
    block->next = t.head[k];
    t.head[k] = block;
    if (++t.count[k] > kKept) {
        CCriticalSectionLock lock(&m_lock);
        while (t.count[k] > kKept / 2) {
            CFreeBlock* first = t.head[k];
            t.head[k] = first->next;
            m_pools[k].Free(first);
            --t.count[k];
        }
    }
}

CMemoryExceptionReserve& CMemoryExceptionReserve::Instance()
{
    static CLasting<CMemoryExceptionReserve> instance;
    return instance.object;
}

void* CMemoryExceptionReserve::Take(std::size_t size)
{
    NOBJ_ASSERT(size == kSlotSize);
    if (size <= kSlotSize) {
        CCriticalSectionLock lock(&m_lock);
        for (Slot& slot : m_slots) {
            if (!slot.inUse) {
                slot.inUse = true;
                return slot.storage;
            }
        }
    }
    MessageBoxW(u"Not enough memory!", mbSystemModal | mbIconStop);
    AbortProgram();
}

void CMemoryExceptionReserve::Return(void* p)
{
    if (!p)
        return;
    CCriticalSectionLock lock(&m_lock);
    Slot* owner = nullptr;
    for (Slot& slot : m_slots)
        if (slot.storage == p)
            owner = &slot;
    NOBJ_ASSERT(owner && owner->inUse);
    if (owner)
        owner->inUse = false;
}

} // namespace NObj
