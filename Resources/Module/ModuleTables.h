#pragma once
// The data of a resource module, generated from its language folder.

#include "ModuleData.h"

namespace ResModule {

// One message name with its string id; sorted by name in UTF-16 units, the
// entry at position i has the id 4096 + i.
struct CMessageEntry {
    int id;
    const char16_t* name;
};

extern const CMessageEntry g_messages[];
extern const int g_messageCount;
// Only in modules of the earlier export form: the names as 8-bit texts.
extern const char* const g_messageNames8[];
extern const NObjVersionBlock g_version;
extern const NObjResources g_resources;

// The position's id in the sorted table, by binary search; 0 when absent.
// compareAt(i) orders the name sought against the name at position i.
template <class Compare>
int FindMessageId(Compare compareAt)
{
    int low = 0;
    int high = g_messageCount - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = compareAt(mid);
        if (order == 0)
            return g_messages[mid].id;
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return 0;
}

} // namespace ResModule
