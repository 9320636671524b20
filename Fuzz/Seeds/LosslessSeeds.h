#pragma once
// The own lossless decoder's seeds, made by the library's encoder.

#include <string>

namespace Fuzzing {

// Page data and TIFF files, each behind the header that names its
// black-and-white layer, into folder.
void WriteLosslessSeeds(const std::string& folder);

} // namespace Fuzzing
