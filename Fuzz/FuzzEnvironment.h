#pragma once
// What every fuzz program shares: the process set up as the tests set it up
// (registry, XDG and temporary folders in one fresh temporary folder, removed
// at exit) and the input handed to readers that take a file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzzing {

// Makes the folders and points the environment at them; once per process.
void SetUpProcess();

// The process's folder.
const std::string& Folder();

// Writes the input to name inside the folder (replacing it) and returns its path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

// A fault the reader should never show: ends the process as a finding.
[[noreturn]] void Finding(const char* what);

} // namespace Fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
