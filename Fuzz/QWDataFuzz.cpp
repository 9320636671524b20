// The filled-data reader: any file loaded into the bundled sample form in
// filling mode, opened afresh for every input.

#include "FormFuzzSupport.h"

#include "FormFile.h"
#include "QWDataParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpForms();
    const NObj::CUnicodeString path = Fuzzing::InputPath("input.qwdata", data, size);
    Fuzzing::Guarded([&] {
        CFormFile form;
        if (!form.Open(NObj::CUnicodeString(FUZZ_SAMPLES_DIR "/Sample.mptd", 65001), false))
            Fuzzing::Finding("the sample form does not open");
        form.SetMode(CFormFile::modeFilling);
        CQWDataParser parser;
        parser.ReadFormDefId(path);
        parser.GetFormLocation(path);
        parser.LoadData(path, form);
    });
    return 0;
}
