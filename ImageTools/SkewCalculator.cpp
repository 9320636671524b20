/*
 * Estimates how steeply text lines rise or fall across a page while the page's lines pass through
 * a pump unchanged; a second pump records the longest line. The constructor fixes the column
 * layout, Start clears the sums, and TransformLines hands each line to CountLine, which compares
 * it with earlier lines kept in a ring. After the run GetSkew asks FindShiftMinimum for the offset
 * of each pair of columns, using the means so far as starting points, and collects the offsets in
 * two groups by sign. EvaluateSkewEstimates turns the groups into a fraction and a flag.
 */
#include "SkewCalculator.h"

#include "RLELineEnd.h"

#include "ImageLog.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"
#include "rational.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using NObj::rational;

namespace {

// Columns with fewer strokes than this hold too little text to compare.
constexpr long long kEmptyColumn = 50;

// The estimates must reach 60 percent of goodColumns - 1. With 10 good columns, 6 estimates give
// 600 / 9 = 66 and pass, 5 give 55 and fail. The early return also keeps the divisor from being
// zero.
bool Reliable(int count, int goodColumns)
{
    if (count <= 3 || goodColumns <= 3)
        return false;
    return count * 100 / (goodColumns - 1) >= 60;
}

// Halves away from zero.
int32_t SkewOver2000(double slope)
{
    const double scaled = std::round(slope * 2000);
    // The comparison is negated so that a NaN, for which it is false, takes the check too.
    if (!(std::fabs(scaled) <= 2147483647.0))
        NObj::GenerateCheck(NObj::ERR_RATIONAL_OVERFLOW);
    return static_cast<int32_t>(scaled);
}

// sums[j] += |a[j] - b[j]|. The rows never overlap the sums, which lets the
// loop run on vectors: it is most of the work per line.
void AddDifferences(int* __restrict sums, const int* __restrict a, const int* __restrict b, int n)
{
    for (int j = 0; j < n; ++j)
        sums[j] += std::abs(a[j] - b[j]);
}

// The lines from src up to end, at dst. A pump working in place finds them
// there already.
TRLEWord* PassLines(const TRLEWord* src, const TRLEWord* end, TRLEWord* dst)
{
    if (dst != src)
        std::memmove(dst, src, static_cast<std::size_t>(end - src) * sizeof(TRLEWord));
    return dst + (end - src);
}

} // namespace

// ---- CSkewEstimateGroup --------------------------------------------------------

void CSkewEstimateGroup::Add(double x, double w)
{
    if (!NOBJ_ASSERT(Count() < m_capacity))
        return;
    m_sumWX += w * x;
    m_sumWXX += w * x * x;
    m_sumW += w;
    m_estimates.push_back({x, w});
}

void CSkewEstimateGroup::Merge(const CSkewEstimateGroup& other)
{
    // The capacities are summed before the estimates are added, or a nearly full group would
    // reject some of them.
    m_capacity += other.m_capacity;
    for (const CEstimate& e : other.m_estimates)
        Add(e.x, e.w);
}

double CSkewEstimateGroup::Mean() const
{
    return m_sumW > 0 ? m_sumWX / m_sumW : 0.0;
}

double CSkewEstimateGroup::Variance() const
{
    if (m_sumW <= 0)
        return 0.0;
    const double mean = Mean();
    // Rounding can leave this difference slightly below zero, so EvaluateSkewEstimates clamps it
    // before taking a root.
    return m_sumWXX / m_sumW - mean * mean;
}

