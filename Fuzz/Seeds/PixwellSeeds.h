#pragma once
// The image document layer's seeds, made by the library's own writers.

#include <string>

namespace Fuzzing {

// Prepared files of black-and-white, grey and colour pages (each colour
// compression, a thumbnail, stored properties) into corpus/PreparedFile, and
// the archives of a region, a modification, prepare modes and JPEG
// parameters into corpus/ImageArchives.
void WritePixwellSeeds(const std::string& corpus);

} // namespace Fuzzing
