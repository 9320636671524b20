#include "SyntheticPage.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The text as it would stand on a straight page.
class CLayout {
public:
    CLayout(int width, int height, std::mt19937& random) : m_width(width), m_height(height), m_random(random),
        m_pixels(static_cast<std::size_t>(width) * height, 0)
    {
    }

    void Text(double scale, int margin)
    {
        const int pitch = std::max(4, static_cast<int>(std::lround(50 * scale)));
        const int xHeight = std::max(2, static_cast<int>(std::lround(22 * scale)));
        const int ascender = std::max(3, static_cast<int>(std::lround(32 * scale)));
        const int right = m_width - margin;
        int lineInParagraph = 0, paragraphLength = Uniform(3, 12);
        for (int baseline = margin + ascender; baseline + pitch / 3 < m_height - margin; baseline += pitch) {
            // The last line of a paragraph is shorter, and a blank line follows it.
            const bool last = ++lineInParagraph == paragraphLength;
            const int end = last ? margin + (right - margin) * Uniform(20, 80) / 100 : right;
            for (int x = margin; x < end;) {
                const int glyphs = Uniform(2, 9);
                int wordEnd = x;
                for (int g = 0; g < glyphs; ++g)
                    wordEnd += GlyphWidth(scale) + 5;
                if (wordEnd > end)
                    break;
                for (int g = 0; g < glyphs; ++g)
                    x = Glyph(x, baseline, xHeight, ascender, scale) + Uniform(4, 6);
                x += static_cast<int>(std::lround(Uniform(16, 26) * scale));
            }
            if (last) {
                baseline += pitch;
                lineInParagraph = 0;
                paragraphLength = Uniform(3, 12);
            }
        }
    }

    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

private:
    int Uniform(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_random); }
    int GlyphWidth(double scale) { return std::max(4, static_cast<int>(std::lround(Uniform(12, 20) * scale))); }

    void Box(int x0, int y0, int x1, int y1)
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_width);
        y1 = std::min(y1, m_height);
        for (int y = y0; y < y1; ++y)
            std::fill(m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width + x0,
                      m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width + std::max(x0, x1), 1);
    }

    // One glyph of stems and bars left of x on the baseline; returns its right edge.
    int Glyph(int x, int baseline, int xHeight, int ascender, double scale)
    {
        const int w = GlyphWidth(scale), s = Uniform(3, 5);
        const int top = baseline - xHeight, r = x + w;
        switch (Uniform(0, 7)) {
        case 0: // l
            Box(x, baseline - ascender, x + s, baseline);
            return x + s;
        case 1: // o
            Box(x, top, x + s, baseline);
            Box(r - s, top, r, baseline);
            Box(x, top, r, top + s);
            Box(x, baseline - s, r, baseline);
            return r;
        case 2: // n
            Box(x, top, x + s, baseline);
            Box(r - s, top, r, baseline);
            Box(x, top, r, top + s);
            return r;
        case 3: // u
            Box(x, top, x + s, baseline);
            Box(r - s, top, r, baseline);
            Box(x, baseline - s, r, baseline);
            return r;
        case 4: // e
            Box(x, top, x + s, baseline);
            Box(x, top, r, top + s);
            Box(x, (top + baseline - s) / 2, r, (top + baseline + s) / 2);
            Box(x, baseline - s, r, baseline);
            return r;
        case 5: // p
            Box(x, top, x + s, baseline + ascender - xHeight);
            Box(x, top, r, top + s);
            Box(r - s, top, r, (top + baseline) / 2);
            Box(x, (top + baseline) / 2 - s, r, (top + baseline) / 2);
            return r;
        case 6: // t
            Box(x + w / 2 - s / 2, baseline - ascender + s, x + w / 2 - s / 2 + s, baseline);
            Box(x, top, r - w / 4, top + s);
            return r - w / 4;
        default: // i
            Box(x, top, x + s, baseline);
            Box(x, top - 2 * s, x + s, top - s);
            return x + s;
        }
    }

    int m_width;
    int m_height;
    std::mt19937& m_random;
    std::vector<uint8_t> m_pixels;
};

} // namespace

CSyntheticPage::CSyntheticPage(const CSyntheticPageOptions& options)
    : m_width(options.width), m_height(options.height), m_options(options),
      m_ink(static_cast<std::size_t>(options.width) * options.height, 0)
{
    std::mt19937 random(options.seed);
    const double scale = options.dpi / 300.0;
    const int margin = options.margin >= 0 ? options.margin : options.dpi * 3 / 4;
    CLayout layout(m_width, m_height, random);
    if (options.text)
        layout.Text(scale, margin);

    // Turned about the page's centre: each pixel takes the straight page's
    // pixel nearest to where it came from.
    const double a = options.angle * std::acos(-1.0) / 180, c = std::cos(a), s = std::sin(a);
    const double cx = (m_width - 1) / 2.0, cy = (m_height - 1) / 2.0;
    const std::vector<uint8_t>& straight = layout.Pixels();
    for (int y = 0; y < m_height; ++y) {
        double u = cx - cx * c + (y - cy) * s, v = cy + cx * s + (y - cy) * c;
        uint8_t* row = m_ink.data() + static_cast<std::size_t>(y) * m_width;
        for (int x = 0; x < m_width; ++x, u += c, v -= s) {
            const int su = static_cast<int>(std::floor(u + 0.5)), sv = static_cast<int>(std::floor(v + 0.5));
            if (su >= 0 && su < m_width && sv >= 0 && sv < m_height)
                row[x] = straight[static_cast<std::size_t>(sv) * m_width + su];
        }
    }

    // Specks of 1 x 1 to 3 x 3 pixels.
    for (int i = 0; i < options.specks; ++i) {
        const int w = std::uniform_int_distribution<int>(1, 3)(random), h = std::uniform_int_distribution<int>(1, 3)(random);
        const int x0 = std::uniform_int_distribution<int>(0, m_width - w)(random);
        const int y0 = std::uniform_int_distribution<int>(0, m_height - h)(random);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                m_ink[static_cast<std::size_t>(y) * m_width + x] = 1;
    }

    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = m_ink.data() + static_cast<std::size_t>(y) * m_width;
        for (int x = 0; x < m_width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_width && row[x])
                ++x;
            m_lines.push_back(MakeStroke(start, x));
        }
        m_lines.push_back(kRLETerminator);
    }
}

std::vector<uint8_t> CSyntheticPage::Grey() const
{
    std::mt19937 random(m_options.seed ^ 0x9E3779B9u);
    std::uniform_int_distribution<int> noise(-m_options.noise, m_options.noise);
    std::vector<uint8_t> grey(m_ink.size());
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
            int v = m_ink[i] ? m_options.ink : m_options.paper + m_options.gradient * x / std::max(m_width - 1, 1);
            if (m_options.noise > 0)
                v += noise(random);
            grey[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    return grey;
}
