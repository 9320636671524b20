#pragma once
// A set of integer points stored as horizontal bands of disjoint x-intervals,
// always in one canonical form (no two neighbouring bands alike), so that
// equal sets have equal arrays. The first band starts at INT_MIN, the last at
// INT_MAX and holds nothing.

#include "RLELines.h"

#include "Geometry.h"

#include <vector>

namespace NObj {
class CArchive;
}

namespace Rgn {

using NObj::CRect;

// What happens to the stroke lists of two overlapping bands.
enum TBandOperation { boUnion, boIntersection, boDifference, boXor };
// Outer: a half-size pixel is set when any of its source pixels is; inner:
// only when all of them are.
enum TStrokeHalving { shOuter, shInner };

class CRegion {
public:
    struct CBand {
        int y;
        int firstStroke;
        friend bool operator==(const CBand&, const CBand&) = default;
    };
    struct CStroke {
        int x1;
        int x2;
        friend bool operator==(const CStroke&, const CStroke&) = default;
    };

    CRegion();
    // The copy starts with an empty row cache.
    CRegion(const CRegion& other);
    CRegion& operator=(const CRegion& other);
    // Copies the row cache too.
    void Assign(const CRegion& other);

    void SetEmpty();
    // An empty rectangle gives the empty region.
    void SetRect(const CRect& rect);
    void SetRects(const std::vector<CRect>& rects);
    void AddRect(const CRect& rect);
    void Combine(const CRegion& other, TBandOperation operation);

    // One rectangle per stroke per band, top to bottom, left to right.
    void GetRects(std::vector<CRect>& out) const;
    // One rectangle per band with strokes, over its first to last column.
    void GetBandRects(std::vector<CRect>& out) const;
    // The band rectangles bridged so that each touches the next.
    void GetConnectedBandRects(std::vector<CRect>& out) const;
    static void BridgeBandGaps(std::vector<CRect>& rects);
    static void BridgeBandSides(std::vector<CRect>& rects);
    static bool AreBandRectsChained(const std::vector<CRect>& rects);

    bool IsEmpty() const { return m_bands.size() == 2 && m_strokes.size() == 1; }
    bool IsEqual(const CRegion& other) const;
    friend bool operator==(const CRegion& a, const CRegion& b) { return a.IsEqual(b); }
    // (0, 0, 0, 0) for the empty region.
    CRect GetBoundingRect() const;
    // Empty or a single rectangle.
    bool IsRect() const;
    bool ContainsPoint(int x, int y) const;
    bool ContainsRect(const CRect& rect) const;
    bool ContainsRegion(const CRegion& other) const;
    bool IntersectsRect(const CRect& rect) const;
    bool IntersectsRegion(const CRegion& other) const;

    // The run-length line of row y, valid for every row of its band, which
    // ends before *bandEnd. Parts of strokes outside the columns a line can
    // describe (0 .. 32766) are left out, never wrapped into 16 bits.
    const TRLEWord* GetRowRLE(int y, int* bandEnd = nullptr);
    // One region per 4-connected component.
    void GetConnectedComponents(std::vector<CRegion>& out) const;

    void Offset(int dx, int dy);
    void Double();
    void Scale(int xNumerator, int xDenominator, int yNumerator, int yDenominator);
    void HalveVertically(TBandOperation operation, TStrokeHalving halving);
    void InflateX(int a);
    void InflateY(int a);
    void Inflate(int dx, int dy);
    void Transpose();
    // Row firstRow + i moves by offsets[i].
    void ShiftRows(const std::vector<int>& offsets, int firstRow);

    // Little-endian: the rectangle count (int32), then left, top, right and
    // bottom (int32 each) of every rectangle.
    void Serialize(NObj::CArchive& archive);

    const std::vector<CBand>& Bands() const { return m_bands; }
    const std::vector<CStroke>& Strokes() const { return m_strokes; }

private:
    class CBuilder;

    const CStroke* strokesOf(int band) const { return m_strokes.data() + m_bands[band].firstStroke; }
    int strokeCount(int band) const;
    // The last band whose y is at most the row.
    int bandOf(int y) const;
    void clearCache();
    // Every real band row becomes f(y, dy), both ends of every stroke f(x, dx).
    void mapCoordinates(int (*f)(int value, int amount), int dx, int dy);

    std::vector<CBand> m_bands;
    std::vector<CStroke> m_strokes;
    int m_cachedBand = -1;
    std::vector<TRLEWord> m_rowLine;
};

} // namespace Rgn
