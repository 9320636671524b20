/*
 * Checks where memory blocks come from and where they return to. The global new takes a block from
 * the heap manager made current by a switcher, from the runtime's heap when none is current, or
 * from a mapping of its own when it is large; a marker tells the source, and delete follows the
 * block, not the manager current at the time. The rest covers the stack manager, address texts and
 * the heap of string bodies. The fixture collects debug output in one shared string.
 */
#include "Helpers.h"

#include "Mbcs.h"
#include "UnicodeString.h"
#include "alloc.h"

#include "MfcCore/Dump.h"

#include <new>
#include <string>
#include <unistd.h>
#include <thread>

using namespace NimboObjects;
using SysnoteTests::Raised;

namespace {

std::string g_trace;

class Memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in here keeps the test body from running, though TearDown is still called.
        if (SysnoteTests::UnderSanitizer())
            GTEST_SKIP() << "the sanitizer's allocator stands in for the library's";
        g_trace.clear();
        Mfc::SetDebugSink([](std::string_view text) { g_trace += text; });
    }
    void TearDown() override { Mfc::SetDebugSink(nullptr); }
};

std::intptr_t MarkerOf(CHeapManager& heap) { return reinterpret_cast<std::intptr_t>(&heap); }

} // namespace

TEST_F(Memory, RequestSizePicksTheSourceOfABlock)
{
    CHeapManager heap;
    heap.Create();
    struct Case {
        std::size_t size;
        bool withHeap;
        std::intptr_t marker;
    };
    // 65532 is the last size served by a heap, with or without a manager current; one byte more
    // gets a mapping.
    const Case cases[] = {
        {65532, true, MarkerOf(heap)},  // 65536 with its marker: still the heap
        {65533, true, kMarkerMapped},   // beyond: a mapping of its own
        {1, true, MarkerOf(heap)},
        {65532, false, kMarkerRuntimeHeap},
        {65533, false, kMarkerMapped},
    };
    for (const Case& c : cases) {
        CMemoryManagerSwitcher current(c.withHeap ? &heap : nullptr);
        void* block = ::operator new(c.size);
        EXPECT_EQ(BlockMarker(block), c.marker) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        // The last byte must be writable, so the block is as long as asked for.
        static_cast<char*>(block)[c.size - 1] = 1;
        ::operator delete(block);
    }
    EXPECT_EQ(heap.BlockCount(), 0);

    // Over-aligned and nothrow forms keep to the same rule.
    void* aligned = ::operator new(100, std::align_val_t(256));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_EQ(BlockMarker(aligned), kMarkerRuntimeHeap);
    ::operator delete(aligned, std::align_val_t(256));
    EXPECT_EQ(::operator new(static_cast<std::size_t>(-1) / 2, std::nothrow), nullptr);
    // The exception is one shared object, so the pointers themselves are compared.
    EXPECT_EQ(Raised<Mfc::CMemoryException>([] { ::operator delete(::operator new(static_cast<std::size_t>(-1) / 2)); }).get(),
              Mfc::TheMemoryException());
    EXPECT_TRUE(heap.Destroy(false));
}

TEST_F(Memory, ABlockFreedOnAnotherThreadGoesBackToItsHeap)
{
    CHeapManager heap;
    heap.Create();
    int* block = nullptr;
    {
        CMemoryManagerSwitcher current(&heap);
        block = new int(7);
    }
    EXPECT_EQ(heap.BlockCount(), 1);
    // The other thread has a heap of its own current, so a delete that went by the current manager
    // would upset both counts.
    std::thread([block] {
        CHeapManager other;
        other.Create();
        CMemoryManagerSwitcher current(&other);
        delete block;
        EXPECT_EQ(other.BlockCount(), 0);
        other.Destroy(false);
    }).join();
    EXPECT_EQ(heap.BlockCount(), 0);
    EXPECT_EQ(GetCurrentMemoryManager(), nullptr);
    EXPECT_TRUE(heap.Destroy(false));
}

