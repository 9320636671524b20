#include "BoxImageView.h"
#include "TipWindow.h"

#include "BoxPresentations.h"
#include "BoxTools.h"
#include "RenderSystem.h"

#include "DcText.h"
#include "FormBlockBase.h"
#include "ImageSource.h"
#include "Layout.h"
#include "ResourceBridge.h"
#include "SelectionOrder.h"
#include "Undo.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Dc.h"
#include "Wnd/Document.h"
#include "Wnd/SystemMetrics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;

namespace {

CPoint FromQt(QPoint p)
{
    return CPoint(p.x(), p.y());
}

} // namespace

CBoxImageView::CBoxImageView(QWidget* parent) : CScrollViewExt(parent), m_zoom(*this)
{
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    for (int id : {int(kCmdUndo), int(kCmdRedo)}) {
        On(id, [this, id] { undoOrRedo(id == kCmdUndo); });
        OnUpdate(id, [this, id](Wnd::CmdUI& ui) {
            IUndoStack* stack = undoStack();
            ui.Enable(stack && (id == kCmdUndo ? stack->CanUndo() : stack->CanRedo()));
        });
    }
    On(kCmdDelete, [this] { deleteSelected(); });
    OnUpdate(kCmdDelete, [this](Wnd::CmdUI& ui) { ui.Enable(GetSelectedCount() > 0); });
    On(kCmdSelectAll, [this] {
        if (CBoxPresentations* boxes = GetPresentations())
            boxes->SetAllSelected(true);
    });
    OnUpdate(kCmdSelectAll, [this](Wnd::CmdUI& ui) { ui.Enable(HasPresentations()); });
}

CBoxImageView::~CBoxImageView()
{
    m_currentTool = 0;
    m_tools.clear();
    delete m_tooltip;
}

IBoxViewDocument* CBoxImageView::GetBoxDocument() const
{
    return dynamic_cast<IBoxViewDocument*>(GetDocument());
}

CRenderSystem* CBoxImageView::GetRenderSystem() const
{
    IBoxViewDocument* document = GetBoxDocument();
    return document ? document->GetRenderSystem() : nullptr;
}

ILayout* CBoxImageView::GetLayout() const
{
    CRenderSystem* render = GetRenderSystem();
    return render ? render->GetLayout() : nullptr;
}

CBoxPresentations* CBoxImageView::GetPresentations() const
{
    CRenderSystem* render = GetRenderSystem();
    return render ? render->GetPresentations() : nullptr;
}

bool CBoxImageView::IsReady() const
{
    CRenderSystem* render = GetRenderSystem();
    return render && render->GetLayout() && render->GetImageSource();
}

IImageDocument* CBoxImageView::GetImageDocument() const
{
    CRenderSystem* render = GetRenderSystem();
    IImageSource* source = render ? render->GetImageSource() : nullptr;
    return source && source->GetKind() == IImageSource::kindImageDocument ? source->GetImageDocument() : nullptr;
}

NObj::CPtr<IImage> CBoxImageView::GetDisplayImage() const
{
    CRenderSystem* render = GetRenderSystem();
    return render ? render->GetScreenImage() : nullptr;
}

void CBoxImageView::imageChanged(IImageDocument* document)
{
    if (!NOBJ_ASSERT(document == GetImageDocument()))
        return;
    Relayout(true);
}

int CBoxImageView::GetDocumentMode() const
{
    IBoxViewDocument* document = GetBoxDocument();
    return document ? document->GetDocumentMode() : 0;
}

bool CBoxImageView::IsBlockLocked(const IBlock* block) const
{
    IBoxViewDocument* document = GetBoxDocument();
    return document && document->IsBlockLocked(block);
}

bool CBoxImageView::IsPublished() const
{
    IBoxViewDocument* document = GetBoxDocument();
    return document && document->IsPublished();
}

bool CBoxImageView::IsAnchor(const CBoxPresentation* presentation) const
{
    if (!NOBJ_ASSERT(presentation != nullptr))
        return false;
    return presentation->IsSelected();
}

// ------------------------------------------------------------ geometry

CPoint CBoxImageView::GetScrollPosition() const
{
    return FromQt(Wnd::ScrollView::GetScrollPosition());
}

