#pragma once
// Speck removal on black-and-white run-length lines: the point filter drops
// isolated single black pixels, the dust filter every connected black area
// (8-connectivity) of at most `level` pixels that lies inside a region.

#include "Pump.h"
#include "Region.h"
#include "RLELines.h"

#include <deque>
#include <vector>

class CPointsFilterPump : public CPump {
public:
    explicit CPointsFilterPump(int width);
    void Start() override;
    TPumpStepResult Step() override;

private:
    int m_width;
    bool m_firstLine = true;
    // Where each located line of the input starts.
    std::vector<const TRLEWord*> m_lines;
};

// One connected black area seen by the dust filter. Records come from a
// block allocator shared by all dust filters of the process.
struct CFilterDustCA {
    int left;
    int top;
    int right;
    int bottom;
    CFilterDustCA* joinedInto;
    int strokes;
    int pixels;
    int overlapSum;
    // Strokes of the area still waiting to be written.
    int pending;

    static CFilterDustCA* Create(int left, int top, int right, int bottom);
    static void Release(CFilterDustCA* area);
    CFilterDustCA* Representative();
};

class CFilterDustPump : public CPump {
public:
    // Dust may be removed only inside the region; level is the largest area,
    // in black pixels, that counts as dust (above 1).
    CFilterDustPump(int width, const Rgn::CRegion& region, int level);
    ~CFilterDustPump() override;
    CFilterDustPump(const CFilterDustPump&) = delete;
    CFilterDustPump& operator=(const CFilterDustPump&) = delete;

    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    struct CEntry {
        int start;
        int end;
        CFilterDustCA* area;
    };
    using TLine = std::vector<CEntry>;

    bool read();
    void label(TLine& line);
    bool write();
    bool keeps(const CEntry& e, int row);
    void releaseAll();

    int m_width;
    Rgn::CRegion m_region;
    int m_level;
    // Lines read and not yet written, the oldest first.
    std::deque<TLine> m_lines;
    // The strokes of the last line read, for labelling the next.
    TLine m_above;
    std::vector<CFilterDustCA*> m_areas;
    int m_linesRead = 0;
    int m_linesWritten = 0;
    bool m_endOfInput = false;
    int m_regionRow = 0;
    int m_regionBandEnd = 0;
    const TRLEWord* m_regionLine = nullptr;
};

// Level 0: no pump; 1: the point filter; 2 and more: the point filter
// followed by the dust filter.
CPump* CreateDustFilterPump(int width, int height, const Rgn::CRegion& region, int level);
