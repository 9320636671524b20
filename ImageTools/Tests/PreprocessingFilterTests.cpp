// Smoothing grey and YCC images inside the flat areas of a black-and-white
// mask, against a pixel-by-pixel reference.

#include "PreprocessingFilter.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CInternalError;
using PipeTesting::Caught;

namespace {

// One byte per pixel, 1 for black.
CPicture MaskOf(int width, std::initializer_list<std::initializer_list<int>> rows)
{
    CPicture m{width, static_cast<int>(rows.size()), 1, {}};
    for (const auto& row : rows)
        for (int v : row)
            m.bytes.push_back(static_cast<uint8_t>(v));
    return m;
}

CPicture Uniform(int width, int height, int samples, uint8_t value)
{
    return CPicture{width, height, samples, TBytes(static_cast<std::size_t>(width) * height * samples, value)};
}

// The pixel is smoothed: not on the first or last line, of the colour of the
// pixels above and below it, with two pixels of its colour on either side.
bool Masked(const CPicture& m, int x, int y)
{
    if (y < 1 || y > m.height - 2 || x < 2 || x > m.width - 3)
        return false;
    const uint8_t c = *m.At(x, y);
    if (*m.At(x, y - 1) != c || *m.At(x, y + 1) != c)
        return false;
    for (int dx = -2; dx <= 2; ++dx)
        if (*m.At(x + dx, y) != c)
            return false;
    return true;
}

// The kernel at sample k of pixel (x, y).
uint8_t Kernel(const CPicture& image, int x, int y, int k)
{
    static const int kWeights[3][5] = {{0, 1, 4, 1, 0}, {2, 4, 8, 4, 2}, {0, 1, 4, 1, 0}};
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint8_t v = image.At(x + dx, y + dy)[k];
            sum += kWeights[dy + 1][dx + 2] * (k == 0 ? v : static_cast<int8_t>(v));
        }
    return static_cast<uint8_t>(sum >> 5);
}

CPicture Reference(const CPicture& image, const CPicture& mask)
{
    CPicture out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Masked(mask, x, y))
                for (int k = 0; k < image.samples; ++k)
                    const_cast<uint8_t*>(out.At(x, y))[k] = Kernel(image, x, y, k);
    return out;
}

// The image `linesAtATime` lines per write; the mask from memory or on input 1.
TBytes RunFilter(const CPicture& image, const CPicture& mask, bool inMemory, int linesAtATime)
{
    const TBytes maskLines = RunLengthLines(mask);
    CPipeLine line;
    auto* filter = new CPreprocessFilterPump(image.width, image.samples);
    if (inMemory)
        filter->SetMaskImage(reinterpret_cast<const TRLEWord*>(maskLines.data()), static_cast<int>(maskLines.size() / 4));
    auto* sink = new PipeTesting::CSinkPump(13);
    line.AddPipe(4096)
        ->Attach(new PipeTesting::CSourcePump(image.bytes, linesAtATime * image.width * image.samples))
        ->Attach(filter)
        ->Attach(sink);
    if (!inMemory)
        line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(maskLines, 8))->AttachReader(1, filter);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    return sink->received;
}

struct CFilterCase {
    const char* name;
    CPicture image;
    CPicture mask;
    TBytes expected;
};

