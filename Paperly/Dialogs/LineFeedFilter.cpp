/*
 * Catches Enter key presses for the whole Qt application and lets the application object decide
 * what becomes of them. The event is translated into a window-style message, and the decision
 * comes back as handled or not, with a dialog and control for the line break. One filter object
 * exists at a time, created and removed by the two free functions.
 */
#include "LineFeedFilter.h"

#include "NimboApp.h"

#include "Wnd/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>

namespace {

constexpr unsigned kKeyDown = 0x100;
constexpr int kEnter = 13;

class CWidgetTree : public IWindowTree {
public:
    bool IsSelfOrDescendant(TWindowHandle window, TWindowHandle ancestor) const override
    {
        auto* widget = static_cast<QWidget*>(window);
        auto* top = static_cast<QWidget*>(ancestor);
        // isAncestorOf does not count a widget as its own ancestor, hence the separate comparison.
        // A null handle on either side gives false.
        return widget && top && (widget == top || top->isAncestorOf(widget));
    }
};

std::unique_ptr<CLineFeedFilter> g_filter;

} // namespace

bool CLineFeedFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    CNimboApp* app = GetNimboApp();
    if (!app || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    const CFilterMessage message{kKeyDown, kEnter, static_cast<QWidget*>(watched)};
    const CFilterDecision decision = app->ProcessMessageFilter(0, message, CWidgetTree());
    if (!decision.handled)
        return false;
    // If the dialog or its text box is not found, no line break is inserted, but the key is still
    // swallowed by the return below.
    if (auto* dialog = dynamic_cast<Wnd::ControlHost*>(static_cast<QWidget*>(decision.lineFeedDialog)))
        if (auto* box = dialog->ItemAs<QPlainTextEdit>(decision.lineFeedControl))
            box->insertPlainText(QStringLiteral("\n"));
    return true;
}

void InstallLineFeedFilter()
{
    // A second call changes nothing. Before the QApplication exists nothing is installed, and the
    // call can be repeated later.
    if (g_filter || !qApp)
        return;
    g_filter = std::make_unique<CLineFeedFilter>();
    qApp->installEventFilter(g_filter.get());
}

void RemoveLineFeedFilter()
{
    if (g_filter && qApp)
        qApp->removeEventFilter(g_filter.get());
    g_filter.reset();
}
