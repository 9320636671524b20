#pragma once
// Deciding strips from their neighbours: labels passed between neighbouring
// strips of the previous, current and next band, clusters labelled by a
// known threshold, thresholds for undecided strips, and a running median
// across the band.
//
// A strip outside its band, or any strip of a band record without rows, is
// the empty descriptor.

#include "HistoRow.h"

namespace NBinar {

// The strip i of the band, or the empty descriptor.
const CStripDesc& NeighbourStrip(const CHistoRow& band, int i);

// The cluster of x whose mean is nearest to q's (the first of equal
// distances) when twice the distance is below q's width; else the absent one.
const CCluster& FindNearestCluster(const CStripDesc& x, const CCluster& q);
// Whether the clusters that match between d and x peak alike (the ratio
// strictly between 1/3 and 3), the minor clusters of d aside.
bool AreStripsCompatible(const CStripDesc& d, const CStripDesc& x);
// The same number of clusters, pairwise sharing a final label and lying close.
bool HaveSameClusters(const CStripDesc& d, const CStripDesc& x);

// Four sweeps over the strips of cur (right to left and back, for paper and
// then for ink); pass 0, 2 or 4, another is an internal error.
void PropagateLabels(const CHistoRow& prev, CHistoRow& cur, const CHistoRow& next, int pass);
// Clusters wholly on either side of a strip's threshold get that side as
// their label of the pass.
void ClassifyByThreshold(CHistoRow& band, int pass);
// The final label: the propagated threshold label, else the pass-1 label.
void CombineLabels(CHistoRow& band);
// Undecided strips split between neighbouring paper and ink clusters; with
// the single-sided rules also beside all-paper or all-ink clusters.
void ResolveUndecided(CHistoRow& band, bool singleSided);
// Every strip still undecided takes a threshold from compatible neighbours,
// from the band above, or 47.
void ThresholdFromNeighbours(const CHistoRow& prev, CHistoRow& cur);
// The median of each inner strip's threshold with its neighbours'.
void SmoothThresholdsAcrossStrips(CHistoRow& band);

} // namespace NBinar