CSkewMeasure EvaluateSkewEstimates(CSkewEstimateGroup group1, CSkewEstimateGroup group2, int columnWidth, int columns,
                                   int goodColumns)
{
    const double c = columnWidth;
    CSkewEstimateGroup chosen = group1;
    // Means 8 or more lines apart are rival answers, and averaging them would give a slope neither
    // supports: the heavier group wins, the second on a tie. Closer groups are merged.
    if (group1.Mean() - group2.Mean() >= 8) {
        if (group2.Weight() >= group1.Weight())
            chosen = group2;
    } else {
        chosen.Merge(group2);
    }

    // Pass 2: without the estimates far from the mean, when they scatter.
    const double v = chosen.Variance();
    if (v > c * c * 0.00001) {
        const double mean = chosen.Mean();
        CSkewEstimateGroup narrow(chosen.Count());
        for (const auto& e : chosen.Estimates())
            if (std::fabs(e.x - mean) <= 4 * v)
                narrow.Add(e.x, e.w);
        ImageFileLog.WriteFormat(u"CalculateSkew: Pass 2 : source dispersion = %8.3f new dispersion = %8.3f\r\n", v,
                                 narrow.Variance());
        // The narrowed group replaces the chosen one only if it dropped something, kept more than
        // half and still passes Reliable.
        if (narrow.Count() > chosen.Count() / 2 && narrow.Count() < chosen.Count() &&
            Reliable(narrow.Count(), goodColumns))
            chosen = narrow;
        else
            ImageFileLog.Write(u"CalculateSkew: Pass 2 rejected.\r\n");
    }

    // From lines per column to lines per pixel: a mean offset of 2 lines over columns of 100
    // pixels is a slope of 0.02, returned as 40 / 2000.
    const double s = chosen.Mean() / c;
    const double d = std::max(0.0, chosen.Variance() / (c * c));
    const int n = chosen.Count();
    ImageFileLog.WriteFormat(u"CalculateSkew: skew = %8.3f\u00B1%8.3f, %d bad columns of %d, column width = %d\r\n", s,
                             std::sqrt(d), columns - n - 1, columns - 1, columnWidth);

    CSkewMeasure result;
    if (!Reliable(n, goodColumns) || d >= 0.00005 || (std::fabs(s) > 0.005 && d >= std::max(s * s, 5e-6))) {
        ImageFileLog.Write(u"WARNING: CalculateSkew: Result not reliable. Returning 0.\r\n");
        result.flag = true;
        return result;
    }
    // A usable slope may still carry the flag. For s = 0.01 the limit here is 0.000025, so a
    // variance of 0.00003 returns the skew with the flag set, while 0.00005 was already refused
    // above.
    result.flag = d >= std::max(s * s / 4, 5e-6) && std::fabs(s) > 0.005;
    if (result.flag)
        ImageFileLog.Write(u"CalculateSkew: Need column skew correction.\r\n");
    result.skew = {SkewOver2000(s), 2000};
    return result;
}

// ---- CSkewCalculator -----------------------------------------------------------

CSkewCalculator::CSkewCalculator(int width, int height, const CImageResolution& resolution) : CRLELinePump(width)
{
    inPlace = true;
    std::memset(m_ring, 0, sizeof m_ring);
    std::memset(m_dissimilarity, 0, sizeof m_dissimilarity);
    std::memset(m_totals, 0, sizeof m_totals);

    const rational& xres = resolution.x;
    const rational& yres = resolution.y;
    m_effectiveWidth = std::min(std::max(width, (xres / rational(3)).Ceil()), kMaxRLEWidth);
    // Columns of about 1/200 of the page area in square inches, between a
    // third of an inch and an inch wide. The products are 64-bit.
    const int byArea = (rational(static_cast<int64_t>(m_effectiveWidth) * height) / (rational(200) * yres)).Round();
    // For 2550 by 3300 pixels at 300 per inch the area gives 8415000 / 60000, rounded to 140,
    // which lies between 100 and 300. That makes 19 columns of 134 pixels and a largest shift of
    // 13 lines.
    const int proposal = std::max((xres / rational(3)).Round(), std::min(xres.Round(), byArea));
    if (proposal == 0) {
        NObj::GenerateCheck(NObj::ERR_DIVIDE_ZERO);
        return;
    }
    m_columnProposal = proposal;
    m_columns = std::clamp((m_effectiveWidth + proposal - 1) / proposal, 3, kMaxColumns);
    m_columnWidth = m_effectiveWidth / m_columns;
    m_largestShift = std::min(kMaxShift, (m_columnWidth + 5) / 10);
    inputSize[0] = outputSize[0] = RLELineBytes(m_effectiveWidth);
}

void CSkewCalculator::Start()
{
    // The ring needs no clearing: with m_line at 0, CountLine reads no row it has not filled
    // since.
    std::memset(m_dissimilarity, 0, sizeof m_dissimilarity);
    std::memset(m_totals, 0, sizeof m_totals);
    m_line = 0;
    m_flag = false;
}

TRLEWord* CSkewCalculator::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    const TRLEWord* p = src;
    for (int i = 0; i < count; ++i) {
        // Without a shift to search there is nothing to count.
        if (m_largestShift >= 1)
            CountLine(p);
        p = AfterRLELine(p);
    }
    return PassLines(src, p, dst);
}

