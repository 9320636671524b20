#pragma once
// The field boxes of one page as the render system draws them. Only the
// drawing is here: the boxes themselves come with their own classes.

namespace Wnd {
class Dc;
}

class CBoxPresentations {
public:
    virtual ~CBoxPresentations() = default;
    // Every box of the page.
    virtual void DrawAll(Wnd::Dc& dc) = 0;
};
