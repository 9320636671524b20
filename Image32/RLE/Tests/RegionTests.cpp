// Regions: the stated cases, a comparison of every operation with a pixel
// grid on random rectangle sets, and the archive form.

#include "Region.h"

#include "Archive.h"
#include "LibraryMessages.h"
#include "MemoryFile.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <vector>

using NObj::CCheckException;
using NObj::CRect;
using NObj::Testing::Caught;
using Rgn::CRegion;

namespace {

// The rectangles may overlap, touch or be empty; SetRects has to bring them into the one canonical
// form that the comparisons in these tests rely on.
CRegion Rects(const std::vector<CRect>& rects)
{
    CRegion r;
    r.SetRects(rects);
    return r;
}

CRegion Rect(int l, int t, int r, int b)
{
    return Rects({CRect(l, t, r, b)});
}

std::vector<CRect> RectsOf(const CRegion& r)
{
    std::vector<CRect> out;
    r.GetRects(out);
    return out;
}

// ---- the stated cases ------------------------------------------------------

TEST(Region, OneRectangleHasFourBands)
{
    const CRegion r = Rect(0, 0, 10, 10);
    // A band is its first row and the index of its first stroke. Rows above 0 use stroke 0, rows 0
    // to 9 start at stroke 1, and rows from 10 on start at stroke 3. The last band closes the
    // list, and its index equals the number of strokes.
    const std::vector<CRegion::CBand> bands{{INT_MIN, 0}, {0, 1}, {10, 3}, {INT_MAX, 4}};
    EXPECT_EQ(r.Bands(), bands);
    // {INT_MAX, INT_MIN} ends the strokes of a band, so a band without pixels is that entry alone.
    const std::vector<CRegion::CStroke> strokes{{INT_MAX, INT_MIN}, {0, 10}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}};
    EXPECT_EQ(r.Strokes(), strokes);
    EXPECT_TRUE(r.IsRect());
    EXPECT_EQ(r.GetBoundingRect(), CRect(0, 0, 10, 10));
}

TEST(Region, EmptyRegion)
{
    CRegion r;
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(r.IsRect());
    // What is left is one band without pixels and the closing band, with a single end-of-band
    // stroke between them. An empty region also counts as a rectangle.
    EXPECT_EQ(r.Bands().size(), 2u);
    EXPECT_EQ(r.Strokes().size(), 1u);
    // Left equals right, so the rectangle has rows but no pixels and must leave the region empty.
    r.SetRect(CRect(5, 5, 5, 9));
    EXPECT_TRUE(r.IsEmpty());
}

TEST(Region, TouchingRectanglesBecomeOne)
{
    // The first pair joins two strokes within a band. The second pair gives two bands with equal
    // strokes, which must merge into one.
    EXPECT_EQ(RectsOf(Rects({CRect(0, 0, 5, 5), CRect(5, 0, 10, 5)})), std::vector<CRect>{CRect(0, 0, 10, 5)});
    EXPECT_EQ(RectsOf(Rects({CRect(0, 0, 5, 5), CRect(0, 5, 5, 10)})), std::vector<CRect>{CRect(0, 0, 5, 10)});
}

TEST(Region, DifferenceWithItselfIsEmpty)
{
    CRegion r = Rect(2, 3, 9, 7);
    r.Combine(Rect(2, 3, 9, 7), Rgn::boDifference);
    EXPECT_TRUE(r.IsEmpty());
    // The bounds of an empty region are the default rectangle, with no trace of the former
    // position.
    EXPECT_EQ(r.GetBoundingRect(), CRect());
}

TEST(Region, HalvingKeepsAPixel)
{
    CRegion r = Rect(5, 5, 6, 6);
    // The left edge 5 / 2 must round down to 2, while 6 / 2 is 3. Rounding the left edge up would
    // give 3 on both sides and lose the pixel.
    r.Scale(1, 2, 1, 2);
    EXPECT_EQ(RectsOf(r), std::vector<CRect>{CRect(2, 2, 3, 3)});
}