CRect CBoxImageView::GetClientDocRect() const
{
    const QSize size = viewport()->size();
    const CPoint scroll = GetScrollPosition();
    return CRect(scroll.x, scroll.y, scroll.x + size.width(), scroll.y + size.height());
}

CPoint CBoxImageView::ClientToImage(QPoint client) const
{
    const CPoint scroll = GetScrollPosition();
    return m_zoom.ViewToImage(CPoint(client.x() + scroll.x, client.y() + scroll.y));
}

void CBoxImageView::InvalidateClientRect(const CRect& rect)
{
    viewport()->update(rect.left, rect.top, rect.Width(), rect.Height());
}

void CBoxImageView::Invalidate(bool)
{
    viewport()->update();
}

void CBoxImageView::SetScrollSizes(CSize total, CSize page, CSize line)
{
    Wnd::ScrollView::SetScrollSizes(QSize(total.cx, total.cy), QSize(page.cx, page.cy), QSize(line.cx, line.cy));
}

void CBoxImageView::ScrollTo(CPoint position)
{
    ScrollToPosition(QPoint(position.x, position.y));
    m_zoom.SetScrollPosition(GetScrollPosition());
}

void CBoxImageView::StartRefitTimer()
{
    m_timers.Set(kRefitTimer, kRefitPeriod, [this](int) { OnRefitTick(); });
}

void CBoxImageView::StopRefitTimer()
{
    m_timers.Kill(kRefitTimer);
}

void CBoxImageView::OnRefitTick()
{
    syncZoomInputs();
    m_zoom.OnRefitTick(GetInputState().IsMouseButtonDown());
}

void CBoxImageView::syncZoomInputs()
{
    ILayout* layout = IsReady() ? GetLayout() : nullptr;
    if (layout)
        m_zoom.SetPage(layout->GetPageSize(), layout->GetResolution());
    else
        m_zoom.ClearPage();
    m_zoom.SetScreenDpi(logicalDpiX(), logicalDpiY());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_zoom.SetScrollBarSizes(bar, bar);
    const QSize client = GetTrueClientSize();
    m_zoom.SetTrueClientSize(CSize(client.width(), client.height()));
    m_zoom.SetContentBounds(GetPresentationsBoundRect());
    m_zoom.SetScrollPosition(GetScrollPosition());
}

void CBoxImageView::UpdateZoom()
{
    try {
        syncZoomInputs();
        // The page's resolution may differ from the last page's.
        if (IsReady())
            m_zoom.UpdateBaseFactor();
        m_zoom.UpdateZoom();
    } catch (...) {
        viewport()->update();
        throw;
    }
}

void CBoxImageView::Relayout(bool redraw)
{
    syncZoomInputs();
    m_zoom.Relayout(redraw);
}

void CBoxImageView::SetScale(int mode, int percent)
{
    syncZoomInputs();
    m_zoom.SetScale(mode, percent);
}

void CBoxImageView::Zoom(int step)
{
    syncZoomInputs();
    m_zoom.Zoom(step, GetSelectionBoundRect());
}

void CBoxImageView::resizeEvent(QResizeEvent* event)
{
    CScrollViewExt::resizeEvent(event);
    syncZoomInputs();
    const QSize client = GetTrueClientSize();
    m_zoom.OnSize(CSize(client.width(), client.height()), GetInputState().IsMouseButtonDown());
}

void CBoxImageView::changeEvent(QEvent* event)
{
    CScrollViewExt::changeEvent(event);
    // A change of screen or its settings.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        syncZoomInputs();
        if (IsReady())
            m_zoom.OnSettingChange();
    }
}

bool CBoxImageView::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        syncZoomInputs();
        if (IsReady())
            m_zoom.OnSettingChange();
    }
    return CScrollViewExt::event(event);
}

// ------------------------------------------------------------ painting

void CBoxImageView::paintEvent(QPaintEvent*)
{
    // A paint during a paint (a long picture load) only validates.
    if (m_painting)
        return;
    m_painting = true;
    try {
        if (IsReady()) {
            if (CBoxPresentations* boxes = GetPresentations())
                boxes->Relabel();
            syncZoomInputs();
            const CSize size = m_zoom.GetDocumentSize();
            if (QSize(size.cx, size.cy) != GetTotalSize())
                m_zoom.UpdateScrollSizes();
        }
        QPainter painter(viewport());
        Wnd::Dc dc(painter);
        const CPoint scroll = GetScrollPosition();
        dc.SetViewportOrg(QPoint(-scroll.x, -scroll.y));
        OnDraw(dc);
    } catch (...) {
        m_painting = false;
        throw;
    }
    m_painting = false;
}

