// Skew detection and connected areas of A4 pages at 300 dots per inch (2480 x
// 3508), by our pumps over run-length lines in memory and by Leptonica over
// the same pages as 1-bit PIX, in the same run. Each side gets its own form
// of the page ready-made; only the measurement is timed.
//
//   build/benchmarks/MeasurementBenchmark
//
// The angle errors of both and the agreement of the dust histogram with
// Leptonica's components are checked outside the timing and reported.

#include "CalcDustAreaPump.h"
#include "CalculateSkewPump.h"
#include "ImageTools.h"
#include "SyntheticPage.h"

#include "PipeLineHelpers.h"

#include "NimboObjects.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Angles in degrees. The index, not the angle, is the benchmark argument and the key of PageAt, so
// the indices must stay below 100, which is the key of the noisy page.
const double kAngles[] = {-5.0, -3.0, -1.5, -0.5, 0.0, 0.25, 1.0, 2.5, 5.0};

// Writes the words of a page to output 0, as a page reader would.
class CMemorySourcePump : public CPump {
public:
    // Only a reference to the words is kept, so the vector must outlive the pump. The pages of
    // PageAt do, as they stay in a static map.
    explicit CMemorySourcePump(const std::vector<TRLEWord>& words) : m_words(words)
    {
        outputAlignment[0] = 4;
        outputSize[0] = 4;
    }
    void Start() override { m_position = 0; }
    TPumpStepResult Step() override
    {
        // Bytes still to write, at four a word. This is zero at the first step only for a page
        // without words, since the step that writes the last word already returns PSR_Complete.
        const int left = static_cast<int>(4 * (m_words.size() - m_position));
        if (left == 0)
            return PSR_Complete;
        const int n = GetOutputSpace(0, left);
        if (n == 0)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), m_words.data() + m_position, n);
        CommitOutput(0, n);
        // The position counts words and n counts bytes, so n must be a multiple of 4. With n = 10
        // the position would move by 2 words, and the last 2 bytes would be sent again.
        m_position += n / 4;
        return m_position == m_words.size() ? PSR_Complete : PSR_Continue;
    }

private:
    const std::vector<TRLEWord>& m_words;
    std::size_t m_position = 0;
};

// One page in the form each side reads. Copying is ruled out by the unique_ptr, so PageAt moves it
// into its map; the PIX is a plain pointer that this struct does not destroy.
struct CPages {
    std::unique_ptr<CSyntheticPage> page;
    PIX* pix = nullptr;
};

// Starts from the all-zero, that is white, image of pixCreate, so only the black pixels need to be
// set.
PIX* ToPix(const CSyntheticPage& page)
{
    PIX* pix = pixCreate(page.Width(), page.Height(), 1);
    l_uint32* data = pixGetData(pix);
    // Leptonica packs 32 pixels into a word, leftmost in the highest bit. For x = 37 the word is
    // 37 >> 5 = 1 and the mask 0x80000000 >> 5 = 0x04000000.
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (page.IsBlack(x, y))
                data[y * wpl + (x >> 5)] |= 0x80000000u >> (x & 31);
    return pix;
}

// One page per angle, made once; the noisy page for the areas at key 100.
const CPages& PageAt(int key)
{
    // A std::map leaves its elements in place when others are added, so the references returned
    // earlier stay valid. The benchmarks call this before their loops, which keeps the making of a
    // page out of the timing.
    static std::map<int, CPages> pages;
    auto it = pages.find(key);
    if (it == pages.end()) {
        CSyntheticPageOptions options;
        // A fixed seed for each key, 460 to 468 for the angles and 560 for the noisy page, so that
        // both sides and all repetitions measure the same page.
        options.seed = 460 + key;
        if (key == 100)
            options.specks = 6000;
        else
            options.angle = kAngles[key];
        CPages p;
        p.page = std::make_unique<CSyntheticPage>(options);
        p.pix = ToPix(*p.page);
        it = pages.emplace(key, std::move(p)).first;
    }
    return it->second;
}

