// A 300-dpi A4 text page (2480 x 3508) in T.6, decoded and encoded by our
// coders (run-length lines) and by libtiff (1-bit rows) in the same run.

#include "CCITTCoders.h"
#include "FormPages.h"
#include "RLELines.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

struct CPage {
    std::vector<uint8_t> bits; // 1 = black, rows of BitmapRowBytes(kWidth)
    // All lines end to end, each closed by kRLETerminator.
    std::vector<TRLEWord> lines;
    // Points into the storage of lines, which must not be reallocated once these are taken.
    std::vector<const TRLEWord*> lineStarts;
};

// Lines of text: words of glyph-sized blocks on a white page, with margins.
const CPage& Page()
{
    // Built on the first call and shared by the benchmarks; the fixed seed makes it the same page
    // in each run.
    static const CPage page = [] {
        CPage p;
        const int rowBytes = BitmapRowBytes(kWidth);
        p.bits.assign(std::size_t(rowBytes) * kHeight, 0);
        std::mt19937 rnd(42);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
        auto set = [&](int x, int y) { p.bits[std::size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8)); };
        for (int top = 300; top + 40 < kHeight - 300; top += 50) {
            int x = 250;
            // A glyph starts at 2179 at the latest and is at most 27 wide, so it ends well inside
            // the row and set needs no range check.
            while (x < kWidth - 300) {
                const int w = 10 + int(rnd() % 18), h = 20 + int(rnd() % 14);
                for (int y = top + 34 - h; y < top + 34; ++y)
                    for (int xx = x; xx < x + w; ++xx)
                        if ((xx - x) % 9 < 3 || (y - top) % 11 < 3) // strokes of a glyph, not a block
                            set(xx, y);
                x += w + 4 + (rnd() % 6 == 0 ? 20 : 0);
            }
        }
        // Room for the longest possible lines; the excess is cut off below, and since shrinking
        // does not move the storage, end stays usable.
        p.lines.resize(std::size_t(RLELineBytes(kWidth) / 4) * kHeight);
        TRLEWord* end = BitmapToRLELines(p.bits.data(), kWidth, p.lines.data(), true, 1, kHeight);
        p.lines.resize(end - p.lines.data());
        // The inner loop stops on a line's terminator and the outer step passes it, so w stands at
        // the start of a line each time the body begins.
        for (const TRLEWord* w = p.lines.data(); w < end; ++w) {
            p.lineStarts.push_back(w);
            while (*w != kRLETerminator)
                ++w;
        }
        return p;
    }();
    return page;
}

std::vector<uint8_t> OwnEncode(const CPage& page)
{
    // One packer serves the whole page, from the top down, because T.6 codes each line against the
    // one above it.
    CCCITT4Packer packer(kWidth);
    std::vector<uint8_t> out(std::size_t(packer.MaxLineOutput()) * 64);
    std::vector<uint8_t> strip;
    for (int y = 0; y < kHeight; ++y) {
        const int n = packer.EncodeLine(page.lineStarts[y], y == 0, y + 1 == kHeight, out.data());
        strip.insert(strip.end(), out.begin(), out.begin() + n);
    }
    return strip;
}

// ---- libtiff on a file in memory -------------------------------------------

struct CMemoryFile {
    std::vector<uint8_t> data;
    // Holds the address of data in this same object, so a copied CMemoryFile would still read and
    // write the original's bytes.
    FormPages::CTiffMemory tiff{&data};
};

TIFF* OpenMemory(CMemoryFile& f, const char* mode)
{
    return FormPages::OpenTiffMemory(f.tiff, mode);
}

void SetG4Fields(TIFF* tif)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Makes a set bit black, as in CPage::bits.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // One strip holds the whole page, so strip 0 can be compared with the output of OwnEncode.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
}

// ---- the benchmarks --------------------------------------------------------

void BM_G4Decode_Own(benchmark::State& state)
{
    // Encoded before the loop, so that only decoding is timed.
    const std::vector<uint8_t> strip = OwnEncode(Page());
    std::vector<TRLEWord> line(RLELineBytes(kWidth) / 4);
    CCCITT4Unpacker unpacker(kWidth, true, false);
    for (auto _ : state) {
        std::size_t at = 0;
        for (int y = 0; y < kHeight; ++y) {
            const auto r = unpacker.DecodeRow(strip.data() + at, int(strip.size() - at), y == 0, line.data());
            if (!r.ok)
                state.SkipWithError("decoding failed");
            // A row does not tell its coded length beforehand; the bytes taken by one call give
            // the start of the next.
            at += r.taken;
            benchmark::DoNotOptimize(line.data());
        }
    }
}
BENCHMARK(BM_G4Decode_Own)->Unit(benchmark::kMillisecond);

void BM_G4Decode_Libtiff(benchmark::State& state)
{
    TIFFSetWarningHandler(nullptr);
    CMemoryFile file;
    TIFF* out = OpenMemory(file, "w");
    SetG4Fields(out);
    std::vector<uint8_t> bits = Page().bits;
    TIFFWriteEncodedStrip(out, 0, bits.data(), tmsize_t(bits.size()));
    // Closing writes the directory, without which the file could not be opened for reading.
    TIFFClose(out);
    TIFF* in = OpenMemory(file, "r");
    std::vector<uint8_t> decoded(bits.size());
    for (auto _ : state) {
        if (TIFFReadEncodedStrip(in, 0, decoded.data(), tmsize_t(decoded.size())) < 0)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(decoded.data());
    }
    // Checked after the timing, on what the last round left in the buffer.
    if (decoded != bits)
        state.SkipWithError("libtiff decoded another page");
    TIFFClose(in);
}
BENCHMARK(BM_G4Decode_Libtiff)->Unit(benchmark::kMillisecond);

void BM_G4Encode_Own(benchmark::State& state)
{
    const CPage& page = Page();
    CCCITT4Packer packer(kWidth);
    std::vector<uint8_t> out(packer.MaxLineOutput());
    for (auto _ : state) {
        // Each line overwrites the one before it in out; collecting the strip is left out of the
        // timing.
        for (int y = 0; y < kHeight; ++y)
            benchmark::DoNotOptimize(packer.EncodeLine(page.lineStarts[y], y == 0, y + 1 == kHeight, out.data()));
    }
}
BENCHMARK(BM_G4Encode_Own)->Unit(benchmark::kMillisecond);

void BM_G4Encode_Libtiff(benchmark::State& state)
{
    std::vector<uint8_t> bits = Page().bits;
    CMemoryFile file;
    // 4 MiB, against 310 * 3508 = 1087480 bytes of uncompressed page; clear() keeps this capacity,
    // so growing the vector is kept out of the timing.
    file.data.reserve(1 << 22);
    for (auto _ : state) {
        // Each round writes the strip of a new file, as saving a page does.
        file.data.clear();
        TIFF* out = OpenMemory(file, "w");
        SetG4Fields(out);
        TIFFWriteEncodedStrip(out, 0, bits.data(), tmsize_t(bits.size()));
        TIFFClose(out);
    }
    // Both coders make the same bytes of the page.
    TIFF* in = OpenMemory(file, "r");
    // The raw strip is the coded data as stored, taken from the file of the last round.
    std::vector<uint8_t> raw(TIFFRawStripSize(in, 0));
    TIFFReadRawStrip(in, 0, raw.data(), tmsize_t(raw.size()));
    TIFFClose(in);
    if (raw != OwnEncode(Page()))
        state.SkipWithError("libtiff coded the page otherwise");
}
BENCHMARK(BM_G4Encode_Libtiff)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
