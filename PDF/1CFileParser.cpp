#include "1CFileParser.h"

#include "AdobeGlyphList.h"
#include "PDFFontTables.h"
#include "PDFGeometry.h"
#include "PDFMessages.h"

#include <algorithm>
#include <cmath>

namespace {

// Top DICT operators that the encoding needs.
const int kCharsetOperator = 15;
const int kEncodingOperator = 16;
const int kCharStringsOperator = 17;

bool StartsOperand(int b)
{
    return b == 28 || b == 29 || b == 30 || b >= 32;
}

} // namespace

void ThrowInvalidCompactFont()
{
    throw new NObj::CCheckException(ERR_PDF_INVALID_COMPACT_FONT_FILE, NObj::CUnicodeString(),
                                    NObj::CUnicodeString(), NObj::CUnicodeString());
}

C1CFileParser::C1CFileParser(const uint8_t* bytes, int length) : m_bytes(bytes), m_length(length) {}

int C1CFileParser::readByte()
{
    if (m_position >= m_length)
        ThrowInvalidCompactFont();
    return m_bytes[m_position++];
}

int C1CFileParser::readCard16()
{
    const int high = readByte();
    return high << 8 | readByte();
}

int C1CFileParser::readOffset(int size)
{
    int64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | readByte();
    if (value > m_length)
        ThrowInvalidCompactFont();
    return static_cast<int>(value);
}

void C1CFileParser::seek(int position)
{
    if (position < 0 || position > m_length)
        ThrowInvalidCompactFont();
    m_position = position;
}

std::vector<C1CFileParser::CSpan> C1CFileParser::readIndex()
{
    const int count = readCard16();
    if (count == 0)
        return {};
    const int offSize = readByte();
    if (offSize < 1 || offSize > 4)
        ThrowInvalidCompactFont();
    // The offsets must be there before room is made for them.
    if (int64_t(count + 1) * offSize > m_length - m_position)
        ThrowInvalidCompactFont();
    std::vector<int> offsets(size_t(count) + 1);
    for (int& offset : offsets)
        offset = readOffset(offSize);
    // Offsets count from the byte before the data; they rise and stay
    // inside the program.
    const int64_t base = int64_t(m_position) - 1;
    if (offsets[0] < 1)
        ThrowInvalidCompactFont();
    std::vector<CSpan> objects;
    objects.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (offsets[size_t(i) + 1] < offsets[size_t(i)])
            ThrowInvalidCompactFont();
        const int64_t start = base + offsets[size_t(i)];
        if (base + offsets[size_t(i) + 1] > m_length)
            ThrowInvalidCompactFont();
        objects.push_back({int(start), offsets[size_t(i) + 1] - offsets[size_t(i)]});
    }
    seek(int(base + offsets.back()));
    return objects;
}

void C1CFileParser::Parse()
{
    seek(0);
    readByte(); // major
    readByte(); // minor
    const int headerSize = readByte();
    readByte(); // offset size
    if (headerSize < 4)
        ThrowInvalidCompactFont();
    seek(headerSize);
    if (readIndex().size() != 1)
        ThrowInvalidCompactFont();
    const std::vector<CSpan> topDicts = readIndex();
    if (topDicts.size() != 1)
        ThrowInvalidCompactFont();
    m_strings = readIndex();
    ParseTopDict(m_bytes + topDicts[0].start, topDicts[0].length);
}

void C1CFileParser::ParseTopDict(const uint8_t* data, int length)
{
    if (length <= 0)
        ThrowInvalidCompactFont();
    std::vector<double> operands;
    int i = 0;
    // The bytes of a multi-byte operand, with at least one byte after them.
    auto take = [&](int count) {
        if (i + count >= length)
            ThrowInvalidCompactFont();
        const uint8_t* p = data + i;
        i += count;
        return p;
    };
    while (i < length) {
        const int b0 = data[i++];
        if (b0 <= 27 || b0 == 31) {
            int op = b0;
            if (b0 == 12) {
                if (i >= length || StartsOperand(data[i]))
                    ThrowInvalidCompactFont();
                op = 1200 + data[i++];
            }
            if (op == kCharsetOperator || op == kEncodingOperator || op == kCharStringsOperator) {
                if (operands.size() != 1)
                    ThrowInvalidCompactFont();
                const int32_t value = TruncateToInt(operands[0]);
                if (op == kCharsetOperator)
                    m_charsetOffset = value;
                else if (op == kEncodingOperator)
                    m_encodingOffset = value;
                else
                    m_charStringsOffset = value;
            }
            operands.clear();
        } else if (b0 == 28) {
            const uint8_t* p = take(2);
            operands.push_back(int16_t(p[0] << 8 | p[1]));
        } else if (b0 == 29) {
            const uint8_t* p = take(4);
            operands.push_back(int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]));
        } else if (b0 == 30) {
            operands.push_back(ReadReal(data, length, i));
        } else if (b0 <= 246 || b0 == 255) {
            operands.push_back(b0 - 139);
        } else if (b0 <= 250) {
            operands.push_back((b0 - 247) * 256 + *take(1) + 108);
        } else {
            operands.push_back(-(b0 - 251) * 256 - *take(1) - 108);
        }
    }
}

