// The start code of libPDFCommon.so: its messages are globals, built and
// registered when it loads; nothing more to start or end.

#include "ModuleStart.h"

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);
