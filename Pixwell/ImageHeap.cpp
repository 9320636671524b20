#include "ImageHeap.h"

#include "ERRORS.h"

#include <new>

namespace {

// Never destroyed: a block may be freed into it after the library's other
// statics are gone, and a destroyed manager could not take it back.
NObj::CHeapManager& Heap()
{
    alignas(NObj::CHeapManager) static unsigned char storage[sizeof(NObj::CHeapManager)];
    static NObj::CHeapManager* heap = ::new (storage) NObj::CHeapManager;
    return *heap;
}

int g_useCount = 0;
NObj::IMemoryManager* g_callerManager = nullptr;

void RetainHeap()
{
    if (g_useCount == 0)
        Heap().Create();
    ++g_useCount;
}

// Destroy keeps blocks still in use valid, so nothing dangles when the last
// user leaves while some block outlives it.
void ReleaseHeap()
{
    if (--g_useCount <= 0)
        Heap().Destroy(true);
}

bool HeapIsCurrent()
{
    return NObj::CMemoryManagerSwitcher::CurrentManager() == &Heap();
}

} // namespace

CImageHeapSwitcher::CImageHeapSwitcher()
    : m_previous(NObj::CMemoryManagerSwitcher::CurrentManager()), m_switcher(&Heap())
{
    RetainHeap();
    // A nested entry comes from inside the library: the caller stays who it was.
    if (m_previous != &Heap())
        g_callerManager = m_previous;
}

CImageHeapSwitcher::~CImageHeapSwitcher()
{
    ReleaseHeap();
}

void* CAllocatedOnImageHeap::operator new(std::size_t size)
{
    CImageHeapSwitcher scope;
    void* block = ::operator new(size);
    AddImageHeapReference();
    return block;
}

void CAllocatedOnImageHeap::operator delete(void* block)
{
    // Freed first, so the heap outlives the last block given back to it.
    ::operator delete(block);
    RemoveImageHeapReference();
}

void AddImageHeapReference()
{
    CImageHeapSwitcher scope;
    RetainHeap();
}

void RemoveImageHeapReference()
{
    CImageHeapSwitcher scope;
    ReleaseHeap();
}

NObj::IMemoryManager* GetCallerMemoryManager()
{
    NOBJ_ASSERT(HeapIsCurrent());
    return g_callerManager;
}

NObj::IMemoryManager* GetDefaultMemoryManager()
{
    NOBJ_ASSERT(HeapIsCurrent());
    return nullptr;
}

void WarnAndDeleteException(NObj::CException* e)
{
    {
        NObj::CMemoryManagerSwitcher defaultManager(GetDefaultMemoryManager());
        e->Warning();
    }
    e->Delete();
}

NObj::CUnicodeString CopyStringForCaller(const NObj::CUnicodeString& text)
{
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    return NObj::CUnicodeString(text.Ptr(), text.Length());
}

const NObj::CHeapManager& GetImageHeap()
{
    return Heap();
}

int GetImageHeapUseCount()
{
    return g_useCount;
}
