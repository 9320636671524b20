#pragma once
// The pages of the transform benchmark, shared by our side and Leptonica's,
// which live in separate files: both name image file formats alike.

#include "SyntheticPage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TransformBenchmark {

using TBytes = std::vector<uint8_t>;

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
// 1 degree as the skew measurement states it: 35/2000 (1.0025 degrees).
constexpr int kSkewNum = 35;
constexpr int kSkewDen = 2000;

struct CPages {
    std::unique_ptr<CSyntheticPage> page;
    TBytes grey;  // darkness, one byte a pixel
    TBytes rgb;   // three bytes a pixel
    TBytes lines; // run-length lines
};

const CPages& Pages();

using TConfigure = std::function<void(benchmark::internal::Benchmark*)>;
// Leptonica's scaling, for information, and its two shears.
void RegisterLeptonica(const TConfigure& configure);

} // namespace TransformBenchmark
