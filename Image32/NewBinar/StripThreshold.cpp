/*
 * Turns the measures of one strip into a threshold bin in integer arithmetic. The contrast curve
 * is computed first because the weights mix it with the split contrast, and the weights in turn
 * drive the choice of FirstThreshold. That choice is then fitted to a lone cluster and settled
 * into Threshold. The last three steps share the descriptor: its clusters and edge intervals must
 * be filled in beforehand, and a FirstThreshold of -1 makes fitting and settling return without a
 * change.
 */
#include "StripThreshold.h"

#include "Clusters.h"

#include "ERRORS.h"

#include <algorithm>

namespace NBinar {

namespace {

// ceil(a / b) and floor(a / b) of exact values, b > 0.
int64_t CeilDiv(int64_t a, int64_t b)
{
    // Division truncates toward zero, which already is the ceiling for a negative a: -7 / 2 gives
    // -(7 / 2) = -3.
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// trunc(a x b / c), c > 0, the product exact; in 64 bits where it fits.
int64_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    int64_t product;
    if (!__builtin_mul_overflow(a, b, &product))
        return product / c;
    // The product is widened to 128 bits, but the quotient must still fit in 64.
    return static_cast<int64_t>(static_cast<__int128>(a) * b / c);
}

// Edge-count bounds: f (1200 at a 300-dpi cell) and l (3000).
int64_t LowerEdgeBound(int cellSide)
{
    // Two fifths of the upper bound, rounded up once from the exact product: a cell side of 77
    // gives 462000 / 385 = 1200.
    return CeilDiv(int64_t{cellSide} * 3000 * 2, 77 * 5);
}

int64_t UpperEdgeBound(int cellSide)
{
    return CeilDiv(int64_t{cellSide} * 3000, 77);
}

// The classes of an edge count: high, middle, low; a count equal to f is in none.
enum TEdgeClass { ecNone, ecLow, ecMiddle, ecHigh };

TEdgeClass EdgeClass(int64_t x, int64_t f, int64_t l)
{
    if (x > l)
        return ecHigh;
    if (x > f)
        return ecMiddle;
    if (x < f)
        return ecLow;
    return ecNone;
}

} // namespace

bool OverlapsEdges(const CCluster& cluster, const CStripDesc& desc)
{
    for (const CEdgeInterval& i : desc.EdgeIntervals)
        if (i.From <= cluster.Mean && cluster.Mean < i.To) {
            const int s = std::max(cluster.Left, i.From);
            const int e = std::min(cluster.Right, i.To);
            // Only the first interval holding the mean decides; later ones are not tried. Exactly
            // half is not enough: a cluster 10..20 with mean 15 against [15, 30) gives 2 * 5 > 10,
            // which is false.
            return s <= e && 2 * (e - s) > cluster.Right - cluster.Left;
        }
    return false;
}

void ComputeContrastCurve(const CStripMeasures& strip, int cellSide, std::span<int, kThresholdBins> r)
{
    std::fill(r.begin(), r.end(), 0);
    const TCurve e = strip.SplitCount;
    // A sixtieth of the upper edge bound before rounding, 50 for a cell side of 77. If no bin
    // exceeds it, b stays above c and the curve stays zero.
    const int64_t m = CeilDiv(int64_t{cellSide} * 3000, 77 * 60);
    int b = kThresholdBins;
    int c = -1;
    for (int t = 0; t < kThresholdBins; ++t)
        if (e[t] > m) {
            b = std::min(b, t);
            c = t;
        }
    // A bin between b and c that separates nothing after smoothing adds nothing.
    for (int t = b; t <= c; ++t)
        r[t] = e[t] > 0 ? static_cast<int>(MulDiv(strip.SplitContrast[t], 1024, e[t])) : 0;

    int i = kThresholdBins;
    int d = -1;
    for (int t = 0; t < kThresholdBins; ++t)
        if (r[t] > 0) {
            i = std::min(i, t);
            d = t;
        }
    // Drops a falling start here and a rising end below: 9 5 7 8 6 4 6 keeps 5 7 8 6 4. On a curve
    // that only rises or only falls the two ends meet or cross, and the whole curve is cleared.
    while (i < kThresholdBins - 1 && r[i] >= r[i + 1])
        ++i;
    while (d >= 1 && r[d] >= r[d - 1])
        --d;
    for (int t = 0; t < kThresholdBins; ++t)
        if (i >= d || t < i || t > d)
            r[t] = 0;

    Smooth121(r, 1, kThresholdBins - 2);
    BoxFilter(r, 1, kThresholdBins - 2, 2);
}

CFraction MixFraction(int b, int c, int cellSide)
{
    if (b == 0 && c == 0)
        return {1, 1};
    const int64_t f = LowerEdgeBound(cellSide);
    const int64_t l = UpperEdgeBound(cellSide);
    const TEdgeClass cb = EdgeClass(b, f, l);
    // Equal counts of one class give 2/3. Across classes the smaller count is weighted by four:
    // 2000 against 500 and 500 against 2000 both give 1/2. The case of two zeros is taken out
    // above because its denominator would be 0.
    if (cb != ecNone && cb == EdgeClass(c, f, l))
        return {2LL * b, 2LL * b + c};
    if (b >= c)
        return {b, b + 4LL * c};
    return {4LL * b, 4LL * b + c};
}

int BalanceFactor(int64_t below, int64_t above)
{
    const int64_t mn = below < above ? below : above;
    const int64_t mx = below < above ? above : below;
    return 8 * mn > mx && 5 * mn < 2 * mx ? 1024 : 896;
}

int FragmentationFactor(int e)
{
    if (e < 100)
        return 1024;
    // The two slopes meet at 896 for e = 150; halfway down the first, 125 gives 1024 - 64 = 960.
    if (e < 150)
        return 1024 - (e - 100) * 128 / 50;
    if (e < 400)
        return (400 - e) * 896 / 250;
    return 0;
}

int EdgeCountFactor(int s, int cellSide)
{
    const int64_t f = LowerEdgeBound(cellSide);
    const int64_t l = UpperEdgeBound(cellSide);
    if (s > l)
        return 0;
    // The inner division rounds the negative drop toward zero. With f = 1200, s = 600 gives -75 *
    // 1024 / 1200 = -64, hence 960.
    if (s < f)
        return static_cast<int>(1024 + FloorDiv(1023 - 128LL * s, 1024) * 1024 / f);
    if (f == l)
        return 0;
    // Both numerator and divisor are negative here, so the result is not. With f = 1200 and l =
    // 3000, s = f gives 896 and s = 2100 gives 447.
    return static_cast<int>(FloorDiv((s - l) * 896 + 1023, 1024) * 1024 / (f - l));
}

void ComputeThresholdWeights(const CStripMeasures& strip, std::span<const int, kThresholdBins> r, int cellSide,
                             std::span<int, kBins> w)
{
    // Without a single separated pair the weights enter the smoothing at this uniform value.
    std::fill(w.begin(), w.end(), 1024);
    const TCurve contrast = strip.SplitContrast;
    const TCurve count = strip.SplitCount;
    if (HistogramSum(count, 0, kThresholdBins - 1) != 0) {
        const int pC = HistogramArgMax(contrast, 0, kThresholdBins - 1);
        const int pR = HistogramArgMax(r, 0, kThresholdBins - 1);
        const int maxC = contrast[pC];
        const int maxR = r[pR];
        const CFraction mu = MixFraction(count[pC], count[pR], cellSide);
        const int64_t total = HistogramSum(strip.PlainHistogram, 0, kBins - 1);
        int64_t below = 0;
        for (int t = 0; t < kBins; ++t) {
            // Each curve is scaled to its own peak before mixing, so their different units do not
            // matter; a peak of 0 would be a zero divisor and its term is skipped.
            int64_t a = 0;
            if (maxC != 0 && mu.Num != 0)
                a += MulDiv(1024 * mu.Num, contrast[t], mu.Den * maxC);
            if (maxR != 0 && mu.Num != mu.Den)
                a += MulDiv(1024 * (mu.Den - mu.Num), r[t], mu.Den * maxR);
            const int64_t w1 = BalanceFactor(below, total - below);
            const int64_t w2 = FragmentationFactor(strip.EulerCurve[t]);
            const int64_t w3 = EdgeCountFactor(count[t], cellSide);
            const int64_t bt = w3 * w2 / 1024 * w1 / 1024;
            w[t] = static_cast<int>(CeilDiv(a * bt, 1024));
            // Added after the weight is computed, so that below covers the bins before t and bin t
            // itself counts as above.
            below += strip.PlainHistogram[t];
        }
    }
    Smooth121(w, 1, kBins - 2);
    BoxFilter(w, 1, kBins - 2, 2);
}

void ChooseFirstThreshold(CStripDesc& desc, const CStripMeasures& strip, std::span<const int, kBins> w)
{
    if (HistogramSum(strip.SplitContrast, 0, kThresholdBins - 1) == 0)
        return;
    const CCluster* paper = &CCluster::Absent();
    const CCluster* ink = &CCluster::Absent();
    // No break here, so the last paper cluster wins, while the ink loop stops at its first.
    for (const CCluster& c : desc.Clusters)
        if (c.Label(1) & clPaper)
            paper = &c;
    for (const CCluster& c : desc.Clusters)
        if (c.Label(1) & clInk) {
            ink = &c;
            break;
        }
    // A cluster lying mostly in strong edges gives up its flank: the search starts or ends at its
    // valley instead of its boundary.
    const int lo = paper->IsAbsent ? 0 : OverlapsEdges(*paper, desc) ? paper->RightValley : paper->Right;
    const int hi = ink->IsAbsent ? kBins - 1 : OverlapsEdges(*ink, desc) ? ink->LeftValley : ink->Left;
    if (lo > hi)
        return;
    const int p = HistogramArgMax(w, lo, hi);
    int q = p + 1;
    while (q <= hi && w[q] == w[p])
        ++q;
    // For equal weights in bins 20..23, p = 20 and q = 24 give 21. A lower peak leaves
    // FirstThreshold as it was.
    if (w[p] >= 150)
        desc.FirstThreshold = (p + q - 1) / 2;
}

void FitSingleCluster(CStripDesc& desc, const CStripMeasures& strip)
{
    int t = desc.FirstThreshold;
    if (t == -1 || desc.Clusters.size() != 1)
        return;
    const CCluster& k = desc.Clusters.front();
    const THistogram plain = strip.PlainHistogram;
    const TCurve count = strip.SplitCount;
    const int64_t below = HistogramSum(plain, 0, t - 1);
    const int64_t above = HistogramSum(plain, t, kBins - 1);
    if (t < k.Left && 8 * below < above) {
        const int64_t x = CeilDiv(below * 14, 10);
        const int64_t y = CeilDiv(int64_t{count[t]} * 15, 10);
        // Bin t moves to the lower side as the threshold rises past it. With below = 100 the walk
        // ends once acc reaches 140; a zero side or a zero count at the start allows no step at
        // all.
        for (int64_t acc = below; t < k.Left && acc < x && count[t] < y; ++t)
            acc += plain[t];
        desc.FirstThreshold = t < k.Left ? t : k.Left - 1;
    } else if (t > k.Right && 8 * above < below) {
        const int64_t x = CeilDiv(above * 14, 10);
        const int64_t y = CeilDiv(int64_t{count[t]} * 15, 10);
        for (int64_t acc = above; t > k.Right && acc < x && count[t] < y; --t)
            acc += plain[t - 1];
        desc.FirstThreshold = t > k.Right ? t : k.Right + 1;
    }
}

void SettleStripThreshold(CStripDesc& desc)
{
    const int t = desc.FirstThreshold;
    if (t == -1)
        return;
    const CCluster* k = nullptr;
    // The extra bin admits a threshold just past the right valley. It is outside the valley moves
    // below, so it is kept unless the strip's only cluster lies in edges.
    for (const CCluster& c : desc.Clusters)
        if (c.LeftValley <= t && t <= c.RightValley + 1) {
            k = &c;
            break;
        }
    if (!k) {
        desc.Threshold = t;
        return;
    }
    const bool overlaps = OverlapsEdges(*k, desc);
    // The order of these tests matters: a lone edge cluster must be left undecided before the
    // valley moves can apply to it.
    if (k->Left <= t && t <= k->Right)
        desc.Threshold = -1;
    else if (desc.Clusters.size() == 1 && overlaps)
        desc.Threshold = -1;
    else if (k->LeftValley <= t && t < k->Left && overlaps)
        desc.Threshold = k->LeftValley;
    else if (k->Right < t && t <= k->RightValley && overlaps)
        desc.Threshold = k->RightValley;
    else
        desc.Threshold = t;
}

} // namespace NBinar
