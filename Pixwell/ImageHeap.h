#pragma once
// The library's private heap and the scope every interface operation opens
// first: the heap is current inside, the caller's manager is remembered for
// what must belong to the caller, and the heap lives while any call is inside
// or any lasting object holds it. Used from one thread at a time.

#include "Exceptions.h"
#include "HeapManager.h"
#include "UnicodeString.h"

// A private heap, made when its first use comes and given back when its
// last use goes. Destroy keeps blocks still in use valid, so a block that
// outlives its users never dangles. The manager itself is never destroyed:
// a block may be freed into it after the module's other statics are gone.
class CCountedHeap {
public:
    NObj::CHeapManager& Heap();
    void Retain();
    void Release();
    int UseCount() const { return m_uses; }

private:
    alignas(NObj::CHeapManager) unsigned char m_storage[sizeof(NObj::CHeapManager)];
    NObj::CHeapManager* m_heap = nullptr;
    int m_uses = 0;
};

// Opened on the stack at the entry of every interface operation.
class CImageHeapSwitcher {
public:
    CImageHeapSwitcher();
    ~CImageHeapSwitcher();
    CImageHeapSwitcher(const CImageHeapSwitcher&) = delete;
    CImageHeapSwitcher& operator=(const CImageHeapSwitcher&) = delete;

private:
    NObj::IMemoryManager* m_previous;
    NObj::CMemoryManagerSwitcher m_switcher;
};

// The base of objects that outlive the call that made them: their memory is
// in the image heap and each holds one reference to it, given back after the
// memory is freed.
class CAllocatedOnImageHeap {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block);
};

void AddImageHeapReference();
void RemoveImageHeapReference();

// Both only while the image heap is current (else an internal error). The
// caller's manager is the one current when the outermost call came in; null
// stands for the default manager.
NObj::IMemoryManager* GetCallerMemoryManager();
NObj::IMemoryManager* GetDefaultMemoryManager();

// Shows the exception under the default manager and deletes it.
void WarnAndDeleteException(NObj::CException* e);
// A new string of the same characters, made under the caller's manager.
NObj::CUnicodeString CopyStringForCaller(const NObj::CUnicodeString& text);

// What the heap is doing, for the library's checks of its own housekeeping.
const NObj::CHeapManager& GetImageHeap();
// Open scopes plus lasting references.
int GetImageHeapUseCount();
