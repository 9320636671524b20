// The built-in font tables: glyph names, the encodings made from them, and
// the standard fonts' widths.

#include "AdobeGlyphList.h"
#include "PDFFontTables.h"
#include "StandardFontWidths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CGlyphCase {
    const char* name;
    // 0: not in the table.
    char16_t value;
};

const CGlyphCase kGlyphCases[] = {
    {"A", u'A'},
    {"zeta", u'\u03B6'},
    {"Euro", u'\u20AC'},
    {"fi", u'\uFB01'},
    {"Delta", u'\u0394'},
    {"Omega", u'\u03A9'},
    {"mu", u'\u03BC'},
    {"fraction", u'\u2215'},
    {"tcommaaccent", u'\u021B'},
    // These keep their first values, so that page text holds plain spaces,
    // hyphens and S-cedillas.
    {"space", u' '},
    {"hyphen", u'-'},
    {"Scedilla", u'\u015E'},
    {"scedilla", u'\u015F'},
    {"uni0041", 0},
    {"g123", 0},
    // Names that later editions of the list added.
    {"Acyrillic", 0},
    {"apple", 0},
    {"saraileftthai", 0},
    {"SPACE", 0},
    {"a.sc", 0},
    {"", 0},
};

TEST(GlyphNames, ResolveToTheirValues)
{
    for (const CGlyphCase& c : kGlyphCases) {
        SCOPED_TRACE(c.name);
        char16_t value = u'?';
        EXPECT_EQ(g_adobeGlyphList.Lookup(c.name, value), c.value != 0);
        EXPECT_EQ(value, c.value != 0 ? c.value : u'?');
    }
    char16_t a = 0;
    g_adobeGlyphList.Lookup("a", a);
    EXPECT_EQ(a, u'a');
}

// The table is the list kept with the library, whatever the build machine
// holds: its 1051 entries in the list's order, twelve names given twice.
TEST(GlyphNames, AreTheListsEntriesInItsOrder)
{
    ASSERT_EQ(kGlyphNameCount, 1051);
    EXPECT_STREQ(kGlyphNames[0].name, "A");
    EXPECT_EQ(kGlyphNames[0].value, u'A');
    EXPECT_STREQ(kGlyphNames[3].name, "AEsmall");
    EXPECT_EQ(kGlyphNames[3].value, u'\uF7E6');
    EXPECT_STREQ(kGlyphNames[kGlyphNameCount - 1].name, "zeta");
    int twice = 0;
    for (int i = 1; i < kGlyphNameCount; ++i) {
        const int order = std::strcmp(kGlyphNames[i - 1].name, kGlyphNames[i].name);
        EXPECT_LE(order, 0) << kGlyphNames[i].name;
        twice += order == 0;
    }
    EXPECT_EQ(twice, 12);
}

struct CEncodingCase {
    const char16_t* table;
    const char* name;
    int code;
    char16_t value;
};

const CEncodingCase kEncodingCases[] = {
    {kStandardEncoding, "Standard", 0x20, u' '},
    {kStandardEncoding, "Standard", 0x2D, u'-'},
    {kStandardEncoding, "Standard", 0x27, u'\u2019'},
    {kStandardEncoding, "Standard", 0xA4, u'\u2215'},
    {kStandardEncoding, "Standard", 0xB4, u'\u2219'},
    {kStandardEncoding, "Standard", 0xC5, u'\u02C9'},
    {kStandardEncoding, "Standard", 0xAE, u'\uFB01'},
    {kStandardEncoding, "Standard", 0x80, 0},
    {kPDFDocEncoding, "PDFDoc", 0xA0, u'\u20AC'},
    {kPDFDocEncoding, "PDFDoc", 0xAD, 0},
    {kPDFDocEncoding, "PDFDoc", 0x7F, 0},
    {kPDFDocEncoding, "PDFDoc", 0x18, u'\u02D8'},
    {kPDFDocEncoding, "PDFDoc", 0xE9, u'\u00E9'},
    {kPDFDocEncoding, "PDFDoc", 0x2D, u'-'},
    {kMacExpertEncoding, "MacExpert", 0x20, u' '},
    {kMacExpertEncoding, "MacExpert", 0x56, u'\uFB00'},
    {kExpertEncoding, "Expert", 0x57, u'\uFB01'},
    {kExpertEncoding, "Expert", 0x2D, u'-'},
    {kExpertEncoding, "Expert", 0x41, u'\uF6E9'},
    {kExpertEncoding, "Expert", 0x23, 0},
};

TEST(BuiltInEncodings, GiveTheGlyphListsValues)
{
    for (const CEncodingCase& c : kEncodingCases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.code);
        EXPECT_EQ(c.table[c.code], c.value);
    }
}

TEST(CompactStrings, AreTheFormatsOwn)
{
    EXPECT_STREQ(kCompactStandardStrings[0], ".notdef");
    EXPECT_STREQ(kCompactStandardStrings[34], "A");
    EXPECT_STREQ(kCompactStandardStrings[390], "Semibold");
    EXPECT_EQ(kISOAdobeCharset[0], 1);
    EXPECT_EQ(kISOAdobeCharset[227], 228);
    EXPECT_STREQ(kCompactStandardStrings[kExpertCharset[1]], "exclamsmall");
    EXPECT_STREQ(kCompactStandardStrings[kExpertSubsetCharset[1]], "dollaroldstyle");
}

struct CWidthCase {
    const char* font;
    char16_t value;
    // -1: no width; 0: no table for the font.
    int width;
};

const CWidthCase kWidthCases[] = {
    {"Helvetica", u'A', 667},
    {"Helvetica", u' ', 278},
    {"Helvetica", u'\u00A0', 278},
    {"Helvetica", u'-', 333},
    {"Helvetica", u'\u00AD', -1},
    {"Helvetica", u'\u20AC', 556},
    {"Helvetica", u'\u4E00', -1},
    {"Arial,Bold", u'A', 722},
    {"Helvetica-Bold", u'A', 722},
    {"TimesNewRoman,Italic", u'A', 611},
    {"Times-Roman", u' ', 250},
    {"Courier", u'A', 600},
    {"Courier", u'\u20AC', 600},
    {"Courier-BoldOblique", u'~', 600},
    {"Arial-Bold", u'A', 0},
    {"arial", u'A', 0},
    {"ABCDEF+Helvetica", u'A', 0},
    {"Symbol", u'A', 0},
    {"ZapfDingbats", u'A', 0},
};

TEST(StandardWidths, ComeByValueFromTheStandardFonts)
{
    for (const CWidthCase& c : kWidthCases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << int(c.value));
        const CStandardFontWidths* widths = FindStandardFontWidths(ResolveStandardFontAlias(c.font));
        if (c.width == 0) {
            EXPECT_EQ(widths, nullptr);
            continue;
        }
        ASSERT_NE(widths, nullptr);
        EXPECT_EQ(GetWidth(*widths, c.value), c.width);
    }
    // Every glyph of Courier is 600 wide.
    const CStandardFontWidths* courier = FindStandardFontWidths("Courier");
    for (int i = 0; i < 315; ++i) {
        const char16_t value = GlyphNameValue(kStandardFontGlyphs[i]);
        if (value != 0) {
            EXPECT_EQ(courier->GetWidth(value), 600) << kStandardFontGlyphs[i];
        }
    }
    EXPECT_EQ(ResolveStandardFontAlias("CourierNew,BoldItalic"), "Courier-BoldOblique");
    EXPECT_EQ(ResolveStandardFontAlias("Unknown"), "Unknown");
}

} // namespace
