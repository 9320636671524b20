#pragma once
// Look-up in the sorted name indexes of the tables: a binary search with a
// case-sensitive comparison of the names' bytes.

#include <cstring>

namespace GlyphbaseTables {

// The entry whose name (nameOf(entry)) is name, or null.
template <class Entry, class NameOf>
const Entry* FindByName(const Entry* entries, int count, const char* name, NameOf nameOf)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = std::strcmp(nameOf(entries[middle]), name);
        if (order == 0)
            return &entries[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

} // namespace GlyphbaseTables
