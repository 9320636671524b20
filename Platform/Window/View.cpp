#include "Wnd/View.h"

#include "Wnd/Application.h"
#include "Wnd/Document.h"
#include "Wnd/FrameWindow.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace Wnd {

View::View(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
}

View::~View()
{
    if (m_document)
        m_document->RemoveView(this);
    if (FrameWindow* frame = GetParentFrame())
        frame->ForgetView(this);
}

void View::SetDocument(Document* document)
{
    if (document)
        document->AddView(this);
    else if (m_document)
        m_document->RemoveView(this);
}

FrameWindow* View::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<FrameWindow*>(w))
            return frame;
    return nullptr;
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void View::OnUpdate(View*, long, void*)
{
    viewport()->update();
}

void View::OnDraw(QPainter&) {}

bool View::OnCmdMsg(int id, int code, CmdUI* ui)
{
    View* forward = ForwardView();
    if (forward && forward->OnCmdMsg(id, code, ui))
        return true;
    if (HandleOwn(id, code, ui))
        return true;
    // The forward view asked the document already when it shares it.
    if (m_document && !(forward && forward->GetDocument() == m_document))
        return m_document->OnCmdMsg(id, code, ui);
    return false;
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.translate(DrawOrigin());
    Protect([&] { OnDraw(painter); });
}

ScrollView::ScrollView(QWidget* parent) : View(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ScrollView::SetScrollSizes(QSize total, QSize page, QSize line)
{
    m_total = total.expandedTo(QSize(0, 0));
    m_page = page.isValid() && !page.isEmpty() ? page : QSize(m_total.width() / 10, m_total.height() / 10);
    m_line = line.isValid() && !line.isEmpty() ? line : QSize(m_page.width() / 10, m_page.height() / 10);
    m_page = m_page.expandedTo(QSize(1, 1));
    m_line = m_line.expandedTo(QSize(1, 1));
    UpdateBars();
}

QPoint ScrollView::GetScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void ScrollView::ScrollToPosition(QPoint position)
{
    // The bars clamp to their ranges.
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QSize ScrollView::GetTrueClientSize() const
{
    QSize size = viewport()->size();
    if (verticalScrollBar()->isVisible())
        size.rwidth() += verticalScrollBar()->width();
    if (horizontalScrollBar()->isVisible())
        size.rheight() += horizontalScrollBar()->height();
    return size;
}

void ScrollView::UpdateBars()
{
    const QSize client = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, m_total.width() - client.width()));
    v->setRange(0, std::max(0, m_total.height() - client.height()));
    h->setPageStep(std::min(m_page.width(), std::max(1, client.width())));
    v->setPageStep(std::min(m_page.height(), std::max(1, client.height())));
    h->setSingleStep(m_line.width());
    v->setSingleStep(m_line.height());
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    UpdateBars();
}

void ScrollView::scrollContentsBy(int, int)
{
    viewport()->update();
}

} // namespace Wnd
