#include "LosslessSeeds.h"

#include "FuzzEnvironment.h"
#include "ImageFuzzSupport.h"
#include "LosslessFuzzSupport.h"

#include "PixelFormat.h"

#include <filesystem>
#include <fstream>

namespace Fuzzing {

namespace {

// Dark under the layer's strokes, light elsewhere, a little different per
// plane and area; one, or three bytes a pixel. Mostly even, so that the wide
// pages stay small.
std::vector<uint8_t> LosslessPixels(const TSideLines& side, int width, int height, int planes)
{
    std::vector<uint8_t> pixels(size_t(width) * height * planes);
    const TRLEWord* line = side.data();
    std::vector<bool> black(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y, ++line) {
        std::fill(black.begin(), black.end(), false);
        for (; *line != kRLETerminator; ++line)
            std::fill(black.begin() + StrokeStart(*line), black.begin() + StrokeEnd(*line), true);
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < planes; ++k)
                pixels[(size_t(y) * width + x) * planes + k] =
                    uint8_t((black[x] ? 30 : 210) + 12 * k + 4 * ((x / 50 + y / 8) % 5));
    }
    return pixels;
}

// A lossless page of the header's layer, as page data or as a TIFF file.
void WriteLossless(const std::string& folder, const std::string& name, const CLosslessFuzzHeader& header,
                   int width, int height, int planes)
{
    const TSideLines side = MakeSideLayer(header.sideKind, header.sideSeed, width, height);
    const std::vector<uint8_t> pixels = LosslessPixels(side, width, height, planes);
    std::vector<uint8_t> bytes = WriteLosslessHeader(header);
    std::vector<uint8_t> body;
    if (header.tiff) {
        const NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, planes == 1 ? PF_Gray8 : PF_YCC, IFF_TIFF,
                                                                    IC_Lossless, width, height, DefaultResolution(),
                                                                    8, planes));
        if (!WritePage(*image, pixels, &side))
            Finding("a lossless seed cannot be written");
        image.reset();
        body = static_cast<CMemoryFileObject*>(file->GetImpl())->GetData();
    } else {
        body = WriteLosslessPageData(
            EncodeLosslessPage(width, height, planes, pixels.data(), {side.data(), side.size(), 0}));
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        Finding("a lossless seed cannot be saved");
}

} // namespace

void WriteLosslessSeeds(const std::string& folder)
{
    // Width 4300 gives strips of 32 rows.
    WriteLossless(folder, "grey-strokes.page", {false, false, skStrokes, 7, 0, 0}, 45, 40, 1);
    WriteLossless(folder, "colour-bars-rows.page", {false, false, skBars, 3, 10, 20}, 45, 40, 3);
    WriteLossless(folder, "grey-strips.page", {false, false, skStrokes, 11, 33, 0}, 4300, 40, 1);
    WriteLossless(folder, "colour-black-strips.page", {false, false, skBlack, 0, 0, 0}, 4300, 33, 3);
    WriteLossless(folder, "grey-white.tif", {true, false, skWhite, 0, 0, 0}, 45, 40, 1);
    WriteLossless(folder, "colour-strokes-rows.tif", {true, false, skStrokes, 5, 5, 20}, 45, 40, 3);
    WriteLossless(folder, "grey-bars-strips.tif", {true, false, skBars, 9, 0, 0}, 4300, 40, 1);
    WriteLossless(folder, "colour-as-grey.tif", {true, true, skStrokes, 2, 20, 0}, 45, 40, 3);
}

} // namespace Fuzzing
