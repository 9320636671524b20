#include "SplitterBar.h"

#include "GeometryPrint.h"
#include "LibraryMessages.h"
#include "ObjectChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace NObj;
using namespace NObj::Testing;

namespace {

struct BarCase {
    const char* name;
    bool vertical;
    int64_t num, den;
    CSize size;
    CRect bar;
};

class BarRects : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarRects, KeepTheirFractionInsideTheArea)
{
    const BarCase& c = GetParam();
    CSplitterBar horizontal;
    CSplitterBarVertical vertical;
    CSplitterBarBase& bar = c.vertical ? static_cast<CSplitterBarBase&>(vertical) : horizontal;
    bar.SetFraction(c.num, c.den);
    EXPECT_EQ(bar.GetBarRect(c.size), c.bar);
}

INSTANTIATE_TEST_SUITE_P(
    SplitterBar, BarRects,
    ::testing::Values(BarCase{"horizontal", false, 4, 5, {500, 400}, {0, 320, 500, 326}},
                      BarCase{"horizontal_rounded_down", false, 4, 5, {500, 399}, {0, 319, 500, 325}},
                      BarCase{"horizontal_four_pixels_high", false, 4, 5, {500, 4}, {0, 0, 500, 4}},
                      BarCase{"horizontal_at_the_bottom", false, 1, 1, {500, 400}, {0, 394, 500, 400}},
                      BarCase{"horizontal_negative_fraction", false, -1, 5, {500, 400}, {0, 0, 500, 6}},
                      BarCase{"vertical", true, 4, 5, {500, 400}, {400, 0, 406, 400}},
                      BarCase{"vertical_near_one_stays_inside", true, 994, 1000, {500, 300}, {494, 0, 500, 300}},
                      BarCase{"vertical_three_pixels_wide", true, 4, 5, {3, 300}, {0, 0, 3, 300}},
                      BarCase{"vertical_negative_divisor", true, -1, -2, {500, 300}, {250, 0, 256, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitterBar, Areas)
{
    const CRect client(0, 0, 500, 400);
    CSplitterBar horizontal;
    CSplitterBarVertical vertical(&horizontal);
    EXPECT_EQ(horizontal.GetUpperRect(client), CRect(0, 0, 500, 320));
    EXPECT_EQ(horizontal.GetLowerRect(client), CRect(0, 326, 500, 400));
    // The vertical bar divides the upper area only.
    EXPECT_EQ(vertical.GetLeftRect(client), CRect(0, 0, 400, 320));
    EXPECT_EQ(vertical.GetRightRect(client), CRect(406, 0, 500, 320));
    // A hidden bar gives its whole area to the upper or left part.
    horizontal.SetVisible(false);
    EXPECT_EQ(horizontal.GetUpperRect(client), client);
    EXPECT_EQ(horizontal.GetLowerRect(client), CRect(0, 0, 0, 0));
    EXPECT_EQ(vertical.GetLeftRect(client), CRect(0, 0, 400, 400));
    vertical.SetVisible(false);
    EXPECT_EQ(vertical.GetLeftRect(client), client);
    EXPECT_EQ(vertical.GetRightRect(client), CRect(0, 0, 0, 0));
    // Without a provider the whole client area is divided.
    CSplitterBarVertical alone;
    EXPECT_EQ(alone.GetLeftRect(client), CRect(0, 0, 400, 400));
}

TEST(SplitterBar, HitTestIncludesTheLeftAndTopEdges)
{
    const CRect client(0, 0, 500, 400);
    CSplitterBar horizontal;
    CSplitterBarVertical vertical(&horizontal);
    EXPECT_TRUE(horizontal.HitTest(client, CPoint(0, 320)));
    EXPECT_TRUE(horizontal.HitTest(client, CPoint(499, 325)));
    EXPECT_FALSE(horizontal.HitTest(client, CPoint(250, 326)));
    EXPECT_FALSE(horizontal.HitTest(client, CPoint(250, 319)));
    EXPECT_TRUE(vertical.HitTest(client, CPoint(400, 0)));
    EXPECT_FALSE(vertical.HitTest(client, CPoint(406, 10)));
    EXPECT_FALSE(vertical.HitTest(client, CPoint(402, 320))); // below the upper area
}

struct DragCase {
    const char* name;
    bool vertical;
    CPoint press;
    int release;
    CRect band;     // while the pointer is at the release place
    rational fraction;
    int barAt;      // the bar's near edge afterwards
};

class BarDrags : public ::testing::TestWithParam<DragCase> {};

TEST_P(BarDrags, MoveTheBarWithinTheClientArea)
{
    const DragCase& c = GetParam();
    const CRect client(0, 0, 500, 400);
    CSplitterBar horizontal;
    CSplitterBarVertical vertical;
    CSplitterBarBase& bar = c.vertical ? static_cast<CSplitterBarBase&>(vertical) : horizontal;
    ASSERT_TRUE(bar.BeginDrag(client, c.press));
    EXPECT_TRUE(bar.Track(c.release));
    EXPECT_FALSE(bar.Track(c.release)); // no move, nothing to redraw
    EXPECT_EQ(bar.GetTrackingRect(client), c.band);
    EXPECT_EQ(bar.EndDrag(client, c.release), c.fraction);
    EXPECT_FALSE(bar.IsDragging());
    const CRect placed = bar.GetBarRect(client.Size());
    EXPECT_EQ(c.vertical ? placed.left : placed.top, c.barAt);
}

INSTANTIATE_TEST_SUITE_P(
    SplitterBar, BarDrags,
    ::testing::Values(
        DragCase{"vertical_past_the_right_edge", true, {402, 10}, 900, {495, 0, 498, 400}, rational(494, 500), 494},
        DragCase{"vertical_left", true, {400, 10}, 100, {101, 0, 104, 400}, rational(1, 5), 100},
        DragCase{"horizontal_above_the_top", false, {10, 322}, -50, {0, 1, 500, 4}, rational(0), 0},
        DragCase{"horizontal_up", false, {10, 325}, 205, {0, 201, 500, 204}, rational(1, 2), 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitterBar, AClickOrALostCaptureChangesNothing)
{
    const CRect client(0, 0, 500, 400);
    CSplitterBar bar;
    EXPECT_FALSE(bar.BeginDrag(client, CPoint(10, 10))); // off the bar
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_FALSE(bar.Track(100));
    EXPECT_EQ(bar.EndDrag(client, 100), std::nullopt);
    EXPECT_TRUE(Caught<CInternalError>([&] { bar.GetTrackingRect(client); }));

    ASSERT_TRUE(bar.BeginDrag(client, CPoint(10, 321)));
    bar.Track(200);
    EXPECT_EQ(bar.EndDrag(client, 321), std::nullopt); // back where it started
    EXPECT_EQ(bar.GetFraction(), rational(4, 5));

    ASSERT_TRUE(bar.BeginDrag(client, CPoint(10, 321)));
    bar.CancelDrag();
    EXPECT_EQ(bar.EndDrag(client, 100), std::nullopt);
    EXPECT_EQ(bar.GetFraction(), rational(4, 5));
}

TEST(SplitterBar, TheFractionFollowsTheAreaRoundedDown)
{
    CSplitterBarVertical bar;
    const CRect client(0, 0, 300, 200);
    ASSERT_TRUE(bar.BeginDrag(client, CPoint(241, 0)));
    EXPECT_EQ(bar.EndDrag(client, 101), rational(1, 3));
    EXPECT_EQ(bar.GetBarRect(CSize(500, 200)).left, 166);
    EXPECT_EQ(bar.GetBarRect(CSize(301, 200)).left, 100);
    EXPECT_EQ(bar.GetBarRect(CSize(299, 200)).left, 99);
}

TEST(SplitterBar, FractionChecks)
{
    CSplitterBar bar;
    ExpectCheck(ERR_DIVIDE_ZERO, [&] { bar.SetFraction(1, 0); });
    ExpectCheck(ERR_RATIONAL_OVERFLOW, [&] { bar.SetFraction(INT64_MIN, 1); });
    EXPECT_EQ(bar.GetFraction(), rational(4, 5));
    bar.SetFraction(-3, -4);
    EXPECT_EQ(bar.GetFraction(), rational(3, 4));
}

} // namespace
