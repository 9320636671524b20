// The point and dust filters on small pictures, and on random specks against
// a pixel-by-pixel labelling.

#include "PumpRun.h"

#include "DustFilterPumps.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace PumpRun;
using NObj::CRect;

namespace {

using TPicture = std::vector<std::string>;

TBytes LinesOf(const TPicture& rows)
{
    TBytes b;
    for (const std::string& row : rows) {
        TStrokes strokes;
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (row[x] != '#')
                continue;
            int end = x;
            while (end < static_cast<int>(row.size()) && row[end] == '#')
                ++end;
            strokes.push_back({x, end});
            // Column end is white or past the row, so the loop's own increment may skip it. The
            // row "#.###..." gives [0, 1) and [2, 5).
            x = end;
        }
        const TBytes line = Lines({strokes});
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// Larger than any picture used here, so the region never limits the filter.
Rgn::CRegion Everywhere()
{
    Rgn::CRegion r;
    r.SetRect(CRect(0, 0, 1000, 1000));
    return r;
}

Rgn::CRegion Box(int l, int t, int r, int b)
{
    Rgn::CRegion region;
    region.SetRect(CRect(l, t, r, b));
    return region;
}

struct CFilterCase {
    const char* name;
    // A factory rather than a pump, because the test runs each case several times and needs a new
    // pump for every run.
    std::function<CPump*()> make;
    TPicture input;
    TPicture expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages.
void PrintTo(const CFilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpeckFilter : public ::testing::TestWithParam<std::tuple<CFilterCase, bool>> {};

TEST_P(SpeckFilter, GivesThePicture)
{
    const auto& [c, ownPipe] = GetParam();
    // Taken as byte counts, 4 is one run-length word, 5 splits words between pieces, and 1000
    // exceeds the data of any picture in the table. The result must be the same for all three.
    for (int chunk : {4, 5, 1000}) {
        const CResult r = RunPump(c.make(), LinesOf(c.input), ownPipe, chunk, 1024);
        EXPECT_EQ(r.run, CPipeLine::rrFinished);
        EXPECT_EQ(r.output, LinesOf(c.expected)) << "chunk " << chunk;
    }
}

// The dust cases sit close to their limits. At level 5 a block of 4 pixels goes and one of 6
// stays; a corner contact makes 9 + 1 = 10 pixels and saves the speck; two columns closed from
// below total 9. In DustHalfOutsideRegion the region ends before row 2, so an area of 4 pixels
// loses only its upper row. DustFewerLinesThanLevel never fills the queue, so its lines are
// written only because the input ends. In CombinedFilters the point filter takes the two single
// pixels and the dust filter the area of 3.
const CFilterCase kFilterCases[] = {
    {"PointAlone", [] { return new CPointsFilterPump(8); }, {"........", "...#....", "........"},
     {"........", "........", "........"}},
    {"PointsDiagonal", [] { return new CPointsFilterPump(8); }, {"........", "..#.....", "...#....", "........"},
     {"........", "..#.....", "...#....", "........"}},
    {"PointInFirstLineTouched", [] { return new CPointsFilterPump(8); }, {"#.......", ".##....."},
     {"#.......", ".##....."}},
    {"PointsAtTheEdges", [] { return new CPointsFilterPump(8); }, {"#......#", "........", "...#...."},
     {"........", "........", "........"}},
    {"PointNextToLongStroke", [] { return new CPointsFilterPump(8); }, {"#.###...", "........"},
     {"..###...", "........"}},
    {"DustSmallBlockGoes", [] { return new CFilterDustPump(10, Everywhere(), 5); },
     {"..........", ".##....##.", ".##....##.", ".......##.", ".........."},
     {"..........", ".......##.", ".......##.", ".......##.", ".........."}},
    {"DustOnlyInsideRegion", [] { return new CFilterDustPump(10, Box(5, 0, 10, 10), 5); },
     {"..........", ".##....##.", ".##....##.", ".........."},
     {"..........", ".##.......", ".##.......", ".........."}},
    {"DustHalfOutsideRegion", [] { return new CFilterDustPump(10, Box(0, 0, 10, 2), 5); },
     {"..........", "...##.....", "...##.....", ".........."},
     {"..........", "..........", "...##.....", ".........."}},
    {"DustCornerSpeckBelongs", [] { return new CFilterDustPump(10, Everywhere(), 5); },
     {"###.......", "###.......", "###.......", "...#......", ".........#"},
     {"###.......", "###.......", "###.......", "...#......", ".........."}},
    {"DustFewerLinesThanLevel", [] { return new CFilterDustPump(6, Everywhere(), 5); }, {"##....", "##...#"},
     {"......", "......"}},
    {"DustJoinedFromBelow", [] { return new CFilterDustPump(10, Everywhere(), 5); },
     {"#...#.....", "#...#.....", "#####.....", ".........."},
     {"#...#.....", "#...#.....", "#####.....", ".........."}},
    {"CombinedFilters", [] { return CreateDustFilterPump(10, 4, Everywhere(), 3); },
     {"#.........", ".....##...", ".....#..#.", ".........."},
     {"..........", "..........", "..........", ".........."}},
};

// Every case runs with both values of the flag. GoogleTest needs unique test names of letters,
// digits and underscores, so the suffix tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(DustFilters, SpeckFilter, ::testing::Combine(::testing::ValuesIn(kFilterCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_OwnPipe" : "_InChain");
                         });

TEST(DustFilters, LevelChoosesThePumps)
{
    EXPECT_EQ(CreateDustFilterPump(10, 10, Everywhere(), 0), nullptr);
    std::unique_ptr<CPump> point(CreateDustFilterPump(10, 10, Everywhere(), 1));
    EXPECT_NE(dynamic_cast<CPointsFilterPump*>(point.get()), nullptr);
    std::unique_ptr<CPump> both(CreateDustFilterPump(10, 10, Everywhere(), 2));
    EXPECT_EQ(both->GetChildCount(), 2);
}

// ---- random specks ---------------------------------------------------------

TPicture RandomPicture(std::mt19937& rng, int width, int height, int percent)
{
    // The draw is 0 to 99, so comparing it with percent blackens about that share of the pixels.
    std::uniform_int_distribution<int> d(0, 99);
    TPicture p(height, std::string(width, '.'));
    for (std::string& row : p)
        for (char& c : row)
            if (d(rng) < percent)
                c = '#';
    return p;
}

// Anything outside the picture is white, which lets the callers look at neighbours without
// checking borders.
bool Black(const TPicture& p, int x, int y)
{
    return y >= 0 && y < static_cast<int>(p.size()) && x >= 0 && x < static_cast<int>(p[y].size()) && p[y][x] == '#';
}

// The dust filter, pixel by pixel: 8-connected areas of at most level pixels
// lose the row runs that lie inside the region's rectangle.
TPicture DustByPixels(const TPicture& p, const CRect& region, int level)
{
    const int h = static_cast<int>(p.size()), w = static_cast<int>(p[0].size());
    std::vector<int> label(w * h, -1), sizes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!Black(p, x, y) || label[y * w + x] >= 0)
                continue;
            const int id = static_cast<int>(sizes.size());
            sizes.push_back(0);
            std::vector<std::pair<int, int>> todo{{x, y}};
            // A pixel is labelled when it is pushed, not when it is popped, so it enters the stack
            // once and is counted once. The negative label also makes the fill skip the centre
            // pixel itself.
            label[y * w + x] = id;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                ++sizes[id];
                for (int v = -1; v <= 1; ++v)
                    for (int u = -1; u <= 1; ++u)
                        if (Black(p, px + u, py + v) && label[(py + v) * w + px + u] < 0) {
                            label[(py + v) * w + px + u] = id;
                            todo.push_back({px + u, py + v});
                        }
            }
        }
    TPicture out = p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!Black(p, x, y))
                continue;
            int end = x;
            while (Black(p, end, y))
                ++end;
            // The whole run must lie within the rectangle, matching the filter's test of a stroke
            // against a region stroke; a run that sticks out by one column stays.
            const bool inside = y >= region.top && y < region.bottom && x >= region.left && end <= region.right;
            if (inside && sizes[label[y * w + x]] <= level)
                for (int k = x; k < end; ++k)
                    out[y][k] = '.';
            x = end;
        }
    return out;
}

