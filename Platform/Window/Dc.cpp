#include "Wnd/Dc.h"

#include "Wnd/SystemMetrics.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace Wnd {

namespace {

// The composition mode of a GDI mix mode on a raster device.
QPainter::CompositionMode MixMode(int rop2)
{
    switch (rop2) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QPainter::CompositionMode BlitMode(uint32_t rop)
{
    switch (rop) {
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

bool IsRasterOp(QPainter::CompositionMode mode)
{
    return mode >= QPainter::RasterOp_SourceOrDestination;
}

Rect Normalized(const Rect& r)
{
    return Rect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom));
}

} // namespace

Dc::Dc(QPaintDevice* device) : m_ownPainter(std::make_unique<QPainter>(device))
{
    m_painter = m_ownPainter.get();
    m_printing = dynamic_cast<QPagedPaintDevice*>(device) != nullptr;
    init();
}

Dc::Dc(QPainter& painter) : m_painter(&painter)
{
    m_painter->save();
    m_printing = dynamic_cast<QPagedPaintDevice*>(m_painter->device()) != nullptr;
    init();
}

Dc::~Dc()
{
    if (m_ownPainter)
        m_ownPainter->end();
    else
        m_painter->restore();
}

void Dc::init()
{
    const QTransform given = m_painter->worldTransform();
    m_baseClipped = m_painter->hasClipping();
    if (m_baseClipped)
        m_baseClip = given.map(m_painter->clipRegion());
    // A painter that is only moved (a scrolled view) has its viewport origin.
    if (given.type() <= QTransform::TxTranslate)
        m_origin = QPoint(qRound(given.dx()), qRound(given.dy()));
    else
        m_base = given;
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setBackgroundMode(Qt::TransparentMode);
    applyClip();
}

QPaintDevice* Dc::Device() const
{
    return m_painter->device();
}

QPainter& Dc::Painter()
{
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return *m_painter;
}

int Dc::GetDeviceCaps(int index) const
{
    const QPaintDevice* device = Device();
    switch (index) {
    case LOGPIXELSX:
        return device->logicalDpiX();
    case LOGPIXELSY:
        return device->logicalDpiY();
    case HORZRES:
        return device->width();
    case VERTRES:
        return device->height();
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: {
        const auto* paged = dynamic_cast<const QPagedPaintDevice*>(device);
        if (!paged)
            return 0;
        // From inches: the layout's own pixels go through whole points.
        const QPageLayout layout = paged->pageLayout();
        const QPointF offset = layout.paintRect(QPageLayout::Inch).topLeft() - layout.fullRect(QPageLayout::Inch).topLeft();
        return index == PHYSICALOFFSETX ? qRound(offset.x() * device->logicalDpiX())
                                        : qRound(offset.y() * device->logicalDpiY());
    }
    default:
        return 0;
    }
}

QTransform Dc::logicalTransform() const
{
    return QTransform::fromTranslate(m_origin.x(), m_origin.y()) * m_base;
}

void Dc::applyClip()
{
    m_painter->setWorldTransform(QTransform());
    if (m_baseClipped)
        m_painter->setClipRegion(m_baseClip);
    else
        m_painter->setClipping(false);
    if (m_clip) {
        m_painter->setWorldTransform(m_base);
        m_painter->setClipRect(*m_clip, m_baseClipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    m_painter->setWorldTransform(logicalTransform());
}

QPoint Dc::SetViewportOrg(QPoint origin)
{
    const QPoint previous = m_origin;
    m_origin = origin;
    applyClip();
    return previous;
}

void Dc::IntersectClipRect(const Rect& r)
{
    const QRect device = Normalized(r).ToQt().translated(m_origin);
    m_clip = m_clip ? m_clip->intersected(device) : device;
    applyClip();
}

void Dc::SelectClipRect(const Rect& r)
{
    m_clip = Normalized(r).ToQt().translated(m_origin);
    applyClip();
}

void Dc::ResetClip()
{
    m_clip.reset();
    applyClip();
}

Rect Dc::GetClipBox() const
{
    const QPaintDevice* device = Device();
    QRegion visible(0, 0, device->width(), device->height());
    const QRegion system = m_painter->paintEngine() ? m_painter->paintEngine()->systemClip() : QRegion();
    if (!system.isEmpty())
        visible &= system;
    if (m_baseClipped)
        visible &= m_baseClip;
    QRect box = m_base.inverted().mapRect(visible.boundingRect());
    if (m_clip)
        box &= *m_clip;
    return Rect::FromQt(box.translated(-m_origin));
}

bool Dc::RectVisible(const Rect& r) const
{
    return Normalized(r).ToQt().intersects(GetClipBox().ToQt());
}

QColor Dc::SetTextColor(const QColor& color)
{
    return std::exchange(m_textColor, color);
}

QColor Dc::SetBkColor(const QColor& color)
{
    return std::exchange(m_bkColor, color);
}

int Dc::SetBkMode(int mode)
{
    return std::exchange(m_bkMode, mode);
}

int Dc::SetTextAlign(int align)
{
    return std::exchange(m_textAlign, align);
}

LogFont Dc::SelectFont(const LogFont& font)
{
    const LogFont previous = m_font;
    if (!(font == m_font))
        m_deviceFont.reset();
    m_font = font;
    return previous;
}

const DeviceFont& Dc::GetDeviceFont() const
{
    if (!m_deviceFont)
        m_deviceFont = std::make_unique<DeviceFont>(m_font, Device());
    return *m_deviceFont;
}

QSize Dc::GetTextExtent(const QString& text) const
{
    const DeviceFont& font = GetDeviceFont();
    return QSize(font.TextWidth(text), font.Metrics().height);
}

void Dc::drawText(QPoint anchor, const QString& text, int align, int escapement, const Rect* clip)
{
    const DeviceFont& font = GetDeviceFont();
    const QFontMetrics fm(font.Font(), Device());
    const int width = fm.horizontalAdvance(text);
    const int ascent = fm.ascent();
    const int descent = fm.descent();
    int x = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        x = -width / 2;
    else if (align & TA_RIGHT)
        x = -width;
    int baseline = ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (align & TA_BOTTOM)
        baseline = -descent;

    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (clip)
        m_painter->setClipRect(Normalized(*clip).ToQt(), Qt::IntersectClip);
    m_painter->translate(anchor);
    if (escapement)
        m_painter->rotate(-escapement / 10.0);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(x, baseline - ascent, width, ascent + descent), m_bkColor);
    m_painter->setFont(font.Font());
    m_painter->setPen(m_textColor);
    m_painter->drawText(QPoint(x, baseline), text);
    m_painter->restore();
}

void Dc::ExtTextOut(int x, int y, int options, const Rect* rect, const QString& text)
{
    if (rect && (options & ETO_OPAQUE))
        FillRect(*rect, m_bkColor);
    drawText(QPoint(x, y), text, m_textAlign, m_font.escapement, rect && (options & ETO_CLIPPED) ? rect : nullptr);
}

int Dc::DrawText(const QString& text, const Rect& rect, int format)
{
    const QStringList lines = format & DT_SINGLELINE
                                  ? QStringList{QString(text).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '))}
                                  : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const int lineHeight = GetTextMetrics().height;
    const int height = lineHeight * int(lines.size());
    int y = rect.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - lineHeight;
    }
    const Rect* clip = format & DT_NOCLIP ? nullptr : &rect;
    for (const QString& line : lines) {
        const int width = GetDeviceFont().TextWidth(line);
        int x = rect.left;
        if (format & DT_CENTER)
            x = rect.left + (rect.Width() - width) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - width;
        drawText(QPoint(x, y), line, TA_LEFT | TA_TOP, 0, clip);
        y += lineHeight;
    }
    return height;
}

Pen Dc::SelectPen(const Pen& pen)
{
    return std::exchange(m_pen, pen);
}

Brush Dc::SelectBrush(const Brush& brush)
{
    return std::exchange(m_brush, brush);
}

int Dc::SetROP2(int mode)
{
    return std::exchange(m_rop2, mode);
}

bool Dc::rasterOps() const
{
    return m_painter->paintEngine() && m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void Dc::setPixelMode()
{
    const QPainter::CompositionMode mode = MixMode(m_rop2);
    m_painter->setCompositionMode(IsRasterOp(mode) && !rasterOps() ? QPainter::CompositionMode_SourceOver : mode);
}

void Dc::fillPixels(const QRect& r, const QColor& color)
{
    if (!r.isEmpty())
        m_painter->fillRect(r, color);
}

void Dc::Rectangle(const Rect& given)
{
    const Rect r = Normalized(given);
    if (r.IsEmpty())
        return;
    setPixelMode();
    // The frame's outer edge and its width; the brush fills what it leaves.
    const bool framed = m_pen.style != PS_NULL;
    const int w = !framed ? 0 : m_pen.style == PS_DOT ? 1 : std::max(m_pen.width, 1);
    Rect outer = r;
    if (framed && m_pen.style != PS_INSIDEFRAME && w > 1)
        outer = Rect(r.left - (w - 1) / 2, r.top - (w - 1) / 2, r.right + w / 2, r.bottom + w / 2);
    if (m_brush.style == BS_SOLID)
        fillPixels(Rect(outer.left + w, outer.top + w, outer.right - w, outer.bottom - w).ToQt(), m_brush.color);
    if (!framed)
        return;
    if (m_pen.style == PS_DOT) {
        Polyline({QPoint(r.left, r.top), QPoint(r.right - 1, r.top), QPoint(r.right - 1, r.bottom - 1),
                  QPoint(r.left, r.bottom - 1)},
                 true);
        return;
    }
    // Four bands that do not overlap, so that every pixel is mixed once.
    const int topEnd = std::min(outer.top + w, outer.bottom);
    const int bottomStart = std::max(outer.bottom - w, topEnd);
    const int leftEnd = std::min(outer.left + w, outer.right);
    const int rightStart = std::max(outer.right - w, leftEnd);
    fillPixels(Rect(outer.left, outer.top, outer.right, topEnd).ToQt(), m_pen.color);
    fillPixels(Rect(outer.left, bottomStart, outer.right, outer.bottom).ToQt(), m_pen.color);
    fillPixels(Rect(outer.left, topEnd, leftEnd, bottomStart).ToQt(), m_pen.color);
    fillPixels(Rect(rightStart, topEnd, outer.right, bottomStart).ToQt(), m_pen.color);
}

QPoint Dc::MoveTo(QPoint p)
{
    return std::exchange(m_position, p);
}

void Dc::LineTo(QPoint p)
{
    setPixelMode();
    int phase = 0;
    drawLine(m_position, p, phase);
    m_position = p;
}

void Dc::Polyline(const std::vector<QPoint>& points, bool closed)
{
    if (points.size() < 2)
        return;
    setPixelMode();
    int phase = 0;
    for (size_t i = 1; i < points.size(); ++i)
        drawLine(points[i - 1], points[i], phase);
    if (closed)
        drawLine(points.back(), points.front(), phase);
}

void Dc::drawLine(QPoint from, QPoint to, int& dotPhase)
{
    if (m_pen.style == PS_NULL || from == to)
        return;
    const QColor color = m_pen.color;
    const int w = m_pen.style == PS_DOT ? 1 : std::max(m_pen.width, 1);
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    if (w > 1) {
        // Wide lines: bands across straight lines, Qt's line otherwise.
        const int before = (w - 1) / 2;
        if (dy == 0)
            fillPixels(QRect(std::min(from.x(), to.x() + 1), from.y() - before, std::abs(dx), w), color);
        else if (dx == 0)
            fillPixels(QRect(from.x() - before, std::min(from.y(), to.y() + 1), w, std::abs(dy)), color);
        else {
            m_painter->save();
            m_painter->setPen(QPen(color, w, Qt::SolidLine, Qt::FlatCap));
            m_painter->drawLine(from, to);
            m_painter->restore();
        }
        return;
    }
    if (m_pen.style != PS_DOT && (dx == 0 || dy == 0)) {
        if (dy == 0)
            fillPixels(QRect(dx > 0 ? from.x() : to.x() + 1, from.y(), std::abs(dx), 1), color);
        else
            fillPixels(QRect(from.x(), dy > 0 ? from.y() : to.y() + 1, 1, std::abs(dy)), color);
        return;
    }
    // Bresenham from the start up to, not including, the end point.
    const int sx = dx > 0 ? 1 : -1;
    const int sy = dy > 0 ? 1 : -1;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    int x = from.x();
    int y = from.y();
    int error = ax - ay;
    for (int step = std::max(ax, ay); step > 0; --step) {
        if (m_pen.style != PS_DOT || dotPhase % 2 == 0)
            m_painter->fillRect(QRect(x, y, 1, 1), color);
        ++dotPhase;
        const int e2 = 2 * error;
        if (e2 > -ay) {
            error -= ay;
            x += sx;
        }
        if (e2 < ax) {
            error += ax;
            y += sy;
        }
    }
}

void Dc::FillRect(const Rect& r, const QColor& color)
{
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    fillPixels(Normalized(r).ToQt(), color);
}

void Dc::DrawSunkenEdge(const Rect& r)
{
    // Outer: shadow above and left, highlight below and right; inner: dark
    // shadow and light. Each line ends where the next begins.
    const QColor outerDark = GetSysColor(COLOR_BTNSHADOW);
    const QColor outerLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const QColor innerDark = GetSysColor(COLOR_3DDKSHADOW);
    const QColor innerLight = GetSysColor(COLOR_3DLIGHT);
    Rect e = Normalized(r);
    const QColor colours[2][2] = {{outerDark, outerLight}, {innerDark, innerLight}};
    for (const auto& c : colours) {
        if (e.Width() <= 0 || e.Height() <= 0)
            return;
        FillRect(Rect(e.left, e.top, e.right - 1, e.top + 1), c[0]);
        FillRect(Rect(e.left, e.top + 1, e.left + 1, e.bottom - 1), c[0]);
        FillRect(Rect(e.left, e.bottom - 1, e.right, e.bottom), c[1]);
        FillRect(Rect(e.right - 1, e.top, e.right, e.bottom - 1), c[1]);
        e = Rect(e.left + 1, e.top + 1, e.right - 1, e.bottom - 1);
    }
}

void Dc::PatInvertHalftone(const Rect& r)
{
    if (!rasterOps())
        return;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The pattern keeps to the device's pixels whatever the origin.
    m_painter->setBrushOrigin(-m_origin);
    m_painter->fillRect(Normalized(r).ToQt(), QBrush(Qt::white, Qt::Dense4Pattern));
    m_painter->restore();
}

void Dc::BitBlt(int x, int y, int width, int height, const QImage& source, int srcX, int srcY, uint32_t rop)
{
    if (width <= 0 || height <= 0)
        return;
    QPainter::CompositionMode mode = BlitMode(rop);
    if (IsRasterOp(mode) && !rasterOps())
        mode = QPainter::CompositionMode_Source;
    m_painter->setCompositionMode(mode);
    m_painter->drawImage(QRect(x, y, width, height), source, QRect(srcX, srcY, width, height));
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Dc::StretchBlt(const Rect& target, const QImage& source)
{
    if (target.IsEmpty() || source.isNull())
        return;
    m_painter->save();
    // A PDF writer paints the black of a bilevel image with the pen.
    m_painter->setPen(Qt::black);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(Normalized(target).ToQt(), source);
    m_painter->restore();
}

} // namespace Wnd
