#pragma once
// Enhanced metafiles written record by record for the tests: a header, the
// records asked for, the end record; sizes and counts filled in at the end.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>

namespace WndTest {

class CEmfWriter {
public:
    enum : uint32_t {
        EMR_HEADER = 1,
        EMR_EOF = 14,
        EMR_SETPIXELV = 15,
        EMR_SETBKMODE = 18,
        EMR_SETTEXTCOLOR = 24,
        EMR_SETBKCOLOR = 25,
        EMR_SELECTOBJECT = 37,
        EMR_CREATEPEN = 38,
        EMR_CREATEBRUSHINDIRECT = 39,
        EMR_RECTANGLE = 43,
        EMR_EXTCREATEFONTINDIRECTW = 82,
        EMR_EXTTEXTOUTW = 84,
        NULL_BRUSH = 0x80000005,
        NULL_PEN = 0x80000008,
    };

    // bounds in reference pixels, frame in hundredths of a millimetre.
    CEmfWriter(int boundsRight, int boundsBottom, int frameRight, int frameBottom, QSize pixels = QSize(1000, 1000),
               QSize millimetres = QSize(100, 100))
    {
        Words(EMR_HEADER, {0, 0, uint32_t(boundsRight), uint32_t(boundsBottom), 0, 0, uint32_t(frameRight),
                           uint32_t(frameBottom), 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, uint32_t(pixels.width()),
                           uint32_t(pixels.height()), uint32_t(millimetres.width()),
                           uint32_t(millimetres.height())});
    }

    CEmfWriter& Words(uint32_t type, std::initializer_list<uint32_t> words)
    {
        QByteArray payload;
        for (uint32_t w : words)
            Put(payload, w);
        return Record(type, payload);
    }
    CEmfWriter& Record(uint32_t type, const QByteArray& payload)
    {
        Put(m_bytes, type);
        Put(m_bytes, uint32_t(8 + payload.size()));
        m_bytes += payload;
        ++m_records;
        return *this;
    }

    CEmfWriter& Brush(uint32_t handle, uint32_t colour) { return Words(EMR_CREATEBRUSHINDIRECT, {handle, 0, colour, 0}); }
    CEmfWriter& Pen(uint32_t handle, uint32_t colour) { return Words(EMR_CREATEPEN, {handle, 0, 1, 0, colour}); }
    CEmfWriter& Select(uint32_t handle) { return Words(EMR_SELECTOBJECT, {handle}); }
    CEmfWriter& Rectangle(int l, int t, int r, int b)
    {
        return Words(EMR_RECTANGLE, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    // A font of the character height with the face, as a bare LOGFONTW.
    CEmfWriter& Font(uint32_t handle, int height, const QString& face)
    {
        QByteArray payload;
        Put(payload, handle);
        for (uint32_t w : {uint32_t(height), 0u, 0u, 0u, 400u, 0u, 0u})
            Put(payload, w);
        QByteArray name(64, '\0');
        for (int i = 0; i < face.size() && i < 31; ++i)
            qToLittleEndian<uint16_t>(face[i].unicode(), name.data() + 2 * i);
        return Record(EMR_EXTCREATEFONTINDIRECTW, payload + name);
    }
    // The text with its reference point at (x, y), 10 units a character.
    CEmfWriter& Text(int x, int y, const QString& text)
    {
        QByteArray payload;
        for (uint32_t w : {0u, 0u, uint32_t(-1), uint32_t(-1)}) // bounds
            Put(payload, w);
        Put(payload, 0x3F800000); // x and y scale 1.0
        Put(payload, 0x3F800000);
        Put(payload, 1); // compatible graphics mode
        const uint32_t chars = uint32_t(text.size());
        const uint32_t offString = 8 + 28 + 40;
        const uint32_t padded = (2 * chars + 3) / 4 * 4;
        for (uint32_t w : {uint32_t(x), uint32_t(y), chars, offString, 0u, 0u, 0u, uint32_t(-1), uint32_t(-1),
                           offString + padded})
            Put(payload, w);
        QByteArray string(int(padded), '\0');
        for (int i = 0; i < text.size(); ++i)
            qToLittleEndian<uint16_t>(text[i].unicode(), string.data() + 2 * i);
        payload += string;
        for (uint32_t i = 0; i < chars; ++i)
            Put(payload, 10);
        return Record(EMR_EXTTEXTOUTW, payload);
    }

    // The bytes with the end record (unless left out) and the header's
    // totals.
    QByteArray Finish(bool withEnd = true, uint32_t handles = 4)
    {
        QByteArray bytes = m_bytes;
        int records = m_records;
        if (withEnd) {
            Put(bytes, EMR_EOF);
            Put(bytes, 20);
            for (uint32_t w : {0u, 16u, 20u})
                Put(bytes, w);
            ++records;
        }
        qToLittleEndian<uint32_t>(uint32_t(bytes.size()), bytes.data() + 48);
        qToLittleEndian<uint32_t>(uint32_t(records), bytes.data() + 52);
        qToLittleEndian<uint16_t>(uint16_t(handles), bytes.data() + 56);
        return bytes;
    }

private:
    static void Put(QByteArray& bytes, uint32_t w)
    {
        char b[4];
        qToLittleEndian(w, b);
        bytes.append(b, 4);
    }

    QByteArray m_bytes;
    int m_records = 0;
};

} // namespace WndTest
