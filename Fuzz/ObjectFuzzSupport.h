#pragma once
// The foundation's side of the fuzz programs: every message box answered at
// once, and an internal error (a failed assumption, shown as "Internal
// Program Error") treated as a finding, like a crash: a reader must answer
// bad input with the file's own error.

#include "FuzzEnvironment.h"

#include "UnicodeString.h"

#include <functional>
#include <string>

namespace Fuzzing {

// The process set up, the answering handler installed; once.
void SetUpObjects();

// Runs body; a foundation exception that escapes is deleted, an internal
// error ends the process as a finding.
void Guarded(const std::function<void()>& body);

// The input written to name, as the foundation's path.
NObj::CUnicodeString InputPath(const std::string& name, const uint8_t* data, size_t size);

} // namespace Fuzzing
