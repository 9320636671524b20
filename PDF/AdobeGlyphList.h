#pragma once
// Glyph names to UTF-16 values, for encodings' Differences, embedded
// programs' encodings and charsets, and the standard fonts' widths. Names
// compare byte for byte, case-sensitive; forms such as uniXXXX are not
// decomposed.

#include <string_view>
#include <unordered_map>

class CAdobeGlyphList {
public:
    CAdobeGlyphList();

    // True with the value when the name is known; value is left as it was
    // otherwise.
    bool Lookup(std::string_view name, char16_t& value) const;

private:
    // Keys point into the generated table.
    std::unordered_map<std::string_view, char16_t> m_names;
};

// Built while the library loads; read-only afterwards, from any thread.
extern const CAdobeGlyphList g_adobeGlyphList;

// The name's value, 0 when the name is not known.
inline char16_t GlyphNameValue(std::string_view name)
{
    char16_t value = 0;
    g_adobeGlyphList.Lookup(name, value);
    return value;
}
