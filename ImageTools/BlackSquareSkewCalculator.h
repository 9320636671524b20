#pragma once
// The skew from pairs of solid black squares, such as the registration
// marks of a form: the squares are the finished areas that are about as
// tall as wide, at least a sixth of an inch on each side and nearly solid;
// the upper two and the lower two of them, when each pair lies far enough
// apart, give the skew, certain when both pairs agree.

#include "ConnectedAreas.h"
#include "ImageResolution.h"
#include "SkewGeometry.h"

#include <vector>

class CBlackSquareSkewCalculator : public CConnectedAreasCalcPump<CBlackSquareCA> {
public:
    enum TKind { skNone = 0, skUncertain = 1, skCertain = 2 };

    CBlackSquareSkewCalculator(int width, const CImageResolution& resolution);
    ~CBlackSquareSkewCalculator() override;

    void Start() override;
    // The kind, and the skew over 10000 (0 for none). Logs what it found.
    TKind GetResult(CSkewFraction& skew);
    int GetSquareCount() const { return static_cast<int>(m_squares.size()); }

protected:
    bool OnAreaFinished(CBlackSquareCA& area) override;

private:
    void ReleaseSquares();

    std::vector<CBlackSquareCA*> m_squares;
    int m_least;
};
