// The user's script functions: any file read and walked for its rules.

#include "FormFuzzSupport.h"

#include "DefFunParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpForms();
    const NObj::CUnicodeString path = Fuzzing::InputPath("UserDefinedScript.xml", data, size);
    Fuzzing::Guarded([&] {
        CDefFunParser parser;
        parser.Load(path);
        NObj::CArray<CVBFunItem> items;
        parser.Parse(items);
    });
    return 0;
}
