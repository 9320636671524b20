/*
 * Measures the skew of a page from its long black lines. As strokes arrive, OnStroke adds their
 * pixel coordinates to per-stripe sums in their area. After the image has passed, GetSkew filters
 * the areas with IsSeparator, turns the sums into centres and averages the slopes between them.
 */
#include "SeparatorSkewCalculator.h"

#include "ImageLog.h"

#include "StandardPumps.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"

#include <cmath>

using NObj::rational;

CConnectedAreasSkewCalculator::CConnectedAreasSkewCalculator(int width, int height, const rational& xResolution)
    : CConnectedAreasCalcPump<CConnectedAreaWithMassInfo>(width, false), m_width(width), m_height(height),
      m_xResolution(xResolution)
{
    // At 300 dpi a stripe is 120 pixels, so a width of 2480 gives 21 stripes, the last just 80
    // wide. If that makes more than kMaxStripes, a twentieth of the width, rounded up, is used
    // instead.
    const int proposal = std::max(1, (xResolution * rational(2, 5)).Ceil());
    const int stripes = (width + proposal - 1) / proposal;
    m_stripeWidth = stripes <= CConnectedAreaWithMassInfo::kMaxStripes ? proposal : (width + 19) / 20;
    const int n = std::min(stripes, static_cast<int>(CConnectedAreaWithMassInfo::kMaxStripes));
    for (int k = 0; k < n; ++k)
        m_bounds.push_back(k * m_stripeWidth);
    m_bounds.push_back(width);
}

void CConnectedAreasSkewCalculator::OnStroke(CConnectedAreaWithMassInfo& area, int start, int end, int y)
{
    const int n = GetStripeCount();
    for (int k = std::min(start / m_stripeWidth, n - 1); k < n && m_bounds[k] < end; ++k) {
        const int o = std::max(start, m_bounds[k]), m = std::min(end, m_bounds[k + 1]);
        if (o >= m)
            continue;
        // The sum of the columns o to m - 1. With stripes of 120, a stroke 118..123 adds 237 for
        // two pixels to the first stripe and 363 for three to the second. One factor is always
        // even, so halving is exact.
        area.sumX[k] += static_cast<int64_t>(o + m - 1) * (m - o) / 2;
        area.sumY[k] += static_cast<int64_t>(m - o) * y;
        area.count[k] += m - o;
    }
}

bool CConnectedAreasSkewCalculator::IsSeparator(const CConnectedAreaWithMassInfo& a, const rational& s) const
{
    // With s as sine and c as approximate cosine, the box of a tilted bar is solved for the bar's
    // own sides. At s = 1/50, a box of 1000 x 24 gives length 1000 and thickness 4: the tilt alone
    // made it 24 high.
    const rational one(1), c = one - s * s / rational(2), d = c * c - s * s;
    if (!NOBJ_ASSERT(d != rational(0)))
        return false;
    const rational w(a.Width()), h(a.Height()), margin = m_xResolution / rational(5);
    // Clear of the top and bottom margins of a fifth of an inch.
    if (!(rational(a.top) + w * s > margin && rational(a.bottom) - w * s < rational(m_height) - margin))
        return false;
    const int length = ((w * c - h * s) / d).Round();
    const int thickness = ((h * c - w * s) / d).Round();
    if (length <= 0 || thickness <= 0)
        return false;
    // At most a third of an inch thick, and a fifth on average.
    return rational(thickness) <= m_xResolution / rational(3) &&
           rational(a.pixels) <= rational(length) * m_xResolution / rational(5);
}

CSkewFraction CConnectedAreasSkewCalculator::GetSkew(CSkewFraction current, bool& confirmed)
{
    const rational s(current.num, current.den);
    const double slopeNow = s.ToDouble();
    confirmed = false;
    // Summed in the order the areas and their stripes come.
    double sum = 0, squares = 0;
    int slopes = 0, areas = 0;
    const int n = GetStripeCount();
    ForEachArea([&](const CConnectedAreaWithMassInfo& a) {
        if (!IsSeparator(a, s))
            return;
        std::vector<double> accepted;
        for (int k = 0; k + 1 < n; ++k) {
            if (a.count[k] == 0 || a.count[k + 1] == 0)
                continue;
            const double x0 = double(a.sumX[k]) / a.count[k], x1 = double(a.sumX[k + 1]) / a.count[k + 1];
            const double y0 = double(a.sumY[k]) / a.count[k], y1 = double(a.sumY[k + 1]) / a.count[k + 1];
            // The centres lie in different stripes, so x1 - x0 is never zero. Slopes 0.1 or more
            // away from the current skew are dropped as strays.
            const double l = (y1 - y0) / (x1 - x0);
            if (std::fabs(l - slopeNow) < 0.1)
                accepted.push_back(l);
        }
        if (accepted.size() < 4)
            return;
        for (double l : accepted) {
            sum += l;
            squares += l * l;
        }
        slopes += static_cast<int>(accepted.size());
        ++areas;
        if (a.Width() > m_width / 2)
            confirmed = true;
    });
    if (areas < 2 || slopes == 0)
        return {0, 1};
    const double mean = sum / slopes;
    // Rounding can push the variance of nearly equal slopes just below zero, which would make the
    // root NaN.
    const double sd = std::sqrt(std::max(0.0, squares / slopes - mean * mean));
    if (std::fabs(mean) > 0.05 || sd > 0.007)
        return {0, 1};
    ImageFileLog.WriteFormat(u"CalculateSkew : Black separators skew = %8.3f\u00B1%8.3f\r\n", mean, sd);
    const double scaled = std::trunc(mean * 10000);
    if (std::fabs(scaled) > 2147483647.0)
        NObj::GenerateCheck(NObj::ERR_RATIONAL_OVERFLOW);
    return {static_cast<int32_t>(scaled), 10000};
}

CBlackSeparatorSkewCalculator::CBlackSeparatorSkewCalculator(int width, int height, int xNumerator, int xDenominator)
{
    const rational xResolution(xNumerator, xDenominator);
    // The black filter goes first: were the gaps closed before it, short strokes of text could
    // join into ones long enough to pass.
    AddPump(new CRLEBlackFilter(width, (xResolution / rational(7)).Round()));
    AddPump(new CRLEWhiteFilter(width, 3));
    m_areas = new CConnectedAreasSkewCalculator(width, height, xResolution);
    AddPump(m_areas);
    AddPump(new CNullPump);
}
