#include "Array.h"

#include <algorithm>

namespace NimboObjects {

int GrownCapacity(int capacity, int needed)
{
    if (needed <= capacity)
        return capacity;
    return capacity + std::max(std::max(capacity / 2, 8), needed - capacity);
}

} // namespace NimboObjects
