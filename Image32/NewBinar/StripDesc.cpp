/*
 * Copies, tests and clears strip descriptors whose two lists get their room at construction, so
 * refilling them within that room does not reallocate.
 */
#include "StripDesc.h"

#include "ERRORS.h"

#include <algorithm>

const CStripDesc& CStripDesc::Empty()
{
    static const CStripDesc empty;
    return empty;
}

CStripDesc::CStripDesc()
{
    Clusters.reserve(kRoom);
    EdgeIntervals.reserve(kRoom);
}

// Delegating to the default constructor gives the new lists their room before the assignment fills
// them.
CStripDesc::CStripDesc(const CStripDesc& other) : CStripDesc()
{
    *this = other;
}

CStripDesc& CStripDesc::operator=(const CStripDesc& other)
{
    if (this == &other)
        return *this;
    NOBJ_ASSERT(other.Clusters.size() <= kRoom);
    NOBJ_ASSERT(other.EdgeIntervals.size() <= kRoom);
    FirstThreshold = other.FirstThreshold;
    Threshold = other.Threshold;
    // The cut to kRoom keeps assign within the reserved capacity, so the list's storage stays
    // where it is.
    Clusters.assign(other.Clusters.begin(), other.Clusters.begin() + std::min<std::size_t>(other.Clusters.size(), kRoom));
    EdgeIntervals.assign(other.EdgeIntervals.begin(),
                         other.EdgeIntervals.begin() + std::min<std::size_t>(other.EdgeIntervals.size(), kRoom));
    return *this;
}

bool CStripDesc::IsEmpty() const
{
    return FirstThreshold == -1 && Threshold == -1 && Clusters.empty() && EdgeIntervals.empty();
}

void CStripDesc::Clear()
{
    FirstThreshold = Threshold = -1;
    Clusters.clear();
    EdgeIntervals.clear();
}
