#pragma once
// A form file of any kind opened into a fresh form document, as the user's
// Open does; the extension names what the file claims to be.

#include "FormFuzzSupport.h"

#include "FormFile.h"

namespace Fuzzing {

inline void OpenFormFile(const char* name, const uint8_t* data, size_t size)
{
    SetUpForms();
    const NObj::CUnicodeString path = InputPath(name, data, size);
    Guarded([&] {
        CFormFile form;
        form.Open(path, false);
    });
}

} // namespace Fuzzing
