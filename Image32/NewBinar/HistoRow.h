#pragma once
// A band record: the measures of every strip of one band, collected in one
// pass over its grey rows, with the strips' descriptors and the band's
// thresholds per column.
//
// Grey is darkness (0 white, 255 black); a bin is grey >> 2 (0..63), and at
// threshold bin t (0..64) a pixel is black when its bin is at least t.

#include "BinarGeometry.h"
#include "StripDesc.h"

#include <cstdint>
#include <span>
#include <vector>

constexpr int kBins = 64;
constexpr int kThresholdBins = 65;

using THistogram = std::span<int, kBins>;
using TCurve = std::span<int, kThresholdBins>;

// The five measures of one strip, views into its band record.
struct CStripMeasures {
    // Pixels per bin.
    THistogram PlainHistogram;
    // Pixels of low-contrast neighbour pairs per bin.
    THistogram FlatHistogram;
    // Per threshold bin, over the neighbour pairs the threshold separates:
    // their summed contrast in bins, and their number.
    TCurve SplitContrast;
    TCurve SplitCount;
    // Per threshold bin, four times the 4-connected Euler number of the black
    // pixels (objects minus holes), as a magnitude once smoothed.
    TCurve EulerCurve;
};

namespace NBinar {

// The quad pass over one strip: rows of w pixels, stride bytes apart. Every
// 2 x 2 quad adds its lower right pixel, two neighbour pairs and its Euler
// term; the curves are written whole. Nothing happens for w or rowCount
// below 2.
void ScanQuads(const CStripMeasures& strip, const uint8_t* first, int w, int rowCount, int stride);

// [1, 2, 1] / 4 over the entries from..to, from the unfiltered neighbours.
void Smooth121(std::span<int> values, int from, int to);
// The mean over the window of the radius around each entry from..to, the
// window clamped to the array; every entry outside from..to becomes 0.
void BoxFilter(std::span<int> values, int from, int to, int radius);

// The table entry of a quad's comparison code: what each of its pixels adds
// to the Euler difference array; valid only for the 24 codes that occur.
struct CEulerRoutine {
    bool Valid;
    int A, B, C, D;
};
const CEulerRoutine& EulerRoutine(int code);

} // namespace NBinar

class CHistoRow {
public:
    // The strip width must be a multiple of 8 (internal error).
    explicit CHistoRow(const CBinarGeometry& geometry);
    CHistoRow(const CHistoRow&) = delete;
    CHistoRow& operator=(const CHistoRow&) = delete;

    const CBinarGeometry& Geometry() const { return m_geometry; }
    CStripMeasures Strip(int i);

    // Measures every strip of the band; rows are PaddedWidth bytes apart.
    void Collect(const uint8_t* rows, int rowCount);
    // Smooths the measures of every strip.
    void Smooth();
    // Empty again: counters and flags cleared, measures zero, descriptors empty.
    void Reset();

    std::vector<CStripDesc> StripDescs;
    // The grey threshold of every column.
    std::vector<uint8_t> ThresholdRow;
    // Analysed, with its threshold row built.
    bool IsReady = false;
    // Clusters, edge intervals and initial labels found for every strip.
    bool HasClusters = false;
    int RowCount = 0;
    int RowsWritten = 0;

private:
    CBinarGeometry m_geometry;
    std::vector<int> m_plain, m_flat, m_contrast, m_count, m_euler;
};
