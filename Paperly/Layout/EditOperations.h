#pragma once
// Edit operations: short-lived objects that carry out one mouse action on
// the boxes of the page in the box view. A click operation acts at button
// down and up; a drag operation follows the mouse while the button is held,
// shows a dotted inverting feedback and applies its change at the release.
// Points are page pixels.
//
// The feedback is drawn only in the view's paints: drawing it "on the view"
// invalidates what it covers, and the render system draws the current
// feedback after the boxes.

#include "Geometry.h"
#include "Object.h"

#include "Wnd/Dc.h"

#include <functional>
#include <memory>
#include <vector>

class CBoxPresentation;
class CBoxRegion;
class IBoxView;

// Modifier flags of the tools and operations.
enum : int { kShiftHeld = 1, kCtrlHeld = 2, kAltHeld = 4 };

// Cursor resources of the tools and operations.
enum : int {
    kCursorDefault = 108,
    kCursorDivide = 109,
    kCursorResizeHorizontalEdge = 110,
    kCursorResizeVerticalEdge = 111,
    kCursorResizeFallingCorner = 112,
    kCursorResizeRisingCorner = 113,
    kCursorMove = 114,
    kCursorRenumberBox = 133,
    kCursorRenumberTool = 134,
};

class CClickOperation {
public:
    CClickOperation(IBoxView* view, NObj::CPoint point) : m_point(point), m_view(view) {}
    virtual ~CClickOperation() = default;
    CClickOperation(const CClickOperation&) = delete;
    CClickOperation& operator=(const CClickOperation&) = delete;

    // Button down.
    virtual void Execute() {}
    // Button up without a drag.
    virtual void Complete() {}
    virtual void Cancel() {}
    // 0: none asked for.
    virtual int GetCursor() const { return 0; }
    virtual bool AllowsUpdate() const { return true; }

    NObj::CPoint GetPoint() const { return m_point; }

protected:
    NObj::CPoint m_point;
    IBoxView* m_view;
};

class CDragOperation {
public:
    CDragOperation(IBoxView* view, NObj::CPoint start, int flags);
    virtual ~CDragOperation() = default;
    CDragOperation(const CDragOperation&) = delete;
    CDragOperation& operator=(const CDragOperation&) = delete;

    virtual void Begin() {}
    // Stores the clamped point.
    virtual void MoveTo(NObj::CPoint point, int flags);
    virtual void Finish() {}
    virtual void Cancel() {}
    virtual int GetCursor() const { return 0; }
    // Whether the start lies in the bounds (right and bottom outside).
    virtual bool CanStart() const;
    virtual bool AllowsUpdate() const { return true; }
    // The rectangle from the start to the current point.
    virtual void DrawFeedback(Wnd::Dc& dc);
    // Into the bounds, every edge included.
    virtual NObj::CPoint ClampPoint(NObj::CPoint point) const;
    // The page; empty without a layout.
    virtual NObj::CRect GetBounds() const;
    virtual void OnBegun() {}
    virtual void OnFinished() {}
    // What DrawFeedback covers, in view pixels.
    virtual NObj::CRect GetFeedbackBounds() const;

    // On dc; without one, the view repaints what the feedback covers.
    void DrawFeedbackIn(Wnd::Dc* dc);

    NObj::CPoint GetStart() const { return m_start; }
    NObj::CPoint GetCurrent() const { return m_current; }
    int GetFlags() const { return m_flags; }

protected:
    // The rectangle spanned by start and current point, corners ordered.
    NObj::CRect spanned() const;
    // The dotted inverting pen around draw(dc).
    void withFeedbackPen(Wnd::Dc& dc, const std::function<void()>& draw);
    // Closed polygons in view pixels, each point offset first (page pixels).
    void drawPolygon(Wnd::Dc& dc, const CBoxRegion& outline, NObj::CSize offset) const;
    NObj::CRect polygonBounds(const CBoxRegion& outline, NObj::CSize offset) const;

    NObj::CPoint m_start;
    NObj::CPoint m_current;
    int m_flags;
    IBoxView* m_view;
};

// Opens the field under the click for editing (filling mode).
class CFormEditOperation : public CClickOperation {
public:
    using CClickOperation::CClickOperation;
    void Execute() override;
};

// Splits a box's edge; no box of this program allows it.
class CDivideOperation : public CClickOperation {
public:
    using CClickOperation::CClickOperation;
    void Execute() override;
    int GetCursor() const override { return kCursorDivide; }
};

// Gives the box under the click the number position + 1.
class CRenumberOperation : public CClickOperation {
public:
    CRenumberOperation(IBoxView* view, NObj::CPoint point, int position)
        : CClickOperation(view, point), m_position(position)
    {
    }
    void Execute() override;
    int GetCursor() const override { return kCursorRenumberBox; }

private:
    int m_position;
};

// The rubber band: replace (0), add with Shift (1), toggle with Ctrl (2).
class CSelectOperation : public CDragOperation {
public:
    CSelectOperation(IBoxView* view, NObj::CPoint start, int flags);
    void MoveTo(NObj::CPoint point, int flags) override;
    int GetCursor() const override { return kCursorDefault; }
    NObj::CRect GetBounds() const override;
    int GetMode() const { return m_mode; }

private:
    struct CTaken {
        CBoxPresentation* presentation;
        // Its selection before the band took it in.
        bool wasSelected;
    };
    void update(const NObj::CRect& band);

    int m_mode;
    std::vector<CTaken> m_taken;
};

// Moves the selected boxes by current - start.
class CMoveOperation : public CDragOperation {
public:
    using CDragOperation::CDragOperation;
    int GetCursor() const override { return kCursorMove; }
    NObj::CRect GetBounds() const override;
    // So that no vertex of the selection leaves the bounds.
    NObj::CPoint ClampPoint(NObj::CPoint point) const override;
    void DrawFeedback(Wnd::Dc& dc) override;
    NObj::CRect GetFeedbackBounds() const override;
    void Finish() override;

private:
    NObj::CSize offset() const;
};

// A new field of the kind, drawn as a rectangle.
class CCreateOperation : public CDragOperation {
public:
    CCreateOperation(IBoxView* view, NObj::CPoint start, int flags, int kind)
        : CDragOperation(view, start, flags), m_kind(kind)
    {
    }
    int GetCursor() const override { return kCursorDefault; }
    void Finish() override;

private:
    int m_kind;
};

// Drags an edge or a corner of the box under the start.
class CResizeOperation : public CDragOperation {
public:
    CResizeOperation(IBoxView* view, NObj::CPoint start, int flags);
    ~CResizeOperation() override;
    void Begin() override;
    int GetCursor() const override;
    void MoveTo(NObj::CPoint point, int flags) override;
    bool CanStart() const override;
    NObj::CRect GetBounds() const override;
    void DrawFeedback(Wnd::Dc& dc) override;
    NObj::CRect GetFeedbackBounds() const override;
    void Finish() override;

private:
    CBoxPresentation* m_presentation;
    std::unique_ptr<CBoxRegion> m_outline;
    mutable int m_cursor = 0;
};

// The cursor of a border hit kind; 0 for none.
int ResizeCursorOf(int hitKind);
