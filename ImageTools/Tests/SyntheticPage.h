#pragma once
// A deterministic synthetic page for the image-processing tests and
// benchmarks: text lines of glyph-like strokes 3 to 5 pixels wide inside
// margins, whose baselines run at a given angle, on paper of a given
// darkness with an optional gradient, noise and dust specks. Its
// black-and-white page is the ground truth; the grey page is made from it.

#include "RLELines.h"

#include <cstdint>
#include <vector>

struct CSyntheticPageOptions {
    // A4 at 300 dots per inch.
    int width = 2480;
    int height = 3508;
    int dpi = 300;
    // Degrees; positive: the text lines descend to the right.
    double angle = 0;
    // Pixels around the text; below 0: three quarters of an inch.
    int margin = -1;
    // Darkness (0 white) of the paper and of the strokes.
    int paper = 16;
    int ink = 235;
    // Darkness added to the paper from the left edge to the right one.
    int gradient = 0;
    // Amplitude of the uniform noise of the grey page.
    int noise = 0;
    // Small black specks of 1 to 9 pixels, anywhere on the page.
    int specks = 0;
    // Without text: a blank page, perhaps with specks.
    bool text = true;
    uint32_t seed = 1;
};

class CSyntheticPage {
public:
    explicit CSyntheticPage(const CSyntheticPageOptions& options);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsBlack(int x, int y) const { return m_ink[static_cast<std::size_t>(y) * m_width + x] != 0; }
    // One byte per pixel, 1 for black, by rows.
    const std::vector<uint8_t>& Pixels() const { return m_ink; }
    // The black-and-white page as run-length lines, one after another.
    const std::vector<TRLEWord>& RunLengthLines() const { return m_lines; }
    // Darkness bytes, one per pixel: paper, gradient, noise and ink.
    std::vector<uint8_t> Grey() const;

private:
    int m_width;
    int m_height;
    CSyntheticPageOptions m_options;
    std::vector<uint8_t> m_ink;
    std::vector<TRLEWord> m_lines;
};
