// What the library's start code registers with the foundation library.

#include "PDFConverterLibrary.h"

#include "Exceptions.h"
#include "ModuleStart.h"

namespace {

// The converter library goes with this module.
void CleanUp()
{
    try {
        UnloadConverterLibrary();
    } catch (NObj::CException* e) {
        e->Delete();
    }
}

} // namespace

NOBJ_MODULE_CALLBACKS(nullptr, &CleanUp);
