/*
 * Keeps a region in two arrays: bands sorted by row, and a stroke array in which each band but the
 * closing one owns its strokes plus one terminator. Operations that reshape the set read the old
 * arrays while CBuilder collects new bands from top to bottom, and its Finish swaps the result in;
 * mapCoordinates alone edits entries in place. Work that does not fit row order takes a detour
 * through GetRects, changed rectangles and SetRects, whose sweep restores the canonical form.
 * Equality, emptiness, bounds and the rectangle test read their answers straight from that form. A
 * cached run-length line of one band is dropped whenever the arrays change, except in Assign,
 * which copies it along with them.
 */
#include "Region.h"

#include "Archive.h"
#include "ERRORS.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Rgn {

namespace {

using CStroke = CRegion::CStroke;

// Its x1 lies above its x2, so no real stroke compares equal to it; loops over the whole stroke
// array use that to skip it.
constexpr CStroke kTerminator{INT_MAX, INT_MIN};

int Clamp(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// C++ division truncates towards zero, so a negative inexact quotient is one too high: for -3 / 2
// the quotient is -1 with a remainder, and the result becomes -2. Halving and scaling thus round
// the same way on both sides of zero.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Negating twice turns rounding down into rounding up: CeilDiv(3, 2) is -FloorDiv(-3, 2) = -(-2) =
// 2.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

// A point in neither operand is outside for all four operations. Operate relies on this: past the
// last edge the result is always outside, so an open stroke gets closed.
bool Inside(TBandOperation op, bool a, bool b)
{
    switch (op) {
    case boUnion:
        return a || b;
    case boIntersection:
        return a && b;
    case boDifference:
        return a && !b;
    case boXor:
        return a != b;
    }
    return false;
}

// The band operation on two ordered stroke lists, as one sweep over their
// edges: touching results come out joined.
void Operate(const CStroke* a, int na, const CStroke* b, int nb, TBandOperation op, std::vector<CStroke>& out)
{
    // The output is cleared before the inputs are read, so out must not be the vector that a or b
    // points into.
    out.clear();
    // Edge k of a list is the start of stroke k / 2 when k is even and its end when k is odd. The
    // number of edges passed is therefore odd exactly while the sweep is inside a stroke.
    auto edge = [](const CStroke* s, int k) -> int64_t { return (k & 1) ? s[k >> 1].x2 : s[k >> 1].x1; };
    int i = 0;
    int j = 0;
    bool in = false;
    int64_t start = 0;
    while (i < 2 * na || j < 2 * nb) {
        // An exhausted list reports INT64_MAX, which no int coordinate reaches, so the other list
        // decides x. At least one index moves on in every round.
        const int64_t x = std::min(i < 2 * na ? edge(a, i) : INT64_MAX, j < 2 * nb ? edge(b, j) : INT64_MAX);
        // All edges at x are consumed in both lists before the state is tested. For the union of
        // [0, 5) and [5, 8) the first list ends and the second begins at 5, the state stays
        // inside, and one stroke [0, 8) comes out.
        while (i < 2 * na && edge(a, i) == x)
            ++i;
        while (j < 2 * nb && edge(b, j) == x)
            ++j;
        const bool now = Inside(op, (i & 1) != 0, (j & 1) != 0);
        if (now && !in)
            start = x;
        else if (!now && in)
            out.push_back({static_cast<int>(start), static_cast<int>(x)});
        in = now;
    }
}

// Appends a stroke, joining it to the last one when they overlap or touch.
void AppendJoined(std::vector<CStroke>& out, int64_t x1, int64_t x2)
{
    // A stroke that shrank to nothing or turned inside out is dropped here, which is how inner
    // halving and negative inflation remove narrow strokes.
    if (x1 >= x2)
        return;
    // Looking at the last stroke alone is enough because callers add strokes in order of x1. The
    // maximum keeps a long stroke from being cut by a shorter one inside it: [0, 9) followed by
    // [2, 4) stays [0, 9).
    if (!out.empty() && out.back().x2 >= x1)
        out.back().x2 = std::max(out.back().x2, Clamp(x2));
    else
        out.push_back({Clamp(x1), Clamp(x2)});
}

// Outer rounding widens and inner rounding narrows: [3, 8) becomes [1, 4) or [2, 4), while [3, 4)
// becomes [1, 2) or vanishes. Strokes that were apart can meet, as [0, 3) and [4, 6) do in outer
// mode, giving [0, 2) and [2, 3), so the results go through AppendJoined.
void HalveStrokes(const CStroke* s, int n, TStrokeHalving halving, std::vector<CStroke>& out)
{
    out.clear();
    for (int k = 0; k < n; ++k) {
        if (halving == shOuter)
            AppendJoined(out, FloorDiv(s[k].x1, 2), CeilDiv(s[k].x2, 2));
        else
            AppendJoined(out, CeilDiv(s[k].x1, 2), FloorDiv(s[k].x2, 2));
    }
}

} // namespace

// Collects bands top to bottom in the canonical form: a band like the one
// before it is not written, and one at the same row replaces it.
class CRegion::CBuilder {
public:
    // Rows must arrive in non-decreasing order. The strokes are copied from s, which must not
    // point into the builder's own array, since that array may grow or shrink here.
    void Band(int y, const CStroke* s, int n)
    {
        if (y == INT_MAX)
            return; // the closing band, written by Finish
        if (!m_bands.empty() && m_bands.back().y >= y) {
            NOBJ_ASSERT(m_bands.back().y == y);
            // Cutting back to the replaced band's first stroke removes its strokes and its
            // terminator. The new strokes are then compared with the band before it, so a
            // replacement can also merge away.
            m_strokes.resize(m_bands.back().firstStroke);
            m_bands.pop_back();
        }
        // The first band has to start at INT_MIN, or bandOf would find no band for the rows above
        // the first one given.
        if (m_bands.empty() && y != INT_MIN)
            Band(INT_MIN, nullptr, 0);
        if (!m_bands.empty()) {
            const int first = m_bands.back().firstStroke;
            const int count = static_cast<int>(m_strokes.size()) - 1 - first;
            if (count == n && std::equal(s, s + n, m_strokes.begin() + first))
                return;
        }
        m_bands.push_back({y, static_cast<int>(m_strokes.size())});
        m_strokes.insert(m_strokes.end(), s, s + n);
        m_strokes.push_back(kTerminator);
    }
    void Band(int y, const std::vector<CStroke>& s) { Band(y, s.data(), static_cast<int>(s.size())); }

