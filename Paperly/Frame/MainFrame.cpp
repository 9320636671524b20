#include "MainFrame.h"

#include "DocumentCore.h"
#include "LongOperation.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "SleepWatcher.h"
#include "PaperlyApp.h"
#include "DedaVozizov.h"
#include "ShellSettings.h"

#include "ERRORS.h"
#include "LocalMenu.h"
#include "MessageHandlers.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"
#include "Exceptions.h"
#include "Wnd/Application.h"
#include "Wnd/Document.h"
#include "Wnd/ReBar.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindowStateChangeEvent>

NObj::CMessage MSG_QW_SCAN_IS_ACTIVE(u"MSG_QW_SCAN_IS_ACTIVE", 0);
NObj::CMessage MSG_QW_TOO_MANY_FILES_DROPPED(u"MSG_QW_TOO_MANY_FILES_DROPPED", 0);
NObj::CMessage MSG_QW_SLEEP_DELAY_REASON(u"MSG_QW_SLEEP_DELAY_REASON", 0);

namespace {

constexpr int kNavigationBar = 106;
constexpr int kStandardBar = 102;
constexpr int kEditingBar = 103;
constexpr int kFormatBar = 104;
constexpr int kRefusalPeriodMs = 1000;
const char16_t* const kReBarSection = u"Shell\\MainRebar";

NObj::CUnicodeString ProgramTitle()
{
    CPaperlyApp* app = GetPaperlyApp();
    return app ? app->GetTitleText() : NObj::CUnicodeString();
}

// A recent file's menu text: its number as the access key and the path,
// shortened to its first folder and its name when long.
QString RecentFileText(int index, const QString& path)
{
    constexpr qsizetype kLongest = 48;
    QString shown = QDir::toNativeSeparators(path);
    if (shown.size() > kLongest) {
        const QStringList parts = shown.split(QDir::separator());
        if (parts.size() > 2)
            shown = parts[0] + QDir::separator() + parts[1] + QDir::separator() + QStringLiteral("...") +
                    QDir::separator() + parts.back();
    }
    const QString number = index + 1 < 10 ? QStringLiteral("&%1").arg(index + 1) : QStringLiteral("1&0");
    return number + u' ' + shown.replace(u'&', QStringLiteral("&&"));
}

} // namespace

CMainFrame::CMainFrame()
{
    setObjectName("Paperly2MainWindowClass");
    setWindowIcon(Unsup::LoadIcon(kWindowIcon));
    for (int command : {ID_VIEW_NAVIGATION_BAR, ID_VIEW_STANDARD_BAR, ID_VIEW_FORMAT_BAR, ID_VIEW_EDITING_BAR}) {
        On(command, [this, command] { ToggleToolbar(command); });
        OnUpdate(command, [this, command](Wnd::CmdUI& ui) { ui.SetCheck(IsToolbarVisible(command) ? 1 : 0); });
    }
    for (int id : {int(ID_ZOOM_BOX), int(ID_FONT_NAME_BOX), int(ID_FONT_SIZE_BOX)})
        On(id, [this, id] { FocusControl(id); });

    m_suspend = std::make_unique<CSuspendGuard>(static_cast<ISuspendHost&>(*this));
    m_refusalTimer = new QTimer(this);
    m_refusalTimer->setSingleShot(true);
    m_refusalTimer->setInterval(kRefusalPeriodMs);
    connect(m_refusalTimer, &QTimer::timeout, this, [this] { Wnd::Protect([this] { m_suspend->OnRefusalTick(); }); });
    // The system allows no question before a sleep; the refusal is told later.
    m_sleep = std::make_unique<CSleepWatcher>([this] { Wnd::Protect([this] { m_suspend->Query(true); }); },
                                              [this] { Wnd::Protect([this] { m_suspend->Resume(); }); });
}

CMainFrame::~CMainFrame() = default;

// ---- bars

void CMainFrame::OnStatusBarCreated()
{
    GetStatusBarExt().SetIndicators({0, ID_BLOCK_INFO});
}

