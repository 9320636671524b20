#include "ScrollViewExt.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

class CSystemInput : public IInputState {
public:
    QPoint CursorPos() const override { return QCursor::pos(); }
    int KeyModifiers() const override
    {
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        return (keys & Qt::ShiftModifier ? 1 : 0) | (keys & Qt::ControlModifier ? 2 : 0) |
               (keys & Qt::AltModifier ? 4 : 0);
    }
    bool IsMouseButtonDown() const override { return QGuiApplication::mouseButtons() != Qt::NoButton; }
};

CSystemInput g_system;
IInputState* g_input = &g_system;

} // namespace

IInputState* SetInputState(IInputState* state)
{
    IInputState* previous = g_input;
    g_input = state ? state : &g_system;
    return previous == &g_system ? nullptr : previous;
}

IInputState& GetInputState()
{
    return *g_input;
}

CScrollViewExt::CScrollViewExt(QWidget* parent) : Wnd::ScrollView(parent), m_timers(this) {}

void CScrollViewExt::StartAutoScroll(bool on)
{
    m_timers.Kill(kAutoScrollTimer);
    m_ticks = 0;
    if (on)
        m_timers.Set(kAutoScrollTimer, kAutoScrollPeriod, [this](int) { OnAutoScrollTick(); });
}

QPoint CScrollViewExt::CursorClientPos() const
{
    return viewport()->mapFromGlobal(GetInputState().CursorPos());
}

void CScrollViewExt::OnAutoScrollTick()
{
    // Scrolling starts with the fifth tick.
    if (m_ticks < 4) {
        ++m_ticks;
        return;
    }
    if (!m_holdsMouse)
        return;
    const QPoint p = CursorClientPos();
    const QRect client = viewport()->rect();
    const int right = client.left() + client.width();
    const int bottom = client.top() + client.height();
    if (p.y() <= client.top() - 7)
        AutoScrollVertically(0);
    else if (p.y() >= bottom + 7)
        AutoScrollVertically(1);
    else if (p.x() <= client.left() - 7)
        AutoScrollHorizontally(0);
    else if (p.x() >= right + 7)
        AutoScrollHorizontally(1);
}

void CScrollViewExt::focusOutEvent(QFocusEvent* event)
{
    ReleaseMouse();
    StartAutoScroll(false);
    Wnd::ScrollView::focusOutEvent(event);
}

bool CScrollViewExt::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        CancelMode();
    return Wnd::ScrollView::event(event);
}

void CScrollViewExt::CancelMode()
{
    if (!m_holdsMouse)
        return;
    StartAutoScroll(false);
    ReleaseMouse();
}
