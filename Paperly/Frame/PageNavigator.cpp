/*
 * Shows the current page in a toolbar line edit and takes a typed page number, working from idle
 * updates rather than acting on the key itself. An application-wide event filter notes Enter in
 * the application object while a navigator has the focus. The next OnIdleUpdate collects that
 * note, finds the view that can answer, and lets CPageNavigatorFlow decide on state, text and
 * error. The focus handlers keep the application's focused navigator current, which the filter
 * depends on.
 */
#include "PageNavigator.h"

#include "WindowAdapters.h"

#include "NimboApp.h"
#include "SystemFonts.h"

#include "ERRORS.h"
#include "MessageHandlers.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/View.h"

#include <QApplication>
#include <QKeyEvent>

using NObj::CUnicodeString;

namespace {

constexpr int kSlotWidth = 100;

// The application's filter: Enter that reaches the focused navigator, or a
// child of it, is noted for the navigator's next idle update.
class CEnterFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        CNimboApp* app = GetNimboApp();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !app || !app->GetFocusedNavigator())
            return false;
        // The key may be delivered to a child of the navigator, so the parents of the receiver are
        // searched too.
        for (QObject* o = watched; o; o = o->parent())
            if (o == app->GetFocusedNavigator()) {
                app->NoteNavigatorEnter();
                break;
            }
        // Enter is only noted, not consumed, so the widget still receives it.
        return false;
    }
};

void InstallEnterFilter()
{
    static CEnterFilter* filter = nullptr;
    // One filter serves all navigators. Without an application object nothing is installed, and
    // the next navigator constructed tries again.
    if (!filter && qApp) {
        filter = new CEnterFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

CPageNavigator::CPageNavigator()
{
    setAlignment(Qt::AlignCenter);
    setFont(GetSystemFonts().defaultGui);
    InstallEnterFilter();
}

CPageNavigator::~CPageNavigator()
{
    // Otherwise the application would keep a pointer to a destroyed navigator, which the filter
    // compares against.
    if (CNimboApp* app = GetNimboApp(); app && app->GetFocusedNavigator() == this)
        app->SetFocusedNavigator(nullptr);
}

void CPageNavigator::SetTarget(Wnd::FrameWindow* frame)
{
    NOBJ_ASSERT(frame != nullptr);
    m_target = frame;
}

Wnd::View* CPageNavigator::targetView() const
{
    return m_target ? m_target->GetActiveView() : nullptr;
}

void CPageNavigator::CreateOnToolBar(Wnd::ToolBar* bar, int id)
{
    if (!NOBJ_ASSERT(bar != nullptr) || !bar->ButtonAction(id))
        return;
    bar->PlaceControl(id, this);
    setFixedWidth(kSlotWidth);
}

void CPageNavigator::OnIdleUpdate()
{
    CNimboApp* app = GetNimboApp();
    // Collected before a target is looked for, so an Enter is taken even when no view can answer
    // it.
    const bool enterPressed = app && app->TakeNavigatorEnter();
    // The navigator's answers come from the form view, or the view that
    // forwards to it.
    IPageNavigatorTarget* target = nullptr;
    // Follows the forwarding chain from the active view and stops at the first view that
    // implements the interface; target stays null if there is none.
    for (Wnd::View* view = targetView(); view && !target; view = view->ForwardView())
        target = dynamic_cast<IPageNavigatorTarget*>(view);
    const CPageNavigatorFlow::CUpdate update =
        CPageNavigatorFlow::FromResources().IdleUpdate(enterPressed, m_focused, Unsup::FromQt(text()), target);
    setEnabled(update.enabled);
    if (update.text)
        setText(Unsup::ToQt(*update.text));
    // The box is modal, so it comes last, when the control already has its new state and text.
    if (update.error)
        NObj::MessageBoxW(update.error->Ptr(), NObj::mbOk);
}

void CPageNavigator::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_focused = true;
    if (CNimboApp* app = GetNimboApp())
        app->SetFocusedNavigator(this);
}

void CPageNavigator::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_focused = false;
    // Cleared only while it still points here, so another navigator that has registered itself is
    // not dropped.
    if (CNimboApp* app = GetNimboApp(); app && app->GetFocusedNavigator() == this)
        app->SetFocusedNavigator(nullptr);
}

void CPageNavigator::mouseReleaseEvent(QMouseEvent* event)
{
    // A click selects the whole text, so a typed number replaces "3 of 12" instead of being
    // inserted into it.
    selectAll();
    QLineEdit::mouseReleaseEvent(event);
}
