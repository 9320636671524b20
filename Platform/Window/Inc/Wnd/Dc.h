#pragma once
// The painter of all drawing: a device context over a QPainter on an image,
// a widget, a printer or a PDF writer, with the behaviour of the Windows GDI
// that the drawing code relies on, so that the screen, previews, printing
// and PDF output share one drawing code.
//
// Coordinates are logical pixels; the viewport origin is the device point of
// logical (0, 0). Rectangles have GDI edges: right and bottom lie outside.
// Shapes are drawn without antialiasing, pixel for pixel as GDI draws them,
// so that what an exclusive-or mix mode draws twice is gone again on a
// raster device. The Dc changes only the painter's state it needs, and puts
// a borrowed painter's state back when it ends.

#include "Wnd/DeviceFont.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace Wnd {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static Rect FromQt(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
    QRect ToQt() const { return QRect(left, top, right - left, bottom - top); }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Text anchors of SetTextAlign: horizontal | vertical.
enum : int { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
// Background modes: an opaque text fills its cell with the background colour.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// ExtTextOut options.
enum : int { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
// DrawText formats; the vertical ones only with DT_SINGLELINE.
enum : int { DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100 };
// Mix modes of pens and brushes.
enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13 };
// Raster operations of image blits.
enum : uint32_t { SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046 };
// GetDeviceCaps.
enum : int { HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113 };

// Pens: a dotted pen is one pixel wide, alternate pixels set; an
// inside-frame pen draws a rectangle's frame inside the rectangle.
enum : int { PS_SOLID = 0, PS_DOT = 2, PS_NULL = 5, PS_INSIDEFRAME = 6 };
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    QColor color = Qt::black;
};

enum : int { BS_SOLID = 0, BS_HOLLOW = 1 };
struct Brush {
    int style = BS_SOLID;
    QColor color = Qt::white;
};

class Dc {
public:
    // Paints on the device with a painter of its own. A printer or a PDF
    // writer makes a printing context.
    explicit Dc(QPaintDevice* device);
    // Paints through an active painter (a widget's paint event). A
    // translation the painter has already is the viewport origin.
    explicit Dc(QPainter& painter);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    QPaintDevice* Device() const;
    // The painter in logical coordinates with the Dc's clip, for what Qt
    // draws itself (pictures, SVG). Its pen, brush and mode are its own.
    QPainter& Painter();

    bool IsPrinting() const { return m_printing; }
    // A memory image drawn as a printed page is marked printing.
    void SetPrinting(bool printing) { m_printing = printing; }
    int GetDeviceCaps(int index) const;

    QPoint SetViewportOrg(QPoint origin);
    QPoint GetViewportOrg() const { return m_origin; }

    // The clip rectangle, given in logical coordinates and kept on the
    // device: a later viewport origin does not move it.
    void IntersectClipRect(const Rect& r);
    void SelectClipRect(const Rect& r);
    void ResetClip();
    // The smallest logical rectangle around what can be drawn: the device,
    // a paint event's region, the painter's and the Dc's clip.
    Rect GetClipBox() const;
    bool RectVisible(const Rect& r) const;

    QColor SetTextColor(const QColor& color);
    QColor GetTextColor() const { return m_textColor; }
    QColor SetBkColor(const QColor& color);
    QColor GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    int SetTextAlign(int align);
    int GetTextAlign() const { return m_textAlign; }

    // Selects the font and answers the one selected before.
    LogFont SelectFont(const LogFont& font);
    const LogFont& GetFont() const { return m_font; }
    const DeviceFont& GetDeviceFont() const;
    TextMetrics GetTextMetrics() const { return GetDeviceFont().Metrics(); }
    // Tenths of a degree, negative for a font leaning right.
    int GetItalicAngle() const { return GetDeviceFont().ItalicAngle(); }
    // The advance width and the cell height of the text on one line.
    QSize GetTextExtent(const QString& text) const;

    // The text anchored at (x, y) by the text alignment, turned by the
    // font's escapement. ETO_CLIPPED clips to rect, ETO_OPAQUE fills rect
    // with the background colour first.
    void ExtTextOut(int x, int y, int options, const Rect* rect, const QString& text);
    // The text placed in rect by the format, clipped to it unless
    // DT_NOCLIP; without DT_SINGLELINE each line break starts a line. The
    // height of the text is returned.
    int DrawText(const QString& text, const Rect& rect, int format);

    Pen SelectPen(const Pen& pen);
    const Pen& GetPen() const { return m_pen; }
    Brush SelectBrush(const Brush& brush);
    const Brush& GetBrush() const { return m_brush; }
    // The mix mode of pens and brushes; exclusive-or modes need a raster
    // device and copy elsewhere.
    int SetROP2(int mode);
    int GetROP2() const { return m_rop2; }

    // The frame with the pen and the inside with the brush.
    void Rectangle(const Rect& r);
    // Lines end before their end point, as GDI draws them.
    QPoint MoveTo(QPoint p);
    void LineTo(QPoint p);
    // Segments through the points; closed goes back to the first, so that
    // every corner is drawn once.
    void Polyline(const std::vector<QPoint>& points, bool closed = false);
    // Fills with the colour alone: no pen, no mix mode.
    void FillRect(const Rect& r, const QColor& color);
    // The sunken three-dimensional edge, 2 pixels inside r.
    void DrawSunkenEdge(const Rect& r);
    // Inverts every other pixel of r (the halftone band, PATINVERT): drawn
    // twice, a raster device is as it was. Nothing on a printer.
    void PatInvertHalftone(const Rect& r);
    // The part (srcX, srcY, width, height) of the image at (x, y).
    void BitBlt(int x, int y, int width, int height, const QImage& source, int srcX, int srcY, uint32_t rop);
    // The whole image over the target, scaled by the device: a printer or a
    // PDF writer receives the image once, at its own resolution; a
    // black-and-white image's black is drawn black.
    void StretchBlt(const Rect& target, const QImage& source);

private:
    void init();
    QTransform logicalTransform() const;
    void applyClip();
    void setPixelMode();
    bool rasterOps() const;
    void drawText(QPoint anchor, const QString& text, int align, int escapement, const Rect* clip);
    void drawLine(QPoint from, QPoint to, int& dotPhase);
    void fillPixels(const QRect& r, const QColor& color);

    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    bool m_printing = false;

    QTransform m_base;       // base space to the device
    QPoint m_origin;         // the viewport origin, in base space
    bool m_baseClipped = false;
    QRegion m_baseClip;      // the borrowed painter's clip, on the device
    std::optional<QRect> m_clip; // in base space

    QColor m_textColor = Qt::black;
    QColor m_bkColor = Qt::white;
    int m_bkMode = OPAQUE;
    int m_textAlign = TA_LEFT | TA_TOP;
    LogFont m_font;
    mutable std::unique_ptr<DeviceFont> m_deviceFont;
    Pen m_pen;
    Brush m_brush;
    int m_rop2 = R2_COPYPEN;
    QPoint m_position;
};

} // namespace Wnd
