#pragma once
// The form side of the fuzz programs: the foundation's set-up, reports of the
// form document checked for internal errors, and page images through the
// image library.

#include "ObjectFuzzSupport.h"

namespace Fuzzing {

// Once per process; every form program calls it before its first input.
void SetUpForms();

} // namespace Fuzzing
