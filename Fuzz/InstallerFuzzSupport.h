#pragma once
// The installer engine's side of the fuzz programs: a package opened as the
// runner opens it (with transforms, then costed) and as a database, every
// table read through views, every text formatted, every condition
// evaluated and the folders and states asked for and changed. No action is
// run. An engine call that lets an exception out, or a condition that is
// neither true, false nor refused, is a finding.

#include "FuzzEnvironment.h"

#include <string>
#include <vector>

namespace Fuzzing {

void ExercisePackage(const std::string& package, const std::vector<std::string>& transforms);

} // namespace Fuzzing
