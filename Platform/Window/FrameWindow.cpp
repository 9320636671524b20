#include "Wnd/FrameWindow.h"

#include "Wnd/Document.h"
#include "Wnd/Menus.h"
#include "Wnd/ReBar.h"
#include "Wnd/StatusBar.h"
#include "Wnd/ToolBar.h"
#include "Wnd/View.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSessionManager>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace Wnd {

namespace {
constexpr int kIdleMessage = 0xE001;
int g_startShowCommand = swShowDefault;

// The local files of a drop; empty when anything else is dropped.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}
} // namespace

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent)
{
    m_content = new QWidget(this);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setCentralWidget(m_content);
    if (Application* app = Application::Instance())
        app->AddIdleClient(this);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (QueryEndSession())
            m_sessionEnding = true;
        else
            manager.cancel();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_sessionEnding)
            EndSession(true);
    });
}

FrameWindow::~FrameWindow()
{
    qApp->removeEventFilter(this);
    if (Application* app = Application::Instance()) {
        app->RemoveIdleClient(this);
        if (app->MainWindow() == this)
            app->SetMainWindow(nullptr);
    }
}

void FrameWindow::Create()
{
    if (m_created)
        return;
    m_created = true;
    OnCreate();
}

QAction* FrameWindow::Action(int id)
{
    auto found = m_actions.find(id);
    if (found != m_actions.end())
        return found->second;
    auto* action = new QAction(this);
    SetCommandId(action, id);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    connect(action, &QAction::hovered, this, [this, id] { Protect([&] { SetMessageText(id); }); });
    m_actions.emplace(id, action);
    return action;
}

void FrameWindow::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        ++m_menusOpen;
        Protect([&] { OnInitMenuPopup(menu); });
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (m_menusOpen > 0 && --m_menusOpen == 0)
            Protect([&] { SetMessageText(kIdleMessage); });
    });
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            WatchMenu(sub);
}

void FrameWindow::SetMenu(const std::vector<MenuItem>& menu)
{
    QMenuBar* bar = menuBar();
    bar->clear();
    const ActionMaker maker = [this](int id) { return Action(id); };
    for (const MenuItem& item : menu) {
        if (item.kind == MenuItem::Popup) {
            QMenu* popup = bar->addMenu(item.text);
            popup->setEnabled(!item.grayed);
            BuildMenu(*popup, item.items, maker);
            WatchMenu(popup);
        } else if (item.kind == MenuItem::Command) {
            QAction* action = Action(item.id);
            action->setText(item.text);
            bar->addAction(action);
        }
    }
}

void FrameWindow::SetAccelerators(const std::vector<Accel>& table)
{
    for (QShortcut* shortcut : m_shortcuts)
        delete shortcut;
    m_shortcuts.clear();
    m_accelerators = table;
    std::vector<QKeySequence> bound;
    for (const Accel& entry : table) {
        const QKeySequence sequence = KeySequenceOf(entry);
        if (std::find(bound.begin(), bound.end(), sequence) != bound.end())
            continue;
        bound.push_back(sequence);
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = entry.command;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            bool allowed = false;
            Protect([&] { allowed = AcceleratorAllowed(); });
            if (allowed)
                ExecuteCommand(id);
        });
        m_shortcuts.push_back(shortcut);
    }
}

void FrameWindow::SetReBar(ReBar* rebar)
{
    m_rebar = rebar;
    rebar->setParent(m_content);
    m_layout->insertWidget(0, rebar);
}

void FrameWindow::SetStatusBar(StatusBar* bar)
{
    m_statusBar = bar;
    setStatusBar(bar);
}

void FrameWindow::SetView(View* view)
{
    if (m_viewWidget && m_viewWidget != view) {
        m_layout->removeWidget(m_viewWidget);
        m_viewWidget->deleteLater();
    }
    m_viewWidget = view;
    view->setParent(m_content);
    m_layout->addWidget(view, 1);
    SetActiveView(view);
}

