// 16 MiB of windows-1251 text decoded to UTF-16: by Glyphbase one byte per
// call into a caller buffer (as the PDF library decodes font bytes), by
// Glyphbase in one call, and by glibc's iconv, in the same run.

#include "Glyphbase.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <vector>

namespace {

constexpr int kBytes = 16 << 20;

// Russian words of Cyrillic letters between blanks and punctuation.
const std::vector<char>& Text()
{
    static const std::vector<char> text = [] {
        std::vector<char> t(kBytes);
        std::mt19937 random(1251);
        for (int i = 0; i < kBytes; ++i) {
            const unsigned r = random() % 100;
            t[i] = static_cast<char>(r < 14 ? ' ' : r < 16 ? ',' : r < 17 ? '.' : 0xC0 + random() % 64);
        }
        return t;
    }();
    return text;
}

void GlyphbaseByteByByte(benchmark::State& state)
{
    const std::vector<char>& text = Text();
    std::vector<char16_t> out(kBytes);
    const int page = Glyphbase::GetCodePage("Cyrillic");
    for (auto _ : state) {
        for (int i = 0; i < kBytes; ++i)
            Glyphbase::TranslateToUnicode(text.data() + i, out.data() + i, 1, page);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void GlyphbaseOneCall(benchmark::State& state)
{
    const std::vector<char>& text = Text();
    std::vector<char16_t> out(kBytes);
    const int page = Glyphbase::GetCodePage("Cyrillic");
    for (auto _ : state) {
        Glyphbase::TranslateToUnicode(text.data(), out.data(), kBytes, page);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void Iconv(benchmark::State& state)
{
    const std::vector<char>& text = Text();
    std::vector<char16_t> out(kBytes);
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv has no CP1251");
        return;
    }
    for (auto _ : state) {
        char* in = const_cast<char*>(text.data());
        char* to = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = kBytes, outLeft = sizeof(char16_t) * kBytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            state.SkipWithError("iconv stopped");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * kBytes);
}

} // namespace

BENCHMARK(Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(GlyphbaseByteByByte)->Unit(benchmark::kMillisecond);
BENCHMARK(GlyphbaseOneCall)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