TEST(Region, HalveVertically)
{
    // Despite the name, columns are halved as well. Pixel (3, 3) lies in the cell of columns and
    // rows 2 to 3, which becomes pixel (1, 1). Outer keeps a cell with one pixel in it, while
    // inner demands the full cell.
    CRegion outer = Rect(3, 3, 4, 4);
    outer.HalveVertically(Rgn::boUnion, Rgn::shOuter);
    EXPECT_EQ(RectsOf(outer), std::vector<CRect>{CRect(1, 1, 2, 2)});
    CRegion inner = Rect(3, 3, 4, 4);
    inner.HalveVertically(Rgn::boIntersection, Rgn::shInner);
    EXPECT_TRUE(inner.IsEmpty());
    // A 4 x 4 block at an odd position: inner keeps the one full 2 x 2 cell.
    CRegion block = Rect(1, 1, 5, 5);
    // Columns 1 to 4 fill just the cell of columns 2 and 3. Columns 1 and 4 each cover half a
    // cell, and the same holds for the rows.
    block.HalveVertically(Rgn::boIntersection, Rgn::shInner);
    EXPECT_EQ(RectsOf(block), std::vector<CRect>{CRect(1, 1, 2, 2)});
}

TEST(Region, ShrinkingDropsNarrowStrokes)
{
    CRegion r = Rects({CRect(0, 0, 6, 1), CRect(10, 0, 17, 1), CRect(0, 2, 3, 3)});
    // Each stroke loses 3 columns on both sides. Width 6 shrinks to nothing, width 7 leaves the
    // column 13, and the row that loses its one stroke disappears.
    r.InflateX(-3);
    EXPECT_EQ(RectsOf(r), std::vector<CRect>{CRect(13, 0, 14, 1)});
}

TEST(Region, ShiftRows)
{
    CRegion r = Rect(0, 0, 10, 10);
    // The list starts at row 4: rows 4 and 5 move by 1, row 6 by 2, and rows outside the list
    // stay. Rows 4 and 5 have equal strokes afterwards and come out as one rectangle.
    r.ShiftRows({1, 1, 2}, 4);
    EXPECT_EQ(RectsOf(r), (std::vector<CRect>{CRect(0, 0, 10, 4), CRect(1, 4, 11, 6), CRect(2, 6, 12, 7),
                                              CRect(0, 7, 10, 10)}));
}

TEST(Region, CornerTouchIsTwoComponentsEdgeTouchOne)
{
    std::vector<CRegion> parts;
    // The two squares meet at the point (2, 2) and share no pixel edge. In the second pair column
    // 1 is common to both, so rows 1 and 2 are joined there.
    Rects({CRect(0, 0, 2, 2), CRect(2, 2, 4, 4)}).GetConnectedComponents(parts);
    EXPECT_EQ(parts.size(), 2u);
    parts.clear();
    Rects({CRect(0, 0, 2, 2), CRect(1, 2, 4, 4)}).GetConnectedComponents(parts);
    EXPECT_EQ(parts.size(), 1u);
}

TEST(Region, ComponentsJoinedFromBelowComeOutOnce)
{
    // A U shape: two arms meet only in the bottom row.
    std::vector<CRegion> parts;
    // Read from the top, the arms start as two components, and row 3 shows that they are one. The
    // result must be a single part equal to the whole shape.
    const CRegion u = Rects({CRect(0, 0, 1, 3), CRect(4, 0, 5, 3), CRect(0, 3, 5, 4)});
    u.GetConnectedComponents(parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], u);
}

TEST(Region, BoundlessRectangles)
{
    // INT_MIN and INT_MAX stand for no bound and are also the values that open and close the band
    // list, so a rectangle using them must survive without being mistaken for the frame. Its width
    // does not fit in an int, so edges have to be compared instead of lengths.
    const CRegion r = Rect(INT_MIN, INT_MIN, 5, INT_MAX);
    EXPECT_EQ(r.GetBoundingRect(), CRect(INT_MIN, INT_MIN, 5, INT_MAX));
    EXPECT_TRUE(r.ContainsPoint(-1000000, 2000000000));
    EXPECT_FALSE(r.ContainsPoint(5, 0));
    EXPECT_EQ(RectsOf(r), std::vector<CRect>{CRect(INT_MIN, INT_MIN, 5, INT_MAX)});
}

