#include "Wnd/Metafile.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

#include "Unicode/CLocale.h"

#include <cstdlib>
#include <cstring>

namespace Wnd {

namespace {

enum : uint32_t {
    EMR_HEADER = 1,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
};

constexpr uint32_t kSignature = 0x464D4520; // " EMF"
constexpr int kHeaderSize = 88;
constexpr uint32_t kWhiteStockBrush = 0x80000000;

uint32_t U32(const QByteArray& b, qsizetype at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}

int32_t I32(const QByteArray& b, qsizetype at)
{
    return int32_t(U32(b, at));
}

void PutU32(QByteArray& b, qsizetype at, uint32_t v)
{
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 4);
}

Rect RectAt(const QByteArray& b, qsizetype at)
{
    return Rect(I32(b, at), I32(b, at + 4), I32(b, at + 8), I32(b, at + 12));
}

// Where the colour of a record lies, or 0 when the record has none.
int ColourOffset(uint32_t type)
{
    switch (type) {
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
        return 8;
    case EMR_SETPIXELV:
        return 16; // after the point
    case EMR_CREATEPEN:
        return 24; // handle, style, width (a point), colour
    case EMR_CREATEBRUSHINDIRECT:
        return 16; // handle, style, colour
    default:
        return 0;
    }
}

} // namespace

MetafileStatus CheckMetafile(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    if (size < kHeaderSize || U32(bytes, 0) != EMR_HEADER || U32(bytes, 4) < uint32_t(kHeaderSize) ||
        U32(bytes, 40) != kSignature)
        return MetafileStatus::NoHeader;
    qsizetype at = 0;
    uint32_t type = 0;
    while (at < size) {
        if (size - at < 8)
            return MetafileStatus::BadRecord;
        type = U32(bytes, at);
        const uint32_t length = U32(bytes, at + 4);
        if (length < 8 || length % 4 != 0 || length > uint64_t(size - at))
            return MetafileStatus::BadRecord;
        at += length;
        if (type == EMR_EOF)
            break;
    }
    return type == EMR_EOF && at == size ? MetafileStatus::Ok : MetafileStatus::NoEnd;
}

Metafile::Metafile(QByteArray bytes) : m_bytes(std::move(bytes)), m_status(CheckMetafile(m_bytes))
{
    if (!IsValid())
        return;
    m_bounds = RectAt(m_bytes, 8);
    m_frame = RectAt(m_bytes, 24);
    m_devicePixels = QSize(I32(m_bytes, 72), I32(m_bytes, 76));
    m_deviceMillimetres = QSize(I32(m_bytes, 80), I32(m_bytes, 84));
}

MetafileStatus Metafile::Play(Dc& dc, const Rect& target) const
{
    if (!IsValid())
        return m_status;
    // A playback starts with the white stock brush selected, as a device
    // context does; the converter would fill shapes black until a brush is chosen.
    QByteArray contents = m_bytes; // the converter takes its input writable
    const qsizetype headerEnd = qsizetype(U32(m_bytes, 4));
    QByteArray select(12, '\0');
    PutU32(select, 0, EMR_SELECTOBJECT);
    PutU32(select, 4, 12);
    PutU32(select, 8, kWhiteStockBrush);
    contents.insert(headerEnd, select);
    PutU32(contents, 48, uint32_t(contents.size()));
    PutU32(contents, 52, U32(contents, 52) + 1);
    generatorOptions options{};
    // No element prefix: with one the converter keeps a copy it never frees.
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = false; // the platform's playback draws the plain records only
    char* out = nullptr;
    size_t length = 0;
    int converted = 0;
    {
        // The converter prints its numbers with printf: under a decimal
        // comma the drawing would not parse.
        Unicode::CCLocaleScope cLocale;
        converted = emf2svg(contents.data(), size_t(contents.size()), &out, &length, &options);
    }
    QByteArray svg = out ? QByteArray(out, qsizetype(length)) : QByteArray();
    std::free(out);
    if (!converted || svg.isEmpty())
        return MetafileStatus::NotConverted;
    // A font of height 0 is the device's default: 12 points.
    double dpi = 96;
    if (m_devicePixels.height() > 0 && m_deviceMillimetres.height() > 0)
        dpi = m_devicePixels.height() * 25.4 / m_deviceMillimetres.height();
    svg.replace("font-size=\"0.0000\"", "font-size=\"" + QByteArray::number(dpi / 6.0, 'f', 4) + "\"");
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return MetafileStatus::NotConverted;

    // The drawing lies in reference pixels moved by the bounds' corner; the
    // frame is in hundredths of a millimetre of the reference device.
    const bool sized = m_devicePixels.width() > 0 && m_devicePixels.height() > 0 &&
                       m_deviceMillimetres.width() > 0 && m_deviceMillimetres.height() > 0;
    QRectF frame;
    if (sized) {
        const double sx = m_devicePixels.width() / (m_deviceMillimetres.width() * 100.0);
        const double sy = m_devicePixels.height() / (m_deviceMillimetres.height() * 100.0);
        frame = QRectF(QPointF(m_frame.left * sx, m_frame.top * sy), QPointF(m_frame.right * sx, m_frame.bottom * sy));
    }
    if (!sized || frame.width() <= 0 || frame.height() <= 0)
        frame = QRectF(QPointF(m_bounds.left, m_bounds.top), QPointF(m_bounds.right + 1, m_bounds.bottom + 1));
    if (frame.width() <= 0 || frame.height() <= 0)
        return MetafileStatus::NotConverted;
    renderer.setViewBox(frame.translated(-m_bounds.left, -m_bounds.top));
    QPainter& painter = dc.Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&painter, QRectF(target.ToQt()));
    painter.restore();
    return MetafileStatus::Ok;
}

QByteArray Metafile::MapColours(const std::function<uint32_t(uint32_t)>& map) const
{
    if (!IsValid())
        return QByteArray();
    QByteArray copy = m_bytes;
    for (qsizetype at = 0; at < copy.size();) {
        const uint32_t type = U32(copy, at);
        const uint32_t length = U32(copy, at + 4);
        const int offset = ColourOffset(type);
        if (offset && uint32_t(offset) + 4 <= length)
            PutU32(copy, at + offset, map(U32(copy, at + offset)));
        at += length;
    }
    return copy;
}

} // namespace Wnd
