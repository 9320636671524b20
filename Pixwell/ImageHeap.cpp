#include "ImageHeap.h"

#include "ERRORS.h"

#include <new>

NObj::CHeapManager& CCountedHeap::Heap()
{
    if (!m_heap)
        m_heap = ::new (m_storage) NObj::CHeapManager;
    return *m_heap;
}

void CCountedHeap::Retain()
{
    if (m_uses++ == 0)
        Heap().Create();
}

void CCountedHeap::Release()
{
    if (--m_uses <= 0)
        Heap().Destroy(true);
}

namespace {

CCountedHeap& ImageHeap()
{
    // Trivially destructible: the manager outlives every static.
    static CCountedHeap heap;
    return heap;
}

NObj::CHeapManager& Heap()
{
    return ImageHeap().Heap();
}

NObj::IMemoryManager* g_callerManager = nullptr;

void RetainHeap()
{
    ImageHeap().Retain();
}

void ReleaseHeap()
{
    ImageHeap().Release();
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
    return ImageHeap().UseCount();
}
