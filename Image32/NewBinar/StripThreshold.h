#pragma once
// A strip's own threshold, chosen from its measures alone: the mean contrast
// of the pairs each threshold separates, a weight per threshold bin, the
// middle of the best weight plateau between paper and ink, and the check of
// that choice against the strip's clusters. Weights are fixed point, 1024
// standing for 1.

#include "HistoRow.h"
#include "StripDesc.h"

#include <cstdint>
#include <span>

namespace NBinar {

// Whether the cluster lies mostly inside the first edge interval that holds
// its mean.
bool OverlapsEdges(const CCluster& cluster, const CStripDesc& desc);

// R: the mean contrast of the separated pairs, in bins x 1024, kept to its
// rising-then-falling core and smoothed.
void ComputeContrastCurve(const CStripMeasures& strip, int cellSide, std::span<int, kThresholdBins> contrast);

// An exact fraction.
struct CFraction {
    int64_t Num = 0;
    int64_t Den = 1;
    friend bool operator==(const CFraction&, const CFraction&) = default;
};

// The share mu of the split contrast in the edge measure, from the edge
// counts b and c at the peaks of the split contrast and of the contrast curve.
CFraction MixFraction(int b, int c, int cellSide);
// W1: 1024 when the smaller side holds more than an eighth and less than two
// fifths of the larger, else 896.
int BalanceFactor(int64_t below, int64_t above);
// W2 from the Euler measure: 1024 below 100, falling to 896 at 150 and to 0 at 400.
int FragmentationFactor(int euler);
// W3 from the edge count: 1024 at 0, falling toward 896 at f and to 0 at l.
int EdgeCountFactor(int count, int cellSide);

// W for threshold bins 0..63 from the measures and R.
void ComputeThresholdWeights(const CStripMeasures& strip, std::span<const int, kThresholdBins> contrast,
                             int cellSide, std::span<int, kBins> weights);

// FirstThreshold: the middle of the highest weight plateau between the last
// paper and the first ink cluster (pass-1 labels), when it weighs 150 or more.
void ChooseFirstThreshold(CStripDesc& desc, const CStripMeasures& strip, std::span<const int, kBins> weights);

// With exactly one cluster: moves FirstThreshold toward it while the minority
// side grows by less than 40 % and the separated pairs stay below 1.5 times
// their first count, never into the cluster.
void FitSingleCluster(CStripDesc& desc, const CStripMeasures& strip);

// Threshold from FirstThreshold: kept, moved to a valley of an edge cluster,
// or -1 (undecided) inside a cluster's core.
void SettleStripThreshold(CStripDesc& desc);

} // namespace NBinar
