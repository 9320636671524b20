#include "Array.h"
#include "Map.h"

#include <algorithm>

namespace NimboObjects {

int GrownCapacity(int capacity, int needed)
{
    if (needed <= capacity)
        return capacity;
    return capacity + std::max(std::max(capacity / 2, 8), needed - capacity);
}

std::uint32_t UpperPrimeNumber(std::uint32_t n)
{
    static const std::uint32_t primes[] = {53,        97,        193,       389,       769,        1543,       3079,
                                           6151,      12289,     24593,     49157,     98317,      196613,     393241,
                                           786433,    1572869,   3145739,   6291469,   12582917,   25165843,   50331653,
                                           100663319, 201326611, 402653189, 805306457, 1610612741, 3221225473u, 4294967291u};
    for (std::uint32_t p : primes)
        if (p > n)
            return p;
    NIMBO_INTERNAL_ERROR();
    return 0x7FFFFFFF;
}

} // namespace NimboObjects
