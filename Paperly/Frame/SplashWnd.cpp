/*
 * Decodes device-independent bitmaps from raw resource bytes and paints one as the start-up
 * splash. Create calls LoadResourceBitmap, which finds the resource, reads its colour table and
 * hands both to the decoder; the resulting image fixes the window's size. The small header readers
 * check no bounds, so HasHeader has to succeed before they see bytes of unknown length. g_splash
 * points to the window constructed last, until that one is destroyed.
 */
#include "SplashWnd.h"

#include "ModuleData.h"
#include "ResourceInfo.h"

#include "ERRORS.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cstring>

namespace {

constexpr uint32_t kInfoHeader = 40;
constexpr int kMaxPaletteColors = 0xFFFE;

CSplashWnd* g_splash = nullptr;

// Assembles the little-endian value byte by byte, so p needs no alignment. The casts keep a top
// byte of 0x80 or more from overflowing int in the shift.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

bool IsInfoHeader(const uint8_t* header)
{
    return Read32(header) >= kInfoHeader;
}

int BitCount(const uint8_t* header)
{
    return IsInfoHeader(header) ? Read16(header + 14) : Read16(header + 10);
}

// Enough bytes for the header that the first field names.
bool HasHeader(const uint8_t* dib, size_t size)
{
    // The length test comes first because Read32 needs four bytes. A first field between 13 and 39
    // matches neither header kind and is refused.
    return dib && size >= 12 && (Read32(dib) == 12 || (IsInfoHeader(dib) && size >= Read32(dib)));
}

} // namespace

int GetDibColorCount(const uint8_t* header)
{
    if (IsInfoHeader(header)) {
        // A used-colours value overrides the bit depth: 8 bits give 256 entries, but 16 when the
        // field says 16. The core header has no such field.
        const uint32_t used = Read32(header + 32);
        if (used != 0)
            return int(std::min<uint32_t>(used, INT32_MAX));
    }
    const int bits = BitCount(header);
    return bits >= 31 ? INT32_MAX : 1 << bits;
}

int GetDibColorTableSize(const uint8_t* header)
{
    // Multiplied in 64 bits, since a count capped at INT32_MAX times 4 would overflow int. 256
    // colours take 1024 bytes, or 768 after a core header.
    const int64_t size = int64_t(GetDibColorCount(header)) * (IsInfoHeader(header) ? 4 : 3);
    return int(std::min<int64_t>(size, INT32_MAX));
}

bool CreateDibPalette(const uint8_t* dib, size_t size, CDibPalette& palette)
{
    if (!HasHeader(dib, size))
        return false;
    const int count = GetDibColorCount(dib);
    // 16 and 24 bits without a used-colours value have no table to build from.
    if (!NOBJ_ASSERT(count <= kMaxPaletteColors))
        return false;
    const uint32_t headerSize = Read32(dib);
    const size_t entry = IsInfoHeader(dib) ? 4 : 3;
    // Checked before the palette is cleared, so a failed call leaves the caller's palette as it
    // was.
    if (size < headerSize + entry * size_t(count))
        return false;
    palette.clear();
    const uint8_t* table = dib + headerSize;
    for (int i = 0; i < count; ++i) {
        const uint8_t* colour = table + entry * size_t(i);
        palette.append(qRgb(colour[2], colour[1], colour[0]));
    }
    return true;
}

QImage CreateBitmapFromDib(const uint8_t* dib, size_t size, const CDibPalette* palette)
{
    if (!HasHeader(dib, size))
        return QImage();
    const bool info = IsInfoHeader(dib);
    // Sizes are signed in the information header, where a negative height means rows stored
    // top-down. The 64-bit type lets std::abs take even INT32_MIN.
    const int64_t width = info ? int32_t(Read32(dib + 4)) : Read16(dib + 4);
    const int64_t rawHeight = info ? int32_t(Read32(dib + 8)) : Read16(dib + 6);
    const int bits = BitCount(dib);
    if ((info && Read32(dib + 16) != 0) || width <= 0 || rawHeight == 0 || width > 32767 || std::abs(rawHeight) > 32767)
        return QImage();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return QImage();
    const int height = int(std::abs(rawHeight));
    const bool bottomUp = rawHeight > 0;
    const size_t table = bits <= 8 ? size_t(GetDibColorTableSize(dib)) : 0;
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 = 2 words, so 8
    // bytes.
    const size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    const size_t offset = Read32(dib) + table;
    // Dividing avoids the product of stride and height, and the first test keeps the subtraction
    // from wrapping below zero.
    if (size < offset || (size - offset) / stride < size_t(height))
        return QImage();

    CDibPalette colours;
    if (bits <= 8) {
        if (palette)
            colours = *palette;
        else if (!CreateDibPalette(dib, size, colours))
            return QImage();
        // Pixels may name an index beyond a short table; with 16 colours at 8 bits, entries 16 to
        // 255 become black.
        colours.resize(1 << bits, qRgb(0, 0, 0));
    }
    QImage image(int(width), height, bits <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (bits <= 8)
        image.setColorTable(colours);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = dib + offset + stride * size_t(bottomUp ? height - 1 - y : y);
        uchar* out = image.scanLine(y);
        for (int x = 0; x < int(width); ++x) {
            switch (bits) {
            // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads byte 1 shifted
            // by 5; at 4 bits, x = 3 reads the low half of byte 1.
            case 1: out[x] = (row[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: out[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
            case 8: out[x] = row[x]; break;
            default: {
                const uint8_t* pixel = row + size_t(x) * size_t(bits / 8);
                reinterpret_cast<QRgb*>(out)[x] = qRgb(pixel[2], pixel[1], pixel[0]);
            }
            }
        }
    }
    return image;
}

bool LoadResourceBitmap(int id, QImage& bitmap, CDibPalette& palette)
{
    const NObj::CResourceId name(id);
    NObj::TModuleHandle module = NObj::FindResourceW(name, NOBJ_RT_BITMAP);
    const auto* image = module ? static_cast<const NObjImage*>(NObj::GetResourceData(module, name, NOBJ_RT_BITMAP))
                               : nullptr;
    if (!image || !image->format || std::strcmp(image->format, "dib") != 0)
        return false;
    // A picture without a table, such as one of 24 bits, still loads; palette then keeps its
    // former content.
    const bool hasPalette = CreateDibPalette(image->bytes, image->size, palette);
    bitmap = CreateBitmapFromDib(image->bytes, image->size, hasPalette ? &palette : nullptr);
    return !bitmap.isNull();
}

bool RealizePaletteInWindow(QWidget* window, const CDibPalette* palette)
{
    // The image carries its colours: a true-colour display maps none anew.
    static_cast<void>(window);
    static_cast<void>(palette);
    return false;
}

// ---------------------------------------------------------------- the window

CSplashWnd::CSplashWnd() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("QuorvelLogoWndClass");
    // The picture covers the whole window, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    g_splash = this;
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this)
        g_splash = nullptr;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_splash;
}

bool CSplashWnd::Create(int bitmapId, const QString& caption)
{
    m_hasPalette = LoadResourceBitmap(bitmapId, m_bitmap, m_palette);
    // Without its picture the splash has nothing to show.
    if (m_bitmap.isNull())
        return false;
    setWindowTitle(caption);
    setFixedSize(m_bitmap.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    // Paints at once instead of waiting for the event loop, which start-up may not reach for a
    // while.
    repaint();
    m_created = 1;
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    if (m_bitmap.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}
