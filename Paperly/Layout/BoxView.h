#pragma once
// What the boxes, their edit operations and the box tools ask of the page
// view they work in, beyond what the render system asks. The box view
// implements it. Points and rectangles are page pixels unless named view
// (page pixels times the zoom) or client (view pixels less the scroll
// position) coordinates.

#include "RenderView.h"

#include "Geometry.h"
#include "Object.h"

class CBoxEditorTool;
class CBoxPresentation;
class CBoxPresentations;
class CRenderSystem;
class ILayout;
class QWidget;

class IBoxView : public IRenderView {
public:
    // None while the document has no render system.
    virtual CRenderSystem* GetRenderSystem() const = 0;
    virtual CBoxPresentations* GetPresentations() const = 0;
    virtual ILayout* GetLayout() const = 0;
    // (0, 0, page width, page height); empty without a page.
    virtual NObj::CRect GetPageRect() const = 0;

    // The box under the point, chosen as CBoxPresentations::ChooseAt does;
    // none when there is none.
    virtual CBoxPresentation* FindPresentationAt(NObj::CPoint point) = 0;
    // The box alone selected; none clears the selection.
    virtual void SelectOnly(CBoxPresentation* presentation) = 0;
    virtual void ClearSelection() = 0;

    // Page pixels to view pixels at the view's zoom, and back.
    virtual NObj::CPoint ImageToView(NObj::CPoint point) const = 0;
    virtual NObj::CRect ImageToView(const NObj::CRect& rect) const = 0;
    virtual NObj::CPoint ViewToImage(NObj::CPoint point) const = 0;
    virtual NObj::CRect ViewToImage(const NObj::CRect& rect) const = 0;
    virtual NObj::CPoint GetScrollPosition() const = 0;
    // Client coordinates; repainted with the background erased.
    virtual void InvalidateClientRect(const NObj::CRect& rect) = 0;

    // Ends the mouse action under way without applying it.
    virtual void CancelMouseAction() = 0;
    // A field of the page changed.
    virtual void OnBlockChanged() = 0;
    // The page's boxes were replaced, added, removed or reordered.
    virtual void OnPageReset() = 0;
    virtual void OnPresentationSelected(CBoxPresentation* presentation) = 0;
    virtual void OnPresentationDeselected(CBoxPresentation* presentation) = 0;
    // Whether the box shows its handles; asked only of selected boxes.
    virtual bool IsAnchor(const CBoxPresentation* presentation) const = 0;
    // What new fields copy their attributes from (the layout with its
    // format for new fields); none when fields cannot be made.
    virtual NObj::IObject* GetCreateTarget() = 0;
    virtual bool IsToolAllowed(const CBoxEditorTool* tool) const = 0;
    // None when no tool is current.
    virtual CBoxEditorTool* GetCurrentTool() const = 0;
    // Opens the in-place editor of the box's field.
    virtual void ActivateEditor(CBoxPresentation* presentation) = 0;
    // The open in-place editor's window; none without one.
    virtual QWidget* GetActiveEditorWindow() const = 0;

    // The document: 0 no form, 1 design, 2 filling.
    virtual int GetDocumentMode() const = 0;
    // Whether the page definition locks the field.
    virtual bool IsBlockLocked(const IBlock* block) const = 0;
    // Whether the open form is published (its form definition has an
    // identifier).
    virtual bool IsPublished() const = 0;
};

// The view a render system draws for, when it is a box view.
IBoxView* BoxViewOf(const CRenderSystem* render);