void CBoxImageView::OnDraw(Wnd::Dc& dc)
{
    CRenderSystem* render = GetRenderSystem();
    if (!render) {
        if (NOBJ_ASSERT(!dc.IsPrinting()))
            dc.FillRect(Unsup::ToWnd(GetClientDocRect()), Wnd::GetSysColor(Wnd::COLOR_BTNFACE));
        return;
    }
    NObj::rational scale = m_zoom.GetEffectiveScale();
    if (dc.IsPrinting()) {
        ILayout* layout = GetLayout();
        const int dpi = std::max(dc.GetDeviceCaps(Wnd::LOGPIXELSX), dc.GetDeviceCaps(Wnd::LOGPIXELSY));
        scale = layout && layout->GetResolution() > 0 ? NObj::rational(dpi, layout->GetResolution()) : NObj::rational(1);
    }
    render->Draw(dc, int(scale.Numerator()), int(scale.Denominator()));
}

void CBoxImageView::DrawToolFeedback(Wnd::Dc& dc)
{
    if (CBoxEditorTool* tool = GetCurrentTool())
        tool->DrawFeedback(dc);
}

void CBoxImageView::RefreshAll()
{
    m_cursors.clear();
    syncZoomInputs();
    m_zoom.UpdateScrollSizes();
    viewport()->update();
}

// ------------------------------------------------------------ selection

CBoxPresentation* CBoxImageView::FindPresentationAt(CPoint point)
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes ? boxes->ChooseAt(point) : nullptr;
}

void CBoxImageView::SelectOnly(CBoxPresentation* presentation)
{
    if (CBoxPresentations* boxes = GetPresentations())
        boxes->SelectOnly(presentation);
}

void CBoxImageView::ClearSelection()
{
    if (CBoxPresentations* boxes = GetPresentations())
        boxes->SetAllSelected(false);
}

int CBoxImageView::GetSelectedCount() const
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes ? boxes->CountSelected() : 0;
}

bool CBoxImageView::HasPresentations() const
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes && boxes->Size() > 0;
}

CRect CBoxImageView::GetSelectionBoundRect() const
{
    CRect bounds;
    if (CBoxPresentations* boxes = GetPresentations())
        boxes->UniteSelectedBounds(bounds);
    return bounds;
}

CRect CBoxImageView::GetPresentationsBoundRect() const
{
    CRect bounds;
    if (CBoxPresentations* boxes = GetPresentations())
        boxes->UniteAllBounds(bounds);
    return bounds;
}

void CBoxImageView::GetSelectedPresentations(std::vector<CBoxPresentation*>& list) const
{
    if (CBoxPresentations* boxes = GetPresentations())
        boxes->CollectSelected(list);
}

CBoxPresentation* CBoxImageView::GetFirstSelected() const
{
    CBoxPresentations* boxes = GetPresentations();
    if (!NOBJ_ASSERT(boxes != nullptr))
        return nullptr;
    return boxes->GetFirstSelected();
}

CBoxPresentation* CBoxImageView::FindPresentation(const IBlock* block) const
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes ? boxes->FindByBlock(block) : nullptr;
}

int CBoxImageView::IndexOf(const CBoxPresentation* presentation) const
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes ? boxes->IndexOf(presentation) : -1;
}

int CBoxImageView::CountLabelled() const
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes ? boxes->CountLabelled() : 0;
}

bool CBoxImageView::IsAnySelectedEditable() const
{
    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    return std::any_of(selected.begin(), selected.end(), [](const CBoxPresentation* p) { return p->MayEditNow(); });
}

bool CBoxImageView::IsAnySelectedLocked() const
{
    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    return std::any_of(selected.begin(), selected.end(), [](const CBoxPresentation* p) { return !p->MayEditNow(); });
}

