#include "Cluster.h"

#include "ERRORS.h"

const CCluster& CCluster::Absent()
{
    static const CCluster absent = [] {
        CCluster c;
        c.IsAbsent = true;
        return c;
    }();
    return absent;
}

int CCluster::Label(int pass) const
{
    if (!NOBJ_ASSERT(pass >= 0 && pass < kPasses))
        return clUndecided;
    return m_labels[pass];
}

void CCluster::SetLabel(int pass, int value)
{
    if (NOBJ_ASSERT(pass >= 0 && pass < kPasses))
        m_labels[pass] = value;
}
