// Cutting, painting and inverting boxes of run-length and byte images, by
// hand and against pixels changed one by one.

#include "BoxPumps.h"
#include "PixelFormats.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CInternalError;
using NObj::CRect;
using PipeTesting::Caught;
using Rgn::CRegion;

namespace {

// Packed colours carry the first sample in the lowest byte: 0x060504 is painted as the bytes 4, 5,
// 6.
NObj::CArray<uint32_t> Colours(std::initializer_list<uint32_t> values)
{
    NObj::CArray<uint32_t> a;
    for (uint32_t v : values)
        a.Add(v);
    return a;
}

// The region of 6 x 2 pixels without the top right corner [4, 6) x [0, 1).
CRegion LShape(int width, int cut)
{
    // The two rectangles share no row, and together they span the full width x 2. A cut pump needs
    // that, because it refuses a region whose bounds differ from the image.
    return Region({CRect(0, 0, width - cut, 1), CRect(0, 1, width, 2)});
}

class BoxCase : public CPumpCaseTest {};

TEST_P(BoxCase, GivesTheExpectedStream)
{
    RunCase();
}

// Each entry holds a name, a maker of a new pump, the input and the expected output. Run-length
// lines are lists of black runs [start, end). In RunLengthInvertSplitsTheStroke the run [2, 5)
// meets the box [4, 8): pixel 4 turns white and 5 to 7 turn black, which leaves [2, 4) and [5, 8).
const CPumpCase kCases[] = {
    {"RunLengthCutWithTheWholeImage", [] { return new CRLECutBoxesPump(6, 2, Region({CRect(0, 0, 6, 2)})); },
     Lines({{{0, 2}, {3, 6}}, {{1, 5}}}), Lines({{{0, 2}, {3, 6}}, {{1, 5}}})},
    {"GreyCutWithTheWholeImage",
     [] { return new CColorCutBoxesPump(2, 2, 1, Background(PF_Gray8), Region({CRect(0, 0, 2, 2)})); },
     Bytes({1, 2, 3, 4}), Bytes({1, 2, 3, 4})},
    {"RunLengthCutBlanksTheMissingCorner", [] { return new CRLECutBoxesPump(6, 2, LShape(6, 2)); },
     Lines({{{0, 6}}, {{0, 6}}}), Lines({{{0, 4}}, {{0, 6}}})},
    {"GreyCutFillsTheCorner", [] { return new CColorCutBoxesPump(3, 2, 1, Background(PF_Gray8), LShape(3, 1)); },
     Bytes({9, 9, 9, 9, 9, 9}), Bytes({9, 9, 0, 9, 9, 9})},
    {"RGBCutFillsTheCorner", [] { return new CColorCutBoxesPump(2, 2, 3, Background(PF_RGB), LShape(2, 1)); },
     Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Bytes({1, 2, 3, 255, 255, 255, 7, 8, 9, 10, 11, 12})},
    {"YCCCutFillsTheCorner", [] { return new CColorCutBoxesPump(2, 2, 3, Background(PF_YCC), LShape(2, 1)); },
     Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Bytes({1, 2, 3, 255, 0, 0, 7, 8, 9, 10, 11, 12})},
    {"RunLengthInvertSplitsTheStroke", [] { return new CRLEInvertBoxesPump(10, 1, Region({CRect(4, 0, 8, 1)})); },
     Lines({{{2, 5}}}), Lines({{{2, 4}, {5, 8}}})},
    {"RunLengthInvertStaysInTheImage", [] { return new CRLEInvertBoxesPump(6, 1, Region({CRect(-3, -2, 9, 5)})); },
     Lines({{{1, 2}}}), Lines({{{0, 1}, {2, 6}}})},
    {"GreyInvertComplements", [] { return new CColorInvertBoxesPump(3, 1, 1, Region({CRect(1, 0, 9, 1)})); },
     Bytes({0, 10, 255}), Bytes({0, 245, 0})},
    {"RunLengthPaintOverlapIsBlack",
     [] {
         // The white box covers [0, 5) and the black one [3, 8). Pixels 3 and 4 lie in both and
         // stay black, so only [0, 3) is cleared from the full line.
         return new CRLEPaintBoxesPump(8, 1, {Region({CRect(0, 0, 5, 1)}), Region({CRect(3, 0, 8, 1)})},
                                       Colours({0xFFFFFF, 0}));
     },
     Lines({{{0, 8}}}), Lines({{{3, 8}}})},
    // The narrow box is listed first and still wins: it reaches further down.
    {"ColourPaintTheTallerBoxWins",
     [] {
         // Both boxes reach below the one-row image. Their bottoms, 20 against 10, still decide,
         // so columns 1 and 2 take 4, 5, 6 and the outer columns 1, 2, 3.
         return new CColorPaintBoxesPump(4, 1, 3, {Region({CRect(1, 0, 3, 20)}), Region({CRect(0, 0, 4, 10)})},
                                         Colours({0x060504, 0x030201}));
     },
     Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes({1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3})},
    {"GreyPaintWritesDarkness",
     [] {
         // Grey bytes count darkness, so colour 0 gives 255 and 0xFFFFFF gives 0. The third pixel
         // is in no box and keeps its 7.
         return new CColorPaintBoxesPump(3, 1, 1, {Region({CRect(0, 0, 1, 1)}), Region({CRect(1, 0, 2, 1)})},
                                         Colours({0, 0xFFFFFF}));
     },
     Bytes({7, 7, 7}), Bytes({255, 0, 7})},
};

// Combining with Bool runs each entry twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(ImageTools, BoxCase, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         PumpCaseName);

// A region of 1 to 3 random rectangles that may reach outside the image.
CRegion RandomRegion(std::mt19937& random, int width, int height)
{
    // Corners run from -3 to 3 past the size, both ends included, so a rectangle may lie partly or
    // wholly outside the image.
    std::uniform_int_distribution<int> x(-3, width + 3), y(-3, height + 3), count(1, 3);
    std::vector<CRect> rects;
    for (int i = count(random); i > 0; --i) {
        const int x1 = x(random), y1 = y(random);
        rects.push_back(CRect(x1, y1, x1 + 1 + static_cast<int>(random() % 12), y1 + 1 + static_cast<int>(random() % 9)));
    }
    CRegion r;
    r.SetRects(rects);
    // Cut and colour paint pumps refuse an empty region, so a single pixel stands in for one.
    if (r.IsEmpty())
        r.SetRect(CRect(0, 0, 1, 1));
    return r;
}

enum TBoxOp { boxCut, boxInvert, boxPaint };

// A cut or inversion uses regions[0] alone and ignores the colours. A paint job pairs colours[i]
// with regions[i], so both lists must have the same length.
struct CBoxJob {
    TBoxOp op;
    std::vector<CRegion> regions;
    NObj::CArray<uint32_t> colours;
};

// What each pixel becomes, one pixel at a time.
CPicture Reference(const CBoxJob& job, int format, CPicture p)
{
    NObj::CArray<uint8_t> fill;
    // The fill is read for byte formats only; a run-length pixel outside the cut simply becomes 0,
    // which is white.
    GetBackgroundPixel(format, fill);
    std::vector<CRect> rects;
    // The rectangles of all regions in one list, in region order, each with its region's colour.
    // Overlaps are then settled between single rectangles, so parts of one region can win or lose
    // separately.
    std::vector<std::pair<CRect, uint32_t>> painted;
    for (std::size_t i = 0; i < job.regions.size(); ++i) {
        rects.clear();
        job.regions[i].GetRects(rects);
        for (const CRect& r : rects)
            painted.push_back({r, job.colours.Size() ? job.colours[static_cast<int>(i)] : 0});
    }
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The picture was passed by value, so writing through this pointer changes the local
            // copy and leaves the caller's input as it was.
            auto* px = const_cast<uint8_t*>(p.At(x, y));
            const bool inside = job.regions[0].ContainsPoint(x, y);
            if (job.op == boxCut && !inside) {
                for (int k = 0; k < p.samples; ++k)
                    px[k] = format == PF_RLE ? 0 : fill[k];
            } else if (job.op == boxInvert && inside) {
                // A run-length pixel is a byte of 0 or 1, so only its lowest bit is flipped. Other
                // samples are complemented whole: 10 becomes 245.
                for (int k = 0; k < p.samples; ++k)
                    px[k] = format == PF_RLE ? px[k] ^ 1 : static_cast<uint8_t>(~px[k]);
            } else if (job.op == boxPaint && format == PF_RLE) {
                // Both flags are gathered over all rectangles before the pixel is set, so the
                // order of the regions has no effect here: black beats white, and a pixel in no
                // rectangle keeps its value.
                bool black = false, white = false;
                for (const auto& [r, c] : painted)
                    if (r.PtInRect({x, y}))
                        (c == 0 ? black : white) = true;
                if (black || white)
                    px[0] = black ? 1 : 0;
            } else if (job.op == boxPaint) {
                // The rectangle reaching furthest down wins, then the one
                // that began lower, then the later one.
                const std::pair<CRect, uint32_t>* winner = nullptr;
                // Comparing with >= lets a later rectangle replace an earlier one with the same
                // bottom and top. With bottoms 20 and then 10, the second compares lower and the
                // first stays.
                for (const auto& entry : painted)
                    if (entry.first.PtInRect({x, y}) &&
                        (!winner || std::tie(entry.first.bottom, entry.first.top) >=
                                        std::tie(winner->first.bottom, winner->first.top)))
                        winner = &entry;
                if (winner) {
                    // One-sample pixels use only the lowest colour byte, turned into darkness.
                    // Three-sample formats take the colour's bytes unconverted, lowest first.
                    if (p.samples == 1)
                        px[0] = static_cast<uint8_t>(255 - (winner->second & 0xFF));
                    else
                        for (int k = 0; k < 3; ++k)
                            px[k] = static_cast<uint8_t>(winner->second >> (8 * k));
                }
            }
        }
    return p;
}