    // Until the swap the region still holds its old arrays, which lets the transforms read from
    // the region they are rebuilding. Afterwards the builder holds those old arrays, so it serves
    // for one region only.
    void Finish(CRegion& region)
    {
        if (m_bands.empty())
            Band(INT_MIN, nullptr, 0);
        // The closing band owns no terminator; its firstStroke is the length of the stroke array,
        // which gives strokeCount of the last real band its upper end.
        m_bands.push_back({INT_MAX, static_cast<int>(m_strokes.size())});
        region.m_bands.swap(m_bands);
        region.m_strokes.swap(m_strokes);
        region.clearCache();
    }

private:
    std::vector<CBand> m_bands;
    std::vector<CStroke> m_strokes;
};

// ---- construction ----------------------------------------------------------

CRegion::CRegion()
{
    SetEmpty();
}

// The cache members keep their defaults, band -1 and an empty line, so the first GetRowRLE on the
// copy builds its own line.
CRegion::CRegion(const CRegion& other) : m_bands(other.m_bands), m_strokes(other.m_strokes) {}

CRegion& CRegion::operator=(const CRegion& other)
{
    if (this != &other) {
        m_bands = other.m_bands;
        m_strokes = other.m_strokes;
        clearCache();
    }
    return *this;
}

void CRegion::Assign(const CRegion& other)
{
    if (this == &other)
        return;
    m_bands = other.m_bands;
    m_strokes = other.m_strokes;
    // The cached band index stays meaningful because the bands it refers to are copied unchanged.
    m_cachedBand = other.m_cachedBand;
    m_rowLine = other.m_rowLine;
}

// The cache is keyed by band index alone, so it must be dropped whenever bands or strokes change,
// even if the number of bands stays the same.
void CRegion::clearCache()
{
    m_cachedBand = -1;
    m_rowLine.clear();
}

// The difference of the two offsets includes the band's terminator, hence the minus one. The
// closing band is not a valid argument, as there is no band after it.
int CRegion::strokeCount(int band) const
{
    return m_bands[band + 1].firstStroke - m_bands[band].firstStroke - 1;
}

// The search finds the first band below the row and steps back one. The first band at INT_MIN
// keeps the result from going below 0; row INT_MAX yields the closing band, which has no strokes
// to read.
int CRegion::bandOf(int y) const
{
    const auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                                     [](int row, const CBand& b) { return row < b.y; });
    return static_cast<int>(it - m_bands.begin()) - 1;
}

