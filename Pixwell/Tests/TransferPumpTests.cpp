// Transfer callback pumps: whole units shown to the caller, under the
// caller's memory manager, and passed on unchanged.
#include "ImageHeap.h"
#include "TransferCallbackPumps.h"

#include "PixwellTestSupport.h"

#include "PipeLine.h"
#include "PixelFormat.h"
#include "TestPumps.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

using NObj::Testing::Caught;
using PixwellTesting::TBytes;

namespace {

class CRecorder : public ITransferCallback {
public:
    void Transfer(const void* data, int count) override
    {
        counts.push_back(count);
        managers.push_back(NObj::CMemoryManagerSwitcher::CurrentManager());
        const auto* bytes = static_cast<const uint8_t*>(data);
        seen.insert(seen.end(), bytes, bytes + count);
    }
    std::vector<int> counts;
    std::vector<NObj::IMemoryManager*> managers;
    TBytes seen;
};

// Runs input, offered in chunks, through the pump; returns what came out.
TBytes Pass(int pixelFormat, CRecorder& recorder, const TBytes& input, int chunk, NObj::IMemoryManager* caller)
{
    NObj::CMemoryManagerSwitcher asCaller(caller);
    CImageHeapSwitcher scope;
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump;
    line.AddPipe(256)
        ->Attach(new PipeTesting::CSourcePump(input, chunk))
        ->Attach(new CTransferCallbackPump(pixelFormat, &recorder))
        ->Attach(sink);
    line.Run();
    NObj::CMemoryManagerSwitcher back(GetCallerMemoryManager());
    return sink->received;
}

TEST(TransferCallbackPumps, WholeUnitsReachTheCallbackInOneCallAndPassOnUnchanged)
{
    struct CCase {
        const char* name;
        int pixelFormat;
        int inputBytes;
        int chunk;
        int unit;
        int passed;
    };
    const CCase cases[] = {
        // The last two bytes of ten wait for more input.
        {"run-length, ten at once", PF_RLE, 10, 10, 4, 8},
        {"run-length, in fives", PF_RLE, 12, 5, 4, 12},
        {"colour, in sevens", PF_RGB, 22, 7, 3, 21},
        {"grey, in threes", PF_Gray8, 9, 3, 1, 9},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixwellTesting::CCountingManager caller;
        CRecorder recorder;
        TBytes input(static_cast<std::size_t>(c.inputBytes));
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = uint8_t(3 * i + 1);
        const TBytes output = Pass(c.pixelFormat, recorder, input, c.chunk, &caller);
        if (c.chunk == c.inputBytes) {
            EXPECT_EQ(recorder.counts, std::vector<int>{c.passed});
        }
        for (const int count : recorder.counts)
            EXPECT_EQ(count % c.unit, 0) << count;
        EXPECT_EQ(std::ssize(recorder.seen), c.passed);
        EXPECT_EQ(recorder.seen, TBytes(input.begin(), input.begin() + std::ssize(recorder.seen)));
        EXPECT_EQ(output, recorder.seen);
        for (NObj::IMemoryManager* m : recorder.managers)
            EXPECT_EQ(m, &caller);
    }
}

TEST(TransferCallbackPumps, OnlyRunLengthGreyAndColourStreamsAndARealCallbackAreTaken)
{
    CRecorder recorder;
    for (const int format : {PF_BlackWhite, PF_Gray4, PF_Gray16, PF_YCC})
        EXPECT_TRUE(Caught<NObj::CInternalError>([&] { CTransferCallbackPump(format, &recorder); })) << format;
    for (const int format : {PF_RLE, PF_Gray8, PF_RGB})
        EXPECT_TRUE(Caught<NObj::CInternalError>([&] { CTransferCallbackPump(format, nullptr); })) << format;
}

} // namespace
