#pragma once
// The built-in encoding of an embedded compact font program (Type1C): which
// code selects which glyph, and from the glyph's name its UTF-16 value.
// Glyphs are not read. Every fault of the program's structure, reading past
// its end included, is the check error ERR_PDF_INVALID_COMPACT_FONT_FILE.

#include "PDFCodeMap.h"

#include <cstdint>
#include <string_view>
#include <vector>

class C1CFileParser {
public:
    // The bytes stay the caller's and must outlive the parser.
    C1CFileParser(const uint8_t* bytes, int length);

    // The header, the Name INDEX, the Top DICT and the String INDEX.
    void Parse();
    // Fills map and returns the encoding kind: 0 StandardEncoding, 5 the
    // Expert encoding, 6 the map.
    int ReadEncoding(CPDFCodeMap& map);
    // A standard string for 0 to 390, then the program's own strings.
    std::string_view GetString(int sid) const;

    int GetEncodingOffset() const { return m_encodingOffset; }
    int GetCharsetOffset() const { return m_charsetOffset; }
    int GetCharStringsOffset() const { return m_charStringsOffset; }

    // Top DICT bytes alone, as Parse reads them from the program.
    void ParseTopDict(const uint8_t* data, int length);
    // The real number whose nibbles begin at pos (after the byte 30); pos
    // moves past the byte that ends it.
    static double ReadReal(const uint8_t* data, int length, int& pos);

private:
    struct CSpan {
        int start;
        int length;
    };

    // The objects of the INDEX at the current position, which moves past it.
    std::vector<CSpan> readIndex();
    int readByte();
    int readCard16();
    int readOffset(int size);
    void seek(int position);

    const uint8_t* m_bytes;
    int m_length;
    int m_position = 0;
    std::vector<CSpan> m_strings;
    int32_t m_encodingOffset = 0;
    int32_t m_charsetOffset = 0;
    int32_t m_charStringsOffset = 0;
};

// The check error that a damaged compact font program raises.
[[noreturn]] void ThrowInvalidCompactFont();
