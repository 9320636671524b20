#pragma once
// What text layout asks of a font on a device, without a device: a font
// description, the metrics of one font, and the rule for the extra width an
// italic font needs. The window layer answers for real devices; layout code
// and its tests take the seam.

#include "Geometry.h"
#include "UnicodeString.h"

#include <cstdint>
#include <memory>

// Text anchors: where the origin of a drawn text lies, horizontal | vertical.
// Field formats and the rich edit take TA_BASELINE for "centred vertically".
enum : int { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };

// Face names longer than this are cut: the longest a font record holds.
constexpr int kMaxFaceName = 31;
NObj::CUnicodeString CutFaceName(const NObj::CUnicodeString& name);

// A font as drawing asks for it, in the fields of the Windows font record.
struct CLogFont {
    int32_t height = 0;     // negative: the character height; positive: the cell height
    int32_t escapement = 0; // tenths of a degree, counter-clockwise
    int32_t weight = 0;     // 400 normal, 700 bold; 0 normal
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    NObj::CUnicodeString faceName; // at most kMaxFaceName characters

    friend bool operator==(const CLogFont&, const CLogFont&) = default;
};

// The metrics of one font on one device, in device pixels.
class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    // ascent + descent: the cell height.
    virtual int Height() const = 0;
    virtual int Ascent() const = 0;
    // The part of the cell above the character height.
    virtual int InternalLeading() const = 0;
    // Room the font asks for between lines.
    virtual int ExternalLeading() const = 0;
    virtual int Overhang() const = 0;
    // Tenths of a degree; negative for a font leaning right, 0 upright.
    virtual int ItalicAngle() const = 0;
    // The advance width of the text on one line.
    virtual int TextWidth(const NObj::CUnicodeString& text) const = 0;
    // The device's vertical pixels per inch.
    virtual int DpiY() const = 0;
};

// One device: its resolution and the metrics of any font on it.
class ITextMetricsFactory {
public:
    virtual ~ITextMetricsFactory() = default;
    virtual int DpiY() const = 0;
    virtual std::unique_ptr<ITextMetrics> MetricsOf(const CLogFont& font) const = 0;
};

// The width a text needs beyond its advance: the overhang plus 2, plus the
// slant of an italic font over its character height (ascent less internal
// leading), in whole pixels with halves away from zero.
int ExtraWidth(int italicAngle, int characterHeight, int overhang);
int ExtraWidth(const ITextMetrics& metrics);

// The extent of one line: its advance width plus the extra width, and the
// cell height plus the external leading. Returns the extra width.
int TextExtentWithOverhang(const ITextMetrics& metrics, const NObj::CUnicodeString& text, NObj::CSize& size);
