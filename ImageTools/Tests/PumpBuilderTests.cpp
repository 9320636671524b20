// The pump builders: which pumps they choose and the sizes they report, and
// the images their pumps make against pixels moved by hand.

#include "PumpBuilders.h"

#include "DustFilterPumps.h"
#include "FormatConvertPump.h"
#include "ImageToolsMessages.h"
#include "ZoomPumps.h"

#include "PictureTestSupport.h"
#include "PumpRun.h"

#include "FileObject.h"
#include "PipeLineHelpers.h"
#include "StandardPumps.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>

using namespace PumpRun;
using namespace PictureTesting;
using NObj::CArray;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CRect;
using NObj::rational;
using PipeTesting::Caught;
using Rgn::CRegion;

namespace {

constexpr int kUnknown = kUnknownHeight;

std::string ClassName(const CPump& pump)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(pump).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 ? name.get() : typeid(pump).name();
}

// A plain compound pump as its inner pumps in brackets, any other pump by
// its class; "none" for no pump.
std::string Shape(const CPump* pump)
{
    if (!pump)
        return "none";
    if (typeid(*pump) != typeid(CCompoundPump))
        return ClassName(*pump);
    std::string text = "[";
    for (const CPump* p = pump->FirstChild(); p; p = p->NextSibling())
        text += (text.size() > 1 ? ", " : "") + Shape(p);
    return text + "]";
}

struct CBuilderCase {
    const char* name;
    int width, height;
    std::function<CPump*(int& width, int& height)> build;
    const char* shape;
    int wantWidth, wantHeight;
};

void PrintTo(const CBuilderCase& c, std::ostream* os)
{
    *os << c.name;
}

class BuilderCase : public ::testing::TestWithParam<CBuilderCase> {};

TEST_P(BuilderCase, ChoosesItsPumpsAndSize)
{
    const CBuilderCase& c = GetParam();
    int w = c.width, h = c.height;
    std::unique_ptr<CPump> pump(c.build(w, h));
    EXPECT_EQ(Shape(pump.get()), c.shape);
    EXPECT_EQ(w, c.wantWidth);
    EXPECT_EQ(h, c.wantHeight);
}

CImageResolution g_resolution;

