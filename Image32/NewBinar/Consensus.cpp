#include "Consensus.h"

#include "StripThreshold.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace NBinar {

namespace {

// Peaks strictly between a third and three times each other.
bool PeakAlike(const CCluster& a, const CCluster& b)
{
    const int64_t pa = a.PeakValue;
    const int64_t pb = b.PeakValue;
    return pa < 3 * pb && pb < 3 * pa;
}

int64_t TotalWeight(const CStripDesc& d)
{
    int64_t sum = 0;
    for (const CCluster& c : d.Clusters)
        sum += c.Weight;
    return sum;
}

// Whatever lies whiter than a paper cluster is paper.
void OrderLabels(CStripDesc& d, int pass)
{
    int j = -1;
    for (int i = 0; i < static_cast<int>(d.Clusters.size()); ++i)
        if (d.Clusters[i].Label(pass) & clPaper)
            j = i;
    for (int i = 0; i < j; ++i)
        d.Clusters[i].SetLabel(pass, clPaper);
}

// The decision of one sweep with value v for cluster q, from the combined
// labels d of its neighbour clusters and their largest weight.
void Decide(CCluster& q, int pass, int v, int d, int heaviest)
{
    switch (pass) {
    case 0:
        if (q.Label(1) != clUndecided)
            return;
        if (v == clPaper) {
            if ((d & clPaper) && 2LL * q.Weight > heaviest)
                q.SetLabel(1, clPaper);
        } else {
            q.SetLabel(1, d == clInk ? clInk : q.Label(0));
        }
        return;
    case 2:
        if (q.Label(2) != clUndecided)
            q.SetLabel(3, q.Label(2));
        if (q.Label(3) == clUndecided && ((v == clPaper && (d & clPaper)) || (v == clInk && d == clInk)))
            q.SetLabel(3, v);
        return;
    case 4:
        if (q.Label(4) == clUndecided && d == v)
            q.SetLabel(4, v);
        return;
    default:
        NOBJ_ASSERT(!"label pass other than 0, 2, 4");
    }
}

// Threshold between clusters a and b: on the lighter side's valley.
void SplitBetween(CStripDesc& desc, int a, int b)
{
    int64_t below = 0, above = 0;
    for (int i = 0; i <= a; ++i)
        below += desc.Clusters[i].Weight;
    for (int i = b; i < static_cast<int>(desc.Clusters.size()); ++i)
        above += desc.Clusters[i].Weight;
    desc.Threshold = below > above ? std::min(desc.Clusters[a].RightValley + 1, kBins - 1)
                                   : desc.Clusters[b].LeftValley;
}

} // namespace

const CStripDesc& NeighbourStrip(const CHistoRow& band, int i)
{
    if (band.RowCount == 0 || i < 0 || i >= static_cast<int>(band.StripDescs.size()))
        return CStripDesc::Empty();
    return band.StripDescs[i];
}

const CCluster& FindNearestCluster(const CStripDesc& x, const CCluster& q)
{
    const CCluster* nearest = nullptr;
    for (const CCluster& c : x.Clusters)
        if (!nearest || std::abs(c.Mean - q.Mean) < std::abs(nearest->Mean - q.Mean))
            nearest = &c;
    if (nearest && 2 * std::abs(nearest->Mean - q.Mean) < q.Right - q.Left)
        return *nearest;
    return CCluster::Absent();
}

bool AreStripsCompatible(const CStripDesc& d, const CStripDesc& x)
{
    if (x.IsEmpty())
        return false;
    const int64_t total = TotalWeight(d);
    for (const CCluster& q : d.Clusters) {
        const CCluster& match = FindNearestCluster(x, q);
        const bool minor = 16LL * q.Weight < total;
        if (!(!match.IsAbsent && PeakAlike(match, q)) && !minor)
            return false;
    }
    for (const CCluster& c : x.Clusters) {
        const CCluster& match = FindNearestCluster(d, c);
        if (!match.IsAbsent && !PeakAlike(match, c))
            return false;
    }
    return true;
}

bool HaveSameClusters(const CStripDesc& d, const CStripDesc& x)
{
    if (x.IsEmpty() || x.Clusters.size() != d.Clusters.size())
        return false;
    for (std::size_t j = 0; j < d.Clusters.size(); ++j) {
        const CCluster& dj = d.Clusters[j];
        const CCluster& xj = x.Clusters[j];
        if (!(dj.Label(4) & xj.Label(4)) || 2 * std::abs(xj.Mean - dj.Mean) > dj.Right - dj.Left)
            return false;
    }
    return true;
}

