#pragma once
// The summaries of a strip that its threshold is chosen from: the clusters of
// its flat histogram, the ranges of threshold bins with strong edges, and the
// clusters' initial labels.

#include "HistoRow.h"
#include "StripDesc.h"

#include <cstdint>
#include <span>
#include <vector>

namespace NBinar {

// The sum over [from, to]; 0 when to < from.
int64_t HistogramSum(std::span<const int> h, int from, int to);
// The first bin of the maximum over [from, to]; from when to < from.
int HistogramArgMax(std::span<const int> h, int from, int to);
// The mean bin over [from, to]; the middle of the range when it is empty or
// holds nothing.
double HistogramMean(std::span<const int> h, int from, int to);

// One cluster per pair of neighbouring local minima of h, in bin order.
std::vector<CCluster> FindClusters(std::span<const int, kBins> h);
// Joins neighbours that nearly touch with a shallow dip between them.
void MergeClusters(std::span<const int, kBins> h, std::vector<CCluster>& clusters);
// Drops the clusters too light to judge; at most CStripDesc::kRoom remain.
void FilterClusters(std::span<const int, kBins> h, int cellArea, std::vector<CCluster>& clusters);
// The three, appended to the descriptor's clusters.
void FindStripClusters(std::span<const int, kBins> flat, int cellArea, CStripDesc& desc);

// The ranges of threshold bins that separate many neighbour pairs, alone or
// with a high Euler measure, appended to the descriptor.
void FindStripEdgeIntervals(std::span<const int, kThresholdBins> splitCount,
                            std::span<const int, kThresholdBins> eulerCurve, int cellSide, CStripDesc& desc);

// Pass 0 from the strip's own histogram: white clusters are paper, one
// reaching the darkest bin is ink, and of two or more the first is paper.
void SetInitialLabels(CStripDesc& desc);

} // namespace NBinar