const CBuilderCase kBuilderCases[] = {
    {"RotationNoneIsNoPump", 100, 50, [](int& w, int& h) { return CreateRotatePump(9, 0, w, h); }, "none", 100, 50},
    {"RotationRight", 100, 50, [](int& w, int& h) { return CreateRotatePump(1, 1, w, h); }, "[CRLERotateRightPump]",
     50, 100},
    {"RotationLeft", 100, 50, [](int& w, int& h) { return CreateRotatePump(11, 2, w, h); },
     "[CColorRotateLeftStreamPump]", 50, 100},
    {"RotationUpsideDownKeepsTheSize", 100, 50, [](int& w, int& h) { return CreateRotatePump(12, 3, w, h); },
     "[CColorRotateDownStreamPump]", 100, 50},
    {"FlipOfAnUnknownHeight", 100, kUnknown, [](int& w, int& h) { return CreateFlipHorizontalPump(1, w, h); },
     "CRLEFlipHorizontalPump", 100, kUnknown},
    {"ColumnCutOfEverythingIsNoPump", 100, 1, [](int& w, int&) { return CreateColumnCutPump(9, 0, w, w); }, "none",
     100, 1},
    {"ColumnCut", 100, 1, [](int& w, int&) { return CreateColumnCutPump(11, 10, 20, w); }, "CGuillotinePump", 10, 1},
    {"ColumnRangeOnlyWidens", 100, 1, [](int& w, int&) { return CreateColumnRangePump(9, -5, w + 5, w); },
     "[CExpandPump]", 110, 1},
    {"ColumnRangeCutsAndWidens", 100, 1, [](int& w, int&) { return CreateColumnRangePump(1, 3, w + 2, w); },
     "[CRLEGuillotinePump, CRLEExpandPump]", 99, 1},
    {"ExpandWidthByNothingIsNoPump", 100, 1, [](int& w, int&) { return CreateExpandWidthPump(12, 0, 0, w); }, "none",
     100, 1},
    {"ExpandHeightByNothingIsAPump", 100, 7, [](int& w, int& h) { return CreateExpandHeightPump(9, 0, 0, w, h); },
     "CExpandHeightPump", 100, 7},
    {"LineRangeFilter", 10, 70, [](int& w, int& h) { return CreateLineRangeFilterPump(9, 5, 25, w, h); },
     "CColorFilterLinesPump", 10, 20},
    {"BranchFilterKeepingEverything", 10, 70,
     [](int& w, int& h) { return CreateBranchLineFilterPump(1, 0, h, w, h); }, "CBranchPump", 10, 70},
    {"BranchFilter", 10, 70, [](int& w, int& h) { return CreateBranchLineFilterPump(1, 1, 3, w, h); },
     "CRLEBranchFilterLinesPump", 10, 2},
    {"LineRangeCutsAndAddsLines", 10, 70, [](int& w, int& h) { return CreateLineRangePump(11, -2, 60, w, h); },
     "[CColorFilterLinesPump, CExpandHeightPump]", 10, 62},
    {"GreyToBlackAndWhiteByAHalfConvertsFirst", 101, 40,
     [](int& w, int& h) {
         g_resolution = CImageResolution(300, 300);
         return CreateScalePump(9, 1, w, h, g_resolution, rational(1, 2));
     },
     "[CFormatConvertPump, CStretchPump]", 51, 20},
    {"ScaleToTheSameIsNoPump", 101, 40,
     [](int& w, int& h) { return CreateScalePumpXY(12, 12, w, h, g_resolution, rational(1), rational(1)); }, "none",
     101, 40},
    {"ScaleOfOneConverts", 101, 40,
     [](int& w, int& h) { return CreateScalePumpXY(12, 9, w, h, g_resolution, rational(1), rational(1)); },
     "CFormatConvertPump", 101, 40},
    {"ScaleUpOfAnUnknownHeight", 101, kUnknown,
     [](int& w, int& h) { return CreateScalePump(12, 12, w, h, g_resolution, rational(3, 2)); }, "[CZoomPump]", 152,
     kUnknown},
    {"ScaleToFourBitGreyConvertsLast", 8, 8,
     [](int& w, int& h) { return CreateScalePump(1, 5, w, h, g_resolution, rational(1, 4)); },
     "[CStretchPump, CFormatConvertPump]", 2, 2},
    {"CropToTheWholeImageIsNoPump", 10, 5,
     [](int& w, int& h) { return CreateRegionCropPump(9, Region({CRect(0, 0, 10, 5)}), Background(9), w, h); },
     "none", 10, 5},
    {"CropOfTwoRectangles", 10, 5,
     [](int& w, int& h) {
         return CreateRectsCropPump(12, {CRect(2, 1, 4, 3), CRect(3, 3, 6, 4)}, Background(12), w, h);
     },
     "[[CColorFilterLinesPump], [CGuillotinePump], CColorCutBoxesPump]", 4, 3},
    {"DustLevelZeroIsNoPump", 10, 5, [](int& w, int& h) { return CreateDustFilterPumpForImage(1, 0, w, h); }, "none",
     10, 5},
    {"DustLevelOne", 10, 5, [](int& w, int& h) { return CreateDustFilterPumpForImage(1, 1, w, h); },
     "CPointsFilterPump", 10, 5},
    {"DustLevelFive", 10, 5, [](int& w, int& h) { return CreateDustFilterPumpForImage(1, 5, w, h); },
     "[CPointsFilterPump, CFilterDustPump]", 10, 5},
    {"NoBoxesToPaintIsNoPump", 10, 5,
     [](int& w, int& h) { return CreatePaintBoxesPump(9, {}, NObj::CArray<uint32_t>(), w, h); }, "none", 10, 5},
    {"AnEmptyRegionToInvertIsNoPump", 10, 5,
     [](int& w, int& h) { return CreateInvertBoxesPump(11, CRegion(), w, h); }, "none", 10, 5},
    {"Invert", 10, kUnknown, [](int& w, int& h) { return CreateInvertPump(12, w, h); }, "CFormatConvertPump", 10,
     kUnknown},
};

