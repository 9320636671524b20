// The form update's unpacker: any file as the downloaded package, unpacked
// within a bound as the update does.

#include "FormFuzzSupport.h"

#include "FormService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpForms();
    const NObj::CUnicodeString source = Fuzzing::InputPath("update.mptd.gz", data, size);
    const NObj::CUnicodeString target((Fuzzing::Folder() + "/input/update.mptd").c_str(), 65001);
    Fuzzing::Guarded([&] { UnpackGzipFile(source, target, 1 << 20); });
    return 0;
}
