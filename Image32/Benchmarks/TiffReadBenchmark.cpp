// Reading an uncompressed 300-dpi A4 page, black-and-white and 8-bit grey,
// through the library's TIFF read chain and through libtiff's
// TIFFReadScanline, the same files in the same run.

#include "FileObject.h"
#include "ImageFile.h"
#include "PipeLine.h"
#include "StandardPumps.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// Lines of a pattern with runs and noise, one pixel format.
class CPatternSource : public CPump {
public:
    explicit CPatternSource(int lineBytes) : m_line(size_t(lineBytes))
    {
        for (size_t i = 0; i < m_line.size(); ++i)
            m_line[i] = uint8_t((i / 40) % 2 ? 0 : i * 131);
        outputSize[0] = lineBytes;
    }
    TPumpStepResult Step() override
    {
        while (m_rows < kHeight) {
            const int n = int(m_line.size());
            if (GetOutputSpace(0, n) < n)
                return PSR_Wait;
            std::memcpy(GetOutputBuffer(0), m_line.data(), m_line.size());
            CommitOutput(0, n);
            ++m_rows;
        }
        return PSR_Complete;
    }

private:
    std::vector<uint8_t> m_line;
    int m_rows = 0;
};

std::string MakePage(const char* name, int pixelFormat, int bits)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    NObj::CPtr<CFileObject> file = CreateDiskFileObject(NObj::CUnicodeString(path.string().c_str(), 65001));
    std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, pixelFormat, IFF_TIFF, IC_None, kWidth, kHeight,
                                                                DefaultResolution(), bits, 1));
    CPipeLine line;
    line.AddPipe(65536)->Attach(new CPatternSource(int(LineBytes(bits, kWidth))))->Attach(image->CreateWritePump());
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
