#pragma once
// The scan manager's wire, both ways.

#include <string>

namespace Fuzzing {

// The program's session of calls into CORPUS/ScanServer, and the manager's
// answers to it, as its server gives them, into CORPUS/ScanClient.
void WriteScanSeeds(const std::string& corpus);

} // namespace Fuzzing
