// Pictures from a caller's memory or callback: what reaches the stream, and
// that a picture other than the one described is refused as corrupt.
#include "ImageHeap.h"
#include "MemoryImagePumps.h"
#include "PixwellMessages.h"

#include "PixwellTestSupport.h"
#include "PumpRun.h"

#include "PipeLine.h"
#include "PixelFormat.h"
#include "TestPumps.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>

using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CMemoryManagerSwitcher;
using NObj::Testing::Caught;
using PixwellTesting::TBytes;
using PumpRun::Lines;

namespace {

// Feeds pictures from a plain buffer or from a callback through a one-pipe line into a sink, and
// compares the bytes that arrive. RunSource does this for both kinds of source under the image
// heap and returns the result together with a copy of the output. CBlocks plays the caller's side
// of the callback, cutting its data at awkward places and recording the memory manager in force.
// Damaged pictures must end in one particular corrupt-image error, whereas wrong arguments or a
// negative count must end in an internal error.
struct CRun {
    int result = -1;
    TBytes output;
};

// Runs the source into a sink as one call into the library would.
CRun RunSource(CPump* source, int pipeSize = 256)
{
    CRun run;
    CImageHeapSwitcher scope;
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump(7);
    line.AddPipe(pipeSize)->Attach(source)->Attach(sink);
    run.result = line.Run();
    // The output outlives the image heap's scope, so the caller's manager is made current before
    // the copy. The copy is taken while the pipeline and its sink still exist.
    CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    run.output = sink->received;
    return run;
}

// Hands out its bytes in blocks of a fixed size and notes the manager
// current at each call.
class CBlocks : public IMemoryImageCallback {
public:
    CBlocks(TBytes data, int blockSize) : m_data(std::move(data)), m_blockSize(blockSize) {}
    void GetNextData(const void*& data, int& count) override
    {
        managers.push_back(CMemoryManagerSwitcher::CurrentManager());
        // The last block may be shorter, and after it the count is 0, which marks the end: 16
        // bytes in blocks of 12 give 12, 4, 0. The position is not reset, so an object serves one
        // run only.
        count = std::min<int>(m_blockSize, static_cast<int>(m_data.size() - m_position));
        data = m_data.data() + m_position;
        m_position += static_cast<std::size_t>(count);
        // The position has already moved on by 0, so the faulty count does not disturb it.
        if (negativeAtEnd && count == 0)
            count = -1;
    }
    std::vector<NObj::IMemoryManager*> managers;
    bool negativeAtEnd = false;

private:
    TBytes m_data;
    int m_blockSize;
    std::size_t m_position = 0;
};

TBytes TenLines()
{
    // Runs are pairs of start and end, the end not included. In a width of 16 the set covers empty
    // lines, a full line, two runs in one line and a run on the last pixel alone.
    return Lines({{{0, 3}}, {{1, 4}, {6, 9}}, {}, {{0, 16}}, {{2, 3}}, {{5, 7}}, {}, {{3, 8}}, {{0, 1}}, {{15, 16}}});
}

bool IsInvalidImage(const NObj::Testing::TCaught<CCheckException>& e)
{
    // The test on e comes first because the rest dereferences it. The error is compared by
    // address, then the text is checked too.
    return e && &e->Error() == &ERR_IMG_INVALID_MEMORY_IMAGE &&
           NObj::Testing::Text(e->GetMessageText()) == u"The source image file is corrupt.";
}

TEST(MemoryImagePumps, ABufferOfRunLengthLinesGivesExactlyItsLines)
{
    const TBytes lines = TenLines();
    // The arguments after the format are width, height and distance between lines; run-length
    // lines vary in length, so their distance is given as 0.
    const CRun run = RunSource(new CReadMemoryImageBufferPump(lines.data(), PF_RLE, 16, 10, 0));
    EXPECT_EQ(run.result, CPipeLine::rrFinished);
    EXPECT_EQ(run.output, lines);

    // The buffer holds more than the picture: the rest is never read.
    TBytes longer = lines;
    const TBytes extra = Lines({{{0, 1}}});
    longer.insert(longer.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunSource(new CReadMemoryImageBufferPump(longer.data(), PF_RLE, 16, 10, 0)).output, lines);
}

TEST(MemoryImagePumps, PackedLinesLeaveTheirPaddingBehind)
{
    // Three lines of 2 bytes, 3 bytes apart.
    const TBytes buffer = {0xA1, 0xA2, 0xFF, 0xB1, 0xB2, 0xFF, 0xC1, 0xC2};
    const CRun run = RunSource(new CReadMemoryImageBufferPump(buffer.data(), PF_BlackWhite, 16, 3, 3));
    EXPECT_EQ(run.output, (TBytes{0xA1, 0xA2, 0xB1, 0xB2, 0xC1, 0xC2}));

    const TBytes grey = {1, 2, 3, 4, 5, 6};
    // One grey pixel per line uses 1 byte of each 3, hence 1 and 4; one RGB pixel uses all 3, so
    // nothing is skipped.
    EXPECT_EQ(RunSource(new CReadMemoryImageBufferPump(grey.data(), PF_Gray8, 1, 2, 3)).output, (TBytes{1, 4}));
    EXPECT_EQ(RunSource(new CReadMemoryImageBufferPump(grey.data(), PF_RGB, 1, 2, 3)).output, grey);
}

TEST(MemoryImagePumps, AFaultyBufferIsACorruptSourceImage)
{
    // The second line's run starts at 5 and ends at 3.
    const TBytes backwards = Lines({{{0, 2}}, {{5, 3}}});
    EXPECT_TRUE(IsInvalidImage(Caught<CCheckException>([&] {
        RunSource(new CReadMemoryImageBufferPump(backwards.data(), PF_RLE, 16, 2, 0));
    })));
    // The run ends one pixel beyond the width of 16.
    const TBytes wide = Lines({{{0, 17}}});
    EXPECT_TRUE(IsInvalidImage(Caught<CCheckException>([&] {
        RunSource(new CReadMemoryImageBufferPump(wide.data(), PF_RLE, 16, 1, 0));
    })));
}

TEST(MemoryImagePumps, ACallbacksBlocksBecomeCheckedLines)
{
    // One-bit lines of 2 bytes, 4 bytes apart, in blocks of 3.
    const TBytes data = {0x11, 0x12, 0, 0, 0x21, 0x22, 0, 0, 0x31, 0x32, 0, 0};
    // Blocks and lines do not coincide: the first block is 11 12 00, the second 00 21 22, so
    // padding is split between two calls.
    CBlocks blocks(data, 3);
    const CRun run = RunSource(new CReadMemoryImageCallbackPump(&blocks, PF_BlackWhite, 16, 3, 4));
    EXPECT_EQ(run.result, CPipeLine::rrFinished);
    EXPECT_EQ(run.output, (TBytes{0x11, 0x12, 0x21, 0x22, 0x31, 0x32}));

    // Run-length words split between blocks arrive whole.
    const TBytes lines = TenLines();
    for (int size : {1, 3, 5, 64}) {
        SCOPED_TRACE(size);
        CBlocks split(lines, size);
        EXPECT_EQ(RunSource(new CReadMemoryImageCallbackPump(&split, PF_RLE, 16, 10, 0)).output, lines);
    }
}

TEST(MemoryImagePumps, TheCallbackIsCalledWithTheCallersManager)
{
    PixwellTesting::CCountingManager callerManager;
    // RunSource makes the image heap current, so the pump has to switch back to this manager
    // around its calls to the callback.
    CMemoryManagerSwitcher caller(&callerManager);
    CBlocks blocks(TenLines(), 8);
    RunSource(new CReadMemoryImageCallbackPump(&blocks, PF_RLE, 16, 10, 0));
    // More than one call is required, so the loop below cannot pass on an empty list or on the
    // first call alone.
    ASSERT_GT(blocks.managers.size(), 1u);
    for (NObj::IMemoryManager* m : blocks.managers)
        EXPECT_EQ(m, &callerManager);
}

TEST(MemoryImagePumps, ACallbackPictureOfAnotherHeightIsCorrupt)
{
    struct CCase {
        const char* name;
        TBytes data;
        int height;
    };
    const TBytes ten = TenLines();
    // Surplus lines are an error here, unlike in the buffer test, where the height simply ends the
    // reading: a callback can report where its data ends, a bare pointer cannot.
    const CCase cases[] = {
        {"ten lines for eleven", ten, 11},
        {"ten lines for nine", ten, 9},
        {"nothing for one", {}, 1},
        {"bad boundaries", Lines({{{0, 2}}, {{5, 3}}}), 2},
        {"a line cut short", TBytes(ten.begin(), ten.end() - 4), 10},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBlocks blocks(c.data, 12);
        EXPECT_TRUE(IsInvalidImage(Caught<CCheckException>([&] {
            RunSource(new CReadMemoryImageCallbackPump(&blocks, PF_RLE, 16, c.height, 0));
        })));
    }
    // Three lines of 2 bytes need 6 bytes, and the blocks bring 2, 2 and 1.
    CBlocks grey({1, 2, 3, 4, 5}, 2);
    EXPECT_TRUE(IsInvalidImage(Caught<CCheckException>([&] {
        RunSource(new CReadMemoryImageCallbackPump(&grey, PF_Gray8, 2, 3, 2));
    })));
}

TEST(MemoryImagePumps, ProgrammingFaultsAreInternalErrors)
{
    const TBytes data(16, 0);
    EXPECT_TRUE(Caught<CInternalError>([&] { CReadMemoryImageBufferPump(data.data(), PF_Gray16, 4, 1, 8); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { CReadMemoryImageBufferPump(data.data(), PF_BlackWhite, 17, 1, 2); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CCheckMemoryImagePump(PF_Gray4, 4, 1); }));
    CBlocks blocks(data, 4);
    EXPECT_TRUE(Caught<CInternalError>([&] { CReadMemoryImageCallbackPump(&blocks, PF_YCC, 1, 1, 3); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { CReadMemoryImageCallbackPump(&blocks, PF_Gray8, 8, 1, 7); }));
    // Five lines of 4 bytes need 20, so the 16 bytes run out and the fifth call returns -1. A
    // count of 0 there would mean a picture cut short, which is a corrupt image and not an
    // internal error.
    blocks.negativeAtEnd = true;
    EXPECT_TRUE(Caught<CInternalError>([&] { RunSource(new CReadMemoryImageCallbackPump(&blocks, PF_Gray8, 4, 5, 4)); }));
}

} // namespace