TPicture PointsByPixels(const TPicture& p)
{
    // Neighbours are read from p while the changes go to out, so every pixel is judged on the
    // original picture, as the pump judges lines on its input.
    TPicture out = p;
    for (int y = 0; y < static_cast<int>(p.size()); ++y)
        for (int x = 0; x < static_cast<int>(p[y].size()); ++x) {
            if (!Black(p, x, y) || Black(p, x - 1, y) || Black(p, x + 1, y))
                continue;
            bool touched = false;
            for (int u = -1; u <= 1; ++u)
                touched = touched || Black(p, x + u, y - 1) || Black(p, x + u, y + 1);
            if (!touched)
                out[y][x] = '.';
        }
    return out;
}

TEST(DustFilters, RandomSpecksAgreeWithPixels)
{
    // The fixed seed repeats the same pictures with the same standard library, so a failing round
    // can be run again.
    std::mt19937 rng(17);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const TPicture p = RandomPicture(rng, 37, 45, 15 + round);
        // Must equal the Box given to the pump below. The picture of 37 by 45 extends past it on
        // all four sides, so specks also cross the region's borders.
        const CRect box(3, 4, 30, 40);
        // Levels run from 2 to 7 while the black share rises from 15 to 44 percent, from scattered
        // specks to large joined areas.
        const int level = 2 + round % 6;
        const bool ownPipe = round % 2 == 0;
        const CResult dust = RunPump(new CFilterDustPump(37, Box(3, 4, 30, 40), level), LinesOf(p), ownPipe, 7, 2048);
        EXPECT_EQ(dust.run, CPipeLine::rrFinished);
        EXPECT_EQ(dust.output, LinesOf(DustByPixels(p, box, level)));
        const CResult points = RunPump(new CPointsFilterPump(37), LinesOf(p), ownPipe, 7, 2048);
        EXPECT_EQ(points.output, LinesOf(PointsByPixels(p)));
    }
}

} // namespace
