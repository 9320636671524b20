#pragma once
// Images that the resources carry as PNG or SVG bytes, made into pixmaps,
// icons, cursors with their hot spot and the cells of a toolbar strip.

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <cstddef>
#include <vector>

namespace Wnd {

// format is "png" or "svg"; an SVG is drawn at size, or at its own size when
// size is empty. A null pixmap when the bytes do not decode.
QPixmap PixmapFromBytes(const char* format, const unsigned char* bytes, std::size_t length, QSize size = QSize());
QIcon IconFromBytes(const char* format, const unsigned char* bytes, std::size_t length);
QCursor CursorFromBytes(const char* format, const unsigned char* bytes, std::size_t length, int hotX, int hotY);
// count cells of cell size, left to right; cells beyond the image are empty.
std::vector<QIcon> ToolBarCells(const QPixmap& strip, QSize cell, int count);

} // namespace Wnd
