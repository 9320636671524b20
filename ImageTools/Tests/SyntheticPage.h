#pragma once
// Synthetic text pages for tests and benchmarks: lines of glyph-like strokes
// on paper of a chosen darkness, gradient and noise, made the same way for
// the same seed. The strokes are the ground truth of a binarization.

#include "RLELines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace SyntheticPages {

struct CPageSpec {
    // A4 at 300 dpi.
    int width = 2480;
    int height = 3508;
    int margin = 200;
    // Baseline to baseline.
    int lineHeight = 50;
    // Positive: the text lines descend to the right.
    double angleDegrees = 0;
    // Paper darkness (0 white, 255 black), rising linearly from the top left
    // corner to the bottom right one.
    int paperTopLeft = 10;
    int paperBottomRight = 10;
    // Strokes are this much darker than the paper under them.
    int inkContrast = 120;
    // Every pixel moves by up to this much either way.
    int noise = 0;
    uint32_t seed = 1;
};

struct CPage {
    int width = 0;
    int height = 0;
    // Darkness, rows of width bytes.
    std::vector<uint8_t> grey;
    // 1 where a stroke lies.
    std::vector<uint8_t> ink;

    // The strokes as run-length lines, one per row.
    std::vector<TRLEWord> InkLines() const
    {
        std::vector<TRLEWord> lines;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = ink.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width;) {
                if (!row[x]) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < width && row[x])
                    ++x;
                lines.push_back(MakeStroke(start, x));
            }
            lines.push_back(kRLETerminator);
        }
        return lines;
    }
};

namespace Detail {

// A small generator of our own, so that pages are the same on every platform.
class CRandom {
public:
    explicit CRandom(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // 0 .. n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_state;
};

// Marks the pixels within half the width of the segment (x0, y0)-(x1, y1).
inline void Stroke(CPage& page, double x0, double y0, double x1, double y1, double width)
{
    const double r = width / 2;
    const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - r)));
    const int right = std::min(page.width - 1, static_cast<int>(std::ceil(std::max(x0, x1) + r)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - r)));
    const int bottom = std::min(page.height - 1, static_cast<int>(std::ceil(std::max(y0, y1) + r)));
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0;
            const double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= r * r)
                page.ink[static_cast<std::size_t>(y) * page.width + x] = 1;
        }
}

// One glyph-like shape in a cell whose baseline starts at (x, y).
inline void Glyph(CPage& page, CRandom& random, double x, double y, double slope)
{
    const double w = 3 + random.Below(3); // 3..5 pixels
    const double h = 22;                  // the x-height
    const double cell = 20;
    const auto at = [&](double u, double v, double& px, double& py) {
        px = x + u;
        py = y - v + u * slope;
    };
    const auto line = [&](double u0, double v0, double u1, double v1) {
        double ax, ay, bx, by;
        at(u0, v0, ax, ay);
        at(u1, v1, bx, by);
        Stroke(page, ax, ay, bx, by, w);
    };
    switch (random.Below(6)) {
    case 0: // a stem with an ascender
        line(cell / 2, 0, cell / 2, h + 10);
        break;
    case 1: // n
        line(3, 0, 3, h);
        line(3, h, cell - 3, h - 4);
        line(cell - 3, h - 4, cell - 3, 0);
        break;
    case 2: // o, as eight chords
        for (int k = 0; k < 8; ++k) {
            const double a0 = k * M_PI / 4, a1 = (k + 1) * M_PI / 4;
            line(cell / 2 + 8 * std::cos(a0), h / 2 + 10 * std::sin(a0), cell / 2 + 8 * std::cos(a1),
                 h / 2 + 10 * std::sin(a1));
        }
        break;
    case 3: // v
        line(2, h, cell / 2, 0);
        line(cell / 2, 0, cell - 2, h);
        break;
    case 4: // t
        line(cell / 2, 0, cell / 2, h + 6);
        line(3, h - 4, cell - 3, h - 4);
        break;
    default: // e-like: a bar and a hook
        line(2, h / 2, cell - 2, h / 2);
        line(cell - 2, h / 2, cell / 2, h);
        line(cell / 2, h, 2, h / 2);
        line(2, h / 2, cell / 2, 0);
        line(cell / 2, 0, cell - 2, 2);
        break;
    }
}

} // namespace Detail

// An A4 text page at 300 dpi whose paper darkens from 10 at the top left to
// 110 at the bottom right, with noise of 6 either way, the strokes 120 darker.
inline CPageSpec UnevenlyLitPage()
{
    CPageSpec spec;
    spec.paperTopLeft = 10;
    spec.paperBottomRight = 110;
    spec.noise = 6;
    spec.inkContrast = 120;
    spec.seed = 2024;
    return spec;
}

inline CPage MakeTextPage(const CPageSpec& spec)
{
    CPage page;
    page.width = spec.width;
    page.height = spec.height;
    page.ink.assign(static_cast<std::size_t>(spec.width) * spec.height, 0);
    Detail::CRandom random(spec.seed);

    const double slope = std::tan(spec.angleDegrees * M_PI / 180);
    const double drop = (spec.width - 2 * spec.margin) * std::max(0.0, slope);
    for (double baseline = spec.margin + 40 - std::min(0.0, (spec.width - 2 * spec.margin) * slope);
         baseline + drop < spec.height - spec.margin; baseline += spec.lineHeight) {
        double x = spec.margin;
        while (x + 24 < spec.width - spec.margin) {
            // Words of 2 to 9 glyphs, 24 pixels apart, with a gap after each.
            const int letters = 2 + random.Below(8);
            for (int k = 0; k < letters && x + 24 < spec.width - spec.margin; ++k, x += 24)
                Detail::Glyph(page, random, x, baseline + (x - spec.margin) * slope, slope);
            x += 20;
        }
    }

    page.grey.resize(page.ink.size());
    const int64_t span = static_cast<int64_t>(spec.width - 1) + (spec.height - 1);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * spec.width + x;
            const int paper = static_cast<int>(
                spec.paperTopLeft + (spec.paperBottomRight - spec.paperTopLeft) * (static_cast<int64_t>(x) + y) /
                                        std::max<int64_t>(span, 1));
            const int noise = spec.noise > 0 ? random.Below(2 * spec.noise + 1) - spec.noise : 0;
            page.grey[i] = static_cast<uint8_t>(std::clamp(paper + (page.ink[i] ? spec.inkContrast : 0) + noise, 0, 255));
        }
    return page;
}

} // namespace SyntheticPages
