#pragma once
// Measuring the skew of a black-and-white page on one branch of its
// pipeline. The flags choose the stages:
//   1     the column-dispersion calculator (CSkewCalculator)
//   2     separator lines, refining the result
//   4     pairs of black squares, certain or uncertain
//   8     the largest line in words
//   0x10  the garbage area of the dust measurement
// After the run the result combines them. The pump consumes its input.

#include "BlackSquareSkewCalculator.h"
#include "CalcDustAreaPump.h"
#include "ImageResolution.h"
#include "SeparatorSkewCalculator.h"
#include "SkewCalculator.h"

#include "Pump.h"

#include <climits>
#include <functional>

enum TCalculateSkewFlags {
    csDispersion = 1,
    csSeparators = 2,
    csBlackSquares = 4,
    csCountStrokes = 8,
    csDust = 0x10,
};

// What the stages measured, and how the result follows from it.
struct CSkewStageResults {
    int flags = 0;
    CSkewMeasure dispersion;
    CBlackSquareSkewCalculator::TKind squareKind = CBlackSquareSkewCalculator::skNone;
    CSkewFraction square;
    // The separators' skew for the result so far, and whether they confirm it.
    std::function<CSkewFraction(CSkewFraction current, bool& confirmed)> separators;
    int largerSide = 0;
};

struct CSkewOutcome {
    CSkewFraction skew;
    bool notDependable = false;
};

CSkewOutcome CombineSkewResults(const CSkewStageResults& results);

class CCalculateSkewPump : public CCompoundPump {
public:
    CCalculateSkewPump(int width, int height, const CImageResolution& resolution, int flags);

    // Once, after the pipeline completed.
    void ComputeResult();

    int GetFlags() const { return m_flags; }
    CSkewFraction GetSkew() const { return m_skew; }
    bool IsNotDependable() const { return m_notDependable; }
    int GetLargestLineWords() const { return m_largestLineWords; }
    int GetGarbageArea() const { return m_garbageArea; }

private:
    int m_flags;
    CSkewFraction m_skew;
    bool m_notDependable = false;
    int m_largestLineWords = INT_MAX;
    int m_garbageArea = -1;
    int m_largerSide;
    CCountStrokesPump* m_counter = nullptr;
    CSkewCalculator* m_dispersion = nullptr;
    CCalcDustAreaPump* m_dust = nullptr;
    CBlackSquareSkewCalculator* m_squares = nullptr;
    CBlackSeparatorSkewCalculator* m_separators = nullptr;
};
