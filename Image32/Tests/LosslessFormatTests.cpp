// Pages through the lossless compression and back: the 6-bit reduction, the
// strip layout, partial and grey-only reads, and damaged strip data.

#include "LosslessTestSupport.h"

#include "ImageMessages.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <string>

using NObj::CCheckException;
using NObj::Testing::Caught;

using namespace LosslessTesting;

namespace {

struct CRoundTrip {
    const char* name;
    int width, height, planes;
    TLines (*side)(int, int, std::mt19937&);
    bool noise;
};

class LosslessRoundTrip : public ::testing::TestWithParam<CRoundTrip> {};

TEST_P(LosslessRoundTrip, ReadsBackTheSixBitReduction)
{
    const CRoundTrip& c = GetParam();
    std::mt19937 random(28);
    const TLines side = c.side(c.width, c.height, random);
    const TBytes pixels = Pixels(c.width, c.height, c.planes, side, c.noise, random);
    const CLosslessPageData page = EncodeLosslessPage(c.width, c.height, c.planes, pixels.data(), Side(side));
    EXPECT_EQ(DecodeLosslessPage(page, 0, 0, false, Side(side), u"p.tif"), ReducedAll(pixels));
    for (const TBytes& block : page.tableBlocks) {
        EXPECT_GE(block.size(), size_t(kMinTableBlockLength));
        EXPECT_LE(block.size(), size_t(kMaxTableBlockLength));
    }
    const int strips = LosslessStripCount(c.height, page.rowsPerStrip);
    for (int k = 0; k < c.planes; ++k)
        EXPECT_EQ(page.tableBlocks[size_t(k) * strips], MakeDefaultTableSet(k != 0).Serialize());
}

TLines White(int, int height, std::mt19937&)
{
    return WhiteSide(height);
}

// Width 2000 gives strips of 96 rows; 200 rows end in a strip of 8.
INSTANTIATE_TEST_SUITE_P(Pages, LosslessRoundTrip,
                         ::testing::Values(CRoundTrip{"GreyRandomSide", 2000, 200, 1, RandomSide, false},
                                           CRoundTrip{"GreyScanSide", 2000, 200, 1, ScanSide, false},
                                           CRoundTrip{"GreyNoise", 301, 45, 1, RandomSide, true},
                                           CRoundTrip{"GreyWhiteSide", 7, 33, 1, White, false},
                                           CRoundTrip{"ColourRandomSide", 2000, 120, 3, RandomSide, false},
                                           CRoundTrip{"ColourScanNoise", 1500, 100, 3, ScanSide, true},
                                           CRoundTrip{"SinglePixel", 1, 1, 3, White, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LosslessFormat, SampleReduction)
{
    const TBytes pixels = {130, 131, 0, 255, 3, 252, 4, 7};
    const TLines side = WhiteSide(1);
    const CLosslessPageData page = EncodeLosslessPage(8, 1, 1, pixels.data(), Side(side));
    EXPECT_EQ(DecodeLosslessPage(page, 0, 0, false, Side(side), u"p.tif"), (TBytes{130, 130, 0, 255, 0, 255, 6, 6}));
}

struct CLayoutCase {
    int width, height, rowsPerStrip;
};

TEST(LosslessFormat, StripLayout)
{
    for (CLayoutCase c : {CLayoutCase{2480, 40, 40}, {2480, 100, 64}, {2480, 64, 64}, {100, 5000, 1312},
                          {32766, 100, 32}, {1, 10, 10}}) {
        EXPECT_EQ(LosslessRowsPerStrip(c.width, c.height), c.rowsPerStrip) << c.width << "x" << c.height;
    }
    std::mt19937 random(1);
    const TLines side = ScanSide(2480, 40, random);
    const TBytes pixels = Pixels(2480, 40, 3, side, false, random);
    const CLosslessPageData page = EncodeLosslessPage(2480, 40, 3, pixels.data(), Side(side));
    EXPECT_EQ(page.strips.size(), 3u);
    EXPECT_EQ(page.tableBlocks.size(), 3u);
}

TEST(LosslessFormat, SideLayerRowsOfARead)
{
    struct {
        int first, count, sideFirst, sideCount;
    } cases[] = {{40, 10, 0, 65}, {0, 0, 0, 128}, {64, 64, 64, 64}, {70, 1, 64, 64}, {0, 64, 0, 65}};
    for (auto c : cases) {
        int first = -1, count = -1;
        GetLosslessSideLayerRows(64, 128, c.first, c.count, first, count);
        EXPECT_EQ(first, c.sideFirst) << c.first;
        EXPECT_EQ(count, c.sideCount) << c.first;
    }
}

class LosslessPartialRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 random(5);
        side = ScanSide(kWidth, kHeight, random);
        pixels = Pixels(kWidth, kHeight, 3, side, false, random);
        page = EncodeLosslessPage(kWidth, kHeight, 3, pixels.data(), Side(side));
        ASSERT_EQ(page.rowsPerStrip, 64);
    }
    static constexpr int kWidth = 2480, kHeight = 128;
    TLines side;
    TBytes pixels;
    CLosslessPageData page;
};

TEST_F(LosslessPartialRead, RowsOfTheFirstStrip)
{
    const TBytes rows = DecodeLosslessPage(page, 40, 10, false, Side(side), u"p.tif");
    const TBytes all = ReducedAll(pixels);
    EXPECT_EQ(rows, TBytes(all.begin() + 40 * kWidth * 3, all.begin() + 50 * kWidth * 3));
}

TEST_F(LosslessPartialRead, SecondStripWithItsOwnSideLayer)
{
    const TBytes rows = DecodeLosslessPage(page, 100, 28, false, Side(side, 64), u"p.tif");
    const TBytes all = ReducedAll(pixels);
    EXPECT_EQ(rows, TBytes(all.begin() + 100 * kWidth * 3, all.end()));
}

TEST_F(LosslessPartialRead, ColourAsGrey)
{
    const TBytes grey = DecodeLosslessPage(page, 0, 0, true, Side(side), u"p.tif");
    const TBytes all = ReducedAll(pixels);
    ASSERT_EQ(grey.size(), size_t(kWidth) * kHeight);
    for (size_t i = 0; i < grey.size(); ++i)
        ASSERT_EQ(grey[i], all[3 * i]) << i;
}

struct CDamage {
    const char* name;
    void (*damage)(CLosslessPageData&);
};

class LosslessDamage : public ::testing::TestWithParam<CDamage> {};

TEST_P(LosslessDamage, IsACorruptFile)
{
    std::mt19937 random(9);
    const TLines side = ScanSide(2480, 100, random);
    const TBytes pixels = Pixels(2480, 100, 1, side, false, random);
    CLosslessPageData page = EncodeLosslessPage(2480, 100, 1, pixels.data(), Side(side));
    GetParam().damage(page);
    auto e = Caught<CCheckException>([&] { DecodeLosslessPage(page, 0, 0, false, Side(side), u"p.tif"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LosslessDamage,
    ::testing::Values(CDamage{"StripCutShort", [](auto& p) { p.strips[0].resize(p.strips[0].size() / 2); }},
                      CDamage{"StripWithSpareBytes", [](auto& p) { p.strips[1].resize(p.strips[1].size() + 2); }},
                      CDamage{"RowsPerStripNotBlocks", [](auto& p) { p.rowsPerStrip = 33; }},
                      CDamage{"TableBlockLength", [](auto& p) { p.tableBlocks[1][0] = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
