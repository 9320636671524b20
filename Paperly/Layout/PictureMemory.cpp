#include "PictureMemory.h"

#include <unistd.h>

namespace {

uint64_t MachineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

TPhysicalMemoryQuery g_query = nullptr;

} // namespace

int64_t WholePictureThresholdKB(uint64_t totalKB)
{
    if (totalKB <= 32768)
        return 6144;
    if (totalKB <= 65536)
        return 9216;
    if (totalKB <= 131072)
        return 18432;
    return 36864;
}

TPhysicalMemoryQuery SetPhysicalMemoryQuery(TPhysicalMemoryQuery query)
{
    const TPhysicalMemoryQuery previous = g_query;
    g_query = query;
    return previous;
}

uint64_t GetTotalPhysicalMemoryKB()
{
    return (g_query ? g_query() : MachineMemory()) >> 10;
}
