#include "Clusters.h"

#include "ERRORS.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace NBinar {

namespace {

// Bounds, peak, mean and weight over [left, right]; valleys and labels are
// the caller's.
void Measure(std::span<const int> h, int left, int right, CCluster& c)
{
    c.Left = left;
    c.Right = right;
    c.PeakBin = HistogramArgMax(h, left, right);
    c.PeakValue = h[c.PeakBin];
    c.Mean = static_cast<int>(std::lround(HistogramMean(h, left, right)));
    c.Weight = static_cast<int>(HistogramSum(h, left, right));
}

} // namespace

int64_t HistogramSum(std::span<const int> h, int from, int to)
{
    int64_t sum = 0;
    for (int j = from; j <= to; ++j)
        sum += h[j];
    return sum;
}

int HistogramArgMax(std::span<const int> h, int from, int to)
{
    int best = from;
    for (int j = from + 1; j <= to; ++j)
        if (h[j] > h[best])
            best = j;
    return best;
}

double HistogramMean(std::span<const int> h, int from, int to)
{
    int64_t weighted = 0;
    int64_t sum = 0;
    for (int j = from; j <= to; ++j) {
        weighted += static_cast<int64_t>(j) * h[j];
        sum += h[j];
    }
    if (to < from || sum == 0)
        return (from + to) / 2;
    return static_cast<double>(weighted) / static_cast<double>(sum);
}

std::vector<CCluster> FindClusters(std::span<const int, kBins> h)
{
    std::vector<int> minima{0};
    for (int i = 1; i < kBins - 1; ++i)
        if (h[i] <= h[i - 1] && h[i] <= h[i + 1])
            minima.push_back(i);
    minima.push_back(kBins - 1);
    // A flat bottom keeps its lowest bin.
    for (std::size_t k = minima.size() - 1; k >= 1; --k)
        if (minima[k] == minima[k - 1] + 1 && h[minima[k]] == h[minima[k - 1]])
            minima.erase(minima.begin() + k);

    std::vector<CCluster> clusters;
    for (std::size_t k = 0; k + 1 < minima.size(); ++k) {
        const int lo = minima[k];
        const int hi = minima[k + 1];
        const int p = HistogramArgMax(h, lo, hi);
        const int top = h[p];
        int left = lo;
        if (lo < p) {
            const int level = h[lo] + (top - h[lo]) / 4;
            left = p + 1;
            for (int j = lo; j <= p; ++j)
                if (h[j] > level) {
                    left = j;
                    break;
                }
        }
        int right = hi;
        if (p < hi) {
            const int level = h[hi] + (top - h[hi]) / 4;
            right = p - 1;
            for (int j = hi; j >= p; --j)
                if (h[j] > level) {
                    right = j;
                    break;
                }
        }
        if (left > right) {
            left = lo;
            right = hi;
        }
        CCluster c;
        Measure(h, left, right, c);
        c.RightValley = right;
        for (int j = right; j <= hi; ++j)
            if (h[j] < h[c.RightValley])
                c.RightValley = j;
        c.LeftValley = left;
        for (int j = left; j >= lo; --j)
            if (h[j] < h[c.LeftValley])
                c.LeftValley = j;
        clusters.push_back(c);
    }
    return clusters;
}

void MergeClusters(std::span<const int, kBins> h, std::vector<CCluster>& clusters)
{
    for (std::size_t k = clusters.size() - 1; k >= 1 && k < clusters.size(); --k) {
        CCluster& a = clusters[k - 1];
        const CCluster& b = clusters[k];
        const int peakMin = std::min(a.PeakValue, b.PeakValue);
        const int flanks = std::max(h[a.Left], h[b.Right]);
        if (b.Left - a.Right >= 3 || peakMin - h[a.Right] >= (peakMin - flanks) / 3)
            continue;
        CCluster merged;
        Measure(h, a.Left, b.Right, merged);
        merged.LeftValley = a.LeftValley;
        merged.RightValley = b.RightValley;
        a = merged;
        clusters.erase(clusters.begin() + k);
    }
}

void FilterClusters(std::span<const int, kBins> h, int cellArea, std::vector<CCluster>& clusters)
{
    const int64_t minWeight = HistogramSum(h, 0, kBins - 1) * 10 / 400;
    if (minWeight < cellArea / 400) {
        clusters.clear();
        return;
    }
    for (std::size_t k = clusters.size(); k-- > 0;) {
        const CCluster& c = clusters[k];
        const int lo = c.Left > 0 ? c.Left - 1 : c.Left;
        const int hi = c.Right < kBins - 1 ? c.Right + 1 : c.Right;
        const int64_t base = std::min(h[lo], h[hi]);
        if (c.Left == c.Right || c.Weight - (hi - lo + 1) * base < minWeight)
            clusters.erase(clusters.begin() + k);
    }
    while (clusters.size() > CStripDesc::kRoom)
        clusters.erase(std::min_element(clusters.begin(), clusters.end(),
                                        [](const CCluster& x, const CCluster& y) { return x.Weight < y.Weight; }));
}

void FindStripClusters(std::span<const int, kBins> flat, int cellArea, CStripDesc& desc)
{
    std::vector<CCluster> clusters = FindClusters(flat);
    MergeClusters(flat, clusters);
    FilterClusters(flat, cellArea, clusters);
    desc.Clusters.insert(desc.Clusters.end(), clusters.begin(), clusters.end());
}

void FindStripEdgeIntervals(std::span<const int, kThresholdBins> splitCount,
                            std::span<const int, kThresholdBins> eulerCurve, int cellSide, CStripDesc& desc)
{
    // E > Q x 2500 / 77, or U > 200 and E > Q x 1000 / 77, exactly.
    const auto strong = [&](int t) {
        const int64_t e = static_cast<int64_t>(splitCount[t]) * 77;
        return e > int64_t{cellSide} * 2500 || (eulerCurve[t] > 200 && e > int64_t{cellSide} * 1000);
    };
    std::vector<CEdgeInterval> intervals;
    for (int t = 0; t < kThresholdBins;) {
        if (!strong(t)) {
            ++t;
            continue;
        }
        const int from = t;
        while (t < kThresholdBins && strong(t))
            ++t;
        intervals.push_back({from, t});
    }
    for (std::size_t k = intervals.size() - 1; k >= 1 && k < intervals.size(); --k)
        if (intervals[k].From - intervals[k - 1].To <= 4) {
            intervals[k - 1].To = intervals[k].To;
            intervals.erase(intervals.begin() + k);
        }
    std::erase_if(intervals, [](const CEdgeInterval& i) { return i.To - i.From == 1; });
    while (intervals.size() > CStripDesc::kRoom)
        intervals.erase(std::min_element(intervals.begin(), intervals.end(),
                                         [](const CEdgeInterval& x, const CEdgeInterval& y) {
                                             return x.To - x.From < y.To - y.From;
                                         }));
    desc.EdgeIntervals.insert(desc.EdgeIntervals.end(), intervals.begin(), intervals.end());
}

void SetInitialLabels(CStripDesc& desc)
{
    for (CCluster& c : desc.Clusters) {
        if (c.Mean < 12)
            c.SetLabel(0, clPaper);
        if (c.Right == kBins - 1)
            c.SetLabel(0, clInk);
    }
    if (desc.Clusters.size() >= 2)
        desc.Clusters.front().SetLabel(0, clPaper);
}

} // namespace NBinar
