// The own lossless decoder, handed the black-and-white layer that the
// input's header names (see LosslessFuzzSupport.h): page data decoded on
// their own, or every lossless page of a TIFF file read through its read
// chain. Decoded page data must have the size of the rows asked for.

#include "ImageFuzzSupport.h"
#include "LosslessFuzzSupport.h"
#include "ObjectFuzzSupport.h"

#include "PixelFormat.h"
#include "TiffLossless.h"

#include <memory>
#include <vector>

namespace {

constexpr long long kMaxPixels = 4'000'000;

void DecodePageData(const Fuzzing::CLosslessFuzzHeader& header, const uint8_t* data, size_t size)
{
    const CLosslessPageData page = Fuzzing::ReadLosslessPageData(data, size);
    if (page.strips.empty() || static_cast<long long>(page.width) * page.height > kMaxPixels)
        return;
    int first = 0, count = 0;
    Fuzzing::FitRows(header, page.height, first, count);
    const Fuzzing::TSideLines side = Fuzzing::MakeSideLayer(header.sideKind, header.sideSeed, page.width, page.height);
    // The layer from the first row the decoder takes; a bad rows-per-strip
    // value is refused before the layer counts.
    int sideFirst = 0, sideCount = 0;
    const int rowsPerStrip = std::min(page.rowsPerStrip, page.height);
    if (rowsPerStrip > 0)
        GetLosslessSideLayerRows(rowsPerStrip, page.height, first, count, sideFirst, sideCount);
    const TRLEWord* at = SkipRLELines(side.data(), side.data() + side.size(), sideFirst);
    const CLosslessSideLayer layer{at, size_t(side.data() + side.size() - at), sideFirst};
    const std::vector<uint8_t> pixels = DecodeLosslessPage(page, first, count, header.greyOnly, layer, u"page");
    const int rows = count == 0 ? page.height - first : count;
    const size_t planes = header.greyOnly ? 1 : size_t(page.planes);
    if (pixels.size() != size_t(rows) * page.width * planes)
        Fuzzing::Finding("decoded rows of another size than asked for");
}

void ReadLosslessPages(const Fuzzing::CLosslessFuzzHeader& header, std::vector<uint8_t> bytes)
{
    const NObj::CPtr<CFileObject> file = CreateMemoryFileObjectFromData(bytes);
    const int pixelFormat = header.greyOnly ? int(PF_Gray8) : 0;
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, pixelFormat, false));
    for (int page = 0; image && page < 4; ++page) {
        if (image->compression == IC_Lossless &&
            static_cast<long long>(image->width) * image->height <= kMaxPixels) {
            const Fuzzing::TSideLines side =
                Fuzzing::MakeSideLayer(header.sideKind, header.sideSeed, image->width, image->height);
            int first = 0, count = 0;
            Fuzzing::FitRows(header, image->height, first, count);
            // The image file reads to the end only from row 0.
            if (count == 0 && first > 0)
                count = image->height - first;
            CPipeLine line;
            CCompoundPump* pump = image->CreateReadPump(first, count);
            line.AddPipe(4096)->Attach(pump)->Attach(new Fuzzing::CDiscardPump);
            auto* decoder = FindPump<CTiffColorLosslessReadPump>(pump);
            if (!decoder)
                Fuzzing::Finding("a lossless page read without its decoder");
            decoder->SetRLEInputBuffer(side.data(), int(side.size()));
            line.Run();
        }
        image.reset(image->OpenNextPage(pixelFormat, false));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < size_t(Fuzzing::kLosslessHeaderBytes))
        return 0;
    const Fuzzing::CLosslessFuzzHeader header = Fuzzing::ReadLosslessHeader(data);
    data += Fuzzing::kLosslessHeaderBytes;
    size -= Fuzzing::kLosslessHeaderBytes;
    Fuzzing::Guarded([&] {
        if (header.tiff)
            ReadLosslessPages(header, std::vector<uint8_t>(data, data + size));
        else
            DecodePageData(header, data, size);
    });
    return 0;
}