void FrameWindow::ShowInViewPlace(QWidget* widget)
{
    delete RestoreViewPlace();
    m_placeWidget = widget;
    widget->setParent(m_content);
    if (m_viewWidget)
        m_viewWidget->hide();
    m_layout->addWidget(widget, 1);
    widget->show();
}

QWidget* FrameWindow::RestoreViewPlace()
{
    QWidget* widget = m_placeWidget.data();
    m_placeWidget = nullptr;
    if (widget) {
        m_layout->removeWidget(widget);
        widget->hide();
    }
    if (m_viewWidget)
        m_viewWidget->show();
    return widget;
}

View* FrameWindow::GetActiveView() const
{
    return m_activeView.data();
}

void FrameWindow::SetActiveView(View* view)
{
    m_activeView = view;
}

void FrameWindow::FocusActiveView()
{
    if (m_activeView)
        m_activeView->setFocus(Qt::OtherFocusReason);
}

Document* FrameWindow::GetActiveDocument() const
{
    return m_activeView ? m_activeView->GetDocument() : nullptr;
}

void FrameWindow::ForgetView(View* view)
{
    if (m_activeView == view)
        m_activeView = nullptr;
}

bool FrameWindow::OnCmdMsg(int id, int code, CmdUI* ui)
{
    if (code != cmdHasHandler && BlocksCommand(id)) {
        if (code == cmdUpdate && ui)
            ui->Enable(false);
        return true;
    }
    if (View* view = m_activeView.data())
        if (view->OnCmdMsg(id, code, ui))
            return true;
    if (HandleOwn(id, code, ui))
        return true;
    if (Application* app = Application::Instance())
        return app->OnCmdMsg(id, code, ui);
    return false;
}

bool FrameWindow::ExecuteCommand(int id)
{
    bool done = false;
    Protect([&] { done = SendCommand(id); });
    if (Application* app = Application::Instance())
        app->NoteActivity();
    return done;
}

void FrameWindow::SetMessageText(const QString& text)
{
    if (m_statusBar)
        m_statusBar->SetWindowText(&text);
}

void FrameWindow::SetMessageText(int id)
{
    SetMessageText(id == kIdleMessage ? LoadString(id) : LoadCommandTexts(id).prompt);
}

Placement FrameWindow::GetPlacement() const
{
    Placement placement;
    if (isMinimized())
        placement.showCommand = swShowMinimized;
    else if (isMaximized())
        placement.showCommand = swShowMaximized;
    else if (!isVisible())
        placement.showCommand = swHide;
    else
        placement.showCommand = swShowNormal;
    placement.normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement.restoreToMaximized = isMinimized() && m_maximizedBeforeMinimize;
    return placement;
}

void FrameWindow::SetPlacement(const Placement& placement)
{
    if (placement.normal.isValid())
        setGeometry(placement.normal);
    ShowWindow(placement.showCommand);
}

