#include "DibPicture.h"

#include "BitmapTools.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "LibraryMessages.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

void NoResource()
{
    NObj::GenerateCheck(NObj::ERR_NO_GDI_RESOURCE);
}

struct CDibLayout {
    int width = 0;
    int height = 0;
    int depth = 0;
    bool bottomUp = true;
    QImage::Format format = QImage::Format_Invalid;
};

// The Qt format of 16-bit and 32-bit pixels by the masks; only the layouts
// the library writes are read.
QImage::Format DirectFormat(const CDibBitmap& bitmap, int depth, uint32_t compression)
{
    if (depth == 24)
        return compression == kBiRgb ? QImage::Format_BGR888 : QImage::Format_Invalid;
    uint32_t masks[3] = {0, 0, 0};
    const bool hasMasks = compression == kBiBitfields && bitmap.GetMasks(masks);
    if (compression != kBiRgb && !hasMasks)
        return QImage::Format_Invalid;
    if (depth == 16) {
        if (!hasMasks || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F))
            return QImage::Format_RGB555;
        if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
            return QImage::Format_RGB16;
        return QImage::Format_Invalid;
    }
    if (!hasMasks || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF))
        return QImage::Format_RGB32;
    return QImage::Format_Invalid;
}

// The layout, or ERR_NO_GDI_RESOURCE.
CDibLayout ReadLayout(const CDibBitmap& bitmap)
{
    const CBitmapInfoHeader h = bitmap.Header();
    CDibLayout layout;
    layout.width = h.biWidth;
    layout.height = h.biHeight == INT32_MIN ? 0 : std::abs(h.biHeight);
    layout.bottomUp = h.biHeight > 0;
    layout.depth = h.biBitCount;
    switch (layout.depth) {
    case 1:
        layout.format = h.biCompression == kBiRgb ? QImage::Format_Mono : QImage::Format_Invalid;
        break;
    case 4:
    case 8:
        layout.format = h.biCompression == kBiRgb ? QImage::Format_Indexed8 : QImage::Format_Invalid;
        break;
    case 16:
    case 24:
    case 32:
        layout.format = DirectFormat(bitmap, layout.depth, h.biCompression);
        break;
    default:
        break;
    }
    const bool rowsThere = layout.width > 0 && layout.height > 0 &&
                           bitmap.Stride() >= (int64_t(layout.width) * layout.depth + 7) / 8 &&
                           bitmap.BitsSize() >= std::size_t(bitmap.Stride()) * std::size_t(layout.height);
    if (layout.format == QImage::Format_Invalid || !rowsThere)
        NoResource();
    return layout;
}

const uint8_t* DibRow(const CDibBitmap& bitmap, const CDibLayout& layout, int y)
{
    const int row = layout.bottomUp ? layout.height - 1 - y : y;
    return bitmap.Bits() + std::size_t(row) * std::size_t(bitmap.Stride());
}

uint8_t* DibRow(CDibBitmap& bitmap, const CDibLayout& layout, int y)
{
    const int row = layout.bottomUp ? layout.height - 1 - y : y;
    return bitmap.Bits() + std::size_t(row) * std::size_t(bitmap.Stride());
}

