// Section alignment, buffer size and windows of a pipe.

#include "TestPumps.h"

#include "PipeBuffers.h"
#include "PipeLine.h"
#include "StandardPumps.h"

#include <gtest/gtest.h>

using namespace PipeTesting;

namespace {

struct AlignmentCase {
    const char* name;
    int writerAlignment;
    int readerAlignment;
    int expected;
};

class SectionAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(SectionAlignment, ComesFromTheWriterElseTheReaderAndIsWrittenBack)
{
    const AlignmentCase& c = GetParam();
    CPipeLine line;
    auto* writer = new CProbePump;
    auto* reader = new CProbePump;
    writer->outputAlignment[0] = c.writerAlignment;
    reader->inputAlignment[0] = c.readerAlignment;
    CPipe* pipe = line.AddPipe(0x80000);
    pipe->Attach(writer)->Attach(reader);
    pipe->Allocate();

    EXPECT_EQ(pipe->GetSection(0)->alignment, c.expected);
    EXPECT_EQ(writer->outputAlignment[0], c.expected);
    EXPECT_EQ(reader->inputAlignment[0], c.expected);
    EXPECT_GE(writer->outputSize[0], c.expected);
    EXPECT_GE(reader->inputSize[0], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pipes, SectionAlignment,
                         ::testing::Values(AlignmentCase{"Three", 3, 0, 1}, AlignmentCase{"Six", 6, 0, 2},
                                           AlignmentCase{"Twelve", 12, 0, 4}, AlignmentCase{"BothZero", 0, 0, 1},
                                           AlignmentCase{"ReaderEight", 0, 8, 4},
                                           AlignmentCase{"WriterWins", 5, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain writer -> [middle] -> reader in one pipe.
enum TMiddle { mNone, mTransfer, mExpanding };

struct SizeCase {
    const char* name;
    int requested;
    TMiddle middle;
    int writerOutputSize;
    int readerInputSize;
    int readerAlignment;
    int expectedBuffer;
    int expectedLastWindow;  // the most downstream section
    int expectedFirstWindow; // the most upstream section
};

class PipeSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PipeSizes, FollowTheBlockSizesAndTheRequestedSize)
{
    const SizeCase& c = GetParam();
    CPipeLine line;
    auto* writer = new CProbePump;
    auto* reader = new CProbePump;
    writer->outputAlignment[0] = 0;
    writer->outputSize[0] = c.writerOutputSize;
    reader->inputAlignment[0] = c.readerAlignment;
    reader->inputSize[0] = c.readerInputSize;
    CPipe* pipe = line.AddPipe(c.requested);
    pipe->Attach(writer);
    if (c.middle == mTransfer) {
        pipe->Attach(new CTransferPump);
    } else if (c.middle == mExpanding) {
        auto* middle = new CProbePump;
        middle->expansion = 2;
        pipe->Attach(middle);
    }
    pipe->Attach(reader);
    pipe->Allocate();
    pipe->LayOut();

    EXPECT_EQ(pipe->GetBufferSize(), c.expectedBuffer);
    const CSection* last = pipe->GetSection(pipe->GetSectionCount() - 1);
    const CSection* first = pipe->GetSection(0);
    EXPECT_EQ(last->capacity, c.expectedLastWindow);
    EXPECT_EQ(first->capacity, c.expectedFirstWindow);
    for (int i = 0; i < pipe->GetSectionCount(); ++i) {
        const CSection* s = pipe->GetSection(i);
        EXPECT_GE(s->areaStart, pipe->GetBuffer());
        EXPECT_LE(s->areaEnd, pipe->GetBuffer() + pipe->GetBufferSize());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->areaStart) % s->alignment, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, PipeSizes,
    ::testing::Values(
        // 0x80000 + 4 + 128 + 4; 0x80000 * 2 / 3 = 349525, down to a multiple of 4.
        SizeCase{"Default", 0x80000, mNone, 128, 4, 4, 0x80000 + 136, 349524, 349524},
        // 16 + 1 + 1 + 1; 32 / 3 = 10.
        SizeCase{"Smallest", 16, mNone, 1, 1, 1, 19, 10, 10},
        // No window at all: raised to the two blocks.
        SizeCase{"ZeroRequested", 0, mNone, 128, 4, 4, 136, 132, 132},
        // Sections (transfer -> reader) 4 + 4 + 4 and (writer -> transfer) 1 + 128 + 1;
        // the in-place transfer shares the window of the section below it.
        SizeCase{"ThroughTransfer", 3000, mTransfer, 128, 4, 4, 3000 + 12 + 130, 2000, 2000},
        // An expanding middle pump halves the window above it.
        SizeCase{"ThroughExpansion", 3000, mExpanding, 1, 1, 1, 3000 + 3 + 3, 2000, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PipeLayout, PutsDownstreamDataBelowUpstreamData)
{
    CPipeLine line;
    auto* writer = new CProbePump;
    auto* middle = new CProbePump;
    auto* reader = new CProbePump;
    CPipe* pipe = line.AddPipe(3000);
    pipe->Attach(writer)->Attach(middle)->Attach(reader);
    pipe->Allocate();
    pipe->LayOut();
    const CSection* upper = pipe->GetSection(0);
    const CSection* lower = pipe->GetSection(1);
    // The upstream area leaves room below for the middle pump's blocks.
    EXPECT_EQ(upper->areaStart, lower->areaStart + 2);
    EXPECT_LE(lower->dataStart + lower->length, upper->dataStart);
}

} // namespace

TEST(PipeBuffers, AReleasedBufferServesTheNextRequestThatFitsIt)
{
    CPipeBufferPool pool;
    std::size_t capacity = 0;
    uint8_t* big = pool.Take(1 << 20, capacity);
    ASSERT_EQ(capacity, std::size_t(1) << 20);
    big[0] = 7;
    pool.Give(big, capacity);
    // A small request leaves the large buffer for a pipe that needs it.
    std::size_t smallCapacity = 0;
    uint8_t* small = pool.Take(4096, smallCapacity);
    EXPECT_NE(small, big);
    EXPECT_EQ(smallCapacity, 4096u);
    EXPECT_EQ(pool.Take(900000, capacity), big);
    EXPECT_EQ(capacity, std::size_t(1) << 20);
    pool.Give(small, smallCapacity);
    pool.Give(big, capacity);
    // Two pipelines one after the other: the second gets the first one's buffer.
    CPipeBufferPool::Instance().Clear();
    uint8_t* first = nullptr;
    for (int run = 0; run < 2; ++run) {
        CPipeLine line;
        auto* sink = new PipeTesting::CSinkPump;
        CPipe* pipe = line.AddPipe(0x80000);
        pipe->Attach(new PipeTesting::CSourcePump(PipeTesting::Iota(100000, 3), 777))->Attach(sink);
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
        EXPECT_EQ(sink->received, PipeTesting::Iota(100000, 3));
        if (run == 0)
            first = pipe->GetBuffer();
        else
            EXPECT_EQ(pipe->GetBuffer(), first);
    }
}
