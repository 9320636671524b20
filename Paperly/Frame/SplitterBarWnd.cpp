/*
 * Puts the splitter geometry on screen as Qt widgets. Place asks the bar object for its rectangle
 * and moves the widget there; the mouse handlers feed it pointer positions, converted to the
 * parent's coordinates, and show its tracking rectangle as an inverted band. The bar widget itself
 * stays put during a drag. On release the new fraction is stored and onPositionChanged is called,
 * leaving the new layout to the owner.
 */
#include "SplitterBarWnd.h"

#include "ResourceBridge.h"

#include "ERRORS.h"
#include "Wnd/SystemMetrics.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kVerticalCursor = 30980;
constexpr int kHorizontalCursor = 30981;

QRect ToQt(const NObj::CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

// The tracking band: a halftone pattern inverted over whatever the parent
// shows, so that taking it away leaves the picture as it was.
class CSplitterBand : public QWidget {
public:
    explicit CSplitterBand(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // XOR with white inverts a pixel: 0x204060 becomes 0xDFBF9F. The pattern leaves the pixels
        // between its dots alone.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect(), QBrush(Qt::white, Qt::Dense4Pattern));
    }
};

template <class TBar>
CSplitterBarWindow<TBar>::CSplitterBarWindow(int cursorId, QWidget* parent) : QWidget(parent)
{
    NOBJ_ASSERT(parent != nullptr);
    setCursor(Unsup::LoadCursor(cursorId));
}

template <class TBar>
CSplitterBarWindow<TBar>::~CSplitterBarWindow()
{
    // The band is a child of the parent, not of this bar, so destroying the bar would otherwise
    // leave it behind.
    delete m_band;
}

template <class TBar>
NObj::CRect CSplitterBarWindow<TBar>::ClientRect() const
{
    const QWidget* parent = parentWidget();
    return parent ? NObj::CRect(0, 0, parent->width(), parent->height()) : NObj::CRect();
}

template <class TBar>
void CSplitterBarWindow<TBar>::Place()
{
    const NObj::CRect area = m_bar.GetDividedArea(ClientRect());
    NObj::CRect bar = m_bar.GetBarRect(NObj::CSize(area.Width(), area.Height()));
    // GetBarRect answers relative to the divided area, while setGeometry expects the parent's
    // coordinates.
    bar.OffsetRect(area.left, area.top);
    setGeometry(ToQt(bar));
    update();
}

template <class TBar>
void CSplitterBarWindow<TBar>::setVisible(bool visible)
{
    // The geometry has to know too, because a hidden bar gives its room to the upper or left part.
    m_bar.SetVisible(visible);
    QWidget::setVisible(visible);
}

template <class TBar>
const QWidget* CSplitterBarWindow<TBar>::Band() const
{
    return m_band && m_band->isVisible() ? m_band : nullptr;
}

template <class TBar>
int CSplitterBarWindow<TBar>::along(const QPoint& p) const
{
    const QPoint inParent = mapToParent(p);
    return std::is_same_v<TBar, CSplitterBarVertical> ? inParent.x() : inParent.y();
}

template <class TBar>
void CSplitterBarWindow<TBar>::paintEvent(QPaintEvent*)
{
    // White, three of the face, the shadow, black: across the bar.
    const QColor face = Wnd::GetSysColor(Wnd::COLOR_BTNFACE);
    const QColor colours[] = {Qt::white, face, face, face, Wnd::GetSysColor(Wnd::COLOR_BTNSHADOW), Qt::black};
    QPainter painter(this);
    const bool vertical = std::is_same_v<TBar, CSplitterBarVertical>;
    const int lines = vertical ? width() : height();
    // A small area can make the bar thinner than 6 pixels, and the second limit keeps i inside
    // colours.
    for (int i = 0; i < lines && i < 6; ++i)
        painter.fillRect(vertical ? QRect(i, 0, 1, height()) : QRect(0, i, width(), 1), colours[i]);
}

template <class TBar>
void CSplitterBarWindow<TBar>::showBand()
{
    if (!m_band)
        m_band = new CSplitterBand(parentWidget());
    m_band->setGeometry(ToQt(m_bar.GetTrackingRect(ClientRect())));
    m_band->raise();
    m_band->show();
    m_band->update();
}

template <class TBar>
void CSplitterBarWindow<TBar>::mousePressEvent(QMouseEvent* event)
{
    const QPoint inParent = mapToParent(event->position().toPoint());
    if (event->button() != Qt::LeftButton ||
        !m_bar.BeginDrag(ClientRect(), NObj::CPoint(inParent.x(), inParent.y()))) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Comes after BeginDrag succeeded, as GetTrackingRect asserts a running drag.
    showBand();
}

template <class TBar>
void CSplitterBarWindow<TBar>::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps the pointer with the bar while the button is held.
    if (!(event->buttons() & Qt::LeftButton)) {
        // A move without the left button means the release went unseen; the drag is dropped and
        // the bar keeps its place.
        m_bar.CancelDrag();
        if (m_band)
            m_band->hide();
    } else if (m_bar.IsDragging() && m_bar.Track(along(event->position().toPoint()))) {
        showBand();
    }
    QWidget::mouseMoveEvent(event);
}

template <class TBar>
void CSplitterBarWindow<TBar>::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bar.IsDragging()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_band)
        m_band->hide();
    // EndDrag stands first so that the drag ends even without a handler. The test asks whether a
    // fraction was returned, not its value, so a bar dragged to 0 is reported too.
    if (m_bar.EndDrag(ClientRect(), along(event->position().toPoint())) && onPositionChanged)
        onPositionChanged();
}

// The template's members are defined in this source file, so a further bar type needs its own line
// here to link.
template class CSplitterBarWindow<CSplitterBar>;
template class CSplitterBarWindow<CSplitterBarVertical>;

CSplitterBarWnd::CSplitterBarWnd(QWidget* parent) : CSplitterBarWindow(kHorizontalCursor, parent) {}

CSplitterBarVerticalWnd::CSplitterBarVerticalWnd(QWidget* parent, const CSplitterBarWnd* provider)
    : CSplitterBarWindow(kVerticalCursor, parent)
{
    // Keeps a pointer into the provider's window, which therefore has to outlive this bar's use of
    // it.
    m_bar.SetProvider(provider ? &provider->Bar() : nullptr);
}
