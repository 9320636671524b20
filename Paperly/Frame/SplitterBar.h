#pragma once
// The geometry of the container view's two splitter bars, without windows.
// The horizontal bar (CSplitterBar) splits the client area into an upper and
// a lower area; the vertical bar (CSplitterBarVertical) splits the upper area
// of its provider (or the whole client area without one) into a left and a
// right part. Each bar keeps its place as a fraction of the size it divides,
// so the split follows the window's size. A hidden bar gives its whole area
// to the upper or left part.
//
// Dragging: c is the pointer's y (horizontal bar) or x (vertical bar) in
// the parent's client coordinates. The bar's windows draw the tracking band
// and tell the parent when a drag produced a new fraction.

#include "Geometry.h"
#include "rational.h"

#include <climits>
#include <optional>

class CSplitterBarBase {
public:
    // Less when the divided size is smaller.
    static constexpr int thickness = 6;

    virtual ~CSplitterBarBase() = default;

    // Numerator and denominator are reduced; a negative denominator moves
    // its sign to the numerator and a zero one raises ERR_DIVIDE_ZERO.
    void SetFraction(int64_t numerator, int64_t denominator);
    const NObj::rational& GetFraction() const { return m_fraction; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }

    // The bar in an area of that size.
    virtual NObj::CRect GetBarRect(NObj::CSize size) const = 0;
    // The area the bar divides, from the parent's client rectangle.
    virtual NObj::CRect GetDividedArea(const NObj::CRect& client) const = 0;
    // Whether a point of the parent's client area lies on the bar (left and
    // top edges included).
    bool HitTest(const NObj::CRect& client, NObj::CPoint point) const;

    bool IsDragging() const { return m_start != noDrag; }
    // A press on the bar starts a drag: true. Elsewhere nothing happens.
    bool BeginDrag(const NObj::CRect& client, NObj::CPoint point);
    // The pointer moved while dragging: true when c differs from the last
    // place, so that the band is to be drawn there.
    bool Track(int c);
    // The capture was lost: the drag ends without moving the bar.
    void CancelDrag();
    // The button was released at c: the drag ends, and the bar moves by the
    // distance dragged. The new fraction, or none when no drag ran or the
    // pointer came back where it started.
    std::optional<NObj::rational> EndDrag(const NObj::CRect& client, int c);
    // The 3-pixel band that shows where the bar would go; only while dragging.
    NObj::CRect GetTrackingRect(const NObj::CRect& client) const;

protected:
    static constexpr int noDrag = INT_MIN;

    // The bar's offset along its axis in a size: the fraction of the length,
    // rounded down, kept between 0 and the length less the bar.
    int barOffset(int length) const;
    virtual bool isVertical() const = 0;

private:
    int along(NObj::CPoint p) const { return isVertical() ? p.x : p.y; }
    int nearEdge(const NObj::CRect& r) const { return isVertical() ? r.left : r.top; }
    int length(const NObj::CRect& r) const { return isVertical() ? r.Width() : r.Height(); }
    // Where the bar's near edge goes when dragged by d: at most the client's
    // length less the bar's thickness, then at least 0.
    int draggedEdge(const NObj::CRect& client, int64_t d) const;

    NObj::rational m_fraction{4, 5};
    bool m_visible = true;
    int m_start = noDrag;
    int m_current = noDrag;
};

// The horizontal bar: above it the form view and its neighbours, below it
// the error list.
class CSplitterBar : public CSplitterBarBase {
public:
    NObj::CRect GetBarRect(NObj::CSize size) const override;
    NObj::CRect GetDividedArea(const NObj::CRect& client) const override { return client; }
    NObj::CRect GetUpperRect(const NObj::CRect& client) const;
    // (0, 0, 0, 0) while the bar is hidden.
    NObj::CRect GetLowerRect(const NObj::CRect& client) const;

protected:
    bool isVertical() const override { return false; }
};

// The vertical bar: left of it the page tabs and the form view, right of it
// the document pane.
class CSplitterBarVertical : public CSplitterBarBase {
public:
    explicit CSplitterBarVertical(const CSplitterBar* provider = nullptr) : m_provider(provider) {}
    void SetProvider(const CSplitterBar* provider) { m_provider = provider; }

    NObj::CRect GetBarRect(NObj::CSize size) const override;
    // The provider's upper area, or the client rectangle without a provider.
    NObj::CRect GetDividedArea(const NObj::CRect& client) const override;
    NObj::CRect GetLeftRect(const NObj::CRect& client) const;
    // (0, 0, 0, 0) while the bar is hidden.
    NObj::CRect GetRightRect(const NObj::CRect& client) const;

protected:
    bool isVertical() const override { return true; }

private:
    const CSplitterBar* m_provider;
};
