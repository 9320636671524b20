#pragma once
// The page both binarization benchmarks work on, and their common report:
// the unevenly lit synthetic A4 text page at 300 dpi and the error rates
// against its ground truth.

#include "GreyTextPage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace BinarBenchmark {

inline const SyntheticPages::CPage& Page()
{
    static const SyntheticPages::CPage page = SyntheticPages::MakeTextPage(SyntheticPages::UnevenlyLitPage());
    return page;
}

struct CErrors {
    double missedText; // share of the ink pixels left white
    double blackPaper; // share of the paper pixels made black
};

inline CErrors Compare(const std::vector<uint8_t>& black)
{
    const SyntheticPages::CPage& page = Page();
    int64_t text = 0, missed = 0, paper = 0, wrong = 0;
    for (std::size_t i = 0; i < black.size(); ++i)
        if (page.ink[i]) {
            ++text;
            missed += !black[i];
        } else {
            ++paper;
            wrong += black[i];
        }
    return {static_cast<double>(missed) / text, static_cast<double>(wrong) / paper};
}

inline void Report(benchmark::State& state, const CErrors& e)
{
    const double pixels = static_cast<double>(Page().width) * Page().height;
    state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["missed_text_%"] = 100 * e.missedText;
    state.counters["black_paper_%"] = 100 * e.blackPaper;
}

// Both sides alike: 7 repetitions, their median and their minimum.
inline void Configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace BinarBenchmark
