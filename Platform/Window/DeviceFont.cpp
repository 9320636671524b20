#include "Wnd/DeviceFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace Wnd {

namespace {

int DpiY(const QPaintDevice* device)
{
    return device ? device->logicalDpiY() : 96;
}

// The largest pixel size whose cell (ascent + descent) is not higher than
// cellHeight, at least 1.
int PixelSizeForCell(QFont font, int cellHeight, const QPaintDevice* device)
{
    constexpr int kReference = 256;
    font.setPixelSize(kReference);
    const qreal referenceCell = QFontMetricsF(font, device).height();
    int size = std::max(1, referenceCell > 0 ? int(std::lround(cellHeight * kReference / referenceCell)) : cellHeight);
    auto cell = [&](int pixels) {
        font.setPixelSize(pixels);
        return QFontMetrics(font, device).height();
    };
    while (size > 1 && cell(size) > cellHeight)
        --size;
    while (cell(size + 1) <= cellHeight)
        ++size;
    return size;
}

} // namespace

QString FontFamilyOf(const QString& faceName)
{
    static const struct {
        const char* face;
        const char* family;
    } kSubstitutes[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& s : kSubstitutes)
        if (faceName.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.family);
    return faceName.isEmpty() ? QGuiApplication::font().family() : faceName;
}

DeviceFont::DeviceFont(const LogFont& font, const QPaintDevice* device) : m_description(font), m_device(device)
{
    m_description.faceName = font.faceName.left(kMaxFaceName);
    m_font.setFamily(FontFamilyOf(m_description.faceName));
    m_font.setWeight(QFont::Weight(std::clamp(font.weight > 0 ? font.weight : 400, 1, 1000)));
    m_font.setItalic(font.italic);
    m_font.setUnderline(font.underline);
    m_font.setStrikeOut(font.strikeOut);
    // GDI draws advance widths as they are, without pair kerning.
    m_font.setKerning(false);
    if (font.height < 0)
        m_font.setPixelSize(-font.height);
    else if (font.height > 0)
        m_font.setPixelSize(PixelSizeForCell(m_font, font.height, device));
    else
        m_font.setPixelSize(std::max(1, int(std::lround(DpiY(device) / 6.0))));
}

TextMetrics DeviceFont::Metrics() const
{
    const QFontMetrics fm(m_font, m_device);
    TextMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = m.ascent + m.descent;
    m.internalLeading = m.height - m_font.pixelSize();
    m.externalLeading = std::max(0, fm.leading());
    m.overhang = 0;
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    return m;
}

int DeviceFont::ItalicAngle() const
{
    if (!m_italicAngle) {
        // post: version (Fixed), italicAngle (Fixed, degrees counter-clockwise from vertical).
        const QByteArray post = QRawFont::fromFont(m_font).fontTable("post");
        int angle = 0;
        if (post.size() >= 8) {
            const auto* b = reinterpret_cast<const uint8_t*>(post.constData());
            const int32_t fixed = int32_t(uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7]);
            angle = int(std::lround(fixed * 10.0 / 65536.0));
        }
        m_italicAngle = angle;
    }
    return *m_italicAngle;
}

int DeviceFont::TextWidth(const QString& text) const
{
    return QFontMetrics(m_font, m_device).horizontalAdvance(text);
}

} // namespace Wnd
