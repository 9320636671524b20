#include "FontHeight.h"
#include "Scaling.h"

#include "GeometryPrint.h"
#include "LibraryMessages.h"
#include "ObjectChecks.h"

#include <gtest/gtest.h>

#include <climits>

using namespace NObj;
using namespace NObj::Testing;

namespace {

struct ScaleCase {
    int v;
    int64_t num, den;
    int scaled;
};

class ScaleValues : public ::testing::TestWithParam<ScaleCase> {};

// Halves go up, also below zero; the product is exact however large.
TEST_P(ScaleValues, RoundToNearestHalvesUp)
{
    const ScaleCase& c = GetParam();
    EXPECT_EQ(ScaleValue(c.v, c.num, c.den), c.scaled);
    EXPECT_EQ(ScalePoint(CPoint(c.v, -c.v), c.num, c.den), CPoint(c.scaled, ScaleValue(-c.v, c.num, c.den)));
    // Unscaling is scaling by the inverse.
    EXPECT_EQ(UnscalePoint(CPoint(c.v, 0), c.den, c.num).x, c.scaled);
}

INSTANTIATE_TEST_SUITE_P(Scaling, ScaleValues,
                         ::testing::Values(ScaleCase{5, 1, 2, 3}, ScaleCase{3, 1, 2, 2}, ScaleCase{-1, 1, 2, 0},
                                           ScaleCase{-3, 1, 2, -1}, ScaleCase{-5, 1, 2, -2},
                                           ScaleCase{0, 1, 2, 0}, ScaleCase{7, 2, 3, 5}, ScaleCase{-7, 2, 3, -5},
                                           ScaleCase{2000000000, 3, 4, 1500000000},
                                           ScaleCase{-2000000000, 3, 4, -1500000000},
                                           ScaleCase{2000000001, 1000000007, 1000000007, 2000000001},
                                           ScaleCase{100, -1, 3, -33}));

TEST(Scaling, RectanglesEdgeByEdge)
{
    EXPECT_EQ(ScaleRect(CRect(5, 3, -1, -3), 1, 2), CRect(3, 2, 0, -1));
    EXPECT_EQ(ScaleRect(CRect(10, 20, 110, 60), rational(8, 25)), CRect(3, 6, 35, 19));
    EXPECT_EQ(UnscaleRect(CRect(3, 6, 35, 19), rational(8, 25)), CRect(9, 19, 109, 59));
    // Unscaling at a zero numerator has nothing to divide by.
    EXPECT_EQ(UnscaleRect(CRect(5, 6, 7, 8), 0, 1), CRect());
    EXPECT_EQ(UnscalePoint(CPoint(5, 6), 0, 1), CPoint());
    EXPECT_EQ(UnscaleRect(CRect(5, 6, 7, 8), rational(0)), CRect());
}

TEST(Scaling, ZeroDenominatorAndOverflowAreChecks)
{
    ExpectCheck(ERR_DIVIDE_ZERO, [] { ScaleRect(CRect(1, 2, 3, 4), 1, 0); });
    ExpectCheck(ERR_DIVIDE_ZERO, [] { ScalePoint(CPoint(0, 0), 5, 0); });
    ExpectCheck(ERR_RATIONAL_OVERFLOW, [] { ScaleValue(2000000000, 2, 1); });
    ExpectCheck(ERR_RATIONAL_OVERFLOW, [] { UnscaleRect(CRect(0, 0, 2000000000, 1), 1, 2); });
}

TEST(Scaling, HalvesAwayFromZero)
{
    const std::pair<rational, int> cases[] = {
        {rational(5, 2), 3},  {rational(-5, 2), -3},  {rational(7, 3), 2},
        {rational(-7, 3), -2}, {rational(-8, 3), -3}, {rational(INT_MIN), INT_MIN},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(RoundHalfAwayFromZero(value), rounded) << Narrow(UnicodeStr(value).Ptr());
}

struct FontCase {
    int points;
    int dpi;
    rational zoom;
    int pixels;      // PointsToPixels
    int fontHeight;  // PointSizeToFontHeight, at zoom 1
};

class FontHeights : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontHeights, PointsToPixelsAndBack)
{
    const FontCase& c = GetParam();
    EXPECT_EQ(PointsToPixels(c.points, c.dpi, c.zoom), c.pixels);
    if (c.zoom == rational(1)) {
        EXPECT_EQ(PointSizeToFontHeight(c.points, c.dpi), c.fontHeight);
    }
}

// The two roundings part only at a half below zero: -2.5 pixels.
INSTANTIATE_TEST_SUITE_P(FontHeight, FontHeights,
                         ::testing::Values(FontCase{12, 96, rational(1), -16, -16},
                                           FontCase{10, 96, rational(1), -13, -13},
                                           FontCase{3, 60, rational(1), -3, -3},
                                           FontCase{-3, 60, rational(1), 2, 3},
                                           FontCase{0, 96, rational(1), 0, 0},
                                           FontCase{12, 96, rational(1, 2), -8, 0},
                                           FontCase{10, 96, rational(3, 2), -20, 0},
                                           FontCase{9, 300, rational(8, 25), -12, 0}));

TEST(FontHeight, PixelsToPoints)
{
    EXPECT_EQ(PixelsToPoints(16, 96, rational(1)), -12);
    EXPECT_EQ(PixelsToPoints(-16, 96, rational(1)), 12);
    EXPECT_EQ(PixelsToPoints(-13, 96, rational(1)), 10); // 9.75
    EXPECT_EQ(PixelsToPoints(-8, 96, rational(1, 2)), 12);
    EXPECT_EQ(PixelsToPoints(INT_MAX, 72, rational(1)), -INT_MAX);
    EXPECT_TRUE(Caught<CInternalError>([] { PixelsToPoints(INT_MIN, 96, rational(1)); }));
    EXPECT_TRUE(Caught<CInternalError>([] { PointsToPixels(12, 96, rational(0)); }));
}

} // namespace

// The kernel's rounding: halves away from zero, -1 for what it cannot answer.
TEST(Scaling, MulDivRoundsHalvesAwayFromZero)
{
    const struct {
        int a, b, c, result;
    } cases[] = {
        {100, 1, 3, 33}, {100, 2, 3, 67}, {1, 1, 2, 1},  {-1, 1, 2, -1},   {1, -1, 2, -1},
        {-3, 1, -2, 2},  {5, 0, 7, 0},    {7, 3, 0, -1}, {INT_MAX, 4, 2, -1}, {INT_MAX, 4, 4, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
}
