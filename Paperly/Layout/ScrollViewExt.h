#pragma once
// The scroll view of the page view with auto-scrolling: while the left
// button is held, a timer ticks every 150 ms, and from the fifth tick on a
// cursor 7 pixels or more beyond an edge of the window scrolls one direction
// per tick. A press gives the view the mouse until the release (Qt's
// implicit grab), so moves and the release outside the window still arrive.

#include "Wnd/Timer.h"
#include "Wnd/View.h"

#include <QPoint>

// Where the cursor is and which keys are held: the one seam for both, set
// by the tests. Modifiers are 1 Shift, 2 Ctrl, 4 Alt.
class IInputState {
public:
    virtual ~IInputState() = default;
    // Screen coordinates.
    virtual QPoint CursorPos() const = 0;
    virtual int KeyModifiers() const = 0;
    virtual bool IsMouseButtonDown() const = 0;
};

// None restores the system's; answers the previous one.
IInputState* SetInputState(IInputState* state);
IInputState& GetInputState();

class CScrollViewExt : public Wnd::ScrollView {
public:
    static constexpr int kAutoScrollTimer = 100;
    static constexpr int kAutoScrollPeriod = 150;

    explicit CScrollViewExt(QWidget* parent = nullptr);

    // Stops a running auto-scroll and counts from 0 again; on starts it.
    void StartAutoScroll(bool on);
    bool IsAutoScrolling() const { return m_timers.IsSet(kAutoScrollTimer); }
    int GetAutoScrollTicks() const { return m_ticks; }
    // One tick of the timer; the timer calls it, and so may a test.
    void OnAutoScrollTick();

    // 0 left or up, 1 right or down.
    virtual void AutoScrollHorizontally(int direction) = 0;
    virtual void AutoScrollVertically(int direction) = 0;

    // Whether the view holds the mouse: from a press that started a mouse
    // action until its end.
    bool HoldsMouse() const { return m_holdsMouse; }
    void CaptureMouse() { m_holdsMouse = true; }
    void ReleaseMouse() { m_holdsMouse = false; }
    // The cursor in the viewport's coordinates.
    QPoint CursorClientPos() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    // Another window becoming active is the platform's cancel mode.
    bool event(QEvent* event) override;
    void CancelMode();

    Wnd::Timers m_timers;

private:
    int m_ticks = 0;
    bool m_holdsMouse = false;
};
