// Reading an uncompressed 300-dpi A4 page, black-and-white and 8-bit grey,
// through the library's TIFF read chain and through libtiff's
// TIFFReadScanline, the same files in the same run.

#include "PatternSource.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "PipeLine.h"
#include "StandardPumps.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

std::string MakePage(const char* name, int pixelFormat, int bits)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    NObj::CPtr<CFileObject> file = CreateDiskFileObject(NObj::CUnicodeString(path.string().c_str(), 65001));
    std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, pixelFormat, IFF_TIFF, IC_None, kWidth, kHeight,
                                                                DefaultResolution(), bits, 1));
    CPipeLine line;
    line.AddPipe(65536)->Attach(new CPatternSource(int(LineBytes(bits, kWidth)), kHeight))->Attach(image->CreateWritePump());
    line.Run();
    return path.string();
}

const std::string& Page(bool grey)
{
    static const std::string bw = MakePage("tiff-bench-bw.tif", PF_BlackWhite, 1);
    static const std::string gray = MakePage("tiff-bench-grey.tif", PF_Gray8, 8);
    return grey ? gray : bw;
}

void OurReader(benchmark::State& state)
{
    const bool grey = state.range(0) != 0;
    NObj::CPtr<CFileObject> file = CreateDiskFileObject(NObj::CUnicodeString(Page(grey).c_str(), 65001));
    for (auto _ : state) {
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, grey ? PF_Gray8 : PF_BlackWhite, false));
        CPipeLine line;
        line.AddPipe(65536)->Attach(image->CreateReadPump(0, 0))->Attach(new CNullPump);
        if (line.Run() != CPipeLine::rrFinished)
            state.SkipWithError("read failed");
    }
}

void Libtiff(benchmark::State& state)
{
    const bool grey = state.range(0) != 0;
    const std::string& path = Page(grey);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) {
            state.SkipWithError("TIFFOpen failed");
            break;
        }
        std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
        for (uint32_t row = 0; row < uint32_t(kHeight); ++row)
            TIFFReadScanline(tif, line.data(), row, 0);
        benchmark::DoNotOptimize(line.data());
        TIFFClose(tif);
    }
}

} // namespace

BENCHMARK(OurReader)->Arg(0)->Arg(1)->ArgName("grey")->Unit(benchmark::kMillisecond);
BENCHMARK(Libtiff)->Arg(0)->Arg(1)->ArgName("grey")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
