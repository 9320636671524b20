#include "StandardFontWidths.h"

#include "AdobeGlyphList.h"
#include "PDFFontTables.h"

#include <memory>
#include <mutex>

namespace {

struct CAlias {
    const char* alias;
    const char* name;
};

const CAlias kAliases[] = {
    {"CourierNew", "Courier"},
    {"CourierNew,Italic", "Courier-Oblique"},
    {"CourierNew,Bold", "Courier-Bold"},
    {"CourierNew,BoldItalic", "Courier-BoldOblique"},
    {"Arial", "Helvetica"},
    {"Arial,Italic", "Helvetica-Oblique"},
    {"Arial,Bold", "Helvetica-Bold"},
    {"Arial,BoldItalic", "Helvetica-BoldOblique"},
    {"TimesNewRoman", "Times-Roman"},
    {"TimesNewRoman,Italic", "Times-Italic"},
    {"TimesNewRoman,Bold", "Times-Bold"},
    {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
};

} // namespace

CStandardFontWidths::CStandardFontWidths(int font)
{
    for (int i = 0; i < 315; ++i) {
        const char16_t value = GlyphNameValue(kStandardFontGlyphs[i]);
        if (value == 0)
            continue;
        const int32_t width = kStandardFontWidths[font][i];
        m_widths[value] = width;
        if (value == u' ')
            m_widths[u'\u00A0'] = width;
        else if (value == u'\u00A0')
            m_widths[u' '] = width;
    }
}

int CStandardFontWidths::GetWidth(char16_t value) const
{
    const auto found = m_widths.find(value);
    return found == m_widths.end() ? -1 : found->second;
}

std::string_view ResolveStandardFontAlias(std::string_view name)
{
    for (const CAlias& alias : kAliases) {
        if (name == alias.alias)
            return alias.name;
    }
    return name;
}

const CStandardFontWidths* FindStandardFontWidths(std::string_view name)
{
    static std::once_flag built;
    static std::unique_ptr<CStandardFontWidths> fonts[12];
    std::call_once(built, [] {
        for (int i = 0; i < 12; ++i)
            fonts[i] = std::make_unique<CStandardFontWidths>(i);
    });
    for (int i = 0; i < 12; ++i) {
        if (name == kStandardFontNames[i])
            return fonts[i].get();
    }
    return nullptr;
}