void CSkewCalculator::CountLine(const TRLEWord* line)
{
    const int n = m_columns, c = m_columnWidth, k = m_largestShift;
    // A ring of k + 1 rows holds this line and the k before it. Entry n of a row is a spare for a
    // stroke that runs past the last column; it enters neither the totals nor the differences.
    int* row = m_ring[m_line % (k + 1)];
    std::fill(row, row + n + 1, 0);
    if (*line != kRLETerminator) {
        // A stroke counts in a column where more than 1 pixel of it lies, in
        // at most the two columns it starts and ends in.
        int column = 0, edge = c;
        for (const TRLEWord* p = line; *p != kRLETerminator && column < n;) {
            const int s = StrokeStart(*p), e = StrokeEnd(*p);
            if (s >= edge) {
                ++column;
                edge += c;
                continue;
            }
            if (e <= edge) {
                row[column] += e - s > 1;
            } else {
                // With c = 100 the stroke 95..101 counts in column 0 but not in column 1, where it
                // has a single pixel. The column then advances, since the next stroke starts
                // beyond this edge.
                row[column] += edge - s > 1;
                row[column + 1] += e - edge > 1;
                ++column;
                edge += c;
            }
            ++p;
        }
        for (int j = 0; j < n; ++j)
            m_totals[j] += row[j];
    }
    AddDifferences(&D(0, 0), row, row + 1, n - 1);
    // Early lines have fewer than k predecessors, hence the limit by m_line. Each earlier line
    // serves both signs: once as the right column's past, once as the left column's.
    for (int t = 1; t <= std::min(k, m_line); ++t) {
        const int* before = m_ring[(m_line - t) % (k + 1)];
        AddDifferences(&D(-t, 0), row, before + 1, n - 1);
        AddDifferences(&D(t, 0), before, row + 1, n - 1);
    }
    ++m_line;
}

bool CSkewCalculator::FindShiftMinimum(int j, int b, double& x, double& w)
{
    const int k = m_largestShift;
    // At the edge of the table there is no neighbour to compare.
    if (std::abs(b) >= k)
        return false;
    // Walks downhill from b, so it finds the minimum nearest the starting shift and not
    // necessarily the lowest one in the table.
    const int direction = D(b - 1, j) > D(b, j) ? 1 : -1;
    while (std::abs(b) < k && D(b + direction, j) < D(b, j))
        b += direction;
    if (std::abs(b) >= k)
        return false;
    const int previous = D(b - direction, j), current = D(b, j), next = D(b + direction, j);
    const int l = next + previous - 2 * current;
    if (l == 0)
        return false;
    // Differences of 40, 10, 20 at shifts 3, 4, 5 give l = 40 and x = 4 + 20 / 80 = 4.25, with
    // weight 1600. The factor direction restores the sign when the walk went to smaller shifts.
    x = b - direction * double(next - previous) / (2.0 * l);
    w = double(l) * double(l);
    return true;
}

CSkewFraction CSkewCalculator::GetSkew()
{
    m_flag = false;
    if (m_largestShift < 1) {
        // Columns too narrow to search any shift: no estimate, not dependable.
        m_flag = true;
        return {0, 1};
    }
    const int n = m_columns;
    CSkewEstimateGroup group1(2 * n - 2), group2(n - 1);
    int good = 0;
    for (int j = 0; j < n; ++j)
        good += m_totals[j] >= kEmptyColumn;
    for (int j = 0; j + 1 < n; ++j) {
        if (m_totals[j] < kEmptyColumn) {
            ImageFileLog.WriteFormat(u"CalculateSkew: Skipping empty column #%d.\r\n", j);
            continue;
        }
        const int m1 = static_cast<int>(group1.Mean()), m2 = static_cast<int>(group2.Mean());
        double x = 0, w = 0;
        // While the group means agree, one search starts from their common mean and the sign of
        // its result picks the group. Once they are more than 8 apart, each group searches from
        // its own mean and keeps only results of its own sign or zero.
        if (m1 - m2 <= 8) {
            const double all = group1.Weight() + group2.Weight();
            const double both = all > 0 ? (group1.Mean() * group1.Weight() + group2.Mean() * group2.Weight()) / all : 0.0;
            if (FindShiftMinimum(j, static_cast<int>(both), x, w))
                (x >= 0 ? group1 : group2).Add(x, w);
        } else {
            if (FindShiftMinimum(j, m1, x, w) && x >= 0)
                group1.Add(x, w);
            if (FindShiftMinimum(j, m2, x, w) && x <= 0)
                group2.Add(x, w);
        }
    }
    const CSkewMeasure measure = EvaluateSkewEstimates(group1, group2, m_columnWidth, n, good);
    m_flag = measure.flag;
    return measure.skew;
}

// ---- CCountStrokesPump ---------------------------------------------------------

CCountStrokesPump::CCountStrokesPump(int width) : CRLELinePump(width)
{
    inPlace = true;
}

TRLEWord* CCountStrokesPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    const TRLEWord* p = src;
    for (int i = 0; i < count; ++i) {
        // The distance includes the terminator, so a blank line counts as 1 word.
        const TRLEWord* next = AfterRLELine(p);
        m_largest = std::max(m_largest, static_cast<int>(next - p));
        p = next;
    }
    return PassLines(src, p, dst);
}
