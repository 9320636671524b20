#pragma once
// The splash window that start-up shows while the main window is built, and
// the functions that read a device-independent bitmap of the resource
// modules with its palette. A palette becomes the colour table of the image
// the window paints; the display is true-colour, so realizing one changes no
// entry.

#include <QImage>
#include <QList>
#include <QWidget>

#include <cstddef>
#include <cstdint>

using CDibPalette = QList<QRgb>;

// The header of a DIB: the 40-byte information header or the 12-byte core header.
int GetDibColorCount(const uint8_t* header);
int GetDibColorTableSize(const uint8_t* header);
// False (no palette) when the bytes end before the colour table; a colour
// count above 0xFFFE is an internal error.
bool CreateDibPalette(const uint8_t* dib, size_t size, CDibPalette& palette);
// The picture in the palette's colours (the DIB's own without one); null when
// the bytes hold no uncompressed picture of 1, 4, 8, 24 or 32 bits.
QImage CreateBitmapFromDib(const uint8_t* dib, size_t size, const CDibPalette* palette);
// Bitmap id of the resource modules; false when no module holds it as a DIB.
bool LoadResourceBitmap(int id, QImage& bitmap, CDibPalette& palette);
// Whether any entry changed; false without a palette.
bool RealizePaletteInWindow(QWidget* window, const CDibPalette* palette);

class CSplashWnd : public QWidget {
public:
    CSplashWnd();
    ~CSplashWnd() override;

    // The one that exists, or none.
    static CSplashWnd* Current();

    // Loads the bitmap and palette and shows the window centred on the screen.
    bool Create(int bitmapId, const QString& caption);
    bool IsCreated() const { return m_created != 0; }
    const QImage& Bitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_bitmap;
    CDibPalette m_palette;
    bool m_hasPalette = false;
    int m_created = 0;
};
