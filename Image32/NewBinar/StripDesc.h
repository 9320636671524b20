#pragma once
// What the analysis finds out about one strip of one band: its clusters, its
// ranges of strong edges and its thresholds.

#include "Cluster.h"

#include <vector>

// The half-open range [From, To) of threshold bins.
struct CEdgeInterval {
    int From = 0;
    int To = 0;

    friend bool operator==(const CEdgeInterval&, const CEdgeInterval&) = default;
};

class CStripDesc {
public:
    // A descriptor holds this many clusters and edge intervals; copying one
    // that holds more is an internal error.
    static constexpr int kRoom = 4;

    // Stands for every neighbour that does not exist.
    static const CStripDesc& Empty();

    CStripDesc();
    CStripDesc(const CStripDesc& other);
    CStripDesc& operator=(const CStripDesc& other);

    // Threshold bins; -1 when none.
    int FirstThreshold = -1;
    int Threshold = -1;
    // In increasing bin order.
    std::vector<CCluster> Clusters;
    std::vector<CEdgeInterval> EdgeIntervals;

    bool IsEmpty() const;
    // Both thresholds -1, both lists empty; the room is kept.
    void Clear();
};