TEST(PreprocessingFilter, SmoothsOnlyInsideFlatAreas)
{
    std::mt19937 random(115);
    CPicture noisy = RandomPicture(random, 9, 4, 1, false);
    CPicture spot = Uniform(5, 3, 1, 0);
    const_cast<uint8_t*>(spot.At(2, 1))[0] = 255;
    // Cb of -101 among -8: (8 * -101 + 24 * -8) >> 5 = -1000 / 32 rounded down.
    CPicture chroma = Uniform(5, 3, 3, 0);
    for (int i = 0; i < 15; ++i)
        chroma.bytes[3 * i + 1] = static_cast<uint8_t>(-8);
    const_cast<uint8_t*>(chroma.At(2, 1))[1] = static_cast<uint8_t>(-101);
    auto patched = [](const CPicture& p, int x, int y, int k, int value) {
        CPicture q = p;
        const_cast<uint8_t*>(q.At(x, y))[k] = static_cast<uint8_t>(value);
        return q.bytes;
    };
    CPicture middle = noisy;
    for (const int y : {1, 2})
        const_cast<uint8_t*>(middle.At(4, y))[0] = Kernel(noisy, 4, y, 0);

    const CFilterCase cases[] = {
        {"AUniformImageStays", Uniform(7, 4, 1, 77), Uniform(7, 4, 1, 0), Uniform(7, 4, 1, 77).bytes},
        {"ASingleMaskedDarkPixel", spot, Uniform(5, 3, 1, 0), patched(spot, 2, 1, 0, 63)},
        {"ChromaShiftsArithmetically", chroma, Uniform(5, 3, 1, 0), patched(chroma, 2, 1, 1, -32)},
        // In a stroke of 5 only its middle pixel; white runs of 2 never.
        {"AStrokeOfFiveChangesItsMiddle", noisy,
         MaskOf(9, {{0, 0, 1, 1, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 0, 0}}),
         middle.bytes},
        {"AStrokeOfFourNever", noisy,
         MaskOf(9, {{0, 0, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 0}}),
         noisy.bytes},
    };
    for (const CFilterCase& c : cases) {
        for (const bool inMemory : {true, false})
            EXPECT_EQ(RunFilter(c.image, c.mask, inMemory, 1), c.expected) << c.name << (inMemory ? " in memory" : "");
    }
}

TEST(PreprocessingFilter, MaskSourcesAndLinePiecesGiveTheReference)
{
    std::mt19937 random(2115);
    for (int round = 0; round < 6; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 40)(random);
        const int h = std::uniform_int_distribution<int>(1, 25)(random);
        for (const int samples : {1, 3}) {
            const CPicture image = RandomPicture(random, w, h, samples, false);
            // Round 0: an all-white mask, so every inner pixel 2 from the sides changes.
            const CPicture mask = round == 0 ? Uniform(w, h, 1, 0) : RandomPicture(random, w, h, 1, true);
            const CPicture expected = Reference(image, mask);
            for (const bool inMemory : {true, false})
                for (const int lines : {1, 2, 3}) {
                    const TBytes out = RunFilter(image, mask, inMemory, lines);
                    ASSERT_TRUE(out == expected.bytes) << w << " x " << h << " samples " << samples << " lines " << lines
                                                       << (inMemory ? " in memory" : "");
                    // The first and the last line come out as they went in.
                    const std::size_t line = static_cast<std::size_t>(w) * samples;
                    EXPECT_TRUE(std::equal(out.begin(), out.begin() + line, image.bytes.begin()));
                    EXPECT_TRUE(std::equal(out.end() - line, out.end(), image.bytes.end() - line));
                }
        }
    }
}

TEST(PreprocessingFilter, RefusesBrokenArguments)
{
    const CPicture image = Uniform(6, 3, 1, 5);
    const TBytes mask = RunLengthLines(Uniform(6, 3, 1, 0));
    const auto* words = reinterpret_cast<const TRLEWord*>(mask.data());
    auto run = [&](bool memory, bool input) {
        CPipeLine line;
        auto* filter = new CPreprocessFilterPump(6, 1);
        if (memory)
            filter->SetMaskImage(words, static_cast<int>(mask.size() / 4));
        line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(image.bytes))->Attach(filter)->Attach(new PipeTesting::CSinkPump);
        if (input)
            line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(mask))->AttachReader(1, filter);
        line.Run();
    };
    const std::function<void()> broken[] = {
        [] { CPreprocessFilterPump(6, 2); },
        [] { CPreprocessFilterPump(0, 1); },
        [&] { CPreprocessFilterPump(6, 1).SetMaskImage(nullptr, 3); },
        [&] { CPreprocessFilterPump(6, 1).SetMaskImage(words, 0); },
        [&] { run(false, false); },
        [&] { run(true, true); },
    };
    for (std::size_t i = 0; i < std::size(broken); ++i)
        EXPECT_TRUE(Caught<CInternalError>(broken[i])) << i;
    // One line short in the mask.
    EXPECT_TRUE(Caught<CInternalError>([&] {
        CPipeLine line;
        auto* filter = new CPreprocessFilterPump(6, 1);
        filter->SetMaskImage(words, static_cast<int>(mask.size() / 4) - 1);
        line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(image.bytes))->Attach(filter)->Attach(new PipeTesting::CSinkPump);
        line.Run();
    }));
}

} // namespace
