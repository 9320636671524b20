// The installer's package database: any file opened as a package, as the
// runner opens it, and as a database (Fuzz/InstallerFuzzSupport.h).

#include "InstallerFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::ExercisePackage(Fuzzing::WriteInput("input.msi", data, size), {});
    return 0;
}
