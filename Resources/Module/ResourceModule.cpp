// The message table's exports of a resource module, over UTF-16 names. The
// tables themselves are generated from the language folder.

#include "ModuleTables.h"

using ResModule::g_messageCount;
using ResModule::g_messages;

namespace {

// Compares unit by unit as unsigned 16-bit values, the order of the table.
int CompareNames(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(static_cast<uint16_t>(*a)) - static_cast<int>(static_cast<uint16_t>(*b));
}

} // namespace

extern "C" {

NOBJ_MODULE_EXPORT int GetResourceID(const char16_t* name)
{
    if (name == nullptr)
        return 0;
    return ResModule::FindMessageId([&](int i) { return CompareNames(name, g_messages[i].name); });
}

// An index outside the table answers null instead of reading past it.
NOBJ_MODULE_EXPORT const char16_t* GetMessageName(int index)
{
    if (index < 0 || index >= g_messageCount)
        return nullptr;
    return g_messages[index].name;
}

NOBJ_MODULE_EXPORT int GetMessageSystemVersion()
{
    return 200;
}

} // extern "C"
