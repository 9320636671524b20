// The exports every resource module has, whatever the form of its message
// table: the count of messages and the module's data.

#include "ModuleTables.h"

extern "C" {

NOBJ_MODULE_EXPORT int NumberOfMessages()
{
    return ResModule::g_messageCount;
}

NOBJ_MODULE_EXPORT const NObjVersionBlock* NObjGetModuleVersion()
{
    return &ResModule::g_version;
}

NOBJ_MODULE_EXPORT const NObjResources* NObjGetModuleResources()
{
    return &ResModule::g_resources;
}

} // extern "C"
