#pragma once
// Enhanced metafiles as the system plays them: the bytes are checked record
// by record before anything else reads them, then converted to SVG
// (libemf2svg) and drawn with Qt's SVG renderer, the picture's frame mapped
// onto the target rectangle.

#include "Wnd/Dc.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <functional>

namespace Wnd {

enum class MetafileStatus {
    Ok,
    NoHeader,     // no header record with the metafile signature
    BadRecord,    // a record size below 8, not a multiple of 4 or past the data
    NoEnd,        // the end-of-file record is not the last record
    NotConverted, // the records do not make a picture
};

class Metafile {
public:
    explicit Metafile(QByteArray bytes);

    MetafileStatus Status() const { return m_status; }
    bool IsValid() const { return m_status == MetafileStatus::Ok; }
    const QByteArray& Bytes() const { return m_bytes; }

    // Of the header: the bounds in pixels of the reference device (both
    // edges inside), the frame in hundredths of a millimetre, and the
    // reference device's size in pixels and millimetres.
    Rect Bounds() const { return m_bounds; }
    Rect Frame() const { return m_frame; }
    QSize DevicePixels() const { return m_devicePixels; }
    QSize DeviceMillimetres() const { return m_deviceMillimetres; }

    // Draws the picture into target on dc. Nothing is drawn unless Ok.
    MetafileStatus Play(Dc& dc, const Rect& target) const;

    // A copy of the bytes with the colours (0x00BBGGRR) of the text and
    // background colour records, set pixels, pens and brushes passed
    // through map. Empty unless the metafile is valid.
    QByteArray MapColours(const std::function<uint32_t(uint32_t)>& map) const;

private:
    QByteArray m_bytes;
    MetafileStatus m_status = MetafileStatus::NoHeader;
    Rect m_bounds;
    Rect m_frame;
    QSize m_devicePixels;
    QSize m_deviceMillimetres;
};

// The check alone.
MetafileStatus CheckMetafile(const QByteArray& bytes);

} // namespace Wnd
