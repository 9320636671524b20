// The exports of a resource module in the earlier form: the message table
// over 8-bit names, and no version of the message-table scheme.

#include "ModuleTables.h"

#include <cstring>

using ResModule::g_messageCount;
using ResModule::g_messageNames8;

extern "C" {

NOBJ_MODULE_EXPORT int GetResourceID(const char* name)
{
    if (name == nullptr)
        return 0;
    // Unsigned bytes, as the table is sorted.
    return ResModule::FindMessageId([&](int i) { return std::strcmp(name, g_messageNames8[i]); });
}

// An index outside the table answers null instead of reading past it.
NOBJ_MODULE_EXPORT const char* GetMessageName(int index)
{
    if (index < 0 || index >= g_messageCount)
        return nullptr;
    return g_messageNames8[index];
}

} // extern "C"