TEST(Region, Tests)
{
    const CRegion r = Rects({CRect(0, 0, 4, 4), CRect(6, 0, 8, 2)});
    EXPECT_FALSE(r.IsRect());
    EXPECT_TRUE(r.ContainsRect(CRect(1, 1, 3, 3)));
    // This rectangle spans the free columns 4 and 5, so touching both parts is not enough to be
    // contained.
    EXPECT_FALSE(r.ContainsRect(CRect(3, 0, 7, 1)));
    EXPECT_TRUE(r.IntersectsRect(CRect(3, 3, 9, 9)));
    // Exactly the gap between the parts: it touches both edges but shares no pixel.
    EXPECT_FALSE(r.IntersectsRect(CRect(4, 0, 6, 4)));
    EXPECT_TRUE(r.ContainsRegion(Rect(6, 1, 7, 2)));
    // Row 4 is the exclusive bottom of the larger part, so a region starting there does not
    // overlap it.
    EXPECT_FALSE(r.IntersectsRegion(Rect(0, 4, 10, 9)));
}

TEST(Region, RowLineIsCutToTheLineColumns)
{
    // Line columns run from 0 to kMaxRLEWidth. The first stroke is cut on the left, the second on
    // the right, and the third lies wholly beyond the limit and is dropped.
    CRegion r = Rects({CRect(-5, 0, 3, 4), CRect(7, 0, 40000, 4), CRect(50000, 0, 60000, 4)});
    int bandEnd = 0;
    const TRLEWord* line = r.GetRowRLE(2, &bandEnd);
    // The end is the first row for which the line no longer holds, so a caller can reuse one line
    // for the whole band. Below the region the empty line holds to INT_MAX.
    EXPECT_EQ(bandEnd, 4);
    EXPECT_EQ(line[0], MakeStroke(0, 3));
    EXPECT_EQ(line[1], MakeStroke(7, kMaxRLEWidth));
    EXPECT_EQ(line[2], kRLETerminator);
    EXPECT_EQ(r.GetRowRLE(10, &bandEnd)[0], kRLETerminator);
    EXPECT_EQ(bandEnd, INT_MAX);
}

TEST(Region, BridgedOutlineIsChained)
{
    struct Case {
        std::vector<CRect> rects;
    };
    const Case cases[] = {
        {{CRect(0, 0, 4, 2), CRect(2, 5, 8, 6)}},   // overlapping columns, a gap
        {{CRect(0, 0, 4, 2), CRect(4, 5, 8, 6)}},   // touching columns, a gap
        {{CRect(0, 0, 2, 2), CRect(6, 5, 8, 9)}},   // apart, a gap
        {{CRect(0, 0, 2, 1), CRect(6, 1, 8, 9)}},   // apart, one row high above
        {{CRect(6, 0, 9, 4), CRect(0, 4, 2, 9)}},   // apart, taller above, to the left
        {{CRect(0, 0, 3, 2), CRect(5, 2, 9, 3), CRect(0, 7, 1, 8)}},
    };
    for (const Case& c : cases) {
        const CRegion r = Rects(c.rects);
        std::vector<CRect> outline;
        // The outline may add area to bridge gaps, so it is tested for two things: that it is
        // chained, and that it still covers the region. A chain alone could leave parts out.
        r.GetConnectedBandRects(outline);
        EXPECT_TRUE(CRegion::AreBandRectsChained(outline));
        // The outline covers the band rectangles.
        std::vector<CRect> bands;
        r.GetBandRects(bands);
        EXPECT_TRUE(Rects(outline).ContainsRegion(Rects(bands)));
    }
    EXPECT_TRUE(CRegion::AreBandRectsChained({CRect(0, 0, 1, 1)}));
    // A lone rectangle counts as chained. Two that are apart in both directions do not, which
    // shows that the predicate can fail.
    EXPECT_FALSE(CRegion::AreBandRectsChained({CRect(0, 0, 2, 2), CRect(3, 3, 4, 4)}));
}

// ---- against a pixel grid ---------------------------------------------------

constexpr int kLow = -16;
// The random rectangles lie within 0 to 64. The range leaves room for doubling, which reaches 128,
// and for moving by up to 5 or growing by up to 3 beyond either edge.
constexpr int kHigh = 144;
constexpr int kSide = kHigh - kLow;

