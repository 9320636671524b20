#include "ModuleResources.h"

#include <ModuleStart.h>

#include <dlfcn.h>

const void* FindModuleResource(std::uint16_t type, std::uint16_t number)
{
    auto resources = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(GetModuleInstance(), "NObjGetModuleResources"));
    const NObjResources* table = resources ? resources() : nullptr;
    for (std::uint32_t i = 0; table && i < table->resourceCount; ++i) {
        const NObjResource& resource = table->resources[i];
        if (resource.type == type && resource.number == number && !resource.name)
            return resource.data;
    }
    return nullptr;
}