INSTANTIATE_TEST_SUITE_P(ImageTools, BuilderCase, ::testing::ValuesIn(kBuilderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PumpBuilders, RefuseBrokenArguments)
{
    int w = 100, h = 50;
    CImageResolution resolution;
    const std::function<CPump*()> refused[] = {
        [&] { return CreateRotatePump(9, 1, w, h = kUnknown); },
        [&] { return CreateRotatePump(2, 1, w, h = 50); },
        [&] { return CreateRotatePump(9, 4, w, h); },
        [&] { return CreateFlipHorizontalPump(10, w, h); },
        [&] { return CreateColumnCutPump(9, 20, 10, w); },
        [&] { return CreateColumnCutPump(9, 0, 101, w); },
        [&] { return CreateExpandWidthPump(9, -1, 0, w); },
        [&] { return CreateColumnRangePump(9, 100, 120, w); },
        [&] { return CreateLineRangeFilterPump(9, 0, 51, w, h); },
        [&] { return CreateLineRangePump(9, -5, 0, w, h); },
        [&] { return CreateExpandHeightPump(1, 0, 1, w, h = kUnknown); },
        [&] { return CreateRegionCropPump(11, Region({CRect(1, 1, 5, 5)}), Background(9), w, h = 50); },
        [&] { return CreateRegionCropPump(9, CRegion(), Background(9), w, h); },
        [&] { return CreatePaintBoxesPump(9, {Region({CRect(1, 1, 5, 5)})}, NObj::CArray<uint32_t>(), w, h); },
        [&] { return CreateDustFilterPumpForImage(9, 1, w, h); },
        [&] { return CreateDustFilterPumpForImage(1, -1, w, h); },
        [&] { return CreateScalePump(9, 13, w, h, resolution, rational(1, 2)); },
        [&] { return CreateScalePump(9, 9, w, h, resolution, rational(-1, 2)); },
        [&] { return CreateScalePumpXY(9, 9, w = 32512, h, resolution, rational(1, 2), rational(1)); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        w = 100;
        CPump* made = nullptr;
        EXPECT_TRUE(Caught<CInternalError>([&] { made = refused[i](); })) << "case " << i;
        delete made;
    }
}

TEST(PumpBuilders, TwoWayScalingTakesTwoPassesAndScalesTheResolutionOnce)
{
    int w = 30, h = 20;
    CImageResolution resolution(300, 200);
    std::unique_ptr<CPump> pump(CreateScalePumpXY(9, 9, w, h, resolution, rational(2), rational(1, 2)));
    EXPECT_EQ(Shape(pump.get()), "[[CStretchPump], [CZoomPump]]");
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(resolution.x, rational(600));
    EXPECT_EQ(resolution.y, rational(100));

    // The lines are averaged in pairs, then every column doubled.
    std::mt19937 random(2);
    const CPicture in = RandomPicture(random, 30, 20, 1, false);
    const CPicture expected = Make(60, 10, 1, [&](int x, int y) {
        static uint8_t v;
        v = static_cast<uint8_t>(255 - ((255 - *in.At(x / 2, 2 * y)) + (255 - *in.At(x / 2, 2 * y + 1))) / 2);
        return &v;
    });
    const CRun r = RunChain({pump.release()}, in.bytes, 0x80000, 1000, false);
    ASSERT_EQ(r.result, CPipeLine::rrFinished);
    EXPECT_TRUE(r.output == expected.bytes);
}

// The picture through one built pump; no pump leaves it as it is.
CPicture Through(CPump* pump, int format, const CPicture& in, int width, int height)
{
    return pump ? RunPicture({pump}, format, format, in, width, height, 4096, 9) : in;
}

TEST(PumpBuilders, FlipsAndTurnsAreExact)
{
    std::mt19937 random(102);
    for (const int format : {1, 9, 11, 12}) {
        const CPicture in = RandomPicture(random, 23, 11, SamplesOf(format), format == 1);
        for (const int rotation : {1, 2, 3}) {
            int w = in.width, h = in.height;
            CPump* pump = CreateRotatePump(format, rotation, w, h);
            const TTurn turn = rotation == 1 ? turnRight : rotation == 2 ? turnLeft : turnDown;
            EXPECT_TRUE(Through(pump, format, in, w, h).bytes == Turned(turn, in).bytes)
                << "format " << format << " rotation " << rotation;
        }
        EXPECT_TRUE(Through(CreateFlipHorizontalPump(format, 23, 11), format, in, 23, 11).bytes ==
                    Turned(turnFlipH, in).bytes)
            << "format " << format;
    }
}

TEST(PumpBuilders, RangesAndCropsFillWithWhite)
{
    // The picture placed in the range [-2, 9) x [1, 7) of a 7 x 5 image, and
    // cut to the region of two rectangles.
    std::mt19937 random(3);
    for (const int format : {1, 9, 11, 12}) {
        SCOPED_TRACE("format " + std::to_string(format));
        const CPicture in = RandomPicture(random, 7, 5, SamplesOf(format), format == 1);
        CArray<uint8_t> fill = Background(format);
        const uint8_t white[3] = {0, 0, 0};
        const uint8_t* blank = format == 1 ? white : &fill[0];
        const auto at = [&](int x, int y) {
            return x >= 0 && x < 7 && y >= 0 && y < 5 ? in.At(x, y) : blank;
        };
        int w = 7, h = 5;
        CPump* columns = CreateColumnRangePump(format, -2, 9, w);
        const CPicture wide = Through(columns, format, in, w, h);
        EXPECT_TRUE(wide.bytes == Make(11, 5, in.samples, [&](int x, int y) { return at(x - 2, y); }).bytes);
        CPump* lines = CreateLineRangePump(format, 1, 7, w, h);
        EXPECT_TRUE(Through(lines, format, wide, w, h).bytes ==
                    Make(11, 6, in.samples, [&](int x, int y) { return at(x - 2, y + 1); }).bytes);

        const CRegion region = Region({CRect(1, 1, 4, 3), CRect(2, 3, 6, 4)});
        w = 7, h = 5;
        CPump* crop = CreateRegionCropPump(format, region, fill, w, h);
        ASSERT_EQ(w, 5);
        ASSERT_EQ(h, 3);
        EXPECT_TRUE(Through(crop, format, in, w, h).bytes == Make(5, 3, in.samples, [&](int x, int y) {
                        return region.ContainsPoint(x + 1, y + 1) ? at(x + 1, y + 1) : blank;
                    }).bytes);
    }
}

TEST(PumpBuilders, PaintingOnYCCTakesTheColourInYCC)
{
    int w = 2, h = 1;
    NObj::CArray<uint32_t> red;
    red.Add(0x0000FF);
    CPump* pump = CreatePaintBoxesPump(12, {Region({CRect(1, 0, 2, 1)})}, red, w, h);
    const CRun r = RunChain({pump}, Bytes({255, 0, 0, 255, 0, 0}), 4096, 9, false);
    EXPECT_EQ(r.output, Bytes({255, 0, 0, 76, 0x100 - 43, 127}));
}

// A pump that aborts the run at once.
class CAbortPump : public CPump {
public:
    TPumpStepResult Step() override { return PSR_Abort; }
};

TEST(PumpBuilders, AFailedRunIsTheUsersError)
{
    auto line = CreatePipeLine(false);
    AddPipe(*line)->Attach(new PipeTesting::CSourcePump(Bytes({1, 2, 3})))->Attach(new CAbortPump);
    const auto refused = Caught<CCheckException>([&] { RunPipeLineToCompletion(*line, ERR_IMGTL_CANT_PREPARE_IMAGE); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(&refused->Error(), &ERR_IMGTL_CANT_PREPARE_IMAGE);
    EXPECT_EQ(ERR_IMGTL_CANT_PREPARE_IMAGE.UnicodeStr(), u"Can't open image, image file may be corrupt.");
}

TEST(PumpBuilders, ReadRLEImageGivesTheLinesOfAPage)
{
    // One page as Group 4 and one uncompressed, written by our writers and
    // read back: the uncompressed one as a bitmap, converted on the way.
    std::mt19937 random(5);
    const CPicture picture = RandomPicture(random, 77, 31, 1, true);
    const TBytes lines = RunLengthLines(picture);
    for (const int compression : {4, 1}) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
        const int format = compression == 4 ? 1 : 2;
        {
            std::unique_ptr<CImageFile> writer(CreateImageFileForWriting(file, format, IFF_TIFF, compression, 77, 31,
                                                                         CImageResolution(200, 200), 1, 1));
            auto line = CreatePipeLine(false);
            AddPipe(*line)
                ->Attach(new PipeTesting::CSourcePump(format == 1 ? lines : BitmapRows(picture), 1000))
                ->Attach(writer->CreateWritePump());
            RunPipeLineToCompletion(*line);
        }
        std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, format, false));
        ASSERT_EQ(page->pixelFormat, format);
        const CRLEImage image = ReadRLEImage(*page);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 77);
        EXPECT_EQ(image->height, 31);
        const auto* words = reinterpret_cast<const uint8_t*>(image->Data());
        EXPECT_TRUE(TBytes(words, words + 4 * image.GetDataLength()) == lines);
    }
}

} // namespace