void CBoxImageView::EnsureVisible(CBoxPresentation*)
{
    syncZoomInputs();
    m_zoom.EnsureSelectionVisible(GetSelectionBoundRect());
}

void CBoxImageView::selectInOrder(bool next)
{
    CBoxPresentations* boxes = GetPresentations();
    if (!boxes || boxes->Size() == 0)
        return;
    NObj::CArray<int> selected;
    for (int i = 0; i < boxes->Size(); ++i)
        if (boxes->GetAt(i)->IsSelected())
            selected.Add(i);
    const int index = next ? NextInOrder(boxes->Size(), selected) : PreviousInOrder(boxes->Size(), selected);
    CBoxPresentation* chosen = boxes->GetAt(index);
    SelectOnly(chosen);
    EnsureVisible(chosen);
}

void CBoxImageView::SelectNextInOrder()
{
    selectInOrder(true);
}

void CBoxImageView::SelectPreviousInOrder()
{
    selectInOrder(false);
}

// ------------------------------------------------------------ tools

void CBoxImageView::AddTool(int id, std::unique_ptr<CBoxEditorTool> tool)
{
    for (const auto& entry : m_tools)
        if (!NOBJ_ASSERT(entry.first != id))
            return;
    m_tools.emplace_back(id, std::move(tool));
}

CBoxEditorTool* CBoxImageView::GetCurrentTool() const
{
    for (const auto& entry : m_tools)
        if (entry.first == m_currentTool)
            return entry.second.get();
    return nullptr;
}

void CBoxImageView::SelectTool(int id)
{
    const auto found = std::find_if(m_tools.begin(), m_tools.end(), [id](const auto& e) { return e.first == id; });
    if (!NOBJ_ASSERT(found != m_tools.end()))
        return;
    if (CBoxEditorTool* current = GetCurrentTool())
        current->OnReset();
    m_currentTool = id;
    found->second->OnActivate();
}

void CBoxImageView::SelectDefaultTool()
{
    m_mouseState = msIdle;
    m_hasPress = false;
    for (const auto& entry : m_tools)
        if (entry.second->IsEnabled()) {
            SelectTool(entry.first);
            return;
        }
    m_currentTool = 0;
}

void CBoxImageView::ValidateTool()
{
    CBoxEditorTool* current = GetCurrentTool();
    if (!current || !current->IsEnabled())
        SelectDefaultTool();
}

NObj::CUnicodeString CBoxImageView::GetStatusPrompt() const
{
    CBoxEditorTool* tool = GetCurrentTool();
    return tool ? tool->GetStatusText() : NObj::CUnicodeString();
}

bool CBoxImageView::OnCmdMsg(int id, int code, Wnd::CmdUI* ui)
{
    for (const auto& entry : m_tools) {
        if (entry.first != id)
            continue;
        if (code == Wnd::cmdCommand)
            SelectTool(id);
        else if (code == Wnd::cmdUpdate && ui) {
            const bool enabled = entry.second->IsEnabled();
            ui->Enable(enabled);
            ui->SetRadio(enabled && m_currentTool == id);
        }
        return true;
    }
    return CScrollViewExt::OnCmdMsg(id, code, ui);
}

// ------------------------------------------------------------ mouse

int CBoxImageView::modifiersOf(const QMouseEvent& event) const
{
    // Shift and Ctrl come with the message, Alt from the key state.
    return (event.modifiers() & Qt::ShiftModifier ? kShiftHeld : 0) |
           (event.modifiers() & Qt::ControlModifier ? kCtrlHeld : 0) | (GetInputState().KeyModifiers() & kAltHeld);
}

void CBoxImageView::mousePressEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        leftButtonDown(client, event->globalPosition().toPoint(), modifiersOf(*event));
    else if (event->button() == Qt::RightButton)
        rightButtonDown(client);
}

void CBoxImageView::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->position().toPoint(), modifiersOf(*event));
}

void CBoxImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftButtonUp(event->position().toPoint(), event->globalPosition().toPoint(), modifiersOf(*event));
}

