#pragma once
// Glyph widths of the twelve standard Latin fonts, by UTF-16 value, for
// simple fonts that give no Widths of their own.

#include <cstdint>
#include <string_view>
#include <unordered_map>

class CStandardFontWidths {
public:
    // From the font's 315 (glyph, width) pairs; the no-break space and the
    // space share their width.
    explicit CStandardFontWidths(int font);

    // -1 when the value has no width here.
    int GetWidth(char16_t value) const;

private:
    std::unordered_map<char16_t, int32_t> m_widths;
};

// The standard name for one of the aliases that word processors write
// ("Arial,Bold" is "Helvetica-Bold"); other names unchanged.
std::string_view ResolveStandardFontAlias(std::string_view name);
// The widths of the standard font of exactly that name, else null. The
// twelve tables are built together on the first call.
const CStandardFontWidths* FindStandardFontWidths(std::string_view name);
inline int GetWidth(const CStandardFontWidths& widths, char16_t value)
{
    return widths.GetWidth(value);
}
