#include "PdfSeeds.h"

#include "FuzzEnvironment.h"

#include "ArchiveBytes.h"
#include "PDFAuxInfoImpl.h"
#include "PDFPageText.h"
#include "PDFTextExtractor.h"

#include <filesystem>
#include <fstream>

namespace Fuzzing {

namespace {

void WriteBytes(const std::string& path, const CArchiveBytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

} // namespace

void WritePdfPageTextSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/PdfPageText/";
    std::filesystem::create_directories(folder);
    for (const char* name : {"standard", "truetype", "type0", "type3", "size-negative"}) {
        NObj::CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        reader->Open(NObj::CUnicodeString((corpus + "/Pdf/" + name + ".pdf").c_str(), 65001), nullptr);
        NObj::CPtr<IPDFAuxInfo> aux;
        NObj::CPtr<IPDFPageText> text = reader->GetPageText(0, false, &aux);
        auto* page = dynamic_cast<CPDFPageText*>(text.Get());
        auto* details = dynamic_cast<CPDFAuxInfoImpl*>(aux.Get());
        if (!page || !details)
            Finding("a PDF seed without its page text");
        WriteBytes(folder + name + "-text.bin",
                   StoreToBytes([&](NObj::CArchive& archive) { page->Serialize(archive); }));
        WriteBytes(folder + name + "-aux.bin",
                   StoreToBytes([&](NObj::CArchive& archive) { details->Serialize(archive); }));
    }
}

} // namespace Fuzzing
