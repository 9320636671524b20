#include "ScanWindowSide.h"

#include "ScanSourceDialog.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdint>

namespace {

QWidget* MainWindow()
{
    Wnd::Application* app = Wnd::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

} // namespace

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    // A file dropped meanwhile would open while the scan still runs.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

int CScanWindowSide::ChooseSource(const NObj::CArray<NObj::CUnicodeString>& sources, NObj::CUnicodeString& name)
{
    CTwainSourceDialog dialog(sources, name, MainWindow());
    const int result = dialog.DoModal();
    if (result == IDOK)
        name = dialog.GetSelectedName();
    return result;
}

int CScanWindowSide::OwnerWindow()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = MainWindow();
    // The scan request carries the handle in 32 bits, as X11 window ids are.
    return owner ? static_cast<int>(static_cast<uint32_t>(owner->winId())) : 0;
}

void CScanWindowSide::BeginScan()
{
    if (m_scanning || !qApp)
        return;
    m_scanning = true;
    m_acceptInput = false;
    m_modalAtStart = QApplication::activeModalWidget();
    qApp->installEventFilter(this);
    if (Wnd::Application* app = Wnd::Application::Instance())
        app->BeginWaitCursor();
}

void CScanWindowSide::EndScan()
{
    if (!m_scanning)
        return;
    m_scanning = false;
    if (qApp)
        qApp->removeEventFilter(this);
    if (Wnd::Application* app = Wnd::Application::Instance())
        app->EndWaitCursor();
}

void CScanWindowSide::WaitForInput(int timeoutMs, bool acceptInput)
{
    m_acceptInput = acceptInput;
    // One round: what is pending, else the first thing to come within the time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(0, timeoutMs));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool CScanWindowSide::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_scanning || m_acceptInput || !IsUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    // A dialog that opened during the scan (a message box) takes the user's answer.
    QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == m_modalAtStart;
}
