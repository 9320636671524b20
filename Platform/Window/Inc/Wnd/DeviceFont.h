#pragma once
// Fonts as drawing asks for them, in the fields of the Windows font record,
// made for one device: Qt's font with the metrics GDI gives.

#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

class QPaintDevice;

namespace Wnd {

// Face names longer than this are cut.
constexpr int kMaxFaceName = 31;

struct LogFont {
    int height = 0;     // negative: the character height; positive: the cell height; 0: 12 points
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 0;     // 400 normal, 700 bold; 0 normal
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString faceName;   // the application's font when empty

    friend bool operator==(const LogFont&, const LogFont&) = default;
};

struct TextMetrics {
    int height = 0;          // ascent + descent: the cell height
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0; // the cell height less the character height
    int externalLeading = 0;
    int overhang = 0;        // 0: slanted text is measured whole
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

// The family a face is drawn with: Debian's metric-compatible faces stand
// in for Arial, Times New Roman and Courier New; other names go to
// fontconfig as they are.
QString FontFamilyOf(const QString& faceName);

class DeviceFont {
public:
    DeviceFont(const LogFont& font, const QPaintDevice* device);

    const LogFont& Description() const { return m_description; }
    const QPaintDevice* Device() const { return m_device; }
    // Sized in the device's pixels.
    const QFont& Font() const { return m_font; }
    TextMetrics Metrics() const;
    // Tenths of a degree from the face's "post" table, negative for a face
    // leaning right; 0 without the table.
    int ItalicAngle() const;
    int TextWidth(const QString& text) const;

private:
    LogFont m_description;
    const QPaintDevice* m_device;
    QFont m_font;
    mutable std::optional<int> m_italicAngle; // read on first use
};

} // namespace Wnd