// A reference picture with one char per pixel, row by row. Reading through a const grid gives 0
// outside the range, while the non-const access has no range check and needs coordinates within
// it. Cells must be exactly 0 or 1, since equality compares the raw values.
struct CGrid {
    std::vector<char> cells = std::vector<char>(kSide * kSide, 0);
    char& at(int x, int y) { return cells[(y - kLow) * kSide + (x - kLow)]; }
    char at(int x, int y) const
    {
        if (x < kLow || x >= kHigh || y < kLow || y >= kHigh)
            return 0;
        return cells[(y - kLow) * kSide + (x - kLow)];
    }
    friend bool operator==(const CGrid&, const CGrid&) = default;
};

CGrid GridOf(const CRegion& r)
{
    CGrid g;
    for (const CRect& rect : RectsOf(r)) {
        // Pixels outside the grid could not be represented, so a rectangle that leaves it is
        // reported as a failure here.
        EXPECT_TRUE(rect.left >= kLow && rect.right <= kHigh && rect.top >= kLow && rect.bottom <= kHigh);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                g.at(x, y) = 1;
    }
    return g;
}

// The canonical region of a grid, one rectangle per row run.
CRegion RegionOf(const CGrid& g)
{
    std::vector<CRect> rects;
    for (int y = kLow; y < kHigh; ++y)
        for (int x = kLow; x < kHigh; ++x)
            if (g.at(x, y)) {
                // Takes the whole run from x. Pixel end is clear or past the grid, so continuing
                // after it skips nothing.
                int end = x;
                while (end < kHigh && g.at(end, y))
                    ++end;
                rects.emplace_back(x, y, end, y + 1);
                x = end;
            }
    return Rects(rects);
}

// Builds a grid by asking a predicate for each pixel. The tests state an operation as the source
// pixel that a result pixel comes from.
CGrid Map(const std::function<bool(int, int)>& inside)
{
    CGrid g;
    for (int y = kLow; y < kHigh; ++y)
        for (int x = kLow; x < kHigh; ++x)
            g.at(x, y) = inside(x, y);
    return g;
}

// Each pixel that any (all) pixels of the box around it hold.
CGrid Box(const CGrid& g, int dx, int dy, bool all)
{
    // The search stops at the first pixel that differs from all. For growing, all is false and one
    // set pixel makes the result true. For shrinking, all is true and one clear pixel makes it
    // false. Pixels outside the grid read as clear.
    return Map([&](int x, int y) {
        for (int v = -dy; v <= dy; ++v)
            for (int u = -dx; u <= dx; ++u)
                if (bool(g.at(x + u, y + v)) != all)
                    return !all;
        return all;
    });
}

// Flood fill with an explicit stack over the four edge neighbours, so pixels that meet at a corner
// stay in separate parts, as the regions require.
std::vector<CGrid> Components(const CGrid& g)
{
    CGrid seen;
    std::vector<CGrid> out;
    for (int y = kLow; y < kHigh; ++y)
        for (int x = kLow; x < kHigh; ++x) {
            if (!g.at(x, y) || seen.at(x, y))
                continue;
            CGrid part;
            std::vector<std::pair<int, int>> todo{{x, y}};
            // Pixels are marked when pushed, not when popped, so none enters the stack twice.
            seen.at(x, y) = 1;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                part.at(px, py) = 1;
                const std::pair<int, int> next[] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                // The const g must be asked first: it answers 0 outside the range, and that keeps
                // the unchecked access to seen within it.
                for (auto [nx, ny] : next)
                    if (g.at(nx, ny) && !seen.at(nx, ny)) {
                        seen.at(nx, ny) = 1;
                        todo.push_back({nx, ny});
                    }
            }
            out.push_back(part);
        }
    return out;
}

std::vector<CRect> RandomRects(std::mt19937& rng)
{
    // A count of zero gives an empty region. A coordinate may be 64, and cutting at 64 then leaves
    // a rectangle without width or height, so empty input is covered as well.
    std::uniform_int_distribution<int> count(0, 20), coord(0, 64), size(1, 20);
    std::vector<CRect> rects(count(rng));
    for (CRect& r : rects) {
        const int x = coord(rng), y = coord(rng);
        r = CRect(x, y, std::min(64, x + size(rng)), std::min(64, y + size(rng)));
    }
    return rects;
}

// The result must match the grid and be in the canonical form of its set.
void ExpectGrid(const CRegion& r, const CGrid& expected, const char* what)
{
    // The pixel comparison alone would accept a result with needlessly split bands or strokes. The
    // second comparison, with a region built afresh from the grid, catches those.
    SCOPED_TRACE(what);
    EXPECT_TRUE(GridOf(r) == expected);
    EXPECT_EQ(r, RegionOf(expected));
}

