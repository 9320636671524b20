#include "NimboFrame.h"

#include "HelpSupport.h"
#include "LongOperation.h"
#include "ResourceBridge.h"
#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Wnd/Menus.h"
#include "Wnd/View.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kIdleMessage = 0xE001;
constexpr int kViewStatusBar = 0xE801;
constexpr int kHelp = 0xE146, kHelpFinder = 0xE143, kDefaultHelp = 0xE147, kContextHelp = 0xE145;

NObj::CUnicodeString g_statusText;

// What the views set under the status query.
class CNimboStatusBarCmdUI : public Wnd::CmdUI {
public:
    CNimboStatusBarCmdUI() : CmdUI(CNimboFrame::kStatusQuery, 0, 1) {}

protected:
    void ApplyText(const QString& text) override { g_statusText = Unsup::FromQt(text); }
};

// One menu level's items for the shortcut texts.
class CMenuTexts : public IMenuTexts {
public:
    explicit CMenuTexts(QMenu& menu) : m_actions(menu.actions()) {}
    int Count() override { return static_cast<int>(m_actions.size()); }
    bool GetItem(int position, uint32_t& id, bool& textItem, NObj::CUnicodeString& text) override
    {
        QAction* action = m_actions[position];
        id = static_cast<uint32_t>(Wnd::CommandId(action));
        textItem = !action->isSeparator() && !action->menu();
        text = Unsup::FromQt(action->text());
        return true;
    }
    void SetText(int position, const NObj::CUnicodeString& text) override { m_actions[position]->setText(Unsup::ToQt(text)); }

private:
    QList<QAction*> m_actions;
};

} // namespace

// Status bar

const NObj::CUnicodeString& CNimboStatusBar::StatusText()
{
    return g_statusText;
}

void CNimboStatusBar::OnUpdateCmdUI(Wnd::FrameWindow* target, bool disableIfNoHandler)
{
    Wnd::Application* app = Wnd::Application::Instance();
    Wnd::FrameWindow* main = app ? app->MainWindow() : nullptr;
    if (main) {
        CNimboStatusBarCmdUI ui;
        if (!main->OnCmdMsg(CNimboFrame::kStatusQuery, Wnd::cmdUpdate, &ui))
            g_statusText = NObj::CUnicodeString();
        if (!main->IsTrackingMenu()) {
            const QString text = Unsup::ToQt(g_statusText);
            SetWindowText(&text);
        }
    }
    StatusBar::OnUpdateCmdUI(target, disableIfNoHandler);
}

bool CNimboStatusBar::OnSetText(const QString* text)
{
    const int index = CommandToIndex(0);
    if (index < 0)
        return false;
    QString shown;
    CLongOperation* running = CLongOperation::GetCurrent();
    if (running && !running->GetMessage().IsEmpty()) {
        shown = Unsup::ToQt(running->GetMessage());
    } else if (text) {
        const QString idle = Wnd::LoadString(kIdleMessage);
        shown = text->isEmpty() || (!idle.isEmpty() && *text == idle) ? Unsup::ToQt(g_statusText) : *text;
    }
    return SetPaneText(index, shown, true);
}

void CNimboStatusBar::SetPaneWidthForText(int paneIndex, const NObj::CUnicodeString& text)
{
    int id = 0, style = 0, width = 0;
    GetPaneInfo(paneIndex, id, style, width);
    const QString resource = Wnd::LoadString(id);
    NOBJ_ASSERT(!resource.isEmpty());
    const QFontMetrics metrics(GetSystemFonts().status);
    // The extent with overhang: an upright font's overhang is 0, and 2 pixels more.
    const int wanted = std::max(metrics.horizontalAdvance(Unsup::ToQt(text)), metrics.horizontalAdvance(resource)) + 2;
    if (wanted != width)
        SetPaneInfo(paneIndex, id, style, wanted);
}

// Frame

uint32_t MapAccelThroughFrame(void* frame, uint32_t id)
{
    return static_cast<CNimboFrame*>(frame)->MapAccelCommand(id);
}

CNimboFrame::CNimboFrame()
{
    On(kViewStatusBar, [this] {
        if (QStatusBar* bar = statusBar())
            bar->setVisible(!bar->isVisible());
    });
    OnUpdate(kViewStatusBar, [this](Wnd::CmdUI& ui) { ui.SetCheck(m_statusExt && m_statusExt->isVisible() ? 1 : 0); });
    On(kHelp, [this] { HtmlWinHelp(this, 0, helpContext); });
    On(kHelpFinder, [this] { HtmlWinHelp(this, 0, helpFinder); });
    On(kDefaultHelp, [this] { HtmlWinHelp(this, 0, helpFinder); });
    On(kContextHelp, [this] { HtmlWinHelp(this, 0, helpContext); });
}

void CNimboFrame::LoadFrame(int resource)
{
    PreCreateWindow();
    Create();
    if (resource == 0)
        return;
    SetMenu(Unsup::LoadMenuDesc(resource));
    CAccelTable table;
    LoadAcceleratorTable(resource, table);
    SetAccelTable(table);
}