void CMainFrame::OnReBarCreated()
{
    CReBarExt& rebar = GetReBarExt();
    m_navigation = new CStandardToolbar;
    m_navigation->Create(kNavigationBar, this);
    rebar.AddBar(m_navigation, Wnd::ReBar::bandGripperAlways);
    // The further bars are real bands, hidden until the user shows them.
    m_standard = new CStandardToolbar;
    m_standard->Create(kStandardBar, this);
    m_format = new CFormatToolbar;
    m_format->Create(kFormatBar, this);
    m_editing = new CToolBarExt;
    m_editing->Create(kEditingBar, this);
    for (Wnd::ToolBar* bar : std::initializer_list<Wnd::ToolBar*>{m_standard, m_format, m_editing}) {
        rebar.AddBar(bar, Wnd::ReBar::bandGripperAlways);
        rebar.ShowBand(bar->Id(), false);
    }
    rebar.RestoreBandPositions(kReBarSection);
}

int CMainFrame::bandOf(int command) const
{
    switch (command) {
    case ID_VIEW_NAVIGATION_BAR: return kNavigationBar;
    case ID_VIEW_STANDARD_BAR: return kStandardBar;
    case ID_VIEW_FORMAT_BAR: return kFormatBar;
    case ID_VIEW_EDITING_BAR: return kEditingBar;
    default: NOBJ_ASSERT(!"not a toolbar command"); return 0;
    }
}

void CMainFrame::ToggleToolbar(int command)
{
    if (const int band = bandOf(command))
        GetReBarExt().ShowBand(band, !GetReBarExt().IsBandVisible(band));
}

bool CMainFrame::IsToolbarVisible(int command)
{
    const int band = bandOf(command);
    return band && GetReBarExt().IsBandVisible(band);
}

