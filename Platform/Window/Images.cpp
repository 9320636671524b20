#include "Wnd/Images.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <cstring>

namespace Wnd {

QPixmap PixmapFromBytes(const char* format, const unsigned char* bytes, std::size_t length, QSize size)
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    if (format && std::strcmp(format, "svg") == 0) {
        QSvgRenderer renderer(data);
        if (!renderer.isValid())
            return QPixmap();
        const QSize drawn = size.isEmpty() ? renderer.defaultSize() : size;
        if (drawn.isEmpty())
            return QPixmap();
        QPixmap pixmap(drawn);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        return pixmap;
    }
    QPixmap pixmap;
    pixmap.loadFromData(data, "PNG");
    if (!pixmap.isNull() && !size.isEmpty() && pixmap.size() != size)
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

QIcon IconFromBytes(const char* format, const unsigned char* bytes, std::size_t length)
{
    const QPixmap pixmap = PixmapFromBytes(format, bytes, length);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QCursor CursorFromBytes(const char* format, const unsigned char* bytes, std::size_t length, int hotX, int hotY)
{
    const QPixmap pixmap = PixmapFromBytes(format, bytes, length);
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(pixmap, hotX, hotY);
}

std::vector<QIcon> ToolBarCells(const QPixmap& strip, QSize cell, int count)
{
    std::vector<QIcon> cells;
    for (int i = 0; i < count; ++i) {
        const QRect rect(i * cell.width(), 0, cell.width(), cell.height());
        if (strip.isNull() || !strip.rect().contains(rect))
            cells.emplace_back();
        else
            cells.emplace_back(strip.copy(rect));
    }
    return cells;
}

} // namespace Wnd
