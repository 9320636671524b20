// 256 MiB through a chain of five transfer pumps in one pipe of the usual size,
// against a plain memcpy of the same bytes and against the same pipe without
// the transfer pumps. The source and the sink each copy the bytes once.

#include "PipeLine.h"
#include "PipeLineHelpers.h"
#include "StandardPumps.h"

#include "MemorySource.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBytes = 256u << 20;

// Copies the pipe into a memory block.
class CMemorySink : public CPump {
public:
    explicit CMemorySink(std::vector<uint8_t>& data) : m_data(data) { inputAlignment[0] = 0; }
    void Start() override { m_position = 0; }
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0);
        std::memcpy(m_data.data() + m_position, GetInputBuffer(0), n);
        ConsumeInput(0, n);
        m_position += n;
        return PSR_Wait;
    }

private:
    std::vector<uint8_t>& m_data;
    std::size_t m_position = 0;
};

std::vector<uint8_t>& Source()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kBytes);
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<uint8_t>(i * 131);
        return d;
    }();
    return data;
}

// The argument is the number of transfer pumps between the source and the sink.
void BM_TransferPumps(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Source();
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        pipe->Attach(new CMemorySource(source));
        for (int i = 0; i < state.range(0); ++i)
            pipe->Attach(new CTransferPump);
        pipe->Attach(new CMemorySink(out));
        RunPipeLineToCompletion(*line);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Source();
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TransferPumps)->Arg(5)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