void CMainFrame::FocusControl(int id)
{
    CComboBoxExt* boxes[] = {&m_standard->zoomBox, &m_format->fontName, &m_format->fontSize, &m_navigation->zoomBox};
    for (CComboBoxExt* box : boxes)
        if (box->ControlId() == id && box->parentWidget()) {
            box->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

bool CMainFrame::OnReBarContextMenu(int x, int y)
{
    CLocalMenu(kReBarMenu, 0).Track(x, y, this, false);
    return true;
}

void CMainFrame::OnBeforeInitMenuPopup(QMenu* popup)
{
    QAction* first = Action(ID_RECENT_FILE_FIRST);
    if (!popup->actions().contains(first))
        return;
    if (m_noRecentFiles.isNull())
        m_noRecentFiles = first->text();
    for (int id = ID_RECENT_FILE_FIRST + 1; id <= ID_RECENT_FILE_LAST; ++id)
        popup->removeAction(Action(id));
    const QList<QAction*> actions = popup->actions();
    const qsizetype at = actions.indexOf(first);
    QAction* next = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    IAppWindows* side = GetAppWindows();
    first->setText(m_noRecentFiles);
    for (int index = 0; side && index <= ID_RECENT_FILE_LAST - ID_RECENT_FILE_FIRST; ++index) {
        const NObj::CUnicodeString path = side->RecentFile(index);
        if (path.IsEmpty())
            break;
        QAction* entry = Action(ID_RECENT_FILE_FIRST + index);
        entry->setText(RecentFileText(index, Unsup::ToQt(path)));
        if (entry != first)
            popup->insertAction(next, entry);
    }
}

// ---- what the frame base asks

void CMainFrame::OnAltDoubleClick()
{
    ExecuteCommand(CPaperlyView::ID_FIELD_PROPERTIES);
}

bool CMainFrame::IsFocusInView()
{
    // Delete edits the text of an edit box instead of clearing the field.
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return false;
    return CNimboFrame::IsFocusInView();
}

void CMainFrame::OnUpdateFrameTitle()
{
    const auto* core = dynamic_cast<const CDocumentCore*>(GetActiveDocument());
    const int mode = core ? core->GetFormFile().GetMode() : 0;
    if (mode == CFormFile::modeDefinition || mode == CFormFile::modeFilling) {
        CNimboFrame::OnUpdateFrameTitle();
        return;
    }
    setWindowTitle(Unsup::ToQt(ProgramTitle()));
}

bool CMainFrame::RestoresPlacement()
{
    const ShellSettings& settings = GetShellSettings();
    savedShowCommand = settings.FrameCmdShow;
    const NObj::CRect& r = settings.FrameRect;
    normalRectangle = QRect(r.left, r.top, r.Width(), r.Height());
    return true;
}

void CMainFrame::SavePlacement()
{
    ShellSettings& settings = GetShellSettings();
    settings.FrameCmdShow = savedShowCommand;
    const QRect& r = normalRectangle;
    settings.FrameRect = NObj::CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    GetReBarExt().SaveBandPositions(kReBarSection);
}

// ---- closing, drops, size

bool CMainFrame::CanClose()
{
    if (CPaperlyApp* app = GetPaperlyApp(); app && app->m_scanActive) {
        NObj::MessageBoxW(MSG_QW_SCAN_IS_ACTIVE.SubstParam(ProgramTitle()).Ptr(), NObj::mbOk | NObj::mbIconExclamation);
        return false;
    }
    return CNimboFrame::CanClose();
}

void CMainFrame::OnDropFiles(const QStringList& paths)
{
    activateWindow();
    if (paths.size() > 1) {
        raise();
        NObj::MessageBoxW(MSG_QW_TOO_MANY_FILES_DROPPED, NObj::mbOk | NObj::mbIconExclamation);
        return;
    }
    CNimboFrame::OnDropFiles(paths);
}

void CMainFrame::OnEndSession(bool ending)
{
    CNimboFrame::OnEndSession(ending);
    if (CPaperlyApp* app = GetPaperlyApp(); app && ending)
        app->SaveOnExit(true);
}

void CMainFrame::changeEvent(QEvent* event)
{
    CNimboFrame::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (windowState() & Qt::WindowMinimized) {
        QWidget* find = findWindow();
        if (find && find->isVisible()) {
            find->hide();
            m_hiddenFind = find;
        }
    } else if (m_hiddenFind) {
        m_hiddenFind->show();
        m_hiddenFind.clear();
    }
}

QWidget* CMainFrame::findWindow() const
{
    const auto* doc = dynamic_cast<const CPaperlyDoc*>(GetActiveDocument());
    auto* view = doc ? dynamic_cast<CPaperlyView*>(doc->GetFormView()) : nullptr;
    return view ? view->GetFindDialogWindow() : nullptr;
}

// ---- the system's sleep

void CMainFrame::OnIdleUpdate()
{
    CNimboFrame::OnIdleUpdate();
    if (m_sleep->IsConnected())
        m_sleep->SetHolding(m_suspend->GuardsShownForm(), Unsup::ToQt(ProgramTitle()),
                            Unsup::ToQt(MSG_QW_SLEEP_DELAY_REASON.UnicodeStr()));
}

bool CMainFrame::IsRefusalTimerActive() const
{
    return m_refusalTimer->isActive();
}

CPaperlyDoc* CMainFrame::SuspendDocument()
{
    Wnd::Document* document = GetDocTemplate() ? GetDocTemplate()->GetDocument() : GetActiveDocument();
    return dynamic_cast<CPaperlyDoc*>(document);
}

bool CMainFrame::IsBusy()
{
    return !isEnabled() || QApplication::activeModalWidget() || CLongOperation::GetCurrent();
}

CPaperlyDoc* CMainFrame::ReopenForm(const NObj::CUnicodeString& path)
{
    return GetDocTemplate() ? dynamic_cast<CPaperlyDoc*>(GetDocTemplate()->OpenDocumentFile(Unsup::ToQt(path))) : nullptr;
}

void CMainFrame::StartRefusalTimer()
{
    m_refusalTimer->start();
}

void CMainFrame::ShowRefusal()
{
    raise();
    activateWindow();
    NObj::MessageBoxW(MSG_QW_CANT_CLOSE_BEFORE_SLEEP.SubstParam(ProgramTitle()).Ptr(), NObj::mbOk | NObj::mbIconExclamation);
}

void CMainFrame::OnDestroy()
{
    CNimboFrame::OnDestroy();
    ReleaseScanManager();
}

void CMainFrame::ReleaseScanManager()
{
    // The manager may already be gone: nothing here may stop the close.
    DedaVozizov& manager = GetDedaVozizov();
    try {
        manager.EndScan(GetShellSettings().TwainSourceName);
    } catch (NObj::CException* e) {
        e->Delete();
    }
    manager.SafeDisconnect();
}
