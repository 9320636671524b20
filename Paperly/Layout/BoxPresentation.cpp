#include "BoxPresentations.h"

#include "BoxTools.h"
#include "BoxView.h"
#include "EditOperations.h"
#include "RenderSystem.h"

#include "DcText.h"
#include "FormBlockBase.h"
#include "PropertySet.h"
#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;
using NObj::CUnicodeString;

namespace {

const char16_t kPropertyName[] = u"ShellBlockProperties";

int g_selectionWidening = 1;

struct CSelectionNotice {
    QPointer<QObject> receiver;
    std::function<void()> handler;
};

CSelectionNotice& SelectionNotice()
{
    static CSelectionNotice notice;
    return notice;
}

// The posted "WM_SELECTION_CHANGED": it runs after the change that caused it.
void PostSelectionChanged()
{
    const CSelectionNotice& notice = SelectionNotice();
    if (notice.receiver && notice.handler)
        QMetaObject::invokeMethod(notice.receiver, notice.handler, Qt::QueuedConnection);
}

// Right never left of left, bottom never above top.
CRect Widened(const CRect& r, int by)
{
    CRect out(r.left - by, r.top - by, r.right + by, r.bottom + by);
    out.right = std::max(out.right, out.left);
    out.bottom = std::max(out.bottom, out.top);
    return out;
}

// The stock interface font, bold.
Wnd::LogFont LabelFont()
{
    QFont gui;
    GetDefaultGuiLogFont(gui);
    Wnd::LogFont font;
    font.faceName = gui.family();
    font.height = gui.pixelSize() > 0 ? -gui.pixelSize() : -std::max(1, (gui.pointSize() * 96 + 36) / 72);
    font.weight = 700;
    return font;
}

} // namespace

void CShellBlockProperty::SetSelected(bool selected)
{
    m_selected = selected ? 1 : 0;
    // A sink may go away while told; copy first.
    const std::vector<IBlockNotificationSinc*> sinks = m_sinks;
    for (IBlockNotificationSinc* sink : sinks)
        sink->OnSelectionChanged();
}

