// Leptonica's side of the transform benchmark, on the same pages as PIX:
// grey as brightness, 1 for black.

#include "TransformPages.h"

#include <leptonica/allheaders.h>

#include <cmath>

using namespace TransformBenchmark;

namespace {

// The Leptonica forms of one page, made once by PixPages and kept until the process ends; the
// benchmarks only read them.
struct CPixPages {
    PIX* grey8;
    PIX* bw1;
    PIX* rgb32;
};

const CPixPages& PixPages()
{
    static const CPixPages pages = [] {
        const CPages& p = Pages();
        // pixCreate clears the images, so in the 1-bit one only the black pixels are set below.
        CPixPages x{pixCreate(kWidth, kHeight, 8), pixCreate(kWidth, kHeight, 1), pixCreate(kWidth, kHeight, 32)};
        for (int y = 0; y < kHeight; ++y)
            for (int c = 0; c < kWidth; ++c) {
                // Index of the pixel in the grey page; its three colour bytes start at 3 * i.
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + c;
                pixSetPixel(x.grey8, c, y, 255 - p.grey[i]);
                if (p.page->IsBlack(c, y))
                    pixSetPixel(x.bw1, c, y, 1);
                l_uint32 rgb = 0;
                composeRGBPixel(p.rgb[3 * i], p.rgb[3 * i + 1], p.rgb[3 * i + 2], &rgb);
                pixSetPixel(x.rgb32, c, y, rgb);
            }
        return x;
    }();
    return pages;
}

// Halves both sides by averaging 2 x 2 blocks, giving 1240 x 1754. The result is destroyed within
// the iteration, so freeing it is timed too.
void BM_AreaMap2(benchmark::State& state)
{
    for (auto _ : state) {
        PIX* d = pixScaleAreaMap2(PixPages().grey8);
        benchmark::DoNotOptimize(d);
        pixDestroy(&d);
    }
}

// Turns each 4 x 4 block of black and white pixels into one 8-bit grey pixel.
void BM_ScaleToGray4(benchmark::State& state)
{
    for (auto _ : state) {
        PIX* d = pixScaleToGray4(PixPages().bw1);
        benchmark::DoNotOptimize(d);
        pixDestroy(&d);
    }
}

// Argument 0 doubles the grey page, 1 the black-and-white one.
void BM_ExpandReplicate(benchmark::State& state)
{
    PIX* source = state.range(0) ? PixPages().bw1 : PixPages().grey8;
    for (auto _ : state) {
        PIX* d = pixExpandReplicate(source, 2);
        benchmark::DoNotOptimize(d);
        pixDestroy(&d);
    }
}

void BM_TwoShears(benchmark::State& state)
{
    PIX* source = state.range(0) ? PixPages().rgb32 : PixPages().bw1;
    // The shears take radians: atan(35 / 2000) is about 0.0175.
    const float angle = static_cast<float>(std::atan(double(kSkewNum) / kSkewDen));
    for (auto _ : state) {
        // A vertical shear about the middle column, then a horizontal one about the middle row,
        // together approximate a rotation. The null destination makes each a new image, so both
        // are destroyed in every iteration.
        PIX* v = pixVShear(nullptr, source, kWidth / 2, angle, L_BRING_IN_WHITE);
        PIX* d = pixHShear(nullptr, v, kHeight / 2, angle, L_BRING_IN_WHITE);
        benchmark::DoNotOptimize(d);
        pixDestroy(&v);
        pixDestroy(&d);
    }
}

} // namespace

void TransformBenchmark::RegisterLeptonica(const TConfigure& configure)
{
    setMsgSeverity(L_SEVERITY_NONE);
    // Converts the pages now, so that the first benchmark to run does not have the conversion in
    // its time.
    PixPages();
    configure(benchmark::RegisterBenchmark("Leptonica/pixScaleAreaMap2/Grey", BM_AreaMap2));
    configure(benchmark::RegisterBenchmark("Leptonica/pixScaleToGray4/Lines", BM_ScaleToGray4));
    configure(benchmark::RegisterBenchmark("Leptonica/pixExpandReplicate/Grey", BM_ExpandReplicate)->Arg(0));
    configure(benchmark::RegisterBenchmark("Leptonica/pixExpandReplicate/Lines", BM_ExpandReplicate)->Arg(1));
    configure(benchmark::RegisterBenchmark("Deskew/Lines/Leptonica", BM_TwoShears)->Arg(0));
    configure(benchmark::RegisterBenchmark("Deskew/RGB/Leptonica", BM_TwoShears)->Arg(1));
}
