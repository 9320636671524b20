#pragma once
// The skew of text lines from column profiles. The page is cut into N
// columns of c pixels; every line counts the strokes of each column, and a
// table D sums, for every pair of neighbouring columns and every shift t of
// -K .. K lines, how much the right column's counts differ from the left
// column's t lines earlier. The shift of least difference, refined by a
// parabola, is the offset of the pair; the weighted mean offset over c is
// the slope. One pass, fixed memory: the counts of the last K + 1 lines.
//
// Floating point is used only in the statistics of the estimates, summed in
// the order the estimates arrive, so a page always gives the same result.

#include "ImageResolution.h"
#include "RLEPumps.h"
#include "SkewGeometry.h"

#include <vector>

// Estimates of the offset in lines of neighbouring columns, with weights.
class CSkewEstimateGroup {
public:
    struct CEstimate {
        double x;
        double w;
    };
    explicit CSkewEstimateGroup(int capacity) : m_capacity(capacity) {}

    // A full group is an internal error.
    void Add(double x, double w);
    void Merge(const CSkewEstimateGroup& other);

    int Count() const { return static_cast<int>(m_estimates.size()); }
    double Weight() const { return m_sumW; }
    // 0 for an empty group.
    double Mean() const;
    double Variance() const;
    const std::vector<CEstimate>& Estimates() const { return m_estimates; }

private:
    int m_capacity;
    double m_sumWX = 0;
    double m_sumWXX = 0;
    double m_sumW = 0;
    std::vector<CEstimate> m_estimates;
};

struct CSkewMeasure {
    CSkewFraction skew;
    // Not dependable, or wanting a correction column by column.
    bool flag = false;
};

// The skew over 2000 that two groups of estimates give, for columns of
// columnWidth pixels, `columns` columns of which goodColumns hold enough
// strokes. Chooses or merges the groups, tries to narrow the chosen one,
// tests its reliability and logs each step to the image log.
CSkewMeasure EvaluateSkewEstimates(CSkewEstimateGroup group1, CSkewEstimateGroup group2, int columnWidth, int columns,
                                   int goodColumns);

class CSkewCalculator : public CRLELinePump {
public:
    static constexpr int kMaxShift = 30;
    static constexpr int kMaxColumns = 100;

    CSkewCalculator(int width, int height, const CImageResolution& resolution);

    void Start() override;
    // After the run: the skew over 2000, 0/1 when there is no dependable one,
    // and the flag of NeedsColumnCorrection.
    CSkewFraction GetSkew();
    // Set when the result is not dependable or the columns disagree.
    bool NeedsColumnCorrection() const { return m_flag; }

    int GetEffectiveWidth() const { return m_effectiveWidth; }
    // The proposed column width, before the page is cut into whole columns.
    int GetColumnProposal() const { return m_columnProposal; }
    int GetColumnWidth() const { return m_columnWidth; }
    int GetColumnCount() const { return m_columns; }
    int GetLargestShift() const { return m_largestShift; }

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    void CountLine(const TRLEWord* line);
    int& D(int shift, int pair) { return m_dissimilarity[shift + m_largestShift][pair]; }
    // The local minimum of pair j's differences from shift b: the vertex of
    // the parabola through it and its neighbours, and the squared curvature.
    bool FindShiftMinimum(int j, int b, double& x, double& w);

    int m_effectiveWidth = 0;
    int m_columnProposal = 0;
    int m_columnWidth = 0;
    int m_columns = 0;
    int m_largestShift = 0;
    int m_line = 0;
    int m_ring[kMaxShift + 1][kMaxColumns + 1];
    int m_dissimilarity[2 * kMaxShift + 1][kMaxColumns - 1];
    long long m_totals[kMaxColumns];
    bool m_flag = false;
};

// The largest number of 32-bit words of any line, its terminator included.
class CCountStrokesPump : public CRLELinePump {
public:
    explicit CCountStrokesPump(int width);
    void Start() override { m_largest = 0; }
    int GetLargestLineWords() const { return m_largest; }

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    int m_largest = 0;
};
