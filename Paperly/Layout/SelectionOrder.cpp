// Next and previous box in order.

#include "SelectionOrder.h"

#include <algorithm>

int NextInOrder(int count, const NObj::CArray<int>& selected)
{
    if (count <= 0)
        return -1;
    if (selected.Size() == 0)
        return 0;
    if (selected.Size() == 1)
        return (selected[0] + 1) % count;
    return *std::max_element(selected.begin(), selected.end());
}

int PreviousInOrder(int count, const NObj::CArray<int>& selected)
{
    if (count <= 0)
        return -1;
    if (selected.Size() == 0)
        return count - 1;
    if (selected.Size() == 1)
        return (selected[0] + count - 1) % count;
    return *std::min_element(selected.begin(), selected.end());
}
