// What the library's start code registers with the foundation library.

#include "ModuleStart.h"

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);
