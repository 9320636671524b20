#pragma once
// What the render system asks of the page view it draws for. The box view
// implements it; a render without a view (printing, image export, batch
// print) has none.

#include "Geometry.h"
#include "rational.h"

class IBlock;
class IImageDocumentNotification;

namespace Wnd {
class Dc;
}

class IRenderView {
public:
    virtual ~IRenderView() = default;

    // The client area in document coordinates (view pixels, the scroll
    // position added).
    virtual NObj::CRect GetClientDocRect() const = 0;
    virtual NObj::rational GetScale() const = 0;
    // The scale at which the page shows at its physical size.
    virtual NObj::rational GetBaseFactor() const = 0;
    // The current box tool's feedback; nothing without a tool.
    virtual void DrawToolFeedback(Wnd::Dc& dc) = 0;
    // Closes the in-place editor when one is open.
    virtual void DestroyActiveEditor() = 0;
    // The field the open in-place editor edits; none without an editor.
    virtual IBlock* GetEditedBlock() const = 0;
    // Told of the page image's resolution changes, transformations and
    // modifications.
    virtual IImageDocumentNotification* GetImageDocumentSink() = 0;
    // The page the container view's tabs show.
    virtual int GetShownPageTab() const = 0;
};
