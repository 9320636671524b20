#pragma once
// The page navigator on the standard toolbar: shows "3 of 12" for the
// current page and takes a typed page number with Enter.

#include "ToolbarInput.h"

#include "Wnd/ToolBar.h"

#include <QLineEdit>

namespace Wnd {
class FrameWindow;
class View;
} // namespace Wnd

class CPageNavigator : public QLineEdit, public Wnd::IdleUpdatedControl {
public:
    CPageNavigator();
    ~CPageNavigator() override;

    // Null is an internal error.
    void SetTarget(Wnd::FrameWindow* frame);
    // Over the command's button, in a 100-pixel slot; nothing for a command
    // the bar does not have. A null bar is an internal error.
    void CreateOnToolBar(Wnd::ToolBar* bar, int id);

    // Asks the target view for the page and, after Enter, goes to the typed one.
    void OnIdleUpdate() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Wnd::View* targetView() const;

    Wnd::FrameWindow* m_target = nullptr;
    bool m_focused = false;
};
