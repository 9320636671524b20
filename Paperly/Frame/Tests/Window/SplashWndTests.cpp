// The splash window and the DIB functions: the splash picture of the
// resource modules, DIBs with both header kinds made here, and the window.

#include "AdapterTestSupport.h"

#include "SplashWnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

void Put16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// A 40-byte header, its colour table of count entries (entry i is blue i,
// green 2i, red 3i) and the rows of a picture of width 4 and height 2.
Bytes InfoDib(uint16_t bits, uint32_t used, int tableEntries)
{
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, 4);
    Put32(dib, 2);
    Put16(dib, 1);
    Put16(dib, bits);
    for (uint32_t value : {0u, 0u, 0u, 0u, used, 0u})
        Put32(dib, value);
    for (int i = 0; i < tableEntries; ++i)
        for (uint8_t byte : {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), uint8_t(0)})
            dib.push_back(byte);
    const size_t stride = ((4 * size_t(bits) + 31) / 32) * 4;
    for (size_t i = 0; i < 2 * stride; ++i)
        dib.push_back(uint8_t(i));
    return dib;
}

class SplashWindow : public UnsupTest::AdapterTest {};

TEST_F(SplashWindow, TheSplashPictureGetsItsFullPalette)
{
    QImage bitmap;
    CDibPalette palette;
    ASSERT_TRUE(LoadResourceBitmap(162, bitmap, palette));
    EXPECT_EQ(palette.size(), 256);
    EXPECT_EQ(bitmap.size(), QSize(400, 316));
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(bitmap.colorTable(), palette);
    // Bitmaps of another kind are no DIB.
    EXPECT_FALSE(LoadResourceBitmap(116, bitmap, palette));
    EXPECT_FALSE(LoadResourceBitmap(9999, bitmap, palette));
}

TEST_F(SplashWindow, ColourCountsAndPalettes)
{
    struct CCase {
        uint16_t bits;
        uint32_t used;
        int count, tableSize;
        bool internalError;
    };
    const CCase cases[] = {
        {8, 0, 256, 1024, false},
        {8, 16, 16, 64, false},
        {4, 0, 16, 64, false},
        {16, 5, 5, 20, false},
        {16, 0, 65536, 262144, true},
        {24, 0, 1 << 24, 4 << 24, true},
    };
    for (const CCase& c : cases) {
        const Bytes dib = InfoDib(c.bits, c.used, c.internalError ? 0 : c.count);
        EXPECT_EQ(GetDibColorCount(dib.data()), c.count) << c.bits << " " << c.used;
        EXPECT_EQ(GetDibColorTableSize(dib.data()), c.tableSize) << c.bits << " " << c.used;
        CDibPalette palette;
        if (c.internalError) {
            EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { CreateDibPalette(dib.data(), dib.size(), palette); }));
            continue;
        }
        ASSERT_TRUE(CreateDibPalette(dib.data(), dib.size(), palette));
        ASSERT_EQ(palette.size(), c.count);
        EXPECT_EQ(palette.last(), qRgb(3 * (c.count - 1) & 0xFF, 2 * (c.count - 1) & 0xFF, (c.count - 1) & 0xFF));
    }
}

TEST_F(SplashWindow, ACoreHeaderHasThreeByteColours)
{
    Bytes dib;
    Put32(dib, 12);
    Put16(dib, 3);
    Put16(dib, 2);
    Put16(dib, 1);
    Put16(dib, 1);
    for (uint8_t byte : {10, 20, 30, 40, 50, 60})
        dib.push_back(byte);
    // Bottom row first: the top row is 1, 0, 1; the bottom one 0, 1, 0.
    for (uint8_t byte : {0x40, 0, 0, 0, 0xA0, 0, 0, 0})
        dib.push_back(byte);
    EXPECT_EQ(GetDibColorCount(dib.data()), 2);
    EXPECT_EQ(GetDibColorTableSize(dib.data()), 6);
    CDibPalette palette;
    ASSERT_TRUE(CreateDibPalette(dib.data(), dib.size(), palette));
    EXPECT_EQ(palette, (CDibPalette{qRgb(30, 20, 10), qRgb(60, 50, 40)}));
    const QImage image = CreateBitmapFromDib(dib.data(), dib.size(), &palette);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(60, 50, 40));
    EXPECT_EQ(image.pixel(1, 0), qRgb(30, 20, 10));
    EXPECT_EQ(image.pixel(1, 1), qRgb(60, 50, 40));
}

TEST_F(SplashWindow, ShortBytesGiveNoPaletteAndNoPicture)
{
    const Bytes whole = InfoDib(8, 0, 256);
    for (size_t length : {size_t(0), size_t(11), size_t(39), size_t(40 + 1023), whole.size() - 1}) {
        CDibPalette palette;
        const bool hasPalette = CreateDibPalette(whole.data(), length, palette);
        EXPECT_EQ(hasPalette, length >= 40 + 1024) << length;
        EXPECT_TRUE(CreateBitmapFromDib(whole.data(), length, nullptr).isNull()) << length;
    }
    EXPECT_FALSE(CreateBitmapFromDib(whole.data(), whole.size(), nullptr).isNull());
    EXPECT_FALSE(RealizePaletteInWindow(nullptr, nullptr));
}

TEST_F(SplashWindow, TheWindowShowsThePictureCentredUntilItGoes)
{
    {
        CSplashWnd splash;
        EXPECT_EQ(CSplashWnd::Current(), &splash);
        ASSERT_TRUE(splash.Create(162, "Quorvel"));
        EXPECT_TRUE(splash.IsCreated());
        EXPECT_TRUE(splash.isVisible());
        EXPECT_EQ(splash.size(), QSize(400, 316));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(splash.geometry().center().x(), screen.center().x());
        EXPECT_FALSE(RealizePaletteInWindow(&splash, nullptr));
        const QImage shown = splash.grab().toImage();
        EXPECT_EQ(shown.pixel(200, 10), splash.Bitmap().pixel(200, 10));
    }
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    CSplashWnd missing;
    EXPECT_FALSE(missing.Create(9999, "Quorvel"));
    EXPECT_FALSE(missing.isVisible());
}

} // namespace