CPump* MakeBoxPump(const CBoxJob& job, int format, int w, int h)
{
    // Bytes per pixel, passed to the byte pumps only; the run-length pumps take no such argument.
    const int b = format == PF_Gray8 ? 1 : 3;
    switch (job.op) {
    case boxCut:
        // The cast gives both branches a common type; pointers to two different pump classes would
        // not convert to each other in a conditional expression.
        return format == PF_RLE ? static_cast<CPump*>(new CRLECutBoxesPump(w, h, job.regions[0]))
                                : new CColorCutBoxesPump(w, h, b, Background(format), job.regions[0]);
    case boxInvert:
        return format == PF_RLE ? static_cast<CPump*>(new CRLEInvertBoxesPump(w, h, job.regions[0]))
                                : new CColorInvertBoxesPump(w, h, b, job.regions[0]);
    case boxPaint:
        return format == PF_RLE ? static_cast<CPump*>(new CRLEPaintBoxesPump(w, h, job.regions, job.colours))
                                : new CColorPaintBoxesPump(w, h, b, job.regions, job.colours);
    }
    // Reached only with a value outside the enumeration.
    return nullptr;
}

TEST(BoxPumps, RandomRegionsEqualThePixelReference)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(111);
    for (int round = 0; round < 12; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 41)(random);
        const int h = std::uniform_int_distribution<int>(1, 27)(random);
        for (const TBoxOp op : {boxCut, boxInvert, boxPaint}) {
            CBoxJob job{op, {}, {}};
            const int regions = op == boxPaint ? std::uniform_int_distribution<int>(1, 8)(random) : 1;
            for (int i = 0; i < regions; ++i) {
                job.regions.push_back(RandomRegion(random, w, h));
                // Only black and white are drawn here, because the run-length paint pump refuses
                // other colours such as 0x808080.
                job.colours.Add(random() % 2 ? 0xFFFFFF : 0);
            }
            if (op == boxCut) {
                // Bounded by the image: the region and the two far corners, within it.
                CRegion& r = job.regions[0];
                // The two corner pixels stretch the bounds to all four image edges, and the
                // intersection trims what sticks out. In a 5 x 2 image, a box [-3, 2) x [0, 1)
                // ends up with the bounds [0, 5) x [0, 2) that the cut pump demands.
                r.Combine(Region({CRect(0, 0, 1, 1), CRect(w - 1, h - 1, w, h)}), Rgn::boUnion);
                r.Combine(Region({CRect(0, 0, w, h)}), Rgn::boIntersection);
            }
            for (const int format : {1, 9, 11, 12}) {
                SCOPED_TRACE("round " + std::to_string(round) + " op " + std::to_string(op) + " format " +
                             std::to_string(format) + ", " + std::to_string(w) + " x " + std::to_string(h));
                // A copy for each format, so the full-range colours drawn for byte formats never
                // reach the job that the other formats start from.
                CBoxJob colourJob = job;
                if (op == boxPaint && format != PF_RLE)
                    for (uint32_t& c : colourJob.colours)
                        c = static_cast<uint32_t>(random() & 0xFFFFFF);
                const int samples = format == 11 || format == 12 ? 3 : 1;
                const CPicture picture = RandomPicture(random, w, h, samples, format == PF_RLE);
                const CPicture expected = Reference(colourJob, format, picture);
                const TBytes input = format == PF_RLE ? RunLengthLines(picture) : picture.bytes;
                const CRun r = RunChain({MakeBoxPump(colourJob, format, w, h)}, input, 4096, 5, round % 2 == 0);
                ASSERT_EQ(r.result, CPipeLine::rrFinished);
                if (format == PF_RLE) {
                    // Sizes are in bytes and a run-length word takes four, hence the division. The
                    // form of the lines is checked before they are decoded into pixels for the
                    // comparison.
                    ASSERT_TRUE(CheckRLEImage(reinterpret_cast<const TRLEWord*>(r.output.data()), w, h,
                                              static_cast<long long>(r.output.size() / 4)));
                    ASSERT_TRUE(PictureOfLines(r.output, w, h).bytes == expected.bytes);
                } else {
                    ASSERT_TRUE(r.output == expected.bytes);
                }
                if (op == boxInvert) {
                    // Twice restores the image.
                    const CRun twice = RunChain({MakeBoxPump(job, format, w, h), MakeBoxPump(job, format, w, h)},
                                                input, 4096, 7, round % 2 != 0);
                    // This compares the encoded stream itself, so for run-length images the second
                    // inversion must bring back the very same runs, not just equal pixels.
                    ASSERT_TRUE(twice.output == input);
                }
            }
        }
    }
}

