#pragma once
// How large a page picture the screen keeps whole: the threshold grows with
// the machine's physical memory. A larger picture is kept only for the
// visible part of the page.

#include <cstdint>

// Kilobytes of the largest picture kept whole on a machine with totalKB of
// physical memory.
int64_t WholePictureThresholdKB(uint64_t totalKB);

// The machine's physical memory in bytes.
using TPhysicalMemoryQuery = uint64_t (*)();
// The machine's answer unless a query is set; tests set one. Null restores
// the machine's. Returns the previous query.
TPhysicalMemoryQuery SetPhysicalMemoryQuery(TPhysicalMemoryQuery query);
uint64_t GetTotalPhysicalMemoryKB();