void CNimboFrame::PreCreateWindow()
{
    if (!RestoresPlacement())
        return;
    const QRect rect = normalRectangle;
    if (rect.isValid() && !rect.isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QSize maximum = screen ? screen->virtualSize() : work.size();
        const QSize minimum = minimumSize().expandedTo(minimumSizeHint()).expandedTo(QSize(1, 1));
        const int workRight = work.x() + work.width();
        const int workBottom = work.y() + work.height();
        const int x = std::max(0, std::min(rect.left(), workRight - minimum.width()));
        const int y = std::max(0, std::min(rect.top(), workBottom - minimum.height()));
        const int cx = std::max(std::min(rect.width(), maximum.width()), minimum.width());
        const int cy = std::max(std::min(rect.height(), maximum.height()), minimum.height());
        setGeometry(x, y, cx, cy);
    }
    const int start = StartShowCommand();
    if (start == Wnd::swShowNormal || start == Wnd::swShowDefault)
        SetStartShowCommand(savedShowCommand);
}

void CNimboFrame::OnCreate()
{
    m_rebarExt = new CReBarExt;
    m_rebarExt->setObjectName(QStringLiteral("ReBar"));
    SetReBar(m_rebarExt);
    OnReBarCreated();
    m_statusExt = new CNimboStatusBar;
    SetStatusBar(m_statusExt);
    OnStatusBarCreated();
    m_statusExt->setFont(GetSystemFonts().status);
    RegisterDeleteKeyCommand(kEditClear);
    // The application hears of its main frame once creation has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Wnd::Application* app = Wnd::Application::Instance();
            if (app && app->MainWindow() == this)
                Wnd::Protect([&] { app->OnMainFrameCreated(); });
        },
        Qt::QueuedConnection);
}

void CNimboFrame::SetAccelTable(const CAccelTable& table)
{
    m_accelTable = table;
    SetAccelerators(Unsup::ToShortcuts(table));
}

bool CNimboFrame::BlocksCommand(int id)
{
    return !AreCommandsEnabled() || IsCommandBlocked(static_cast<uint32_t>(id));
}

void CNimboFrame::OnMenuTexts(QMenu* popup)
{
    CMenuTexts texts(*popup);
    AddAccelTextToMenu(texts, &m_accelTable, MapAccelThroughFrame, this);
}

void CNimboFrame::SetToolTipFont(QWidget* toolTip)
{
    if (toolTip && toolTip->font() != GetSystemFonts().status)
        toolTip->setFont(GetSystemFonts().status);
}

bool CNimboFrame::GetToolTipText(int id, QString& text)
{
    SetToolTipFont(nullptr);
    if (id == 0)
        return false;
    const Wnd::CommandTexts texts = Wnd::LoadCommandTexts(id);
    if (texts.prompt.isEmpty() && texts.tip.isEmpty())
        return false;
    NObj::CUnicodeString tip = Unsup::FromQt(texts.tip);
    if (!FilterToolTipText(static_cast<uint32_t>(id), tip))
        return false;
    if (accelInToolTip)
        AppendAccelTextToToolTip(static_cast<uint32_t>(id), tip, &m_accelTable, MapAccelThroughFrame, this);
    text = Unsup::ToQt(tip);
    return true;
}

bool CNimboFrame::FocusInReBar() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && m_rebarExt && m_rebarExt->isAncestorOf(focus);
}

bool CNimboFrame::AcceleratorAllowed()
{
    return !FocusInReBar();
}

bool CNimboFrame::IsFocusInView()
{
    Wnd::View* view = GetActiveView();
    QWidget* focus = QApplication::focusWidget();
    return view && focus && (focus == view || view->isAncestorOf(focus));
}

bool CNimboFrame::PreTranslateEvent(QWidget* target, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::AltModifier) && isEnabled()) {
            OnAltDoubleClick();
            return true;
        }
    }
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier && IsFocusInView())
            return OnCmdMsg(kEditClear, Wnd::cmdHasHandler, nullptr) && ExecuteCommand(kEditClear);
    }
    if (type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && m_rebarExt &&
            (target == m_rebarExt || m_rebarExt->isAncestorOf(target))) {
            const QPoint at = mouse->globalPosition().toPoint();
            return OnReBarContextMenu(at.x(), at.y());
        }
    }
    return false;
}

void CNimboFrame::OnDropFiles(const QStringList& paths)
{
    raise();
    activateWindow();
    FrameWindow::OnDropFiles(paths);
}

bool CNimboFrame::OnQueryEndSession()
{
    if (!isEnabled()) {
        raise();
        activateWindow();
        return false;
    }
    return FrameWindow::OnQueryEndSession();
}

void CNimboFrame::OnDestroy()
{
    const Wnd::Placement placement = GetPlacement();
    savedShowCommand = placement.showCommand == Wnd::swShowMinimized
                           ? (placement.restoreToMaximized ? Wnd::swShowMaximized : Wnd::swShowNormal)
                           : placement.showCommand;
    normalRectangle = placement.normal;
    SavePlacement();
}