// Call it after the loop, when iterations() holds the full count. One A4 page is 2480 x 3508 =
// 8.70 megapixels, so 100 iterations count as 870, which the library divides by the elapsed time.
void PixelRate(benchmark::State& state)
{
    state.counters["Mpx/s"] = benchmark::Counter(2480.0 * 3508 / 1e6 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// The line comes from the caller because the returned pump is still read after the run. Keep the
// line alive until the last use of the pump.
CCalculateSkewPump* MeasureOurs(CPipeLine& line, const CSyntheticPage& page)
{
    auto* pump = new CCalculateSkewPump(page.Width(), page.Height(), CImageResolution(300, 300), 3);
    AddPipe(line)->Attach(new CMemorySourcePump(page.RunLengthLines()))->Attach(pump);
    RunPipeLineToCompletion(line);
    // The skew is worked out from what the pump gathered over the whole page, so this follows the
    // run and precedes GetSkew.
    pump->ComputeResult();
    return pump;
}

// The arc cosine of -1 is pi. A slope of 35/2000 gives about 1.0025 degrees.
double Degrees(double slope)
{
    return std::atan(slope) * 180 / std::acos(-1.0);
}

void BM_SkewOurs(benchmark::State& state)
{
    const CSyntheticPage& page = *PageAt(static_cast<int>(state.range(0))).page;
    double error = 0;
    // Building and destroying the pipeline is part of the timed work. The error kept is that of
    // the last iteration; all of them measure the same page.
    for (auto _ : state) {
        CPipeLine line;
        const CCalculateSkewPump* pump = MeasureOurs(line, page);
        const CSkewFraction skew = pump->GetSkew();
        benchmark::DoNotOptimize(skew);
        error = Degrees(double(skew.num) / skew.den) - kAngles[state.range(0)];
    }
    state.counters["error_deg"] = error;
    PixelRate(state);
}

void BM_SkewLeptonica(benchmark::State& state)
{
    PIX* pix = PageAt(static_cast<int>(state.range(0))).pix;
    double error = 0, found = 0;
    for (auto _ : state) {
        l_float32 angle = 0, confidence = 0;
        pixFindSkew(pix, &angle, &confidence);
        benchmark::DoNotOptimize(angle);
        // Leptonica's angle is positive for text that rises to the right.
        found = -angle;
        error = found - kAngles[state.range(0)];
    }
    state.counters["error_deg"] = error;
    state.counters["angle_deg"] = found;
    PixelRate(state);
}

void BM_AreasOurs(benchmark::State& state)
{
    const CSyntheticPage& page = *PageAt(100).page;
    for (auto _ : state) {
        CPipeLine line;
        auto* pump = new CCalcDustAreaPump(page.Width(), CImageResolution(300, 300));
        AddPipe(line)->Attach(new CMemorySourcePump(page.RunLengthLines()))->Attach(pump);
        RunPipeLineToCompletion(line);
        // The garbage calculation is timed as well, and has to come before the line goes out of
        // scope at the end of the iteration.
        benchmark::DoNotOptimize(pump->CalculateGarbage());
    }
    PixelRate(state);
}

void BM_AreasLeptonica(benchmark::State& state)
{
    PIX* pix = PageAt(100).pix;
    for (auto _ : state) {
        // The null second argument asks for the boxes alone, without an image for each component.
        // The 8 joins pixels that touch only at a corner.
        BOXA* boxes = pixConnComp(pix, nullptr, 8);
        benchmark::DoNotOptimize(boxes);
        boxaDestroy(&boxes);
    }
    PixelRate(state);
}

// Outside the timing: our histogram against Leptonica's components.
bool HistogramsAgree()
{
    // The same noisy page that both area benchmarks use. The outcome decides the exit code of the
    // program.
    const CPages& p = PageAt(100);
    std::vector<int> ours;
    {
        CPipeLine line;
        auto* pump = new CCalcDustAreaPump(p.page->Width(), CImageResolution(300, 300));
        AddPipe(line)->Attach(new CMemorySourcePump(p.page->RunLengthLines()))->Attach(pump);
        RunPipeLineToCompletion(line);
        // The bins are copied out while the line still exists, as they are compared after this
        // block.
        ours = pump->GetHistogram().bins;
    }
    PIXA* components = nullptr;
    // Here the component images are wanted too, because a box does not tell how many black pixels
    // it holds.
    BOXA* boxes = pixConnComp(p.pix, &components, 8);
    std::vector<int> theirs(ours.size(), 0);
    for (int i = 0; i < pixaGetCount(components); ++i) {
        l_int32 x, y, w, h, pixels = 0;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        // Components that reach the last row, such as y = 3500 with h = 8 on a page of 3508 rows,
        // stay out of the comparison. The count printed below still includes them.
        if (y + h == p.page->Height())
            continue;
        // A clone is one more reference to the image inside the array, so destroying it drops that
        // reference only.
        PIX* mask = pixaGetPix(components, i, L_CLONE);
        pixCountPixels(mask, &pixels, nullptr);
        pixDestroy(&mask);
        // The last bin takes everything larger: with 101 bins a component of 250 pixels lands in
        // bin 100. The bins must not be empty, or size() - 1 would wrap around.
        ++theirs[std::min<std::size_t>(static_cast<std::size_t>(pixels), theirs.size() - 1)];
    }
    std::printf("Dust histogram: %d components, %s Leptonica's\n", pixaGetCount(components),
                ours == theirs ? "equal to" : "DIFFERENT FROM");
    pixaDestroy(&components);
    boxaDestroy(&boxes);
    return ours == theirs;
}

void Register()
{
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    };
    for (int i = 0; i < static_cast<int>(std::size(kAngles)); ++i) {
        // The argument is the index into kAngles, while the name shows the angle itself, as in
        // Skew/Ours/-1.500000.
        configure(benchmark::RegisterBenchmark(("Skew/Ours/" + std::to_string(kAngles[i])).c_str(), BM_SkewOurs)->Arg(i));
        configure(benchmark::RegisterBenchmark(("Skew/Leptonica/" + std::to_string(kAngles[i])).c_str(), BM_SkewLeptonica)->Arg(i));
    }
    configure(benchmark::RegisterBenchmark("Areas/Ours", BM_AreasOurs));
    configure(benchmark::RegisterBenchmark("Areas/Leptonica", BM_AreasLeptonica));
}

} // namespace

// Returns 0 when the histograms agree, 2 when they differ and 1 when there is no scratch folder.
// The timings do not affect the code.
int main(int argc, char** argv)
{
    // The image logs read their switches from a scratch registry: all off.
    char folder[] = "/tmp/MeasurementBenchmark.XXXXXX";
    // mkdtemp writes the final name over the X characters, so the folder has to be a writable
    // array.
    if (!mkdtemp(folder))
        return 1;
    // Both variables are set before NObj::Initialize, so that they already point to the scratch
    // folder when the libraries start.
    setenv("PAPERLY_REGISTRY", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    setMsgSeverity(L_SEVERITY_NONE);
    NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5");
    InitializeImageTools(u"Pixwell", NObj::CString());

    const bool agree = HistogramsAgree();
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ShutdownImageTools();
    NObj::Clean();
    // The folder goes last, after the libraries that were pointed at it have shut down.
    std::filesystem::remove_all(folder);
    return agree ? 0 : 2;
}