void PropagateLabels(const CHistoRow& prev, CHistoRow& cur, const CHistoRow& next, int pass)
{
    if (!NOBJ_ASSERT(pass == 0 || pass == 2 || pass == 4))
        return;
    const int n = static_cast<int>(cur.StripDescs.size());
    for (int sweep = 0; sweep < 4; ++sweep) {
        const int v = sweep < 2 ? clPaper : clInk;
        const bool rightToLeft = sweep % 2 == 0;
        for (int k = 0; k < n; ++k) {
            const int i = rightToLeft ? n - 1 - k : k;
            CStripDesc& desc = cur.StripDescs[i];
            for (CCluster& q : desc.Clusters) {
                int d = 0;
                int heaviest = 0;
                for (const CStripDesc* x : {&NeighbourStrip(cur, i - 1), &NeighbourStrip(prev, i),
                                            &NeighbourStrip(cur, i + 1), &NeighbourStrip(next, i)}) {
                    const CCluster& c = FindNearestCluster(*x, q);
                    d |= c.Label(pass);
                    heaviest = std::max(heaviest, c.Weight);
                }
                Decide(q, pass, v, d, heaviest);
            }
            OrderLabels(desc, pass);
        }
    }
}

void ClassifyByThreshold(CHistoRow& band, int pass)
{
    for (CStripDesc& desc : band.StripDescs) {
        const int t = desc.Threshold;
        if (t == -1)
            continue;
        for (CCluster& c : desc.Clusters)
            if (t <= c.Left)
                c.SetLabel(pass, clInk);
            else if (t > c.Right)
                c.SetLabel(pass, clPaper);
    }
}

void CombineLabels(CHistoRow& band)
{
    for (CStripDesc& desc : band.StripDescs)
        for (CCluster& c : desc.Clusters)
            c.SetLabel(4, c.Label(3) != clUndecided ? c.Label(3) : c.Label(1));
}

void ResolveUndecided(CHistoRow& band, bool singleSided)
{
    for (CStripDesc& desc : band.StripDescs) {
        if (desc.Threshold != -1)
            continue;
        const int n = static_cast<int>(desc.Clusters.size());
        int p = -1, k = -1;
        for (int i = 0; i < n; ++i) {
            if (desc.Clusters[i].Label(4) & clPaper)
                p = i;
            if ((desc.Clusters[i].Label(4) & clInk) && k == -1)
                k = i;
        }
        if (p != -1 && k != -1 && k - p == 1) {
            SplitBetween(desc, p, k);
        } else if (singleSided && p != -1 && p == n - 1) {
            desc.Threshold = std::min(desc.Clusters[p].RightValley + 1, kBins - 1);
        } else if (singleSided && k == 0) {
            desc.Threshold = desc.Clusters[0].LeftValley;
        } else if (n == 2 && p == -1 && k == -1 && !OverlapsEdges(desc.Clusters[0], desc) &&
                   !OverlapsEdges(desc.Clusters[1], desc)) {
            SplitBetween(desc, 0, 1);
        }
    }
}

void ThresholdFromNeighbours(const CHistoRow& prev, CHistoRow& cur)
{
    const int n = static_cast<int>(cur.StripDescs.size());
    std::vector<bool> decidedHere(n, false);
    for (int i = 0; i < n; ++i) {
        CStripDesc& d = cur.StripDescs[i];
        if (d.Threshold != -1)
            continue;
        const CStripDesc& l = NeighbourStrip(cur, i - 1);
        const CStripDesc& r = NeighbourStrip(cur, i + 1);
        const CStripDesc& p = NeighbourStrip(prev, i);
        const CStripDesc& pl = NeighbourStrip(prev, i - 1);
        const CStripDesc& pr = NeighbourStrip(prev, i + 1);
        const bool hasClusters = !d.Clusters.empty();
        const bool compatibleLeft = AreStripsCompatible(d, l);
        int t;
        if (r.Threshold != -1 && compatibleLeft && AreStripsCompatible(d, r) &&
            std::abs(l.Threshold - r.Threshold) < 8)
            t = (l.Threshold + r.Threshold) / 2;
        else if (i > 0 && !decidedHere[i - 1] && compatibleLeft)
            t = l.Threshold;
        else if (HaveSameClusters(d, l))
            t = l.Threshold;
        else if (hasClusters && AreStripsCompatible(d, p))
            t = p.Threshold;
        else if (hasClusters && AreStripsCompatible(d, pl))
            t = pl.Threshold;
        else if (hasClusters && AreStripsCompatible(d, pr))
            t = pr.Threshold;
        else if (compatibleLeft)
            t = l.Threshold;
        else if (!p.IsEmpty() && !pl.IsEmpty())
            t = (pl.Threshold + p.Threshold) / 2;
        else if (!p.IsEmpty() && !pr.IsEmpty())
            t = (p.Threshold + pr.Threshold) / 2;
        else if (!p.IsEmpty())
            t = p.Threshold;
        else
            t = 47;
        d.Threshold = t;
        decidedHere[i] = true;
    }
}

void SmoothThresholdsAcrossStrips(CHistoRow& band)
{
    std::vector<CStripDesc>& s = band.StripDescs;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        int three[] = {s[i - 1].Threshold, s[i].Threshold, s[i + 1].Threshold};
        std::sort(std::begin(three), std::end(three));
        s[i].Threshold = three[1];
    }
}

} // namespace NBinar
