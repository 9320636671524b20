// What the library's start code registers with the foundation library.

#include "CodePageDerived.h"
#include "ModuleStart.h"

namespace {

void shutDown()
{
}

} // namespace

// Start-up builds the derived code-page records; shut-down has nothing to do.
NOBJ_MODULE_CALLBACKS(GlyphbaseTables::BuildCodePageDerivedInfo, shutDown);
