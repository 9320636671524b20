#pragma once
// Pages for the lossless compression tests: side layers of several shapes,
// pixels that follow them, and the values the 6-bit reduction reads back.

#include "LosslessFormat.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace LosslessTesting {

using TBytes = std::vector<uint8_t>;
using TLines = std::vector<TRLEWord>;

inline uint8_t Reduced(uint8_t v)
{
    return LosslessSampleValue(v / 4);
}

inline TBytes ReducedAll(const TBytes& b)
{
    TBytes r(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        r[i] = Reduced(b[i]);
    return r;
}

// Random strokes on every row, unrelated from row to row.
inline TLines RandomSide(int width, int height, std::mt19937& random)
{
    TLines lines;
    std::uniform_int_distribution<int> gap(1, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = gap(random) - 1;;) {
            const int end = x + gap(random);
            if (end > width)
                break;
            lines.push_back(MakeStroke(x, end));
            x = end + gap(random);
        }
        lines.push_back(kRLETerminator);
    }
    return lines;
}

// Text-like: bars that run over several rows with ragged edges.
inline TLines ScanSide(int width, int height, std::mt19937& random)
{
    TLines lines;
    std::uniform_int_distribution<int> jitter(0, 2);
    for (int y = 0; y < height; ++y) {
        if ((y / 8) % 3 != 2)
            for (int x = 5; x + 12 < width; x += 17)
                lines.push_back(MakeStroke(x + jitter(random), x + 9 + jitter(random)));
        lines.push_back(kRLETerminator);
    }
    return lines;
}

inline TLines WhiteSide(int height)
{
    return TLines(height, kRLETerminator);
}

// Dark under black strokes, light elsewhere, with noise; or all noise.
inline TBytes Pixels(int width, int height, int planes, const TLines& side, bool noise, std::mt19937& random)
{
    TBytes pixels(size_t(width) * height * planes);
    std::uniform_int_distribution<int> any(0, 255), small(-6, 6);
    const TRLEWord* line = side.data();
    for (int y = 0; y < height; ++y) {
        std::vector<bool> black(width);
        for (; *line != kRLETerminator; ++line)
            for (int x = StrokeStart(*line); x < StrokeEnd(*line); ++x)
                black[x] = true;
        ++line;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < planes; ++k)
                pixels[(size_t(y) * width + x) * planes + k] = static_cast<uint8_t>(
                    noise ? any(random) : std::clamp((black[x] ? 30 : 220) + 10 * k + small(random), 0, 255));
    }
    return pixels;
}

inline CLosslessSideLayer Side(const TLines& lines, int firstLine = 0)
{
    const TRLEWord* at = SkipRLELines(lines.data(), lines.data() + lines.size(), firstLine);
    return {at, size_t(lines.data() + lines.size() - at), firstLine};
}

} // namespace LosslessTesting
