#pragma once
// Helpers of the binarizer tests: grey images, crafted strip measures and
// histograms.

#include "HistoRow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace BinarTesting {

using THistogramValues = std::array<int, kBins>;
using TCurveValues = std::array<int, kThresholdBins>;

// Grey rows, one byte per pixel, no padding.
struct CGrey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    CGrey(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    CGrey(int w, int h, const std::function<int(int x, int y)>& grey) : CGrey(w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = static_cast<uint8_t>(grey(x, y));
    }
    uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The five arrays of one strip, owned, for crafted measures.
struct CStripArrays {
    THistogramValues plain{}, flat{};
    TCurveValues contrast{}, count{}, euler{};

    CStripMeasures View() { return {plain, flat, contrast, count, euler}; }
};

// value at the given entries, 0 elsewhere.
template <std::size_t N>
std::array<int, N> Spikes(std::initializer_list<std::pair<int, int>> entries)
{
    std::array<int, N> a{};
    for (auto [at, value] : entries)
        a[at] = value;
    return a;
}

// value over [from, to], 0 elsewhere.
template <std::size_t N>
std::array<int, N> Plateau(int from, int to, int value)
{
    std::array<int, N> a{};
    for (int i = from; i <= to; ++i)
        a[i] = value;
    return a;
}

// The entries of an array or a view, for comparisons.
template <class T>
std::vector<int> Values(const T& values)
{
    return std::vector<int>(values.begin(), values.end());
}

} // namespace BinarTesting
