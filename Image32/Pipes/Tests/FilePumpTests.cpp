// Reading a file's byte range into a pipe and writing a pipe to a file.

#include "TestPumps.h"

#include "FilePumps.h"
#include "PipeLine.h"

#include "Exceptions.h"
#include "File.h"

#include <gtest/gtest.h>

using namespace PipeTesting;

namespace {

// A file in memory; reads return at most maxRead bytes, writes can fail.
class CMemoryTestFile : public NObj::CBaseFile {
public:
    explicit CMemoryTestFile(TBytes data = {}, int maxRead = INT_MAX) : data(std::move(data)), m_maxRead(maxRead) {}

    NObj::CUnicodeString GetFileName() const override { return NObj::CUnicodeString(u"memory"); }
    int Read(void* buffer, int count) override
    {
        const int n = std::min({count, m_maxRead, static_cast<int>(data.size()) - m_position});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data.data() + m_position, n);
        m_position += n;
        return n;
    }
    void Write(const void* buffer, int count) override
    {
        if (failWrites)
            NObj::ThrowFileException(NObj::CFileException::diskFull, GetFileName());
        const auto* p = static_cast<const uint8_t*>(buffer);
        data.insert(data.end(), p, p + count);
    }
    int GetPosition() const override { return m_position; }
    int Seek(int offset, TSeekPosition from) override
    {
        m_position = from == begin ? offset : from == current ? m_position + offset : static_cast<int>(data.size()) + offset;
        return m_position;
    }
    void SetLength(int length) override { data.resize(length); }
    int GetLength() const override { return static_cast<int>(data.size()); }
    void Abort() override {}
    void Flush() override {}
    void Close() override {}

    TBytes data;
    bool failWrites = false;

private:
    int m_maxRead;
    int m_position = 0;
};

struct ReadCase {
    const char* name;
    int sourceBytes;
    int maxRead;
    int start;
    int end;
    int readerAlignment;
    int expectedRun;
    int expectedBytes; // delivered from start on
};

class ReadPump : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPump, DeliversItsRangeInWholeUnits)
{
    const ReadCase& c = GetParam();
    CPipeLine line;
    auto* sink = new CSinkPump;
    sink->inputAlignment[0] = c.readerAlignment;
    line.AddPipe(256)->Attach(new CReadPump(new CMemoryTestFile(Iota(c.sourceBytes), c.maxRead), c.start, c.end))
        ->Attach(sink);

    EXPECT_EQ(line.Run(), c.expectedRun);
    EXPECT_EQ(sink->received, Iota(c.expectedBytes, static_cast<uint8_t>(c.start)));
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, ReadPump,
    ::testing::Values(ReadCase{"LongerSource", 1002, INT_MAX, 0, 1000, 4, CPipeLine::rrFinished, 1000},
                      // The position counts the bytes asked for, so the odd end still completes.
                      ReadCase{"ShorterSourceOddEnd", 998, INT_MAX, 0, 1000, 4, CPipeLine::rrFinished, 996},
                      ReadCase{"ShorterByWholeUnits", 800, INT_MAX, 0, 1000, 4, CPipeLine::rrFinished, 800},
                      ReadCase{"InnerRange", 100, INT_MAX, 10, 50, 1, CPipeLine::rrFinished, 40},
                      ReadCase{"WholeFile", 3000, INT_MAX, 0, INT_MAX, 1, CPipeLine::rrFinished, 3000},
                      // A read that ends inside a unit before the range's end: nothing more, stuck.
                      ReadCase{"ReadEndsInsideAUnit", 1000, 6, 0, 1000, 4, CPipeLine::rrStuck, 4},
                      ReadCase{"EmptyRangeNeverCompletes", 100, INT_MAX, 20, 20, 1, CPipeLine::rrStuck, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WritePump, WritesTheWholeStreamAndKeepsItsFile)
{
    CMemoryTestFile destination;
    {
        CPipeLine line;
        line.AddPipe(128)->Attach(new CSourcePump(Iota(5000), 300))->Attach(new CWritePump(&destination));
        EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    }
    EXPECT_EQ(destination.data, Iota(5000));
}

TEST(WritePump, FailedWriteEndsTheRunWithTheFilesException)
{
    CMemoryTestFile destination;
    destination.failWrites = true;
    CPipeLine line;
    auto* source = new CSourcePump(Iota(5000));
    line.AddPipe(128)->Attach(source)->Attach(new CWritePump(&destination));
    EXPECT_TRUE(Caught<NObj::CFileException>([&] { line.Run(); }));
    EXPECT_EQ(source->closes, 1);
}

// The buffer reaches the reader in whole units of its section, through a
// pipe far smaller than the data, and again on a second run.
TEST(FromBufPump, DeliversTheBufferInWholeUnitsAndFinishes)
{
    const struct {
        int length;
        int readerAlignment;
        int delivered;
    } cases[] = {{5000, 1, 5000}, {1002, 4, 1000}, {3, 4, 0}, {0, 1, 0}};
    for (const auto& c : cases) {
        const TBytes data = Iota(c.length);
        CPipeLine line;
        auto* sink = new CSinkPump(50);
        sink->inputAlignment[0] = c.readerAlignment;
        line.AddPipe(128)->Attach(new CFromBufPump(data.data(), c.length))->Attach(sink);
        for (int run = 0; run < 2; ++run) {
            sink->received.clear();
            EXPECT_EQ(line.Run(), CPipeLine::rrFinished) << c.length;
            EXPECT_EQ(sink->received, Iota(c.delivered)) << c.length << " run " << run;
        }
    }
}

} // namespace