double C1CFileParser::ReadReal(const uint8_t* data, int length, int& pos)
{
    // Nibbles, high first: digits, point, exponent, minus, end.
    double integer = 0, fraction = 0, scale = 1;
    int exponent = 0, exponentSign = 0;
    bool point = false, negative = false;
    for (;;) {
        if (pos >= length)
            ThrowInvalidCompactFont();
        const int byte = data[pos++];
        for (int nibble : {byte >> 4, byte & 0xF}) {
            if (nibble <= 9) {
                if (exponentSign != 0)
                    exponent = std::min(exponent * 10 + nibble, 10000);
                else if (point)
                    fraction += nibble * (scale /= 10);
                else
                    integer = integer * 10 + nibble;
            } else if (nibble == 0xA) {
                point = true;
            } else if (nibble == 0xB) {
                exponentSign = 1;
            } else if (nibble == 0xC) {
                exponentSign = -1;
            } else if (nibble == 0xD) {
                ThrowInvalidCompactFont();
            } else if (nibble == 0xE) {
                negative = true;
            } else {
                const double value = (integer + fraction) * std::pow(10.0, exponentSign * exponent);
                return negative ? -value : value;
            }
        }
    }
}

std::string_view C1CFileParser::GetString(int sid) const
{
    if (sid >= 0 && sid < 391)
        return kCompactStandardStrings[sid];
    const int custom = sid - 391;
    if (custom < 0 || custom >= int(m_strings.size()))
        ThrowInvalidCompactFont();
    const CSpan& s = m_strings[size_t(custom)];
    return std::string_view(reinterpret_cast<const char*>(m_bytes + s.start), size_t(s.length));
}

int C1CFileParser::ReadEncoding(CPDFCodeMap& map)
{
    if (m_encodingOffset == 0)
        return 0;
    if (m_encodingOffset == 1)
        return 5;
    if (m_charStringsOffset == 0)
        ThrowInvalidCompactFont();
    seek(m_charStringsOffset);
    const int glyphCount = readCard16();

    seek(m_encodingOffset);
    const int format = readByte();
    if ((format & 0x7F) > 1)
        ThrowInvalidCompactFont();
    std::vector<uint8_t> codes;
    if ((format & 0x7F) == 0) {
        const int count = readByte();
        for (int i = 0; i < count; ++i)
            codes.push_back(uint8_t(readByte()));
    } else {
        const int ranges = readByte();
        for (int r = 0; r < ranges; ++r) {
            const int first = readByte();
            const int left = readByte();
            for (int k = 0; k <= left; ++k)
                codes.push_back(uint8_t(first + k));
        }
    }
    if (format & 0x80) {
        const int supplements = readByte();
        for (int s = 0; s < supplements; ++s) {
            const int code = readByte();
            map.Add(code, GlyphNameValue(GetString(readCard16())));
        }
    }
    const int codeCount = int(codes.size());
    if (codeCount >= glyphCount)
        ThrowInvalidCompactFont();

    // The string identifiers of the glyphs that have codes.
    std::vector<int> sids;
    switch (m_charsetOffset) {
    case 0:
        if (codeCount >= 229)
            ThrowInvalidCompactFont();
        sids.assign(kISOAdobeCharset, kISOAdobeCharset + codeCount);
        break;
    case 1:
        if (codeCount >= 166)
            ThrowInvalidCompactFont();
        sids.assign(kExpertCharset, kExpertCharset + codeCount);
        break;
    case 2:
        if (codeCount >= 87)
            ThrowInvalidCompactFont();
        sids.assign(kExpertSubsetCharset, kExpertSubsetCharset + codeCount);
        break;
    default: {
        seek(m_charsetOffset);
        const int charsetFormat = readByte();
        if (charsetFormat > 2)
            ThrowInvalidCompactFont();
        const int wanted = glyphCount - 1;
        int total = 0;
        auto note = [&](int sid) {
            if (total < codeCount)
                sids.push_back(sid);
            ++total;
        };
        if (charsetFormat == 0) {
            while (total < wanted)
                note(readCard16());
        } else {
            while (total < wanted) {
                const int first = readCard16();
                const int left = charsetFormat == 1 ? readByte() : readCard16();
                for (int k = 0; k <= left; ++k)
                    note(first + k);
            }
        }
        if (total != wanted)
            ThrowInvalidCompactFont();
    }
    }
    for (int p = 0; p < codeCount; ++p)
        map.Add(codes[size_t(p)], GlyphNameValue(GetString(sids[size_t(p)])));
    return 6;
}