TEST(BoxPumps, RefuseBrokenArguments)
{
    // This box exactly fills a 4 x 2 image, so it suits a cut of that size, while a width of 5 or
    // a height of 3 leaves the image larger than the region.
    const CRegion box = Region({CRect(0, 0, 4, 2)});
    const std::function<void()> broken[] = {
        // No image is 0 pixels wide, and no run-length line is 32767.
        [&] { CRLECutBoxesPump(0, 2, Region({CRect(0, 0, 0, 2)})); },
        [&] { CRLEInvertBoxesPump(0, 2, box); },
        [&] { CRLEPaintBoxesPump(32767, 2, {box}, Colours({0})); },
        [&] { CColorCutBoxesPump(0, 2, 1, Background(PF_Gray8), box); },
        [&] { CColorInvertBoxesPump(32767, 2, 1, box); },
        [&] { CColorPaintBoxesPump(0, 2, 1, {box}, Colours({0})); },
        // Cut regions bounded by the image.
        [&] { CRLECutBoxesPump(4, 2, CRegion()); },
        [&] { CRLECutBoxesPump(5, 2, box); },
        [&] { CColorCutBoxesPump(4, 3, 1, Background(PF_Gray8), box); },
        [&] { CColorCutBoxesPump(4, 2, 3, Background(PF_Gray8), box); },
        // Colours and regions.
        [&] { CRLEPaintBoxesPump(4, 2, {box, box}, Colours({0})); },
        [&] { CRLEPaintBoxesPump(4, 2, {box}, Colours({0x808080})); },
        [&] { CColorPaintBoxesPump(4, 2, 1, {box}, Colours({0, 1})); },
        [&] { CColorPaintBoxesPump(4, 2, 1, {}, Colours({})); },
        [&] { CColorPaintBoxesPump(4, 2, 1, {CRegion()}, Colours({0})); },
        [&] { CColorPaintBoxesPump(4, 2, 2, {box}, Colours({0})); },
    };
    // Each constructor must throw CInternalError itself, as no data is ever sent. The printed
    // index, counted from 0, names the entry that failed, and the remaining entries are still
    // tried.
    for (std::size_t i = 0; i < std::size(broken); ++i)
        EXPECT_TRUE(Caught<CInternalError>(broken[i])) << i;
}

} // namespace
