#include "TempImageFiles.h"

#include "DebugOptions.h"
#include "PixwellFacade.h"

#include "PixelFormats.h"


namespace {

const char16_t* const kPrefix = u"Img";

bool NeverInMemory()
{
    return DebugOptions::NeverPutTempFilesInMemory.Get();
}

bool GoesToDisk(int64_t estimatedSize)
{
    if (NeverInMemory())
        return true;
    // The limit compares unsigned: -1 is no limit, 0 puts everything on disk.
    const uint64_t limit = static_cast<uint32_t>(GetMaxMemoryTempFileSizeLimit());
    return static_cast<uint64_t>(estimatedSize) >= limit;
}

} // namespace

int64_t EstimateImageSize(int width, int height, int bitsPerSample, int samplesPerPixel)
{
    const int64_t bits = int64_t(width) * height * bitsPerSample * samplesPerPixel;
    return bits > 0 ? (bits + 7) / 8 : bits / 8;
}

int64_t EstimateImageSizeOfFormat(int width, int height, int pixelFormat)
{
    int bits = 0, samples = 0;
    GetPixelFormatSampleLayout(pixelFormat, bits, samples);
    return EstimateImageSize(width, height, bits, samples);
}

NObj::CPtr<CFileObject> CreateTempImageFile(int64_t estimatedSize)
{
    return GoesToDisk(estimatedSize) ? CreateTempFileObject(kPrefix) : CreateMemoryFileObject();
}

NObj::CPtr<CFileObject> CreateTempImageFileInFolder(const NObj::CUnicodeString& folder, int64_t estimatedSize)
{
    return GoesToDisk(estimatedSize) ? CreateTempFileObjectInDir(folder, kPrefix) : CreateMemoryFileObject();
}

bool UseMemoryIntermediates()
{
    return !NeverInMemory() && GetMaxMemoryTempFileSizeLimit() == -1;
}
