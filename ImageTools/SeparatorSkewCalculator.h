#pragma once
// The skew from long, thin black separator lines: strokes longer than a
// seventh of an inch, their gaps of up to 3 pixels closed, are labelled into
// areas that keep, per stripe of 0.4 inch, the centre of their pixels. An
// area that is long and thin along the current skew and clear of the top and
// bottom margins gives the slopes between the centres of neighbouring
// stripes; the mean of the slopes of at least two such areas is the result.

#include "ConnectedAreas.h"
#include "SkewGeometry.h"

#include "rational.h"

#include <vector>

class CConnectedAreasSkewCalculator : public CConnectedAreasCalcPump<CConnectedAreaWithMassInfo> {
public:
    CConnectedAreasSkewCalculator(int width, int height, const NObj::rational& xResolution);

    // Reads current as the skew to test the areas against and returns the
    // separators' skew over 10000, 0/1 when there is none; confirmed is set
    // when an area that counted is wider than half the page.
    CSkewFraction GetSkew(CSkewFraction current, bool& confirmed);

    int GetStripeCount() const { return static_cast<int>(m_bounds.size()) - 1; }
    const std::vector<int>& GetStripeBounds() const { return m_bounds; }

protected:
    void OnStroke(CConnectedAreaWithMassInfo& area, int start, int end, int y) override;

private:
    bool IsSeparator(const CConnectedAreaWithMassInfo& area, const NObj::rational& skew) const;

    int m_width;
    int m_height;
    NObj::rational m_xResolution;
    int m_stripeWidth = 1;
    // B[0] = 0 < ... < B[n] = width.
    std::vector<int> m_bounds;
};

// The filters and the area calculator as one pump that consumes its input.
class CBlackSeparatorSkewCalculator : public CCompoundPump {
public:
    CBlackSeparatorSkewCalculator(int width, int height, int xNumerator, int xDenominator);
    CSkewFraction GetSkew(CSkewFraction current, bool& confirmed) { return m_areas->GetSkew(current, confirmed); }

private:
    CConnectedAreasSkewCalculator* m_areas;
};