void CShellBlockProperty::AddSink(IBlockNotificationSinc* sink)
{
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void CShellBlockProperty::RemoveSink(IBlockNotificationSinc* sink)
{
    const auto found = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (found != m_sinks.end())
        m_sinks.erase(found);
}

CShellBlockProperty* FindShellBlockProperty(const IBlock* block)
{
    const auto* properties = dynamic_cast<const IPropertySet*>(block);
    if (!properties)
        return nullptr;
    return dynamic_cast<CShellBlockProperty*>(
        const_cast<NObj::IObject*>(properties->GetProperty(CUnicodeString(kPropertyName))));
}

QColor ColorRefToQt(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

void SetSelectionChangedHandler(QObject* receiver, std::function<void()> handler)
{
    SelectionNotice() = CSelectionNotice{receiver, std::move(handler)};
}

void CBoxPresentation::SetSelectionWidening(int widening)
{
    g_selectionWidening = widening;
}

int CBoxPresentation::GetSelectionWidening()
{
    return g_selectionWidening;
}

CBoxPresentation::CBoxPresentation(CBoxPresentations* owner, IBlock* block) : m_block(block), m_owner(owner)
{
    if (!NOBJ_ASSERT(owner != nullptr) || !NOBJ_ASSERT(block != nullptr))
        return;
    rebuildOutline();
    if (auto* source = dynamic_cast<INotifySource<IBlockNotification>*>(block))
        source->Advise(this, 0);
    CShellBlockProperty* shared = FindShellBlockProperty(block);
    if (!shared) {
        auto* properties = dynamic_cast<IPropertySet*>(block);
        if (!NOBJ_ASSERT(properties != nullptr))
            return;
        shared = new CShellBlockProperty;
        properties->SetProperty(CUnicodeString(kPropertyName), shared);
    }
    shared->AddSink(this);
}

CBoxPresentation::~CBoxPresentation()
{
    if (!m_block)
        return;
    if (auto* source = dynamic_cast<INotifySource<IBlockNotification>*>(m_block))
        source->Unadvise(this);
    CShellBlockProperty* shared = FindShellBlockProperty(m_block);
    // Never throw out of a destructor: the check only reports.
    try {
        if (NOBJ_ASSERT(shared != nullptr))
            shared->RemoveSink(this);
    } catch (NObj::CException* e) {
        e->Delete();
    }
}

CRenderSystem* CBoxPresentation::render() const
{
    return m_owner->GetRenderSystem();
}

IBoxView* CBoxPresentation::view() const
{
    return BoxViewOf(render());
}

CShellBlockProperty& CBoxPresentation::property() const
{
    CShellBlockProperty* shared = FindShellBlockProperty(m_block);
    if (!NOBJ_ASSERT(shared != nullptr)) {
        static CShellBlockProperty none;
        return none;
    }
    return *shared;
}

void CBoxPresentation::rebuildOutline()
{
    NObj::CArray<CRect> regions;
    m_block->GetRegions(regions);
    m_outline.FromRects(regions);
}

bool CBoxPresentation::IsSelected() const
{
    return property().IsSelected();
}

void CBoxPresentation::SetSelected(bool selected)
{
    CShellBlockProperty& shared = property();
    if (shared.IsSelected() == selected)
        return;
    Invalidate();
    shared.SetSelected(selected);
    Invalidate();
    PostSelectionChanged();
}

void CBoxPresentation::OnSelectionChanged()
{
    if (IBoxView* v = view()) {
        if (IsSelected())
            v->OnPresentationSelected(this);
        else
            v->OnPresentationDeselected(this);
    }
}

int CBoxPresentation::GetPenWidth() const
{
    return m_borderThickness + (IsSelected() ? g_selectionWidening : 0);
}

CSize CBoxPresentation::GetHandleTolerance() const
{
    // The view's zoom is the one the last paint used; before any paint the
    // render system has none yet.
    const CPoint p = view() ? view()->ViewToImage(CPoint(6, 6)) : render()->UnscalePoint(CPoint(6, 6));
    return CSize(p.x / 2, p.y / 2);
}

bool CBoxPresentation::HitsBorder(CPoint point, CSize tolerance) const
{
    return IsVisible() && !m_outline.IsEmpty() && m_outline.HitTest(point, tolerance) != CBoxRegion::hkNothing;
}

bool CBoxPresentation::ContainsPoint(CPoint point) const
{
    if (!IsVisible() || m_outline.IsEmpty())
        return false;
    CRectStack stripes;
    m_outline.ToRects(stripes);
    const int i = stripes.FindStripe(0, point.y);
    return i < stripes.Size() && stripes[i].PtInRect(point);
}

int64_t CBoxPresentation::GetArea() const
{
    if (m_outline.IsEmpty())
        return 0;
    CRectStack stripes;
    m_outline.ToRects(stripes);
    int64_t area = 0;
    for (int i = 0; i < stripes.Size(); ++i)
        area += int64_t(stripes[i].Width()) * stripes[i].Height();
    return area;
}

CRect CBoxPresentation::boxArea() const
{
    IBoxView* v = view();
    return Widened(v ? v->ImageToView(GetBoundRect()) : render()->ScaleRect(GetBoundRect()), GetPenWidth() + 3);
}

CRect CBoxPresentation::labelArea() const
{
    if (m_outline.IsEmpty())
        return CRect();
    IBoxView* v = view();
    const CPoint anchor = v ? v->ImageToView(m_outline.GetAnchor()) : render()->ScalePoint(m_outline.GetAnchor());
    const Wnd::DeviceFont font(LabelFont(), nullptr);
    const QString text = Unsup::ToQt(m_label);
    return CRect(anchor.x, anchor.y, anchor.x + font.TextWidth(text) + 4, anchor.y + font.Metrics().height + 3);
}

void CBoxPresentation::invalidateArea(const CRect& viewArea) const
{
    IBoxView* v = view();
    if (!v || viewArea.IsRectEmpty())
        return;
    CRect client = viewArea;
    const CPoint scroll = v->GetScrollPosition();
    client.OffsetRect(-scroll.x, -scroll.y);
    v->InvalidateClientRect(client);
}

void CBoxPresentation::Invalidate()
{
    if (!view() || m_outline.IsEmpty())
        return;
    invalidateArea(boxArea());
    invalidateArea(labelArea());
}

void CBoxPresentation::InvalidateLabel()
{
    m_labelValid = false;
    invalidateArea(labelArea());
}

CUnicodeString CBoxPresentation::GetLabelText()
{
    if (m_owner->NeedsRelabel())
        m_owner->Relabel();
    NOBJ_ASSERT(m_labelValid);
    return m_label;
}

int CBoxPresentation::GetLabelNumber()
{
    if (m_owner->NeedsRelabel())
        m_owner->Relabel();
    NOBJ_ASSERT(m_labelValid);
    return m_labelNumber;
}

void CBoxPresentation::SetLabel(int number, const CUnicodeString& text)
{
    if (number != m_labelNumber || text != m_label) {
        invalidateArea(labelArea());
        m_labelNumber = number;
        m_label = text;
        invalidateArea(labelArea());
    }
    m_labelValid = true;
}

void CBoxPresentation::Draw(Wnd::Dc& dc)
{
    if (!IsVisible() || m_outline.IsEmpty())
        return;
    if (!dc.IsPrinting()) {
        const CRect box = Widened(render()->ScaleRect(GetBoundRect()), GetPenWidth() + 3);
        const CPoint anchor = render()->ScalePoint(m_outline.GetAnchor());
        const QSize extent = dc.GetTextExtent(Unsup::ToQt(m_label));
        const CRect label(anchor.x, anchor.y, anchor.x + extent.width() + 4, anchor.y + extent.height() + 3);
        if (!dc.RectVisible(Unsup::ToWnd(box)) && !dc.RectVisible(Unsup::ToWnd(label)))
            return;
    }
    const Wnd::Pen pen = dc.SelectPen(CreateFramePen());
    const Wnd::Brush brush = dc.SelectBrush(Wnd::Brush{Wnd::BS_HOLLOW, Qt::white});
    try {
        render()->DrawBlockValue(dc, m_block);
        if (!dc.IsPrinting()) {
            drawFrameAndHandles(dc);
            if (m_owner->IsDesignMode())
                drawLabel(dc);
            DrawCells(dc);
        }
    } catch (...) {
        dc.SelectPen(pen);
        dc.SelectBrush(brush);
        throw;
    }
    dc.SelectPen(pen);
    dc.SelectBrush(brush);
    if (m_children)
        m_children->DrawAll(dc);
}

void CBoxPresentation::drawFrameAndHandles(Wnd::Dc& dc)
{
    CRectStack rects;
    m_outline.ToRects(rects);
    if (!NOBJ_ASSERT(rects.Size() == 1))
        return;
    const int half = GetPenWidth() / 2;
    dc.Rectangle(Unsup::ToWnd(Widened(render()->ScaleRect(rects[0]), half)));

    IBoxView* v = view();
    if (!v || !v->IsAnchor(this) || !CanShowHandles())
        return;
    if (!NOBJ_ASSERT(IsSelected()))
        return;
    NObj::CArray<CPoint> image;
    m_outline.GetVertices(image);
    std::vector<CPoint> points;
    for (int i = 0; i < image.Size(); ++i)
        points.push_back(render()->ScalePoint(image[i]));
    // Neighbours on one edge share the edge's coordinate after rounding.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t j = (i + 1) % points.size();
        if (image[int(i)].y == image[int(j)].y)
            points[i].y = points[j].y = (points[i].y + points[j].y) / 2;
        else
            points[i].x = points[j].x = (points[i].x + points[j].x) / 2;
    }
    const int mix = dc.SetROP2(Wnd::R2_COPYPEN);
    for (const CPoint& p : points)
        dc.Rectangle(Wnd::Rect(p.x - 3, p.y - 3, p.x + 4, p.y + 4));
    dc.SetROP2(mix);
}

void CBoxPresentation::drawLabel(Wnd::Dc& dc)
{
    const CUnicodeString text = GetLabelText();
    const QColor textColour = dc.SetTextColor(ColorRefToQt(GetColor()));
    const int mode = dc.SetBkMode(Wnd::TRANSPARENT);
    const QColor background = dc.SetBkColor(HasInvertedLabel() ? Qt::black : Qt::white);
    const CPoint anchor = render()->ScalePoint(m_outline.GetAnchor());
    const int align = dc.SetTextAlign(Wnd::TA_LEFT | Wnd::TA_TOP);
    const Wnd::LogFont font = dc.SelectFont(LabelFont());
    dc.ExtTextOut(anchor.x + 4, anchor.y + 3, 0, nullptr, Unsup::ToQt(text));
    dc.SelectFont(font);
    dc.SetTextAlign(align);
    dc.SetBkColor(background);
    dc.SetBkMode(mode);
    dc.SetTextColor(textColour);
}

void CBoxPresentation::OnRegionsChanged(IBlock*, const NObj::CArray<CRect>&)
{
    IBoxView* v = view();
    if (!v)
        return;
    Invalidate();
    rebuildOutline();
    Invalidate();
    v->CancelMouseAction();
    v->OnBlockChanged();
}

void CBoxPresentation::OnAfterDefinitionChange(IBlock*)
{
    IBoxView* v = view();
    if (!v)
        return;
    if (CBoxEditorTool* tool = v->GetCurrentTool(); tool && !tool->IsOperationValid())
        v->CancelMouseAction();
    Invalidate();
    // The label may show the field's name.
    InvalidateLabel();
    v->OnBlockChanged();
}

void CBoxPresentation::OnAfterChange(IBlock*)
{
    IBoxView* v = view();
    if (!v)
        return;
    Invalidate();
    v->OnBlockChanged();
}

std::unique_ptr<CClickOperation> CBoxPresentation::CreateActivateOperation(CPoint point, int flags)
{
    return std::make_unique<CActivateOperation>(view(), point, (flags & (kShiftHeld | kCtrlHeld)) != 0);
}

std::unique_ptr<CClickOperation> CBoxPresentation::CreateDivideOperation(CPoint point, int flags)
{
    if (!(flags & kShiftHeld) || KeepsRectangularOutline())
        return nullptr;
    const CBoxRegion::THitKind hit = m_outline.HitTest(point, GetHandleTolerance());
    if (hit != CBoxRegion::hkHorizontalEdge && hit != CBoxRegion::hkVerticalEdge)
        return nullptr;
    return std::make_unique<CDivideOperation>(view(), point);
}

std::unique_ptr<CDragOperation> CBoxPresentation::CreateResizeOperation(CPoint point, int flags)
{
    if (!HitsBorder(point, GetHandleTolerance()))
        return nullptr;
    return std::make_unique<CResizeOperation>(view(), point, flags);
}

std::unique_ptr<CDragOperation> CBoxPresentation::CreateMoveOperation(CPoint, int)
{
    return nullptr;
}

bool CBoxPresentation::InsertCorner(CPoint point, CSize tolerance)
{
    IBoxView* v = view();
    if (!v || m_outline.IsEmpty())
        return false;
    if (!m_outline.InsertStep(point, tolerance))
        return false;
    SetSelected(true);
    const CPoint at = v->ImageToView(point);
    invalidateArea(CRect(at.x - 6, at.y - 6, at.x + 6, at.y + 6));
    return true;
}