// Every index the depth can hold has a colour: those beyond the table are black.
QList<QRgb> ColourTable(const uint8_t* table, int entries, int depth)
{
    QList<QRgb> colours(1 << depth, qRgb(0, 0, 0));
    for (int i = 0; i < entries && i < colours.size(); ++i)
        colours[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    return colours;
}

// The table entry nearest to a colour, each colour looked up once.
class CNearestEntry {
public:
    CNearestEntry(const uint8_t* table, int entries) : m_table(table), m_entries(entries) {}

    int operator()(QRgb colour)
    {
        const auto found = m_cache.find(colour);
        if (found != m_cache.end())
            return found->second;
        int best = 0;
        int64_t bestDistance = INT64_MAX;
        for (int i = 0; i < m_entries; ++i) {
            const int db = int(m_table[4 * i]) - qBlue(colour);
            const int dg = int(m_table[4 * i + 1]) - qGreen(colour);
            const int dr = int(m_table[4 * i + 2]) - qRed(colour);
            const int64_t distance = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        m_cache.emplace(colour, best);
        return best;
    }

private:
    const uint8_t* m_table;
    int m_entries;
    std::unordered_map<QRgb, int> m_cache;
};

} // namespace

QImage DibToImage(const CDibBitmap& bitmap, const uint8_t* table)
{
    const CDibLayout layout = ReadLayout(bitmap);
    QImage image(layout.width, layout.height, layout.format);
    if (image.isNull())
        NoResource();
    if (layout.depth <= 8)
        image.setColorTable(ColourTable(table ? table : bitmap.ColorTable(), bitmap.ColorTableEntries(), layout.depth));
    const std::size_t rowBytes = std::size_t((int64_t(layout.width) * layout.depth + 7) / 8);
    for (int y = 0; y < layout.height; ++y) {
        const uint8_t* from = DibRow(bitmap, layout, y);
        uint8_t* to = image.scanLine(y);
        if (layout.depth == 4) {
            for (int x = 0; x < layout.width; ++x)
                to[x] = x % 2 ? from[x / 2] & 0x0F : from[x / 2] >> 4;
        } else {
            std::memcpy(to, from, rowBytes);
        }
        if (layout.depth == 32) {
            // The fourth byte of a DIB pixel is unused; Qt's opaque pixels have 0xFF there.
            auto* pixels = reinterpret_cast<QRgb*>(to);
            for (int x = 0; x < layout.width; ++x)
                pixels[x] |= 0xFF000000u;
        }
    }
    return image;
}

QImage PrintablePicture(QImage picture)
{
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    if (picture.format() == QImage::Format_Mono && picture.colorCount() == 2) {
        const QList<QRgb> table = picture.colorTable();
        if (table[0] == white && table[1] == black) {
            picture.invertPixels();
            picture.setColorTable({black, white});
        } else if (table[0] == table[1]) {
            // One colour everywhere: a blank page of it.
            picture.fill(0);
        }
        return picture;
    }
    if (picture.format() == QImage::Format_Indexed8 && picture.allGray())
        return picture.convertToFormat(QImage::Format_Grayscale8);
    return picture;
}

void ImageToDib(const QImage& image, CDibBitmap& bitmap)
{
    const CDibLayout layout = ReadLayout(bitmap);
    if (!NOBJ_ASSERT(image.width() == layout.width && image.height() == layout.height))
        return;
    if (layout.depth > 8) {
        const QImage converted = image.convertToFormat(layout.format);
        const std::size_t rowBytes = std::size_t(layout.width) * std::size_t(layout.depth / 8);
        for (int y = 0; y < layout.height; ++y)
            std::memcpy(DibRow(bitmap, layout, y), converted.constScanLine(y), rowBytes);
        return;
    }
    const QImage colours = image.convertToFormat(QImage::Format_RGB32);
    CNearestEntry nearest(bitmap.ColorTable(), bitmap.ColorTableEntries());
    for (int y = 0; y < layout.height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        uint8_t* to = DibRow(bitmap, layout, y);
        for (int x = 0; x < layout.width; ++x) {
            const int index = nearest(from[x] | 0xFF000000u);
            if (layout.depth == 8) {
                to[x] = uint8_t(index);
            } else if (layout.depth == 4) {
                const int shift = x % 2 ? 0 : 4;
                to[x / 2] = uint8_t((to[x / 2] & ~(0x0F << shift)) | (index << shift));
            } else {
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                to[x / 8] = index ? to[x / 8] | bit : to[x / 8] & ~bit;
            }
        }
    }
}

bool DropsOut(uint8_t red, uint8_t green, uint8_t blue, uint8_t threshold)
{
    return red >= threshold || green >= threshold || blue >= threshold;
}

uint32_t DropOutColour(uint32_t colour, uint8_t threshold)
{
    const bool drops = DropsOut(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), threshold);
    return drops ? 0x00FFFFFFu : colour;
}

void DropOutColourTable(uint8_t* table, int entries, uint8_t threshold)
{
    for (int i = 0; i < entries; ++i) {
        uint8_t* entry = table + 4 * i;
        if (DropsOut(entry[2], entry[1], entry[0], threshold))
            entry[0] = entry[1] = entry[2] = 255;
    }
}
