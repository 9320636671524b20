// The module's own resources: its templates and pictures.
#pragma once

#include <ModuleData.h>

#include <cstdint>

// The numbered resource of that type; null when the module has none.
const void* FindModuleResource(std::uint16_t type, std::uint16_t number);
