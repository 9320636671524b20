#include "RectStack.h"

#include "GeometryPrint.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NObj;

namespace {

CRectStack Stack(std::initializer_list<CRect> rects)
{
    CRectStack s;
    for (const CRect& r : rects)
        s.Add(r);
    return s;
}

std::vector<CRect> Rects(const CRectStack& s)
{
    return std::vector<CRect>(s.begin(), s.end());
}

struct AddCase {
    const char* name;
    std::vector<CRect> added;
    std::vector<CRect> stripes;
};

class AddRects : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddRects, BuildTheShape)
{
    CRectStack s;
    for (const CRect& r : GetParam().added)
        s.AddRect(r);
    EXPECT_EQ(Rects(s), GetParam().stripes);
    EXPECT_TRUE(s.IsValid());
}

INSTANTIATE_TEST_SUITE_P(
    RectStack, AddRects,
    ::testing::Values(
        AddCase{"one", {{0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        AddCase{"below_same_width_merges", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        AddCase{"below_other_width", {{0, 0, 10, 10}, {0, 10, 20, 20}}, {{0, 0, 10, 10}, {0, 10, 20, 20}}},
        AddCase{"gap_kept", {{0, 0, 10, 10}, {0, 15, 10, 20}}, {{0, 0, 10, 10}, {0, 15, 10, 20}}},
        AddCase{"beside_overlapping",
                {{0, 0, 10, 10}, {20, 5, 30, 15}},
                {{0, 0, 10, 5}, {0, 5, 30, 10}, {20, 10, 30, 15}}},
        AddCase{"inside_changes_nothing", {{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
        AddCase{"above_all", {{0, 10, 10, 20}, {0, 0, 10, 5}}, {{0, 0, 10, 5}, {0, 10, 10, 20}}},
        AddCase{"spanning_two", {{0, 0, 10, 10}, {0, 20, 10, 30}, {5, 5, 15, 25}},
                {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 20}, {0, 20, 15, 25}, {0, 25, 10, 30}}},
        AddCase{"empty_ignored", {{0, 0, 10, 10}, {5, 5, 5, 50}, {5, 8, 30, 8}}, {{0, 0, 10, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RectStack, Validity)
{
    EXPECT_TRUE(Stack({}).IsValid());
    EXPECT_TRUE(Stack({{0, 0, 10, 10}, {5, 10, 20, 12}}).IsValid());
    EXPECT_TRUE(Stack({{0, 0, 10, 10}, {5, 15, 20, 22}}).IsValid());
    EXPECT_FALSE(Stack({{0, 0, 10, 10}, {5, 9, 20, 12}}).IsValid()); // begins above the bottom before
    EXPECT_FALSE(Stack({{0, 0, 0, 10}}).IsValid());
    EXPECT_FALSE(Stack({{0, 5, 10, 5}}).IsValid());
    EXPECT_FALSE(Stack({{10, 0, 0, 10}}).IsValid());
}

TEST(RectStack, FindStripe)
{
    const CRectStack s = Stack({{0, 0, 10, 10}, {0, 10, 20, 20}, {0, 30, 5, 40}});
    EXPECT_EQ(s.FindStripe(0, -5), 0);
    EXPECT_EQ(s.FindStripe(0, 9), 0);
    EXPECT_EQ(s.FindStripe(0, 10), 1);
    EXPECT_EQ(s.FindStripe(0, 25), 2); // in the gap: the next stripe
    EXPECT_EQ(s.FindStripe(2, 5), 2);
    EXPECT_EQ(s.FindStripe(0, 40), 3);
    EXPECT_EQ(s.FindStripe(5, 0), 5);
}

TEST(RectStack, UniteIntoItself)
{
    CRectStack s = Stack({{0, 0, 10, 10}});
    const CRectStack other = Stack({{20, 5, 30, 15}});
    s.Unite(s, other);
    EXPECT_EQ(Rects(s), (std::vector<CRect>{{0, 0, 10, 10}, {0, 0, 10, 5}, {0, 5, 30, 10}, {20, 10, 30, 15}}));
}

} // namespace
