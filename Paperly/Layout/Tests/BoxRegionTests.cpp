#include "BoxRegion.h"

#include "GeometryPrint.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace {

using THit = CBoxRegion::THitKind;

CBoxRegion Outline(const std::vector<CRect>& rects)
{
    CArray<CRect> list;
    for (const CRect& r : rects)
        list.Add(r);
    CBoxRegion region;
    region.FromRects(list);
    return region;
}

std::vector<int> Coordinates(const CBoxRegion& region)
{
    std::vector<int> c;
    for (int i = 0; i < region.GetCount(); ++i)
        c.push_back(region[i]);
    return c;
}

std::vector<CRect> Rects(const CBoxRegion& region)
{
    CRectStack rects;
    region.ToRects(rects);
    return std::vector<CRect>(rects.begin(), rects.end());
}

std::vector<CPoint> Vertices(const CBoxRegion& region)
{
    CArray<CPoint> points;
    region.GetVertices(points);
    return std::vector<CPoint>(points.begin(), points.end());
}

struct OutlineCase {
    const char* name;
    std::vector<CRect> rects;
    std::vector<int> outline;
    std::vector<CRect> back; // ToRects of the outline
};

class Outlines : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(Outlines, FromRectsAndBack)
{
    const OutlineCase& c = GetParam();
    const CBoxRegion region = Outline(c.rects);
    EXPECT_EQ(Coordinates(region), c.outline);
    EXPECT_EQ(Rects(region), c.back);
    EXPECT_TRUE(region.IsValid());
    EXPECT_EQ(region.IsRectangle(), c.back.size() < 2);
    CRect bound;
    for (const CRect& r : c.back)
        bound.UnionRect(bound, r);
    EXPECT_EQ(region.GetBoundRect(), bound);
    if (!region.IsEmpty()) {
        EXPECT_EQ(region.GetAnchor(), c.back.front().TopLeft());
        EXPECT_EQ(region.GetAnchorIndex(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BoxRegion, Outlines,
    ::testing::Values(
        OutlineCase{"empty", {}, {}, {}},
        OutlineCase{"rectangle", {{10, 10, 110, 60}}, {10, 10, 110, 60}, {{10, 10, 110, 60}}},
        OutlineCase{"wider_below", {{0, 0, 10, 5}, {0, 5, 20, 10}}, {0, 0, 10, 5, 20, 10},
                    {{0, 0, 10, 5}, {0, 5, 20, 10}}},
        OutlineCase{"equal_sides_unite", {{0, 0, 10, 5}, {0, 5, 10, 10}}, {0, 0, 10, 10}, {{0, 0, 10, 10}}},
        OutlineCase{"step_on_the_left", {{5, 0, 10, 5}, {0, 5, 10, 10}}, {5, 0, 10, 10, 0, 5},
                    {{5, 0, 10, 5}, {0, 5, 10, 10}}},
        OutlineCase{"steps_on_both_sides", {{5, 0, 15, 5}, {0, 5, 20, 10}}, {5, 0, 15, 5, 20, 10, 0, 5},
                    {{5, 0, 15, 5}, {0, 5, 20, 10}}},
        OutlineCase{"narrower_below", {{0, 0, 20, 5}, {5, 5, 15, 10}}, {0, 0, 20, 5, 15, 10, 5, 5},
                    {{0, 0, 20, 5}, {5, 5, 15, 10}}},
        OutlineCase{"three_bands", {{0, 0, 10, 5}, {0, 5, 20, 10}, {0, 10, 10, 15}},
                    {0, 0, 10, 5, 20, 10, 10, 15}, {{0, 0, 10, 5}, {0, 5, 20, 10}, {0, 10, 10, 15}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxRegion, EmptyOutline)
{
    const CBoxRegion empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.GetBoundRect(), CRect(0, 0, 0, 0));
    EXPECT_EQ(empty.HitTest(CPoint(0, 0), CSize(3, 3)), CBoxRegion::hkNothing);
    EXPECT_TRUE(Rects(empty).empty());
    EXPECT_TRUE(Caught<CInternalError>([&] { empty.GetAnchor(); }));
    CBoxRegion moved;
    EXPECT_EQ(moved.DragBorder(CPoint(0, 0), CSize(3, 3), CPoint(5, 5)), CBoxRegion::hkNothing);
    EXPECT_FALSE(moved.InsertStep(CPoint(0, 0), CSize(3, 3)));
}

struct HitCase {
    CPoint point;
    THit kind;
};

class HitKinds : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitKinds, OnARectangle)
{
    const CBoxRegion box = Outline({{10, 10, 110, 60}});
    EXPECT_EQ(box.HitTest(GetParam().point, CSize(3, 3)), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(BoxRegion, HitKinds,
                         ::testing::Values(HitCase{{50, 12}, CBoxRegion::hkHorizontalEdge},
                                           HitCase{{108, 30}, CBoxRegion::hkVerticalEdge},
                                           HitCase{{11, 11}, CBoxRegion::hkFallingCorner},
                                           HitCase{{109, 11}, CBoxRegion::hkRisingCorner},
                                           HitCase{{60, 35}, CBoxRegion::hkNothing},
                                           HitCase{{50, 14}, CBoxRegion::hkNothing},
                                           HitCase{{109, 59}, CBoxRegion::hkFallingCorner},
                                           HitCase{{11, 62}, CBoxRegion::hkRisingCorner},
                                           HitCase{{50, 63}, CBoxRegion::hkHorizontalEdge},
                                           HitCase{{113, 30}, CBoxRegion::hkVerticalEdge},
                                           HitCase{{114, 30}, CBoxRegion::hkNothing},
                                           HitCase{{7, 8}, CBoxRegion::hkFallingCorner},
                                           HitCase{{5, 30}, CBoxRegion::hkNothing}));

TEST(BoxRegion, EdgesAndCornersOfASteppedOutline)
{
    // (0, 0, 10, 5) over (0, 5, 20, 10): the step's inner corner is at (10, 5).
    const CBoxRegion box = Outline({{0, 0, 10, 5}, {0, 5, 20, 10}});
    int horizontal, vertical;
    box.FindEdges(CPoint(11, 6), CSize(2, 2), horizontal, vertical);
    EXPECT_EQ(horizontal, 2);
    EXPECT_EQ(vertical, 1);
    EXPECT_EQ(box.HitTest(CPoint(11, 6), CSize(2, 2)), CBoxRegion::hkRisingCorner);
    EXPECT_EQ(box.HitTest(CPoint(20, 5), CSize(2, 2)), CBoxRegion::hkRisingCorner);
    EXPECT_EQ(box.HitTest(CPoint(20, 10), CSize(2, 2)), CBoxRegion::hkFallingCorner);
    // The step's vertical edge and the bottom edge share no vertex: only the
    // nearer one stays.
    box.FindEdges(CPoint(10, 9), CSize(4, 3), horizontal, vertical);
    EXPECT_EQ(horizontal, 4);
    EXPECT_EQ(vertical, -1);
    EXPECT_EQ(box.HitTest(CPoint(10, 9), CSize(4, 3)), CBoxRegion::hkHorizontalEdge);
    EXPECT_EQ(Vertices(box), (std::vector<CPoint>{{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 10}, {0, 10}}));
}

struct DragCase {
    const char* name;
    CPoint start, current;
    THit kind;
    CRect result;
};

class BorderDrags : public ::testing::TestWithParam<DragCase> {};

// Every side stays at least 3 pixels from the opposite one; a corner takes
// the order of its two edges that comes nearer to the pointer.
TEST_P(BorderDrags, ARectangle)
{
    const DragCase& c = GetParam();
    CBoxRegion box = Outline({{10, 10, 110, 60}});
    EXPECT_EQ(box.DragBorder(c.start, CSize(3, 3), c.current), c.kind);
    EXPECT_EQ(Rects(box), std::vector<CRect>{c.result});
    EXPECT_TRUE(box.IsValid());
}

INSTANTIATE_TEST_SUITE_P(
    BoxRegion, BorderDrags,
    ::testing::Values(
        DragCase{"right_edge_past_the_left", {110, 30}, {5, 30}, CBoxRegion::hkVerticalEdge, {10, 10, 13, 60}},
        DragCase{"right_edge_out", {111, 30}, {150, 0}, CBoxRegion::hkVerticalEdge, {10, 10, 150, 60}},
        DragCase{"left_edge_past_the_right", {10, 30}, {200, 30}, CBoxRegion::hkVerticalEdge, {107, 10, 110, 60}},
        DragCase{"top_edge_past_the_bottom", {60, 10}, {60, 100}, CBoxRegion::hkHorizontalEdge, {10, 57, 110, 60}},
        DragCase{"bottom_edge_past_the_top", {60, 60}, {60, 0}, CBoxRegion::hkHorizontalEdge, {10, 10, 110, 13}},
        DragCase{"top_left_corner", {10, 10}, {200, 20}, CBoxRegion::hkFallingCorner, {107, 20, 110, 60}},
        DragCase{"bottom_right_corner", {110, 60}, {150, 90}, CBoxRegion::hkFallingCorner, {10, 10, 150, 90}},
        DragCase{"top_right_corner_across", {110, 10}, {0, 100}, CBoxRegion::hkRisingCorner, {10, 57, 13, 60}},
        DragCase{"nothing", {60, 35}, {0, 0}, CBoxRegion::hkNothing, {10, 10, 110, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    std::vector<CRect> rects;
    int edge, target;
    int missed;
    std::vector<CRect> result;
};

class EdgeMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(EdgeMoves, SteppedOutlines)
{
    const MoveCase& c = GetParam();
    CBoxRegion region = Outline(c.rects);
    EXPECT_EQ(region.MoveEdge(c.edge, c.target), c.missed);
    EXPECT_TRUE(region.IsValid());
    EXPECT_EQ(Rects(region), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    BoxRegion, EdgeMoves,
    ::testing::Values(
        // The step's top edge moved above the band above: the right column
        // now rises above it, still one band to every line.
        MoveCase{"step_up_past_the_band_above", {{0, 0, 10, 5}, {0, 5, 20, 10}}, 2, -10, 0,
                 {{10, -10, 20, 0}, {0, 0, 20, 10}}},
        // Narrower below, the step's bottom edge stops 3 pixels under the top.
        MoveCase{"bottom_step_up_held_under_the_top", {{0, 0, 20, 5}, {5, 5, 15, 10}}, 2, -10, 13,
                 {{0, 0, 20, 3}, {0, 3, 15, 5}, {5, 5, 15, 10}}},
        MoveCase{"step_down_held_above_the_bottom", {{0, 0, 10, 5}, {0, 5, 20, 10}}, 2, 20, 13,
                 {{0, 0, 10, 7}, {0, 7, 20, 10}}},
        MoveCase{"bottom_held_below_both_tops", {{0, 0, 10, 5}, {0, 5, 20, 10}}, 4, 0, 8,
                 {{0, 0, 10, 5}, {0, 5, 20, 8}}},
        // Moved past the next step the outline would turn back up; it stops
        // at the last valid place, where the two steps meet.
        MoveCase{"step_past_the_next_step", {{0, 0, 10, 5}, {0, 5, 20, 10}, {0, 10, 30, 15}}, 2, 12, 2,
                 {{0, 0, 10, 10}, {0, 10, 30, 15}}},
        // The nearest bottom edge below counts, not the first one listed.
        MoveCase{"top_held_by_the_nearest_bottom", {{0, 0, 10, 8}, {2, 8, 10, 10}}, 0, 100, 95,
                 {{0, 5, 10, 8}, {2, 8, 10, 10}}},
        MoveCase{"left_step_out", {{5, 0, 10, 5}, {0, 5, 10, 10}}, 3, -5, 0,
                 {{5, 0, 10, 5}, {-5, 5, 10, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxRegion, InsertStepSplitsOneEdge)
{
    const CBoxRegion box = Outline({{10, 10, 110, 60}});
    struct {
        CPoint point;
        std::vector<int> outline;
    } cases[] = {
        {{50, 11}, {10, 10, 50, 10, 110, 60}},   // top edge
        {{109, 30}, {10, 10, 110, 30, 110, 60}}, // right edge
        {{10, 40}, {10, 10, 110, 60, 10, 40}},   // the closing left edge
    };
    for (const auto& c : cases) {
        CBoxRegion split(box);
        EXPECT_TRUE(split.InsertStep(c.point, CSize(3, 3)));
        EXPECT_EQ(Coordinates(split), c.outline);
        EXPECT_EQ(Rects(split), Rects(box));
        EXPECT_TRUE(split.IsValid());
    }
    // The doubled vertex of the step is listed once.
    CBoxRegion split(box);
    split.InsertStep(CPoint(50, 10), CSize(3, 3));
    EXPECT_EQ(Vertices(split), (std::vector<CPoint>{{10, 10}, {50, 10}, {110, 10}, {110, 60}, {10, 60}}));
    // The new step's right half can be moved on its own.
    EXPECT_EQ(split.MoveEdge(2, 30), 0);
    EXPECT_EQ(Rects(split), (std::vector<CRect>{{10, 10, 50, 30}, {10, 30, 110, 60}}));
    // A corner has two edges, the middle none.
    CBoxRegion same(box);
    EXPECT_FALSE(same.InsertStep(CPoint(10, 10), CSize(3, 3)));
    EXPECT_FALSE(same.InsertStep(CPoint(60, 35), CSize(3, 3)));
    EXPECT_TRUE(same == box);
}

} // namespace