TEST(RegionProperty, AgreesWithAPixelGrid)
{
    // A fixed seed keeps the rounds the same, so the round number in a failure is enough to find
    // the case.
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> shift(-5, 5), amount(-3, 3), coord(-2, 66);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::vector<CRect> ra = RandomRects(rng), rb = RandomRects(rng);
        const CRegion a = Rects(ra), b = Rects(rb);
        // These grids are read from the regions themselves. The check of a right below tests it
        // against the raw rectangles, and the later comparisons rest on that.
        const CGrid ga = GridOf(a), gb = GridOf(b);
        ExpectGrid(a, Map([&](int x, int y) {
                       for (const CRect& r : ra)
                           if (r.PtInRect({x, y}))
                               return true;
                       return false;
                   }),
                   "union of rectangles");

        // Pairs each band operation with its truth function for one pixel.
        const struct {
            Rgn::TBandOperation op;
            bool (*f)(bool, bool);
            const char* name;
        } ops[] = {
            {Rgn::boUnion, [](bool p, bool q) { return p || q; }, "union"},
            {Rgn::boIntersection, [](bool p, bool q) { return p && q; }, "intersection"},
            {Rgn::boDifference, [](bool p, bool q) { return p && !q; }, "difference"},
            {Rgn::boXor, [](bool p, bool q) { return p != q; }, "xor"},
        };
        for (const auto& op : ops) {
            // Combine changes its object, so each operation starts from a fresh copy of a.
            CRegion r = a;
            r.Combine(b, op.op);
            ExpectGrid(r, Map([&](int x, int y) { return op.f(ga.at(x, y), gb.at(x, y)); }), op.name);
        }

        // Adding the rectangles one by one must reach the same form as uniting with all of them at
        // once.
        CRegion added = a;
        for (const CRect& r : rb)
            added.AddRect(r);
        ExpectGrid(added, Map([&](int x, int y) { return ga.at(x, y) || gb.at(x, y); }), "AddRect");

        const int dx = shift(rng), dy = shift(rng);
        CRegion moved = a;
        moved.Offset(dx, dy);
        ExpectGrid(moved, Map([&](int x, int y) { return ga.at(x - dx, y - dy); }), "offset");

        CRegion doubled = a;
        doubled.Double();
        // The shift rounds down for negative numbers too: -1 >> 1 is -1, whereas -1 / 2 is 0 and
        // would wrongly copy column 0 into column -1.
        ExpectGrid(doubled, Map([&](int x, int y) { return ga.at(x >> 1, y >> 1); }), "double");

        CRegion transposed = a;
        transposed.Transpose();
        ExpectGrid(transposed, Map([&](int x, int y) { return ga.at(y, x); }), "transpose");

        const int ix = amount(rng), iy = amount(rng);
        CRegion wide = a;
        wide.InflateX(ix);
        // A negative amount keeps a pixel when its whole box is set, and a positive one when any
        // pixel in the box is. Zero gives a box of one pixel and changes nothing.
        ExpectGrid(wide, Box(ga, std::abs(ix), 0, ix < 0), "InflateX");
        CRegion tall = a;
        tall.InflateY(iy);
        ExpectGrid(tall, Box(ga, 0, std::abs(iy), iy < 0), "InflateY");
        // Box either grows or shrinks in both directions, so the combined call is compared when
        // the signs agree, with zero counted as growing.
        if ((ix < 0) == (iy < 0)) {
            CRegion both = a;
            both.Inflate(ix, iy);
            ExpectGrid(both, Box(ga, std::abs(ix), std::abs(iy), ix < 0 || iy < 0), "Inflate");
        }

        CRegion outer = a;
        outer.HalveVertically(Rgn::boUnion, Rgn::shOuter);
        // Result pixel x covers source columns 2x and 2x + 1. For large x these lie outside the
        // grid and read as 0.
        ExpectGrid(outer, Map([&](int x, int y) {
                       return ga.at(2 * x, 2 * y) || ga.at(2 * x + 1, 2 * y) || ga.at(2 * x, 2 * y + 1) ||
                              ga.at(2 * x + 1, 2 * y + 1);
                   }),
                   "outer halving");
        CRegion inner = a;
        inner.HalveVertically(Rgn::boIntersection, Rgn::shInner);
        ExpectGrid(inner, Map([&](int x, int y) {
                       return ga.at(2 * x, 2 * y) && ga.at(2 * x + 1, 2 * y) && ga.at(2 * x, 2 * y + 1) &&
                              ga.at(2 * x + 1, 2 * y + 1);
                   }),
                   "inner halving");

        std::vector<CRegion> parts;
        a.GetConnectedComponents(parts);
        // The order of the parts is left open: their number must match, and each part is looked up
        // among the expected ones.
        std::vector<CGrid> expected = Components(ga);
        ASSERT_EQ(parts.size(), expected.size());
        for (const CRegion& part : parts) {
            const CGrid g = GridOf(part);
            EXPECT_EQ(part, RegionOf(g));
            EXPECT_NE(std::find(expected.begin(), expected.end(), g), expected.end());
        }

        for (int k = 0; k < 20; ++k) {
            // The points reach 2 beyond the area of the rectangles, so misses outside the region
            // are tried too.
            const int x = coord(rng), y = coord(rng);
            EXPECT_EQ(a.ContainsPoint(x, y), bool(ga.at(x, y)));
        }
    }
}

