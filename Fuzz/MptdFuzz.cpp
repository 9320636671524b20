// The form reader of "mptd" files, through the document's Open.

#include "FormFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::OpenFormFile("input.mptd", data, size);
    return 0;
}
