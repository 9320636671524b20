// The form reader of "ptd" files, through the document's Open.

#include "FormFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::OpenFormFile("input.ptd", data, size);
    return 0;
}
