#pragma once
// The outline of a field's box: an orthogonal polygon that is a vertical
// stack of rectangles, one per horizontal band. The outline is an array of
// n coordinates (n even, at least 4; or none), alternately x and y, walked
// cyclically:
//   vertex k is (c[k], c[k+1]) for even k and (c[k+1], c[k]) for odd k;
//   edge k joins vertex k to vertex k+1: horizontal at y = c[k+1] for even
//   k, vertical at x = c[k+1] for odd k.
// So every entry but the first holds the coordinate of the edge that ends at
// its vertex, and c[0] is the x of the closing edge. A rectangle (L, T, R, B)
// is the outline L, T, R, B: clockwise on the screen from its top-left
// corner. Coordinates are page pixels, x to the right and y downward.
//
// Structural faults (a count that is odd or below 4, no anchor, a band
// going upward while converting) are internal errors.

#include "Geometry.h"
#include "PointerArray.h"
#include "RectStack.h"

class CBoxRegion {
public:
    // What a point hits, as HitTest answers.
    enum THitKind {
        hkHorizontalEdge = 0,
        hkVerticalEdge = 1,
        hkFallingCorner = 2, // for a rectangle: top-left or bottom-right
        hkRisingCorner = 3,  // top-right or bottom-left
        hkNothing = 4,
    };

    CBoxRegion() = default;

    // The outline of rectangles stacked top to bottom, each under the one
    // before; no rectangles give the empty outline.
    void FromRects(const NObj::CArray<NObj::CRect>& rects);
    // The rectangles of the outline's bands, top to bottom, bands that
    // continue one another merged.
    void ToRects(CRectStack& rects) const;

    bool IsEmpty() const { return m_c.Size() == 0; }
    // Whether every horizontal line meets the outline in at most one band.
    bool IsValid() const;
    bool IsRectangle() const;
    // The bounding rectangle; (0, 0, 0, 0) for the empty outline.
    NObj::CRect GetBoundRect() const;

    int GetCount() const { return m_c.Size(); }
    int operator[](int i) const { return m_c[i]; }
    NObj::CPoint GetVertex(int k) const;
    // The vertices in order, each one equal to the one listed just before it
    // left out.
    void GetVertices(NObj::CArray<NObj::CPoint>& points) const;
    // The top-most horizontal edge (the left-most of equal ones): its first
    // vertex is the outline's top-left vertex.
    int GetAnchorIndex() const;
    NObj::CPoint GetAnchor() const { return GetVertex(GetAnchorIndex()); }

    // The nearest vertical and horizontal edges within tolerance of a point
    // (-1 for none); of two that share no vertex only the nearer is kept.
    void FindEdges(NObj::CPoint point, NObj::CSize tolerance, int& horizontal, int& vertical) const;
    THitKind HitTest(NObj::CPoint point, NObj::CSize tolerance) const;

    // Moves an edge as near to target (its new x or y) as the outline
    // allows: never within 3 pixels of an opposite edge beside it, and never
    // so far that the outline stops being a stack. Returns the distance left
    // to the target.
    int MoveEdge(int edge, int target);
    // Moves the edge or corner at start toward current; answers the kind hit
    // at start, hkNothing when nothing moved.
    THitKind DragBorder(NObj::CPoint start, NObj::CSize tolerance, NObj::CPoint current);
    // Splits the one edge found at point with a step of zero length there;
    // false when none or two edges are found.
    bool InsertStep(NObj::CPoint point, NObj::CSize tolerance);

    friend bool operator==(const CBoxRegion& a, const CBoxRegion& b);

private:
    int at(int i) const { return m_c[wrap(i)]; }
    int wrap(int i) const;
    // Walks the two sides down from the anchor; false at the first y that
    // goes upward. Calls band(top, bottom, left, right) for every band.
    template <class F>
    bool walkBands(F&& band) const;
    THitKind classify(int horizontal, int vertical) const;
    int clampToLimit(int edge, int target) const;

    NObj::CArray<int> m_c;
};
