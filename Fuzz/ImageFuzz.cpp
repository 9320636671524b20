// The image readers through format detection: any bytes opened as an image
// file and every page read to its end, in the page's natural pixel format
// and as 8-bit grey. Pages beyond a few million pixels are only opened, so
// that each input stays fast; so are pages of the own lossless coding, whose
// decoder needs the black-and-white layer that its caller hands over (the
// OwnLossless program reads them).

#include "ImageFuzzSupport.h"
#include "ObjectFuzzSupport.h"

#include "PixelFormat.h"

#include <memory>
#include <vector>

namespace {

constexpr long long kMaxPixels = 4'000'000;

void ReadEveryPage(std::vector<uint8_t> bytes, int pixelFormat)
{
    const NObj::CPtr<CFileObject> file = CreateMemoryFileObjectFromData(bytes);
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, pixelFormat, false));
    for (int page = 0; image && page < 16; ++page) {
        if (static_cast<long long>(image->width) * image->height <= kMaxPixels &&
            image->compression != IC_Lossless) {
            CPipeLine line;
            line.AddPipe(4096)->Attach(image->CreateReadPump(0, 0))->Attach(new Fuzzing::CDiscardPump);
            line.Run();
        }
        image.reset(image->OpenNextPage(pixelFormat, false));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int pixelFormat : {0, int(PF_Gray8)}) {
        Fuzzing::Guarded([&] { ReadEveryPage(std::vector<uint8_t>(data, data + size), pixelFormat); });
    }
    return 0;
}