void CBoxImageView::leftButtonDown(QPoint client, QPoint screen, int modifiers)
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (!tool || !IsReady())
        return;
    StartAutoScroll(true);
    if (!NOBJ_ASSERT(m_mouseState == msIdle) || !NOBJ_ASSERT(!m_hasPress))
        return;
    const CPoint point = ClientToImage(client);
    tool->Hover(point.x, point.y, modifiers);
    m_press = point;
    m_hasPress = true;
    if (tool->ButtonDown(modifiers, screen.x(), screen.y())) {
        m_mouseState = msClickPending;
        CaptureMouse();
    } else if (tool->BeginDrag()) {
        m_mouseState = msDragging;
        tool->DragTo(point, modifiers);
        UpdateCursor();
        CaptureMouse();
    } else {
        m_mouseState = msIdle;
        m_hasPress = false;
    }
}

void CBoxImageView::mouseMoved(QPoint client, int modifiers)
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (!tool || !IsReady())
        return;
    const CPoint point = ClientToImage(client);
    updateTooltip(point);
    if (m_mouseState == msClickPending) {
        const CPoint threshold = m_zoom.ViewToImage(CPoint(3, 3));
        if (std::abs(point.x - m_press.x) < threshold.x && std::abs(point.y - m_press.y) < threshold.y)
            return;
        m_mouseState = msDragging;
        tool->CancelClick();
        if (!tool->BeginDrag()) {
            m_mouseState = msIdle;
            m_hasPress = false;
            ReleaseMouse();
            ValidateTool();
            mouseMoved(client, modifiers);
            return;
        }
    }
    if (m_mouseState == msDragging) {
        tool->DragTo(point, modifiers);
        UpdateCursor();
        return;
    }
    tool->Hover(point.x, point.y, modifiers);
    UpdateCursor();
}

void CBoxImageView::leftButtonUp(QPoint client, QPoint screen, int modifiers)
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (!tool || !IsReady())
        return;
    StartAutoScroll(false);
    ReleaseMouse();
    const CPoint point = ClientToImage(client);
    if (m_mouseState == msDragging) {
        tool->DragTo(point, modifiers);
        m_mouseState = msIdle;
        m_hasPress = false;
        tool->EndDrag();
        ValidateTool();
    } else if (m_mouseState == msClickPending) {
        m_mouseState = msIdle;
        m_hasPress = false;
        tool->ButtonUp(modifiers, screen.x(), screen.y());
        ValidateTool();
    }
    CancelMouseAction();
    if (CBoxEditorTool* after = GetCurrentTool()) {
        after->Hover(point.x, point.y, modifiers);
        UpdateCursor();
    }
}

void CBoxImageView::rightButtonDown(QPoint client)
{
    if (!GetCurrentTool() || !IsReady())
        return;
    CancelMouseAction();
    CBoxPresentation* under = FindPresentationAt(ClientToImage(client));
    if (!under)
        ClearSelection();
    else if (!under->IsSelected())
        SelectOnly(under);
}

void CBoxImageView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_mouseState != msIdle)
        return;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QPoint corner = mapToGlobal(QPoint(0, 0));
        ShowContextMenu(corner.x() + 10, corner.y() + 10);
    } else {
        ShowContextMenu(event->globalPos().x(), event->globalPos().y());
    }
}

void CBoxImageView::CancelMouseAction()
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (!tool)
        return;
    if (m_mouseState == msIdle) {
        tool->OnReset();
    } else if (m_mouseState == msDragging) {
        if (tool->GetState() == CBoxEditorTool::stDragging) {
            tool->DragTo(ClientToImage(CursorClientPos()), GetInputState().KeyModifiers());
            tool->CancelDrag();
        }
    } else if (tool->GetState() == CBoxEditorTool::stClicking) {
        tool->CancelClick();
    }
    m_mouseState = msIdle;
    m_hasPress = false;
    ReleaseMouse();
}

void CBoxImageView::focusOutEvent(QFocusEvent* event)
{
    QWidget* next = QApplication::focusWidget();
    if (!next || !isAncestorOf(next))
        CancelMouseAction();
    CScrollViewExt::focusOutEvent(event);
}

void CBoxImageView::autoScroll(bool vertical, int direction)
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (m_mouseState != msDragging || !tool)
        return;
    tool->DragTo(ClientToImage(CursorClientPos()), GetInputState().KeyModifiers());
    UpdateCursor();
    CRect area = GetClientDocRect();
    const int by = (vertical ? area.Height() : area.Width()) / 5;
    const int step = direction == 0 ? -by : by;
    area.OffsetRect(vertical ? 0 : step, vertical ? step : 0);
    area.IntersectRect(CRect(area), m_zoom.GetScaledPageRect());
    syncZoomInputs();
    m_zoom.ScrollToMakeVisible(area);
}

