// The transformation value against pixels turned and mirrored by hand, in the
// order in which pumps carry a value out: rotation, mirror, inversion.

#include "ImageTransformation.h"

#include "Reports.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using NObj::CInternalError;
using NObj::Testing::Caught;

namespace {

// Pixels by rows; an inverted pixel is the negative of the value.
struct CGrid {
    int width;
    int height;
    std::vector<int> pixels;
    // Rows lie one after another, so the index is y * width + x: in a grid 3 wide, At(2, 1) reads
    // pixels[5]. Nothing checks the range, so callers must keep x and y inside the grid.
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    friend bool operator==(const CGrid&, const CGrid&) = default;
};

// Calls pixel(x, y) for the coordinates of the result, not of the source, row by row. The turning
// helpers therefore say for each target pixel where it comes from.
template <class F>
CGrid Make(int width, int height, F pixel)
{
    CGrid g{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.pixels.push_back(pixel(x, y));
    return g;
}

// Independent model of a rotation, written without the class under test. With kGrid (1 2 3 / 4 5
// 6), a right turn gives 4 1 / 5 2 / 6 3 and a left turn gives 3 6 / 2 5 / 1 4; quarter turns swap
// width and height.
CGrid Rotated(const CGrid& g, int code)
{
    switch (code) {
    case irRight: // the first line is the left column read upwards
        return Make(g.height, g.width, [&](int x, int y) { return g.At(y, g.height - 1 - x); });
    case irLeft: // the first line is the right column read downwards
        return Make(g.height, g.width, [&](int x, int y) { return g.At(g.width - 1 - y, x); });
    case irUpsideDown:
        return Make(g.width, g.height, [&](int x, int y) { return g.At(g.width - 1 - x, g.height - 1 - y); });
    // Takes in irNone and also codes that are no rotation, so the model itself never reports a bad
    // code.
    default:
        return g;
    }
}

CGrid Mirrored(const CGrid& g)
{
    return Make(g.width, g.height, [&](int x, int y) { return g.At(g.width - 1 - x, y); });
}

CGrid Inverted(const CGrid& g)
{
    return Make(g.width, g.height, [&](int x, int y) { return -g.At(x, y); });
}

// The rotation must come before the mirror, because the two do not commute. From 1 2 3 / 4 5 6,
// right and then mirror gives 1 4 / 2 5 / 3 6, while mirror and then right gives 6 3 / 5 2 / 4 1.
// Inversion changes values and not places, so its position does not affect the result.
CGrid Apply(const CImageTransformation& t, CGrid g)
{
    g = Rotated(g, t.Rotation);
    if (t.IsMirrored)
        g = Mirrored(g);
    if (t.IsInverted)
        g = Inverted(g);
    return g;
}

// The pixels are 1 2 3 / 4 5 6. Unequal sides, distinct values and no zero make the 16
// transformations give 16 different pictures, so a wrong result cannot match by symmetry.
const CGrid kGrid = Make(3, 2, [](int x, int y) { return 1 + x + 3 * y; });

// The whole value space: 4 rotations times 2 mirror states times 2 inversion states, 16 values.
std::vector<CImageTransformation> AllValues()
{
    std::vector<CImageTransformation> all;
    for (int r = 0; r < 4; ++r)
        for (bool m : {false, true})
            for (bool i : {false, true})
                all.emplace_back(r, m, i);
    return all;
}

std::string Name(const CImageTransformation& t)
{
    return "(" + std::to_string(t.Rotation) + (t.IsMirrored ? ", mirrored" : "") + (t.IsInverted ? ", inverted" : "") +
           ")";
}

// Changing the value and then applying it must give the same picture as applying the old value and
// then changing the pixels by hand.
TEST(ImageTransformation, OperationsAgreeWithThePixels)
{
    for (const CImageTransformation& v : AllValues()) {
        const CGrid done = Apply(v, kGrid);
        for (int code = 0; code < 4; ++code) {
            CImageTransformation rotated = v;
            rotated.Rotate(code);
            EXPECT_EQ(Apply(rotated, kGrid), Rotated(done, code)) << Name(v) << " rotated by " << code;
        }
        CImageTransformation mirrored = v;
        mirrored.Mirror();
        EXPECT_EQ(Apply(mirrored, kGrid), Mirrored(done)) << Name(v);
        CImageTransformation inverted = v;
        inverted.Invert();
        EXPECT_EQ(Apply(inverted, kGrid), Inverted(done)) << Name(v);
        // All 256 ordered pairs are tried: v.Append(w) means v first and w after it.
        for (const CImageTransformation& w : AllValues()) {
            CImageTransformation appended = v;
            appended.Append(w);
            EXPECT_EQ(Apply(appended, kGrid), Apply(w, done)) << Name(v) << " then " << Name(w);
        }
        EXPECT_EQ(Apply(v.Inverse(), done), kGrid) << Name(v);
        // Compares the values themselves, not pictures.
        EXPECT_EQ(v.Inverse().Inverse(), v) << Name(v);
    }
}

TEST(ImageTransformation, TiffOrientationsComeUpright)
{
    // Row 0 and column 0 of the stored page, by the TIFF definition.
    enum TEdge { top, bottom, left, right };
    struct COrientation {
        int value;
        TEdge row0;
        TEdge column0;
    };
    const COrientation orientations[] = {{1, top, left},    {2, top, right},   {3, bottom, right}, {4, bottom, left},
                                         {5, left, top},    {6, right, top},   {7, right, bottom}, {8, left, bottom}};
    for (const COrientation& o : orientations) {
        // For orientations 5 to 8 a stored row runs along a column of the upright page, so the
        // stored size is 2 by 3 instead of 3 by 2.
        const bool rowsAreColumns = o.row0 == left || o.row0 == right;
        const int width = rowsAreColumns ? kGrid.height : kGrid.width;
        const int height = rowsAreColumns ? kGrid.width : kGrid.height;
        // Finds the upright pixel for stored column c and row r; an index counted from the bottom
        // or right edge runs backwards. For orientation 6, stored (0, 0) is kGrid.At(2, 0) = 3 and
        // stored (1, 0) is kGrid.At(2, 1) = 6, which is the first line of a left turn.
        const CGrid stored = Make(width, height, [&](int c, int r) {
            const auto along = [](TEdge edge, int i, int n) { return edge == bottom || edge == right ? n - 1 - i : i; };
            return rowsAreColumns ? kGrid.At(along(o.row0, r, kGrid.width), along(o.column0, c, kGrid.height))
                                  : kGrid.At(along(o.column0, c, kGrid.width), along(o.row0, r, kGrid.height));
        });
        // The mapping leads from the upright page to the stored one; its inverse brings a stored
        // page upright.
        const CImageTransformation mapped = TiffOrientationTransformation(o.value);
        EXPECT_FALSE(mapped.IsInverted);
        EXPECT_EQ(Apply(mapped, kGrid), stored) << o.value;
        EXPECT_EQ(Apply(mapped.Inverse(), stored), kGrid) << o.value;
    }
    for (int other : {0, 9, -1})
        EXPECT_TRUE(TiffOrientationTransformation(other).IsIdentity()) << other;
}

TEST(ImageTransformation, EdgeCases)
{
    struct CCase {
        const char* name;
        CImageTransformation start;
        // A plain function pointer, so the lambdas in the table cannot capture and work only on
        // their argument.
        void (*change)(CImageTransformation&);
        CImageTransformation expected;
    };
    // Expected values are written out as fields. In RotateBehindTheMirror the value keeps its
    // rotation before its mirror, so a right turn added after a mirror is stored as a left turn:
    // both ways give 6 3 / 5 2 / 4 1 from kGrid. For the same reason a mirrored right turn is its
    // own inverse.
    const CCase cases[] = {
        {"RightFourTimes", {}, [](CImageTransformation& t) { for (int i = 0; i < 4; ++i) t.Rotate(irRight); }, {}},
        {"UpsideDownTwice", {}, [](CImageTransformation& t) { t.Rotate(irUpsideDown), t.Rotate(irUpsideDown); }, {}},
        {"MirrorTwice", {irLeft, true, false}, [](CImageTransformation& t) { t.Mirror(), t.Mirror(); }, {irLeft, true, false}},
        {"InvertTwice", {irRight, false, true}, [](CImageTransformation& t) { t.Invert(), t.Invert(); }, {irRight, false, true}},
        {"MirrorUpsideDown", {irUpsideDown, false, false}, [](CImageTransformation& t) { t.Mirror(); }, {irUpsideDown, true, false}},
        {"MirrorRight", {irRight, false, false}, [](CImageTransformation& t) { t.Mirror(); }, {irRight, true, false}},
        {"RotateBehindTheMirror", {irNone, true, false}, [](CImageTransformation& t) { t.Rotate(irRight); }, {irLeft, true, false}},
        {"InverseOfRight", {irRight, false, false}, [](CImageTransformation& t) { t = t.Inverse(); }, {irLeft, false, false}},
        {"InverseOfMirroredRight", {irRight, true, false}, [](CImageTransformation& t) { t = t.Inverse(); }, {irRight, true, false}},
        {"InverseOfInvertedUpsideDown", {irUpsideDown, false, true}, [](CImageTransformation& t) { t = t.Inverse(); }, {irUpsideDown, false, true}},
        {"AppendIdentity", {irLeft, true, true}, [](CImageTransformation& t) { t.Append({}); }, {irLeft, true, true}},
        {"AppendMirroredLeft", {}, [](CImageTransformation& t) { t.Append({irLeft, true, false}); }, {irLeft, true, false}},
        {"InverseOfOrientation6", TiffOrientationTransformation(6), [](CImageTransformation& t) { t = t.Inverse(); }, {irRight, false, false}},
    };
    for (const CCase& c : cases) {
        CImageTransformation t = c.start;
        c.change(t);
        EXPECT_EQ(t, c.expected) << c.name << ": got " << Name(t);
    }
}

TEST(ImageTransformation, InvalidRotations)
{
    CImageTransformation t;
    EXPECT_TRUE(Caught<CInternalError>([&] { t.Rotate(4); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { t.Rotate(-1); }));
    // A refused code leaves the value as it was.
    EXPECT_EQ(t, CImageTransformation());
    // The constructor accepts a rotation outside 0 to 3; the error comes only when an operation
    // has to compose it.
    CImageTransformation broken(7, false, false);
    broken.Rotate(irNone); // nothing to compose
    EXPECT_EQ(broken.Rotation, 7);
    EXPECT_TRUE(Caught<CInternalError>([&] { broken.Rotate(irRight); }));
    // Unlike a bad argument, a bad stored rotation does not survive the failed call: it is reset
    // to irNone before the exception reaches the caller.
    EXPECT_EQ(broken.Rotation, irNone);
    EXPECT_TRUE(Caught<CInternalError>([] { CImageTransformation(5, false, false).Inverse(); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CImageTransformation(5, true, false).Mirror(); }));
}

} // namespace