TEST_F(Memory, DestroyKeepsAHeapWithLiveBlocksUnlessForced)
{
    CHeapManager kept;
    kept.Create();
    void* block = nullptr;
    {
        CMemoryManagerSwitcher current(&kept);
        block = ::operator new(24);
    }
    // One live block is enough to refuse: the heap stays and the block's address goes to the debug
    // output.
    EXPECT_FALSE(kept.Destroy(false));
    EXPECT_TRUE(kept.HasHeap());
    EXPECT_NE(g_trace.find(CStringExt::FormatStr("Undeleted memory block. Address: %p\n", block).Ptr()),
              std::string::npos)
        << g_trace;
    // Made again while a block is counted: no longer created empty, so even force keeps it.
    kept.Create();
    EXPECT_FALSE(kept.CreatedEmpty());
    EXPECT_FALSE(kept.Destroy(true));
    ::operator delete(block);
    // With the block gone the count is 0 and no force is needed.
    EXPECT_TRUE(kept.Destroy(false));

    CHeapManager forced;
    forced.Create();
    EXPECT_TRUE(forced.CreatedEmpty());
    {
        CMemoryManagerSwitcher current(&forced);
        (void)::operator new(24); // goes with the heap
    }
    EXPECT_TRUE(forced.Destroy(true));
    EXPECT_FALSE(forced.HasHeap());
    EXPECT_EQ(forced.BlockCount(), 0);

    // Earlier output must not satisfy the search for the dump's line.
    g_trace.clear();
    forced.Create();
    forced.Dump();
    EXPECT_NE(g_trace.find("RefCount=0\n"), std::string::npos) << g_trace;
    forced.Destroy(false);
}

TEST_F(Memory, StackManagerCommitsInUnitsOfTenPages)
{
    const int page = static_cast<int>(sysconf(_SC_PAGESIZE));
    // One byte is rounded up to a whole unit, 40960 bytes with pages of 4096. This is address
    // space; memory is committed as the top moves.
    CStackManager stack(1);
    EXPECT_EQ(CStackManager::CommitUnit(), 10 * page);
    EXPECT_EQ(stack.ReservedSize(), 10 * page);
    EXPECT_EQ(stack.CommittedSize(), 0);
    stack.SetTop(1);
    EXPECT_EQ(stack.CommittedSize(), 10 * page);
    // The whole unit is usable now: its last byte can be written.
    static_cast<char*>(stack.GetBase())[10 * page - 1] = 'x';
    EXPECT_EQ(Raised<Mfc::CMemoryException>([&] { stack.SetTop(10 * page + 1); }).get(), Mfc::TheMemoryException());
    // The failed SetTop has left the top at 1, and a rewind may not go above it.
    EXPECT_TRUE(Raised<CInternalError>([&] { stack.Rewind(2); }));
    stack.Rewind(0);
    EXPECT_EQ(stack.GetTop(), 0);
    EXPECT_EQ(stack.CommittedSize(), 10 * page); // nothing is given back
    EXPECT_TRUE(Raised<CInternalError>([] { CStackManager none(0); }));
}

TEST_F(Memory, AddressesAreDescribedInFullWithTheirModule)
{
    EXPECT_STREQ(DescribeAddress(reinterpret_cast<void*>(0x1234)).Ptr(), "0x00001234");
    EXPECT_EQ(AddressText(reinterpret_cast<void*>(0x7FFF12345678)), u"0x7FFF12345678");
    const CStringExt code = DescribeAddress(reinterpret_cast<const void*>(&DescribeAddress));
    EXPECT_NE(code.View().find(" (/"), std::string_view::npos) << code.Ptr();
    // The text names the test program itself, so this depends on the name the program is built
    // under.
    EXPECT_NE(code.View().find("SysnoteNimboObjectsTests)"), std::string_view::npos) << code.Ptr();
    int local = 0;
    EXPECT_EQ(DescribeAddress(&local).View().find('('), std::string_view::npos);
}

TEST_F(Memory, StringBodiesComeFromTheProcessHeapWhateverIsCurrent)
{
    CHeapManager heap;
    heap.Create();
    CStringExt big;
    {
        CMemoryManagerSwitcher current(&heap);
        // The temporary std::string does take its bytes from the current heap, but gives them back
        // at the end of the statement, before the count is read.
        big = CStringExt(std::string(2000, 'b').c_str());
        CUnicodeString wide(std::u16string(2000, u'w').c_str());
        EXPECT_EQ(BlockMarker(wide.Body()), reinterpret_cast<std::intptr_t>(&ProcessHeapManager()));
    }
    EXPECT_EQ(BlockMarker(big.Body()), reinterpret_cast<std::intptr_t>(&ProcessHeapManager()));
    EXPECT_EQ(heap.BlockCount(), 0);
    EXPECT_TRUE(heap.Destroy(false));
}