void CBoxImageView::AutoScrollVertically(int direction)
{
    autoScroll(true, direction);
}

void CBoxImageView::AutoScrollHorizontally(int direction)
{
    autoScroll(false, direction);
}

// ------------------------------------------------------------ tooltip and cursor

void CBoxImageView::updateTooltip(CPoint point)
{
    CBoxPresentation* under = FindPresentationAt(point);
    if (!under) {
        removeTooltip();
        return;
    }
    const NObj::CUnicodeString comment = under->GetBlock()->GetComment();
    if (m_tooltip && m_tooltipText == comment)
        return;
    delete m_tooltip;
    m_tooltipText = comment;
    auto* tip = new CTipWindow(Unsup::ToQt(comment), viewport());
    if (!comment.IsEmpty())
        tip->ShowAt(GetInputState().CursorPos() + QPoint(0, 20));
    m_tooltip = tip;
}

void CBoxImageView::removeTooltip()
{
    delete m_tooltip;
    m_tooltipText = NObj::CUnicodeString();
}

QWidget* CBoxImageView::GetTooltipWindow() const
{
    return m_tooltip.data();
}

const QCursor& CBoxImageView::CursorOf(int id)
{
    const auto found = m_cursors.find(id);
    if (found != m_cursors.end())
        return found->second;
    return m_cursors.emplace(id, Unsup::LoadCursor(id)).first->second;
}

void CBoxImageView::UpdateCursor()
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (!tool) {
        SetDefaultCursor();
        return;
    }
    viewport()->setCursor(CursorOf(tool->GetCursor()));
}

// ------------------------------------------------------------ keyboard

void CBoxImageView::refreshHover()
{
    CBoxEditorTool* tool = GetCurrentTool();
    if (!tool || !IsReady() || m_mouseState != msIdle)
        return;
    const CPoint point = ClientToImage(CursorClientPos());
    tool->Hover(point.x, point.y, GetInputState().KeyModifiers());
    UpdateCursor();
}

bool CBoxImageView::moveArea(int key, int modifiers)
{
    const CRect page = m_zoom.GetScaledPageRect();
    CRect area = GetClientDocRect();
    const bool ctrl = modifiers & kCtrlHeld;
    switch (key) {
    case Qt::Key_PageUp:
        ctrl ? area.OffsetRect(-area.Width(), 0) : area.OffsetRect(0, -area.Height());
        break;
    case Qt::Key_PageDown:
        ctrl ? area.OffsetRect(area.Width(), 0) : area.OffsetRect(0, area.Height());
        break;
    case Qt::Key_Home:
        area.OffsetRect(page.left - area.left, ctrl ? page.top - area.top : 0);
        break;
    case Qt::Key_End:
        area.OffsetRect(page.right - area.right, ctrl ? page.bottom - area.bottom : 0);
        break;
    case Qt::Key_Left:
        if (OnArrowLeft(modifiers))
            return false;
        area.OffsetRect(-area.Width() / 5, 0);
        break;
    case Qt::Key_Right:
        if (OnArrowRight(modifiers))
            return false;
        area.OffsetRect(area.Width() / 5, 0);
        break;
    case Qt::Key_Up:
        if (OnArrowUp(modifiers))
            return false;
        area.OffsetRect(0, -area.Height() / 5);
        break;
    case Qt::Key_Down:
        if (OnArrowDown(modifiers))
            return false;
        area.OffsetRect(0, area.Height() / 5);
        break;
    default:
        return false;
    }
    area.IntersectRect(CRect(area), page);
    if (!area.IsRectEmpty()) {
        syncZoomInputs();
        m_zoom.ScrollToMakeVisible(area);
    }
    return true;
}

