// The file version our programs carry: an ELF note "Paperly" of type 1
// whose text is the version ("3.1.4000.0"), written by the CMake helper
// paperly_file_version. Read from the file's sections; nothing is loaded.
#pragma once

#include <string>

namespace Setup {

// False when the file is no ELF file or has no such note.
bool ReadFileVersionText(const std::string& path, std::string& version);

} // namespace Setup
