#pragma once
// What drawing tests share: images with a known background, the box of the
// pixels a drawing inked, the Debian font files loaded by path, and
// screenshots for looking at.

#include <QFontDatabase>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

namespace WndTest {

inline QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The smallest rectangle around every pixel that differs from background;
// empty when none does.
inline QRect InkBox(const QImage& image, QRgb background = 0xFFFFFFFF)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

inline int CountPixels(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// DejaVu Sans (upright and oblique) from Debian's files, whatever
// fontconfig would pick for the name.
inline void LoadDejaVu()
{
    static const bool loaded = [] {
        const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"};
        for (const char* file : files)
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
                return false;
        return true;
    }();
    ASSERT_TRUE(loaded) << "the DejaVu fonts of fonts-dejavu-core and fonts-dejavu-extra";
}

inline void SaveShot(const QImage& image, const char* name)
{
    image.save(QString(TEST_OUTPUT_DIR) + "/" + name + ".png");
}

} // namespace WndTest