void CBoxImageView::keyPressEvent(QKeyEvent* event)
{
    if (!IsReady())
        return;
    const int modifiers = GetInputState().KeyModifiers();
    const int key = event->key();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        (modifiers & kShiftHeld) || key == Qt::Key_Backtab ? SelectPreviousField() : SelectNextField();
        return;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        refreshHover();
        return;
    case Qt::Key_Escape:
        CancelMouseAction();
        SelectDefaultTool();
        return;
    default:
        break;
    }
    const bool pageKey = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!pageKey && !arrow) {
        CScrollViewExt::keyPressEvent(event);
        return;
    }
    if (m_mouseState != msIdle)
        return;
    const CRect before = GetClientDocRect();
    moveArea(key, modifiers);
    if (pageKey)
        turnPage(key, modifiers, before);
}

void CBoxImageView::turnPage(int key, int modifiers, const CRect& areaBefore)
{
    IBoxViewDocument* document = GetBoxDocument();
    const int current = document ? document->GetCurrentPageIndex() : -1;
    if (current < 0)
        return;
    const int last = document->GetPageCount() - 1;
    const CRect page = m_zoom.GetScaledPageRect();
    // The whole page in sight, each page key turns the pages; otherwise Page Up
    // and Page Down do at the page's top or end, Ctrl+Home and Ctrl+End always.
    const bool whole = m_zoom.GetZoomMode() == skWholePage;
    const bool ctrl = modifiers & kCtrlHeld;
    int target = current;
    bool end = false;
    switch (key) {
    case Qt::Key_PageUp:
        if ((whole || (!ctrl && areaBefore.top <= page.top)) && current > 0)
            target = current - 1;
        end = true;
        break;
    case Qt::Key_PageDown:
        if ((whole || (!ctrl && areaBefore.bottom >= page.bottom)) && current < last)
            target = current + 1;
        break;
    case Qt::Key_Home:
        if ((whole || ctrl) && current > 0)
            target = 0;
        break;
    case Qt::Key_End:
        if ((whole || ctrl) && current < last)
            target = last;
        end = true;
        break;
    default:
        return;
    }
    if (target == current)
        return;
    document->GoToPage(target);
    // Page Up shows the previous page's end, as one reads back from there.
    if (!whole)
        showPageEdge(end, key == Qt::Key_Home || key == Qt::Key_End);
}

void CBoxImageView::showPageEdge(bool end, bool corner)
{
    const CRect page = m_zoom.GetScaledPageRect();
    CRect area = GetClientDocRect();
    const int dx = !corner ? 0 : end ? page.right - area.right : page.left - area.left;
    area.OffsetRect(dx, end ? page.bottom - area.bottom : page.top - area.top);
    area.IntersectRect(CRect(area), page);
    if (!area.IsRectEmpty()) {
        syncZoomInputs();
        m_zoom.ScrollToMakeVisible(area);
    }
}

void CBoxImageView::keyReleaseEvent(QKeyEvent* event)
{
    if (m_mouseState != msIdle)
        return;
    refreshHover();
    CScrollViewExt::keyReleaseEvent(event);
}

// ------------------------------------------------------------ edit commands

IUndoStack* CBoxImageView::undoStack() const
{
    CBoxPresentations* boxes = GetPresentations();
    return boxes ? boxes->GetUndoStack() : nullptr;
}

void CBoxImageView::undoOrRedo(bool undo)
{
    IUndoStack* stack = undoStack();
    if (!stack || !(undo ? stack->CanUndo() : stack->CanRedo()))
        return;
    undo ? stack->Undo() : stack->Redo();
    ClearSelection();
}

void CBoxImageView::deleteSelected()
{
    CBoxPresentations* boxes = GetPresentations();
    if (m_mouseState != msIdle || !boxes || boxes->CountSelected() == 0)
        return;
    std::vector<CBoxPresentation*> selected;
    boxes->CollectSelected(selected);
    const int n = int(selected.size());
    const int a = boxes->IndexOf(selected.back());
    IUndoStack* stack = undoStack();
    if (stack)
        stack->BeginGroup();
    {
        const CUndoGroupGuard group(stack);
        boxes->DeleteSelectedEditable();
    }
    if (boxes->Size() > 0) {
        CBoxPresentation* next = boxes->GetAt(std::clamp(a - n + 1, 0, boxes->Size() - 1));
        SelectOnly(next);
        EnsureVisible(next);
    }
    ValidateTool();
    UpdateCursor();
}
