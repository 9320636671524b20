// The pages of a PDF file that are one placed picture, written straight into
// a TIFF page as the library writes them for the image library, and the
// written page read back through the image readers. Pages that would go to
// the converter program, as the pictures that do not write do, are left
// alone.

#include "ImageFuzzSupport.h"
#include "ObjectFuzzSupport.h"

#include "PDFImage.h"
#include "PDFTextExtractor.h"

#include "Exceptions.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kMaxPages = 4;
constexpr long long kMaxPixels = 4'000'000;

void WritePicture(CPDFTextExtractor& reader, int page)
{
    const CPDFImagePage& record = reader.GetImagePage(page);
    if (!record.isImagePage)
        return;
    const int dpi = int(std::lround(reader.GetPageInfo(page, false)->GetXResolution()));
    CPDFFileImage picture(&reader, record.imageObject, record.placedWidth, record.placedHeight);
    // As the reader's page image does: a picture that does not write is
    // rendered instead.
    try {
        if (!picture.SaveToFile(dpi))
            return;
    } catch (NObj::CException* e) {
        e->Delete();
        return;
    }
    const NObj::CPtr<CFileObject> file = CreateDiskFileObject(picture.GetFileName());
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 0, false));
    if (!image)
        Fuzzing::Finding("a written picture that the image readers do not open");
    if (static_cast<long long>(image->width) * image->height > kMaxPixels)
        return;
    CPipeLine line;
    line.AddPipe(4096)->Attach(image->CreateReadPump(0, 0))->Attach(new Fuzzing::CDiscardPump);
    line.Run();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::Guarded([&] {
        const NObj::CUnicodeString path = Fuzzing::InputPath("input.pdf", data, size);
        NObj::CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        reader->Open(path, nullptr);
        const int pages = reader->GetPageCount();
        for (int page = 0; page < pages && page < kMaxPages; ++page)
            Fuzzing::Guarded([&] { WritePicture(*reader, page); });
        reader->Close();
    });
    return 0;
}
