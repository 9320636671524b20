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

int CCluster::BadPass(int pass)
{
    NOBJ_ASSERT(pass >= 0 && pass < kPasses);
    return clUndecided;
}
