// What the library's start code registers with the foundation library.

#include "ModuleStart.h"

// Nothing to build at start-up or to release at clean-up yet.
NOBJ_MODULE_CALLBACKS(nullptr, nullptr);