void FrameWindow::ShowWindow(int showCommand)
{
    switch (showCommand) {
    case swHide:
        hide();
        break;
    case swShowMinimized:
    case swMinimize:
    case swShowMinNoActive:
        showMinimized();
        break;
    case swShowMaximized:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

int FrameWindow::StartShowCommand()
{
    return g_startShowCommand;
}

void FrameWindow::SetStartShowCommand(int command)
{
    g_startShowCommand = command;
}

void FrameWindow::DragAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
}

bool FrameWindow::QueryEndSession()
{
    bool allowed = true;
    if (!Protect([&] { allowed = OnQueryEndSession(); }))
        return false;
    return allowed;
}

void FrameWindow::EndSession(bool ending)
{
    Protect([&] { OnEndSession(ending); });
}

bool FrameWindow::OnQueryEndSession()
{
    Document* document = m_template ? m_template->GetDocument() : GetActiveDocument();
    return !document || document->SaveModified();
}

void FrameWindow::OnEndSession(bool ending)
{
    Application* app = Application::Instance();
    if (ending && app && app->MainWindow() == this)
        app->OnEndSession(true);
}

void FrameWindow::OnDropFiles(const QStringList& paths)
{
    if (!m_template)
        return;
    for (const QString& path : paths)
        m_template->OpenDocumentFile(path);
}

bool FrameWindow::CanClose()
{
    Document* document = m_template ? m_template->GetDocument() : GetActiveDocument();
    return !document || document->SaveModified();
}

void FrameWindow::InitialUpdateFrame(Document* document, bool makeVisible)
{
    if (document) {
        for (View* view : std::vector<View*>(document->Views()))
            Protect([&] { view->OnInitialUpdate(); });
        if (!m_activeView && !document->Views().empty())
            SetActiveView(document->Views().front());
    }
    FocusActiveView();
    OnUpdateFrameTitle();
    if (makeVisible && !isVisible())
        ShowWindow(StartShowCommand());
}

void FrameWindow::OnUpdateFrameTitle()
{
    QString title = m_template ? m_template->GetDocString(SingleDocTemplate::windowTitle) : QString();
    if (m_template && m_template->GetDocument()) {
        const QString document = m_template->GetDocument()->GetTitle();
        if (!document.isEmpty())
            title = title.isEmpty() ? document : document + QStringLiteral(" - ") + title;
    }
    setWindowTitle(title);
}

void FrameWindow::OnInitMenuPopup(QMenu* popup)
{
    OnBeforeInitMenuPopup(popup);
    UpdateMenuItems(*popup, *this);
    OnMenuTexts(popup);
}

void FrameWindow::OnIdleUpdate()
{
    if (!isVisible() || isMinimized())
        return;
    if (m_statusBar && m_statusBar->isVisible())
        m_statusBar->OnUpdateCmdUI(this, true);
    if (m_rebar)
        for (int i = 0; i < m_rebar->BandCount(); ++i)
            if (auto* bar = dynamic_cast<ToolBar*>(m_rebar->GetBand(i).child))
                if (bar->isVisible())
                    bar->UpdateButtons(*this);
}

bool FrameWindow::GetToolTipText(int id, QString& text)
{
    text = LoadCommandTexts(id).tip;
    return !text.isEmpty();
}

void FrameWindow::closeEvent(QCloseEvent* event)
{
    bool allowed = true;
    if (!Protect([&] { allowed = CanClose(); }) || !allowed) {
        event->ignore();
        return;
    }
    DestroyWindow();
    event->accept();
}

void FrameWindow::DestroyWindow()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    Protect([&] { OnDestroy(); });
}

void FrameWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (windowState() & Qt::WindowMinimized)
            m_maximizedBeforeMinimize = (change->oldState() & Qt::WindowMaximized) != 0 ||
                                        ((change->oldState() & Qt::WindowMinimized) && m_maximizedBeforeMinimize);
        else
            m_maximizedBeforeMinimize = false;
    }
    QMainWindow::changeEvent(event);
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    Protect([&] { OnDropFiles(paths); });
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::StatusTip && watched == this)
        return true; // the message pane is the frame's own
    const bool key = type == QEvent::KeyPress;
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!key && !mouse)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (key && widget != QApplication::focusWidget())
        return QMainWindow::eventFilter(watched, event);
    if (mouse) {
        // A press travels up through the parents; it is seen once.
        const ulong stamp = static_cast<QInputEvent*>(event)->timestamp();
        if (m_lastMouseType == type && stamp == m_lastMouseStamp)
            return QMainWindow::eventFilter(watched, event);
        m_lastMouseType = type;
        m_lastMouseStamp = stamp;
    }
    bool consumed = false;
    Protect([&] { consumed = PreTranslateEvent(widget, event); });
    return consumed || QMainWindow::eventFilter(watched, event);
}

} // namespace Wnd
