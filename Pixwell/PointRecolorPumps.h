#pragma once
// Recolouring the pixels of a grey or colour image near its text or near its
// background inside regions: with the black-and-white mask of the page, every
// pixel within a Chebyshev distance of a black (text) or white (background)
// mask pixel; without it, the pixels that are dark (text) or bright
// (background) themselves.

#include "Pixwell.h"
#include "Pump.h"
#include "Region.h"
#include "RLELines.h"

#include <cstdint>
#include <deque>
#include <vector>

// One edit, in the coordinates of the pump's lines. The colour is already
// in the image's byte order; with 1 byte a pixel its low byte is painted as
// darkness.
struct CPointEntry {
    Rgn::CRegion region;
    NObj::CRect bounds;
    // 1 near text, 0 near background.
    int flag = 1;
    TColor color = 0;
    int radius = 0;
};

CPointEntry MakePointEntry(const Rgn::CRegion& region, int flag, TColor color, int radius);

// The entries active on a row, by bottom; entries become active at their top.
class CPointEntryRows {
public:
    explicit CPointEntryRows(const std::vector<CPointEntry>& entries);
    void Start();
    // The active entries of row y; rows come in order from 0.
    const std::vector<int>& Row(int y);
    CPointEntry& Entry(int i) { return m_entries[static_cast<std::size_t>(i)]; }

private:
    std::vector<CPointEntry> m_entries;
    std::vector<int> m_active;
    int m_next = 0;
};

// Paints pixel x of a line with the colour.
void PaintPixel(uint8_t* line, int x, int bytesPerPixel, TColor color);

// Image lines of width × bytes per pixel (1 or 3) from input 0 to output 0,
// changed by the entries.
class CPointLinesPump : public CPump {
protected:
    CPointLinesPump(const std::vector<CPointEntry>& entries, int width, int bytesPerPixel);
    // After a step: go on when lines passed, complete once input 0 has ended.
    TPumpStepResult StepResult(bool progress);
    int LineBytes() const { return m_width * m_bytes; }

    CPointEntryRows m_rows;
    int m_width;
    int m_bytes;
    int m_row = 0;
};

// Input 1 takes the mask as run-length lines. Rows whose window reaches
// above the first or below the last mask line use the mask lines that exist.
class CChangeColorPointPump : public CPointLinesPump {
public:
    CChangeColorPointPump(const std::vector<CPointEntry>& entries, int width, int bytesPerPixel);
    void Start() override;
    TPumpStepResult Step() override;

private:
    // Reads mask lines until row last is there or the mask has ended.
    bool readMask(int last);
    void changeRow(uint8_t* line);

    int m_radius = 0;
    // Mask lines from row m_firstMaskRow on.
    std::deque<std::vector<TRLEWord>> m_mask;
    int m_firstMaskRow = 0;
    bool m_maskEnded = false;
    std::vector<int> m_cover;
};

// Without a mask; the radius is not used.
class CChangeBWPointsPump : public CPointLinesPump {
public:
    CChangeBWPointsPump(const std::vector<CPointEntry>& entries, int width, int bytesPerPixel);
    void Start() override;
    TPumpStepResult Step() override;
};
