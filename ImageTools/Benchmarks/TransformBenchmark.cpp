// Scaling and deskewing A4 pages at 300 dots per inch (2480 x 3508), on one
// thread:
//
//   build/benchmarks/TransformBenchmark
//
// Scaling: the pumps of the scale builder in a pipeline, from a page in
// memory into a buffer, against a straightforward loop of our own that
// computes the same function over the same buffers; the outputs are
// compared once, outside the timing. Leptonica's nearest functions are
// beside them for information. Deskew: the growing skew correction at 1
// degree of the black-and-white page (run-length lines) and of the RGB
// page, against Leptonica's two shears at the same angle on 1-bit and
// 32-bit PIX. Preparation: the synthetic A4 colour page as a JPEG file
// prepared with the default prepare-image mode, memory intermediates (no
// peer: a figure to follow over time).

#include "ImageTools.h"
#include "PumpBuilders.h"
#include "SkewBuilders.h"
#include "SystemImageCreator.h"
#include "TransformPages.h"

#include "MemorySource.h"
#include "PipeLineHelpers.h"

#include "NimboObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace TransformBenchmark;

namespace {

// Appends its input to a buffer whose room was reserved.
class CMemorySink : public CPump {
public:
    explicit CMemorySink(TBytes& out) : m_out(out) {}
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0);
        if (n == 0)
            return PSR_Wait;
        m_out.insert(m_out.end(), GetInputBuffer(0), GetInputBuffer(0) + n);
        ConsumeInput(0, n);
        return PSR_Wait;
    }

private:
    TBytes& m_out;
};

} // namespace

const CPages& TransformBenchmark::Pages()
{
    static const CPages pages = [] {
        CPages p;
        p.page = std::make_unique<CSyntheticPage>(CSyntheticPageOptions());
        p.grey = p.page->Grey();
        p.rgb.resize(3 * p.grey.size());
        for (std::size_t i = 0; i < p.grey.size(); ++i) {
            const int g = p.grey[i];
            p.rgb[3 * i] = static_cast<uint8_t>(255 - g);
            p.rgb[3 * i + 1] = static_cast<uint8_t>(255 - g * 200 / 255);
            p.rgb[3 * i + 2] = static_cast<uint8_t>(255 - g * 120 / 255);
        }
        p.lines.resize(4 * p.page->RunLengthLines().size());
        std::memcpy(p.lines.data(), p.page->RunLengthLines().data(), p.lines.size());
        return p;
    }();
    return pages;
}

