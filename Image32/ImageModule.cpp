// The image-support library as a module: what its start code registers, and
// the hook through which the window layer shows the wait cursor of long runs.

#include "ModuleData.h"
#include "ModuleStart.h"
#include "PipeLine.h"

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);

// Null removes the cursor; the caller keeps it alive while it is set.
extern "C" NOBJ_MODULE_EXPORT void ImageSetWaitCursor(IWaitCursor* cursor)
{
    SetWaitCursor(cursor);
}
