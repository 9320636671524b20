// Leptonica's Otsu thresholds over tiles of 80 x 75 pixels, the binarization
// pump's quarter-inch cells at 300 dpi, on the same page. Apart from the
// library's headers: both name image file formats alike.

#include "BinarBenchmarkPage.h"

#include <allheaders.h>
#include <benchmark/benchmark.h>

using namespace BinarBenchmark;

namespace {

void BM_LeptonicaOtsuAdaptive(benchmark::State& state)
{
    const SyntheticPages::CPage& page = Page();
    // Leptonica's grey is brightness; its 1 in the result is black.
    PIX* pix = pixCreate(page.width, page.height, 8);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            pixSetPixel(pix, x, y, 255 - page.grey[static_cast<std::size_t>(y) * page.width + x]);
    PIX* pixd = nullptr;
    for (auto _ : state) {
        pixDestroy(&pixd);
        if (pixOtsuAdaptiveThreshold(pix, 80, 75, 0, 0, 0.1f, nullptr, &pixd) != 0)
            state.SkipWithError("pixOtsuAdaptiveThreshold failed");
        benchmark::DoNotOptimize(pixd);
    }
    std::vector<uint8_t> black(page.grey.size(), 0);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(pixd, x, y, &v);
            black[static_cast<std::size_t>(y) * page.width + x] = v != 0;
        }
    Report(state, Compare(black));
    pixDestroy(&pixd);
    pixDestroy(&pix);
}

BENCHMARK(BM_LeptonicaOtsuAdaptive)->Apply(Configure);

} // namespace