namespace {

// ---- the straightforward loops ----------------------------------------------

// Boundaries floor(i * den / num) up to the length, the last one the length.
std::vector<int> Bounds(int length, int num, int den)
{
    std::vector<int> b;
    for (int64_t i = 0; i * den / num < length; ++i)
        b.push_back(static_cast<int>(i * den / num));
    b.push_back(length);
    return b;
}

int Enlarged(int length, int num, int den)
{
    return static_cast<int>((int64_t(length) * num + den - 1) / den);
}

// Every output pixel the average of its block: grey as 255 - floor(S / N)
// of the brightness sum, RGB channel by channel.
void ReduceBytes(const TBytes& in, int samples, int num, int den, TBytes& out)
{
    const std::vector<int> bx = Bounds(kWidth, num, den), by = Bounds(kHeight, num, den);
    const int ow = static_cast<int>(bx.size()) - 1, oh = static_cast<int>(by.size()) - 1;
    out.resize(static_cast<std::size_t>(ow) * oh * samples);
    uint8_t* o = out.data();
    for (int r = 0; r < oh; ++r)
        for (int j = 0; j < ow; ++j)
            for (int c = 0; c < samples; ++c) {
                int s = 0;
                for (int y = by[r]; y < by[r + 1]; ++y)
                    for (int x = bx[j]; x < bx[j + 1]; ++x) {
                        const int v = in[(static_cast<std::size_t>(y) * kWidth + x) * samples + c];
                        s += samples == 1 ? 255 - v : v;
                    }
                const int n = (bx[j + 1] - bx[j]) * (by[r + 1] - by[r]);
                *o++ = static_cast<uint8_t>(samples == 1 ? 255 - s / n : s / n);
            }
}

// Every output pixel its source pixel.
void EnlargeGrey(const TBytes& in, int num, int den, TBytes& out)
{
    const int ow = Enlarged(kWidth, num, den), oh = Enlarged(kHeight, num, den);
    std::vector<int> sx(static_cast<std::size_t>(ow));
    for (int x = 0; x < ow; ++x)
        sx[static_cast<std::size_t>(x)] = static_cast<int>(int64_t(x) * den / num);
    out.resize(static_cast<std::size_t>(ow) * oh);
    uint8_t* o = out.data();
    for (int y = 0; y < oh; ++y) {
        const uint8_t* row = in.data() + static_cast<std::size_t>(int64_t(y) * den / num) * kWidth;
        for (int x = 0; x < ow; ++x)
            *o++ = row[sx[static_cast<std::size_t>(x)]];
    }
}

// Every stroke [s, e) becomes [ceiling(s n / d), ceiling(e n / d)), and each
// line fills its rows.
void EnlargeLines(const TBytes& in, int num, int den, TBytes& out)
{
    out.clear();
    const auto* w = reinterpret_cast<const TRLEWord*>(in.data());
    const auto* end = w + in.size() / 4;
    const auto at = [&](int v) { return static_cast<int>((int64_t(v) * num + den - 1) / den); };
    std::vector<TRLEWord> line;
    for (int k = 0; w < end; ++k) {
        line.clear();
        for (; *w != kRLETerminator; ++w)
            line.push_back(MakeStroke(at(StrokeStart(*w)), at(StrokeEnd(*w))));
        ++w;
        line.push_back(kRLETerminator);
        const int rows = at(k + 1) - at(k);
        for (int r = 0; r < rows; ++r) {
            const std::size_t size = out.size();
            out.resize(size + 4 * line.size());
            std::memcpy(out.data() + size, line.data(), 4 * line.size());
        }
    }
}

// Black pixels counted per column over each block of rows, the block
// averaged to grey, the grey cut to four bits and packed two a byte.
void ReduceLinesToFourBits(const TBytes& in, int num, int den, TBytes& out)
{
    const std::vector<int> bx = Bounds(kWidth, num, den), by = Bounds(kHeight, num, den);
    const int ow = static_cast<int>(bx.size()) - 1, oh = static_cast<int>(by.size()) - 1;
    const int rowBytes = (ow + 1) / 2;
    out.assign(static_cast<std::size_t>(rowBytes) * oh, 0);
    std::vector<int> black(kWidth);
    const auto* w = reinterpret_cast<const TRLEWord*>(in.data());
    for (int r = 0; r < oh; ++r) {
        std::fill(black.begin(), black.end(), 0);
        const int rows = by[r + 1] - by[r];
        for (int y = 0; y < rows; ++y, ++w)
            for (; *w != kRLETerminator; ++w)
                for (int x = StrokeStart(*w); x < StrokeEnd(*w); ++x)
                    ++black[static_cast<std::size_t>(x)];
        uint8_t* o = out.data() + static_cast<std::size_t>(r) * rowBytes;
        for (int j = 0; j < ow; ++j) {
            int s = 0;
            for (int x = bx[j]; x < bx[j + 1]; ++x)
                s += 255 * (rows - black[static_cast<std::size_t>(x)]);
            const int grey = 255 - s / ((bx[j + 1] - bx[j]) * rows);
            o[j / 2] |= static_cast<uint8_t>((grey >> 4) << (j % 2 ? 0 : 4));
        }
    }
}

// ---- the benchmarks ----------------------------------------------------------

bool g_allEqual = true;

struct CScaleCase {
    const char* name;
    int source, target;
    int num, den;
    const TBytes& (*input)();
    std::function<void(TBytes&)> reference;
};

const TBytes& GreyPage()
{
    return Pages().grey;
}
const TBytes& RGBPage()
{
    return Pages().rgb;
}
const TBytes& LinesPage()
{
    return Pages().lines;
}

// Our pumps: the page from memory, the builder's pump, a buffer.
void RunOurs(const CScaleCase& c, TBytes& out)
{
    int w = kWidth, h = kHeight;
    CImageResolution resolution(300, 300);
    out.clear();
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    AddPipe(*line)
        ->Attach(new CMemorySource(c.input()))
        ->Attach(CreateScalePump(c.source, c.target, w, h, resolution, NObj::rational(c.num, c.den)))
        ->Attach(new CMemorySink(out));
    RunPipeLineToCompletion(*line);
}

const CScaleCase kScaleCases[] = {
    {"GreyHalf", 9, 9, 1, 2, GreyPage, [](TBytes& out) { ReduceBytes(Pages().grey, 1, 1, 2, out); }},
    {"GreyTwoThirds", 9, 9, 2, 3, GreyPage, [](TBytes& out) { ReduceBytes(Pages().grey, 1, 2, 3, out); }},
    {"RGBHalf", 11, 11, 1, 2, RGBPage, [](TBytes& out) { ReduceBytes(Pages().rgb, 3, 1, 2, out); }},
    {"LinesToFourBitGreyQuarter", 1, 5, 1, 4, LinesPage,
     [](TBytes& out) { ReduceLinesToFourBits(Pages().lines, 1, 4, out); }},
    {"GreyTwice", 9, 9, 2, 1, GreyPage, [](TBytes& out) { EnlargeGrey(Pages().grey, 2, 1, out); }},
    {"GreyThreeHalves", 9, 9, 3, 2, GreyPage, [](TBytes& out) { EnlargeGrey(Pages().grey, 3, 2, out); }},
    {"LinesTwice", 1, 1, 2, 1, LinesPage, [](TBytes& out) { EnlargeLines(Pages().lines, 2, 1, out); }},
    // No scaling: what the pipeline alone costs, the page into the pipe and out.
    {"PassThroughLines", 1, 1, 1, 1, LinesPage, [](TBytes& out) { out = Pages().lines; }},
    {"PassThroughGrey", 9, 9, 1, 1, GreyPage, [](TBytes& out) { out = Pages().grey; }},
    {"LinesThreeHalves", 1, 1, 3, 2, LinesPage, [](TBytes& out) { EnlargeLines(Pages().lines, 3, 2, out); }},
};

void BM_ScaleOurs(benchmark::State& state)
{
    const CScaleCase& c = kScaleCases[state.range(0)];
    TBytes out, expected;
    out.reserve(40u << 20);
    c.reference(expected);
    for (auto _ : state) {
        RunOurs(c, out);
        benchmark::DoNotOptimize(out.data());
    }
    const bool equal = out == expected;
    g_allEqual = g_allEqual && equal;
    state.counters["equal"] = equal;
}

void BM_ScaleLoop(benchmark::State& state)
{
    const CScaleCase& c = kScaleCases[state.range(0)];
    TBytes out;
    out.reserve(40u << 20);
    for (auto _ : state) {
        c.reference(out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_DeskewOurs(benchmark::State& state)
{
    const bool colour = state.range(0) != 0;
    const int format = colour ? 11 : 1;
    TBytes out;
    out.reserve(colour ? 3u * 2600 * 3600 : 8u << 20);
    int w = 0, h = 0;
    for (auto _ : state) {
        out.clear();
        w = kWidth, h = kHeight;
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        AddPipe(*line)
            ->Attach(new CMemorySource(colour ? Pages().rgb : Pages().lines))
            ->Attach(CreateSkewCorrectionPump(format, kSkewNum, kSkewDen, w, h, true))
            ->Attach(new CMemorySink(out));
        RunPipeLineToCompletion(*line);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["width"] = w;
    state.counters["height"] = h;
}

// The RGB page as a JPEG file in memory, made once.
CFileObject* JpegPage()
{
    static const NObj::CPtr<CFileObject> file = [] {
        NObj::CPtr<CFileObject> f = CreateMemoryFileObject();
        std::unique_ptr<CImageFile> writer(CreateImageFileForWriting(f, PF_RGB, IFF_JPEG, IC_JPEG, kWidth, kHeight,
                                                                     CImageResolution(300, 300), 8, 3));
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        AddPipe(*line)->Attach(new CMemorySource(Pages().rgb))->Attach(writer->CreateWritePump());
        RunPipeLineToCompletion(*line);
        return f;
    }();
    return file;
}

void BM_PrepareJpegPage(benchmark::State& state)
{
    const NObj::CPtr<CPrepareImageMode> mode(new CPrepareImageMode);
    const CPreparationParameters parameters = MakePreparationParameters(*mode, iftJpegColor);
    int pages = 0;
    for (auto _ : state) {
        std::unique_ptr<CImageFile> page(OpenImageFileForReading(JpegPage(), 0, false));
        NObj::CPtr<CFileObject> output = CreateMemoryFileObject();
        const CSystemImageReport report =
            CreateSystemImageFromPage(*page, page->resolution, output, parameters, nullptr, nullptr, true);
        benchmark::DoNotOptimize(report.params.skew);
        pages = report.colourPage ? 2 : 1;
    }
    state.counters["pages"] = pages;
}

void Register()
{
    const auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    };
    for (int i = 0; i < static_cast<int>(std::size(kScaleCases)); ++i) {
        const std::string name = kScaleCases[i].name;
        configure(benchmark::RegisterBenchmark(("Scale/" + name + "/Ours").c_str(), BM_ScaleOurs)->Arg(i));
        configure(benchmark::RegisterBenchmark(("Scale/" + name + "/Loop").c_str(), BM_ScaleLoop)->Arg(i));
    }
    for (const int colour : {0, 1}) {
        const std::string page = colour ? "RGB" : "Lines";
        configure(benchmark::RegisterBenchmark(("Deskew/" + page + "/Ours").c_str(), BM_DeskewOurs)->Arg(colour));
    }
    RegisterLeptonica(configure);
    configure(benchmark::RegisterBenchmark("Prepare/A4ColourJpeg/DefaultMode", BM_PrepareJpegPage));
}

} // namespace

int main(int argc, char** argv)
{
    // The image logs read their switches from a scratch registry: all off.
    char folder[] = "/tmp/TransformBenchmark.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("PAPERLY_REGISTRY", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5");
    InitializeImageTools(u"Pixwell", NObj::CString());

    Pages();
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Outputs %s the straightforward loops'.\n", g_allEqual ? "equal" : "DIFFER FROM");

    ShutdownImageTools();
    NObj::Clean();
    std::filesystem::remove_all(folder);
    return g_allEqual ? 0 : 2;
}