// ---- archive ---------------------------------------------------------------

std::vector<uint8_t> Stored(CRegion& r)
{
    NObj::CMemoryFile file;
    {
        // The archive is closed and destroyed before the bytes are taken, so anything it still
        // buffers is in the file by then.
        NObj::CArchive archive(&file, NObj::CArchive::store);
        r.Serialize(archive);
        archive.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
}

void Load(CRegion& r, const std::vector<uint8_t>& bytes)
{
    NObj::CMemoryFile file;
    file.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end, so without this the load would find no bytes.
    file.Seek(0, NObj::CBaseFile::begin);
    NObj::CArchive archive(&file, NObj::CArchive::load);
    r.Serialize(archive);
}

// Builds the stored form by hand: a count, then the values, each as 4 bytes with the lowest first.
// Negative values go through uint32_t, so -1 becomes four 0xFF bytes.
std::vector<uint8_t> Record(int32_t count, const std::vector<int32_t>& values)
{
    std::vector<uint8_t> b;
    auto put = [&b](int32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * k)));
    };
    put(count);
    for (int32_t v : values)
        put(v);
    return b;
}

TEST(RegionArchive, RoundTrip)
{
    CRegion r = Rects({CRect(0, 0, 4, 4), CRect(6, 2, 8, 9), CRect(INT_MIN, 20, 3, INT_MAX)});
    const std::vector<uint8_t> bytes = Stored(r);
    // A 4-byte count and four 4-byte edges per rectangle. The number is that of the rectangles
    // GetRects returns, which need not be the three given above.
    EXPECT_EQ(bytes.size(), 4u + 16u * RectsOf(r).size());
    // Starts with other contents, so the comparison also shows that loading replaces them instead
    // of adding to them.
    CRegion back = Rect(1, 1, 2, 2);
    Load(back, bytes);
    EXPECT_EQ(back, r);
    CRegion one = Rect(1, 2, 3, 4);
    // Fixes the byte layout independently of the loading code: left, top, right, bottom.
    EXPECT_EQ(Stored(one), Record(1, {1, 2, 3, 4}));
}

TEST(RegionArchive, DamageIsRefused)
{
    // The inverted cases have their right or bottom edge before the left or top one. The large
    // count claims 2147483647 rectangles where 16 bytes follow, and the truncated record ends
    // after the first value of its second rectangle.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"negative count", Record(-1, {})},
        {"inverted rectangle", Record(1, {5, 5, 4, 6})},
        {"inverted rows", Record(1, {0, 5, 4, 4})},
        {"count beyond the bytes", Record(0x7FFFFFFF, {0, 0, 1, 1})},
        {"truncated", Record(2, {0, 0, 1, 1, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRegion r;
        auto e = Caught<CCheckException>([&] { Load(r, c.bytes); });
        // Stops here if nothing was thrown, as the next line reads through e. That line compares
        // addresses, so it must be this very message object and not one with equal text.
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &NObj::ERR_BAD_ARCHIVE);
    }
}

} // namespace
