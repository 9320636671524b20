// The stand-in converter library: its entry points, and the converter class
// it registers while it is loaded.

#include "ConverterObjects.h"

#include "PDFFileHeader.h"

#include "ModuleStart.h"

namespace {

class CConverter : public IPDFToBmpAConverter {
public:
    IPDFToBmpADocument* OpenDocument(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback) override
    {
        return CConverterDocument::Open(path, callback);
    }
    bool IsPDFFile(const NObj::CUnicodeString& path) override { return HasPDFHeader(path); }
    bool CanUnload() override { return LiveConverterObjects == 0; }
};

const NObj::CObjectClassRegistration<CConverter> g_registerConverter(kConverterClassName);

} // namespace

// Nothing to set up or release beyond the registration.
extern "C" __attribute__((visibility("default"))) void InitializePdf2Bmp() {}
extern "C" __attribute__((visibility("default"))) void DeinitializePdf2Bmp() {}

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);
