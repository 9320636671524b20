// The image-support library as a module: its start-up and shut-down, and the
// hook through which the window layer shows the wait cursor of long runs.

#include "ModuleData.h"
#include "ModuleStart.h"
#include "PipeLine.h"
#include "PixwellModule.h"

namespace {

void StartModule()
{
    PixwellModuleStartup(GetModuleDirectory());
}

} // namespace

NOBJ_MODULE_CALLBACKS(&StartModule, &PixwellModuleShutdown);

// Null removes the cursor; the caller keeps it alive while it is set.
extern "C" NOBJ_MODULE_EXPORT void ImageSetWaitCursor(IWaitCursor* cursor)
{
    SetWaitCursor(cursor);
}

// The cursor set last; null when none is.
extern "C" NOBJ_MODULE_EXPORT IWaitCursor* ImageGetWaitCursor()
{
    return GetWaitCursor();
}
