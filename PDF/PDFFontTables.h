#pragma once
// The built-in font tables, generated at build time by
// Generator/MakeFontTables.py from Ghostscript's resources, fontTools and the
// published metrics of the standard fonts.

#include <cstdint>

struct CGlyphNameEntry {
    const char* name;
    char16_t value;
    // The entry a look-up of the name finds: one of a name given twice is not.
    bool found;
};

// The glyph list, every entry in its order (ascending byte order of the names).
extern const CGlyphNameEntry kGlyphNames[];
extern const int kGlyphNameCount;

// Code to UTF-16 value; 0 where the code has no glyph.
extern const char16_t kStandardEncoding[256];
extern const char16_t kMacExpertEncoding[256];
extern const char16_t kPDFDocEncoding[256];
// The compact font format's Expert encoding.
extern const char16_t kExpertEncoding[256];

// String identifiers 0 to 390 of the compact font format.
extern const char* const kCompactStandardStrings[391];
// The predefined charsets: string identifiers of glyphs 1, 2, ...
extern const uint16_t kISOAdobeCharset[228];
extern const uint16_t kExpertCharset[165];
extern const uint16_t kExpertSubsetCharset[86];

// The twelve standard Latin fonts: every font lists the same 315 glyphs,
// each with its advance width in thousandths of the text-space unit.
extern const char* const kStandardFontNames[12];
extern const char* const kStandardFontGlyphs[315];
extern const int16_t kStandardFontWidths[12][315];
