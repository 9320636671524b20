// Binarizing the unevenly lit synthetic A4 page at 300 dpi: the adaptive
// binarization pump at its default settings, rows from memory through a
// pipeline into a line collector. Leptonica's run on the same page is in
// LeptonicaBenchmark.cpp, in the same program.

#include "BinarPump.h"
#include "PipeLine.h"
#include "PipeLineHelpers.h"
#include "PixelFormat.h"
#include "RLELines.h"

#include "BinarBenchmarkPage.h"
#include "MemorySource.h"

#include "NimboObjects.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace BinarBenchmark;

namespace {

// Collects the lines.
class CLineCollector : public CPump {
public:
    explicit CLineCollector(std::vector<uint8_t>& lines) : m_lines(lines) { inputAlignment[0] = 4; }
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0);
        m_lines.insert(m_lines.end(), GetInputBuffer(0), GetInputBuffer(0) + n);
        ConsumeInput(0, n);
        return PSR_Wait;
    }

private:
    std::vector<uint8_t>& m_lines;
};

// The settings live in a registry of the benchmark's own, left at their defaults.
void InitializeLibrary()
{
    static const bool done = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "binar-benchmark-registry";
        std::filesystem::create_directories(folder);
        setenv("PAPERLY_REGISTRY", folder.c_str(), 1);
        return NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5");
    }();
    if (!done)
        std::abort();
}

void BM_BinarPump(benchmark::State& state)
{
    InitializeLibrary();
    const SyntheticPages::CPage& page = Page();
    std::vector<uint8_t> lines;
    lines.reserve(static_cast<std::size_t>(page.height) * 1024);
    for (auto _ : state) {
        lines.clear();
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        AddPipe(*line)
            ->Attach(new CMemorySource(page.grey))
            ->Attach(new CBinarPump(page.width, CImageResolution(), PF_Gray8, false, 1))
            ->Attach(new CLineCollector(lines));
        RunPipeLineToCompletion(*line);
        benchmark::DoNotOptimize(lines.data());
    }
    std::vector<uint8_t> black(page.grey.size(), 0);
    int y = 0;
    for (std::size_t i = 0; i + 4 <= lines.size(); i += 4) {
        TRLEWord w;
        std::memcpy(&w, lines.data() + i, 4);
        if (w == kRLETerminator)
            ++y;
        else
            std::fill(black.begin() + static_cast<std::ptrdiff_t>(y) * page.width + StrokeStart(w),
                      black.begin() + static_cast<std::ptrdiff_t>(y) * page.width + StrokeEnd(w), 1);
    }
    if (y != page.height)
        state.SkipWithError("not one line per row");
    Report(state, Compare(black));
}

BENCHMARK(BM_BinarPump)->Apply(Configure);

} // namespace

BENCHMARK_MAIN();
