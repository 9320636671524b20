#pragma once
// The grey analyser of one binarization: three band records rotating as the
// pump moves down the image (the previous band, the one being written, the
// next one), the analysis that gives every strip of a band its threshold,
// the thresholds per column, and the writing of run-length lines.

#include "BinarGeometry.h"
#include "BinarSettings.h"
#include "HistoRow.h"
#include "RLELines.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Writes the run-length line of the pixels at or above their column's
// threshold; returns the end of the line, after its terminator.
TRLEWord* WriteLine(const uint8_t* pixels, const uint8_t* thresholds, int width, TRLEWord* out);

// What a writing call did.
struct CBinarizeResult {
    int Words = 0;
    int Rows = 0;
    // Only the band's last quarter (or nothing) is left to write.
    bool BandDone = false;
    // Rows at the head of the unconsumed input that belong to a band written
    // except for its last quarter.
    int RowsKeptBack = 0;
};

class CGreyAnalyzer {
public:
    // A width of 0 or less is an internal error. The settings are read now.
    explicit CGreyAnalyzer(const CBinarGeometry& geometry);
    CGreyAnalyzer(const CBinarGeometry& geometry, const CBinarSettings& settings);

    const CBinarGeometry& Geometry() const { return m_geometry; }
    const CBinarSettings& Settings() const { return m_settings; }
    CHistoRow& Previous() { return *m_previous; }
    CHistoRow& Current() { return *m_current; }
    CHistoRow& Next() { return *m_next; }

    void Reset();
    // Rotates the records and measures the new next band from rows
    // PaddedWidth bytes apart; a count of 0 leaves it empty (no band follows).
    void AddBand(const uint8_t* rows, int rowCount);
    // Gives every strip of the current band its threshold and builds the
    // band's threshold row.
    void AnalyseCurrentBand();

    // Writes lines of the current band from its first unwritten row (rows),
    // all but the last quarter when a next band exists.
    CBinarizeResult BinarizeBand(const uint8_t* rows, TRLEWord* out, int roomWords);
    // Writes the rest of the previous band's last quarter.
    CBinarizeResult BinarizePreviousTail(const uint8_t* rows, TRLEWord* out, int roomWords);
    // At most count lines of pixels at or above the column's threshold, each
    // only while a line of the greatest length fits.
    CBinarizeResult BinarizeRows(const uint8_t* rows, TRLEWord* out, int roomWords, int count,
                                 const uint8_t* thresholds) const;

    void BuildThresholdRow(CHistoRow& band) const;
    // destination[x] = floor((3 own[x] + other[x]) / 4).
    void BlendThresholdRows(uint8_t* destination, const uint8_t* own, const uint8_t* other) const;

private:
    void FindClusters(CHistoRow& band);
    void ChooseStripThresholds();

    CBinarGeometry m_geometry;
    CBinarSettings m_settings;
    std::unique_ptr<CHistoRow> m_previous, m_current, m_next;
    std::vector<uint8_t> m_blendRow;
    std::array<int, kThresholdBins> m_contrastCurve{};
    std::array<int, kBins> m_weights{};
};
