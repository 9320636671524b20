// The test program's own resources and version block, exported as a module
// of ours exports them, so that the tests can list the program as a
// resource module.

#include "NimboObjects/Inc/ModuleData.h"

#include <cstring>
#include <string>

namespace {

const std::u16string g_long(300, u'L');

constexpr std::uint32_t Units(const char16_t* text)
{
    return static_cast<std::uint32_t>(std::char_traits<char16_t>::length(text));
}

const NObjString g_strings[] = {
    {300, 300, g_long.c_str()},
    {4096, Units(u"Dalyba i\u0161 nulio."), u"Dalyba i\u0161 nulio."},
    {4097, Units(u"Internal error in %0 at %1"), u"Internal error in %0 at %1"},
    {4098, Units(u"Free"), u"Free"},
};

const NObjResources g_resources = {NOBJ_MODULE_DATA_VERSION, 0x0427, 4, g_strings, 0, nullptr};

const NObjVersionValue g_values[] = {
    {u"FileDescription", u"Sysnote foundation tests"},
    {u"FileVersion", u"1.2.3.4"},
    // Messages go to the console even without a terminal.
    {u"MessageHandler", u"console"},
};
const NObjVersionBlock g_version = {NOBJ_MODULE_DATA_VERSION, 0x0427, 1200, 3, g_values};

// In the order of the names, each at 4096 plus its position; the earlier
// export form, with 8-bit names, as the tool's own modules have it.
const char* const g_names[] = {"ERR_DIVIDE_ZERO", "MSG_INTERNAL_ERROR", "NO_MESSAGE_CARRIES_THIS"};

} // namespace

extern "C" {

// The program's mark of a module built on the library: its own resources are listed.
NOBJ_MODULE_EXPORT extern const int g_nimboObjUsed asm("__NimboObjUsed");
const int g_nimboObjUsed = 1;

NOBJ_MODULE_EXPORT const NObjResources* NObjGetModuleResources()
{
    return &g_resources;
}

NOBJ_MODULE_EXPORT const NObjVersionBlock* NObjGetModuleVersion()
{
    return &g_version;
}

NOBJ_MODULE_EXPORT int GetResourceID(const char* name)
{
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(g_names[i], name) == 0)
            return 4096 + i;
    return 0;
}

NOBJ_MODULE_EXPORT int NumberOfMessages()
{
    return 3;
}

NOBJ_MODULE_EXPORT const char* GetMessageName(int index)
{
    return index >= 0 && index < 3 ? g_names[index] : nullptr;
}

} // extern "C"