// ---- building --------------------------------------------------------------

void CRegion::SetEmpty()
{
    CBuilder().Finish(*this);
}

// Rows 10 to 20 give four bands: an empty one at INT_MIN added by the builder, the stroke at 10,
// an empty one at 20 that ends it, and the closing one.
void CRegion::SetRect(const CRect& rect)
{
    CBuilder b;
    if (!rect.IsRectEmpty()) {
        const CStroke s{rect.left, rect.right};
        b.Band(rect.top, &s, 1);
        b.Band(rect.bottom, nullptr, 0);
    }
    b.Finish(*this);
}

// The rectangles may overlap, touch and come in any order; the result is their union.
void CRegion::SetRects(const std::vector<CRect>& rects)
{
    std::vector<CRect> sorted;
    std::vector<int> rows;
    for (const CRect& r : rects) {
        if (r.IsRectEmpty())
            continue;
        sorted.push_back(r);
        rows.push_back(r.top);
        rows.push_back(r.bottom);
    }
    std::sort(sorted.begin(), sorted.end(), [](const CRect& a, const CRect& b) { return a.top < b.top; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // A sweep down the rows where rectangles start or end; the active ones
    // stay ordered by left.
    CBuilder b;
    std::vector<CRect> active;
    std::vector<CStroke> strokes;
    std::size_t next = 0;
    // The set of active rectangles can only change at a collected row, so one band describes all
    // rows up to the next. At the last row every rectangle has ended and the band comes out empty,
    // closing the shape.
    for (int y : rows) {
        // Bottoms are exclusive, so a rectangle ending at y is removed before those starting at y
        // enter. The removal keeps the order of the rest.
        std::erase_if(active, [y](const CRect& r) { return r.bottom <= y; });
        for (; next < sorted.size() && sorted[next].top == y; ++next) {
            // Keeping the active list ordered by left is what lets AppendJoined merge overlaps in
            // one pass: [0, 6) and [4, 9) become [0, 9).
            const auto at = std::upper_bound(active.begin(), active.end(), sorted[next],
                                             [](const CRect& a, const CRect& r) { return a.left < r.left; });
            active.insert(at, sorted[next]);
        }
        strokes.clear();
        for (const CRect& r : active)
            AppendJoined(strokes, r.left, r.right);
        b.Band(y, strokes);
    }
    b.Finish(*this);
}

void CRegion::AddRect(const CRect& rect)
{
    CRegion r;
    r.SetRect(rect);
    Combine(r, boUnion);
}

// Walks both band lists together, writing a band wherever either one changes. Since results go to
// the builder, passing the region itself as other works too.
void CRegion::Combine(const CRegion& other, TBandOperation operation)
{
    CBuilder b;
    std::vector<CStroke> s;
    const int lastA = static_cast<int>(m_bands.size()) - 1;
    const int lastB = static_cast<int>(other.m_bands.size()) - 1;
    int i = 0;
    int j = 0;
    while (i < lastA && j < lastB) {
        Operate(strokesOf(i), strokeCount(i), other.strokesOf(j), other.strokeCount(j), operation, s);
        b.Band(std::max(m_bands[i].y, other.m_bands[j].y), s);
        const int nextA = m_bands[i + 1].y;
        const int nextB = other.m_bands[j + 1].y;
        // When both bands end at the same row both indices advance. Both lists end at INT_MAX, so
        // they reach their closing bands in the same step and no rows are left over.
        if (nextA <= nextB)
            ++i;
        if (nextB <= nextA)
            ++j;
    }
    b.Finish(*this);
}

// ---- reading ---------------------------------------------------------------

void CRegion::GetRects(std::vector<CRect>& out) const
{
    for (int i = 0; i + 1 < static_cast<int>(m_bands.size()); ++i) {
        const CStroke* s = strokesOf(i);
        for (int k = 0; k < strokeCount(i); ++k)
            out.emplace_back(s[k].x1, m_bands[i].y, s[k].x2, m_bands[i + 1].y);
    }
}

void CRegion::GetBandRects(std::vector<CRect>& out) const
{
    for (int i = 0; i + 1 < static_cast<int>(m_bands.size()); ++i) {
        const int n = strokeCount(i);
        if (n > 0)
            out.emplace_back(strokesOf(i)[0].x1, m_bands[i].y, strokesOf(i)[n - 1].x2, m_bands[i + 1].y);
    }
}

void CRegion::GetConnectedBandRects(std::vector<CRect>& out) const
{
    std::vector<CRect> rects;
    GetBandRects(rects);
    // The order matters: BridgeBandSides expects each rectangle to begin where the one above ends,
    // which holds only once the empty rows are filled.
    BridgeBandGaps(rects);
    BridgeBandSides(rects);
    out.insert(out.end(), rects.begin(), rects.end());
}

void CRegion::BridgeBandGaps(std::vector<CRect>& rects)
{
    std::vector<CRect> out;
    for (std::size_t k = 0; k < rects.size(); ++k) {
        if (k > 0 && rects[k - 1].bottom < rects[k].top) {
            const CRect& up = rects[k - 1];
            const CRect& down = rects[k];
            // The bridge takes the columns both rectangles share. With [0, 4) above [10, 12) the
            // values are 10 and 4, and swapping them gives the columns between, [4, 10); with [0,
            // 4) above [4, 8) both are 4, and [3, 4) keeps the bridge one pixel wide.
            int left = std::max(up.left, down.left);
            int right = std::min(up.right, down.right);
            if (left > right)
                std::swap(left, right); // no overlap: the columns between them
            else if (left == right)
                --left; // the ranges only touch
            out.emplace_back(left, up.bottom, right, down.top);
        }
        out.push_back(rects[k]);
    }
    rects.swap(out);
}

void CRegion::BridgeBandSides(std::vector<CRect>& rects)
{
    for (std::size_t k = 0; k + 1 < rects.size(); ++k) {
        CRect& up = rects[k];
        const CRect down = rects[k + 1];
        NOBJ_ASSERT(up.bottom == down.top);
        // The two already share a column, so they touch along an edge.
        if (up.right > down.left && down.right > up.left)
            continue;
        const bool downRight = down.left >= up.right;
        // A single row cannot be split, so it is stretched across the lower rectangle: [0, 4)
        // above [10, 12) becomes [0, 12). It only grows, so its contact with the rectangle above
        // it is kept.
        if (up.Height() == 1) {
            (downRight ? up.right : up.left) = downRight ? down.right : down.left;
            continue;
        }
        // The upper rectangle's last row reaches over the lower one.
        const CRect row(downRight ? up.left : down.left, up.bottom - 1, downRight ? down.right : up.right, up.bottom);
        // For [0, 4) on rows 0 to 5 above [10, 12), the upper part keeps rows 0 to 4 and the new
        // piece covers [0, 12) on row 4. The extra step of k passes over that piece, which already
        // meets the lower rectangle.
        up.bottom -= 1;
        rects.insert(rects.begin() + static_cast<std::ptrdiff_t>(k) + 1, row);
        ++k;
    }
}

bool CRegion::AreBandRectsChained(const std::vector<CRect>& rects)
{
    for (std::size_t k = 0; k + 1 < rects.size(); ++k) {
        if (rects[k].bottom != rects[k + 1].top || rects[k].left >= rects[k + 1].right)
            return false;
    }
    return true;
}

bool CRegion::IsEqual(const CRegion& other) const
{
    return m_bands == other.m_bands && m_strokes == other.m_strokes;
}

CRect CRegion::GetBoundingRect() const
{
    if (IsEmpty())
        return CRect();
    int left = INT_MAX;
    int right = INT_MIN;
    for (const CStroke& s : m_strokes) {
        if (s == kTerminator)
            continue;
        left = std::min(left, s.x1);
        right = std::max(right, s.x2);
    }
    const int last = static_cast<int>(m_bands.size()) - 2;
    // Neighbouring bands differ, so if the first band is empty the second has strokes and its row
    // is the top. Likewise an empty last real band starts exactly at the bottom. A first or last
    // band with strokes means the region is unbounded on that side.
    const int top = strokeCount(0) == 0 ? m_bands[1].y : INT_MIN;
    const int bottom = strokeCount(last) == 0 ? m_bands[last].y : INT_MAX;
    return CRect(left, top, right, bottom);
}

bool CRegion::IsRect() const
{
    // Every band but the closing one has one terminator, so the subtraction leaves the real
    // strokes. A plain rectangle has 4 bands and 4 entries: 4 - 3 = 1.
    NOBJ_ASSERT(m_bands.size() >= 2);
    // In the canonical form one stroke in all is one rectangle.
    return m_strokes.size() - (m_bands.size() - 1) <= 1;
}

bool CRegion::ContainsPoint(int x, int y) const
{
    const int band = bandOf(y);
    const CStroke* s = strokesOf(band);
    const CStroke* end = s + strokeCount(band);
    // Finds the first stroke that ends after x, the only one that can hold it. With [2, 5) and [8,
    // 9), x = 5 leads to the second stroke, whose start 8 is past x, so the point is outside.
    const CStroke* it = std::upper_bound(s, end, x, [](int px, const CStroke& st) { return px < st.x2; });
    return it != end && it->x1 <= x;
}

// An empty rectangle becomes the empty region and counts as contained; IntersectsRect answers
// false for it.
bool CRegion::ContainsRect(const CRect& rect) const
{
    CRegion r;
    r.SetRect(rect);
    return ContainsRegion(r);
}

bool CRegion::ContainsRegion(const CRegion& other) const
{
    CRegion rest(other);
    // The other region is contained when taking this one away from it leaves nothing.
    rest.Combine(*this, boDifference);
    return rest.IsEmpty();
}

bool CRegion::IntersectsRect(const CRect& rect) const
{
    CRegion r;
    r.SetRect(rect);
    return IntersectsRegion(r);
}

bool CRegion::IntersectsRegion(const CRegion& other) const
{
    CRegion both(other);
    both.Combine(*this, boIntersection);
    return !both.IsEmpty();
}

// The pointer leads into the cached line and lasts until a call for a row of another band or a
// change of the region. The row must lie below INT_MAX.
const TRLEWord* CRegion::GetRowRLE(int y, int* bandEnd)
{
    const int band = bandOf(y);
    // A built line holds at least its terminator, so an empty vector means that nothing is cached.
    if (band != m_cachedBand || m_rowLine.empty()) {
        m_rowLine.clear();
        const CStroke* s = strokesOf(band);
        for (int k = 0; k < strokeCount(band); ++k) {
            // A stroke [-5, 10) is written as 0 to 10, and one starting at 40000 ends up with x1
            // above x2 and is left out. Cutting before MakeStroke matters because that keeps only
            // 16 bits of each value.
            const int x1 = std::max(s[k].x1, 0);
            const int x2 = std::min(s[k].x2, kMaxRLEWidth);
            if (x1 < x2)
                m_rowLine.push_back(MakeStroke(x1, x2));
        }
        m_rowLine.push_back(kRLETerminator);
        m_cachedBand = band;
    }
    if (bandEnd)
        *bandEnd = m_bands[band + 1].y;
    return m_rowLine.data();
}

// Goes down the bands and gives each stroke the component of the strokes it overlaps in the band
// above, noting when two components turn out to be one. Rectangles are gathered per component and
// merged at the end.
void CRegion::GetConnectedComponents(std::vector<CRegion>& out) const
{
    // A component's rectangles and the component it was joined into.
    struct CRegionCC {
        std::vector<CRect> rects;
        int joinedInto = -1;
    };
    std::vector<CRegionCC> components;
    // Follows the joins to the component that still stands for the group. Joins are made only
    // between two different such components, so the chain has no cycle.
    auto representative = [&components](int c) {
        while (components[c].joinedInto >= 0)
            c = components[c].joinedInto;
        return c;
    };

    std::vector<int> above;
    std::vector<int> current;
    for (int i = 0; i + 1 < static_cast<int>(m_bands.size()); ++i) {
        current.clear();
        const CStroke* up = i > 0 ? strokesOf(i - 1) : nullptr;
        const int upCount = i > 0 ? strokeCount(i - 1) : 0;
        const CStroke* s = strokesOf(i);
        int first = 0; // the first stroke above that can still overlap
        for (int k = 0; k < strokeCount(i); ++k) {
            // Both lists run left to right, so a stroke above that ends at or before this one
            // starts cannot meet later ones either. The comparison excludes mere corner contact,
            // so diagonal neighbours stay separate.
            while (first < upCount && up[first].x2 <= s[k].x1)
                ++first;
            int component = -1;
            for (int u = first; u < upCount && up[u].x1 < s[k].x2; ++u) {
                // The entry in above may have been joined into another component since it was
                // recorded, so it is resolved again. In a U shape the arms are components 0 and 1;
                // the bottom stroke meets both, takes 0 and joins 1 into it.
                const int c = representative(above[u]);
                if (component < 0)
                    component = c;
                else if (c != component)
                    components[c].joinedInto = component;
            }
            if (component < 0) {
                component = static_cast<int>(components.size());
                components.emplace_back();
            }
            components[component].rects.emplace_back(s[k].x1, m_bands[i].y, s[k].x2, m_bands[i + 1].y);
            current.push_back(component);
        }
        above.swap(current);
    }

    for (std::size_t c = 0; c < components.size(); ++c) {
        if (components[c].joinedInto < 0)
            continue;
        // Each joined component hands over only its own rectangles, straight to the final
        // representative, so none is added twice however long the chain.
        auto& into = components[representative(static_cast<int>(c))].rects;
        into.insert(into.end(), components[c].rects.begin(), components[c].rects.end());
    }
    for (const CRegionCC& c : components) {
        if (c.joinedInto >= 0)
            continue;
        out.emplace_back();
        out.back().SetRects(c.rects);
    }
}

// ---- transforming ----------------------------------------------------------

void CRegion::mapCoordinates(int (*f)(int value, int amount), int dx, int dy)
{
    for (CBand& b : m_bands) {
        if (b.y != INT_MIN && b.y != INT_MAX)
            b.y = f(b.y, dy);
    }
    for (CStroke& s : m_strokes) {
        if (s != kTerminator) {
            s.x1 = f(s.x1, dx);
            s.x2 = f(s.x2, dx);
        }
    }
    clearCache();
}

void CRegion::Offset(int dx, int dy)
{
    mapCoordinates([](int v, int amount) { return v + amount; }, dx, dy);
}

void CRegion::Double()
{
    mapCoordinates([](int v, int) { return v * 2; }, 0, 0);
}

void CRegion::Scale(int xNumerator, int xDenominator, int yNumerator, int yDenominator)
{
    NOBJ_ASSERT(xDenominator > 0 && yDenominator > 0);
    std::vector<CRect> rects;
    GetRects(rects);
    const CRect bound = GetBoundingRect();
    // Both edges round down with the same function, so rectangles sharing an edge still share it
    // after scaling, with no new gap or overlap.
    auto sx = [&](int v) { return Clamp(FloorDiv(int64_t(v) * xNumerator, xDenominator)); };
    auto sy = [&](int v) { return Clamp(FloorDiv(int64_t(v) * yNumerator, yDenominator)); };
    const int xLimit = sx(bound.right);
    const int yLimit = sy(bound.bottom);
    std::vector<CRect> scaled;
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        CRect r(sx(it->left), sy(it->top), sx(it->right), sy(it->bottom));
        // Whatever shrinks to nothing keeps one pixel unless it lies at the limit.
        if (r.right == r.left)
            r.right = static_cast<int>(std::min<int64_t>(int64_t(r.left) + 1, xLimit));
        if (r.bottom == r.top)
            r.bottom = static_cast<int>(std::min<int64_t>(int64_t(r.top) + 1, yLimit));
        if (!r.IsRectEmpty())
            scaled.push_back(r);
    }
    SetRects(scaled);
}

// Target row r combines source rows 2r and 2r + 1. Pairs lying within one band only need their
// strokes halved; a pair that spans two bands is first combined by the operation.
void CRegion::HalveVertically(TBandOperation operation, TStrokeHalving halving)
{
    CBuilder b;
    std::vector<CStroke> joined;
    std::vector<CStroke> halved;
    const int last = static_cast<int>(m_bands.size()) - 1;
    for (int i = 0; i < last; ++i) {
        // Rounding the top up and the end down leaves only whole pairs: a band on rows 3 to 8
        // fills target rows 2 and 3, and row 3 is handled with the band above it.
        const int64_t top = CeilDiv(m_bands[i].y, 2);
        const int64_t end = FloorDiv(m_bands[i + 1].y, 2);
        if (top < end) {
            HalveStrokes(strokesOf(i), strokeCount(i), halving, halved);
            b.Band(static_cast<int>(top), halved);
        }
        // A row pair split between this band and the next.
        if (i + 1 < last && (m_bands[i + 1].y & 1)) {
            Operate(strokesOf(i), strokeCount(i), strokesOf(i + 1), strokeCount(i + 1), operation, joined);
            HalveStrokes(joined.data(), static_cast<int>(joined.size()), halving, halved);
            b.Band(static_cast<int>(end), halved);
        }
    }
    // Halving the open end at INT_MAX gives INT_MAX / 2, so an empty band is placed there to end
    // whatever the last band wrote.
    b.Band(INT_MAX / 2, nullptr, 0);
    b.Finish(*this);
}

// A positive amount widens each stroke on both sides and joins those that meet; a negative one
// narrows them. Bands that become alike are merged by the builder.
void CRegion::InflateX(int a)
{
    CBuilder b;
    std::vector<CStroke> s;
    for (int i = 0; i + 1 < static_cast<int>(m_bands.size()); ++i) {
        s.clear();
        const CStroke* src = strokesOf(i);
        for (int k = 0; k < strokeCount(i); ++k)
            AppendJoined(s, int64_t(src[k].x1) - a, int64_t(src[k].x2) + a);
        b.Band(m_bands[i].y, s);
    }
    b.Finish(*this);
}

void CRegion::InflateY(int a)
{
    if (a > 0) {
        std::vector<CRect> rects;
        GetRects(rects);
        for (CRect& r : rects) {
            r.top = Clamp(int64_t(r.top) - a);
            r.bottom = Clamp(int64_t(r.bottom) + a);
        }
        SetRects(rects);
    } else if (a < 0) {
        // Shrinking each rectangle by itself would cut holes at inner band borders. With [0, 10)
        // on rows 0 to 3 and [0, 8) on rows 3 to 6, columns 0 to 8 form one stroke [0, 6) after
        // transposing, and shrinking by 1 gives [1, 5) without a gap in the middle.
        Transpose();
        InflateX(a);
        Transpose();
    }
}

void CRegion::Inflate(int dx, int dy)
{
    if (dy == 0) {
        InflateX(dx);
    } else if (dy < 0) {
        InflateX(dx);
        InflateY(dy);
    } else {
        // Growing vertically, each rectangle can be changed on its own, as the union of the grown
        // pieces is the grown region. A negative dx is fine here too, since each rectangle spans a
        // full stroke of its band.
        std::vector<CRect> rects;
        GetRects(rects);
        for (CRect& r : rects)
            r = CRect(Clamp(int64_t(r.left) - dx), Clamp(int64_t(r.top) - dy), Clamp(int64_t(r.right) + dx),
                      Clamp(int64_t(r.bottom) + dy));
        SetRects(rects); // rectangles that became empty add nothing
    }
}

void CRegion::Transpose()
{
    std::vector<CRect> rects;
    GetRects(rects);
    for (CRect& r : rects)
        r = CRect(r.top, r.left, r.bottom, r.right);
    SetRects(rects);
}

void CRegion::ShiftRows(const std::vector<int>& offsets, int firstRow)
{
    if (offsets.empty())
        return;
    CBuilder b;
    std::vector<CStroke> s;
    const int last = static_cast<int>(m_bands.size()) - 1;
    // Bands starting above firstRow go in unchanged; the last of them ends where the first shifted
    // row is written.
    for (int i = 0; i < last && m_bands[i].y < firstRow; ++i)
        b.Band(m_bands[i].y, strokesOf(i), strokeCount(i));
    const int64_t endRow = int64_t(firstRow) + static_cast<int64_t>(offsets.size());
    for (std::size_t k = 0; k < offsets.size() && firstRow + int64_t(k) < INT_MAX; ++k) {
        const int row = static_cast<int>(firstRow + int64_t(k));
        const int band = bandOf(row);
        s.clear();
        const CStroke* src = strokesOf(band);
        for (int n = 0; n < strokeCount(band); ++n)
            s.push_back({Clamp(int64_t(src[n].x1) + offsets[k]), Clamp(int64_t(src[n].x2) + offsets[k])});
        // Every shifted row is offered as a band of its own, and the builder drops it when it
        // equals the row above. Offsets 1, 1, 2 inside one band thus leave two bands, provided it
        // has strokes.
        b.Band(row, s);
    }
    if (endRow < INT_MAX) {
        const int band = bandOf(static_cast<int>(endRow));
        // The band covering endRow is started again with its unshifted strokes; otherwise the last
        // shifted row would extend down to the next band.
        b.Band(static_cast<int>(endRow), strokesOf(band), strokeCount(band));
        for (int i = band + 1; i < last; ++i)
            b.Band(m_bands[i].y, strokesOf(i), strokeCount(i));
    }
    b.Finish(*this);
}

// ---- archive ---------------------------------------------------------------

void CRegion::Serialize(NObj::CArchive& archive)
{
    if (archive.IsStoring()) {
        std::vector<CRect> rects;
        GetRects(rects);
        archive << static_cast<int32_t>(rects.size());
        for (const CRect& r : rects)
            archive << r.left << r.top << r.right << r.bottom;
        return;
    }
    int32_t count = 0;
    archive >> count;
    // Every rectangle takes 16 bytes: a count the file cannot hold is damage,
    // refused before anything is allocated for it.
    NObj::CBaseFile* file = archive.GetFile();
    if (count < 0 || (file && count > file->GetLength() / 16))
        archive.ThrowBadArchive();
    std::vector<CRect> rects(static_cast<std::size_t>(count));
    for (CRect& r : rects) {
        archive >> r.left >> r.top >> r.right >> r.bottom;
        // Rectangles of zero width or height pass this test and are skipped by SetRects. The
        // region itself is replaced only after the whole list has been read.
        if (r.right < r.left || r.bottom < r.top)
            archive.ThrowBadArchive();
    }
    SetRects(rects);
}

} // namespace Rgn
