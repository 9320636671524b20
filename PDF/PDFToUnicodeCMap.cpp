#include "PDFToUnicodeCMap.h"

#include "PDFMessages.h"
#include "PDFStreamObject.h"

#include <algorithm>

using NObj::CString;
using NObj::CUnicodeString;

namespace {

bool isWhite(uint8_t c)
{
    return IsCharOf(WhiteSpaceChars, c);
}

// A hexadecimal string that starts before the end of the section.
bool readHex(const CPDFByteBuffer& bytes, int& pos, int to, CPDFHexBytes& hex)
{
    SkipBlanks(bytes, pos);
    return pos < to && ReadHexString(bytes, pos, hex);
}

// A source code of one or two bytes, and its length.
bool readCode(const CPDFByteBuffer& bytes, int& pos, int to, int& code, int& length)
{
    CPDFHexBytes hex;
    if (!readHex(bytes, pos, to, hex) || hex.Size() > 2)
        return false;
    length = hex.Size();
    code = length == 1 ? hex[0] : hex[0] * 256 + hex[1];
    return true;
}

// Big-endian UTF-16, surrogate pairs as they are; an odd last byte is the
// high byte of a unit. A zero unit is the empty text in a destination of
// one unit and cannot stand in a longer one.
CUnicodeString destinationText(const CPDFHexBytes& bytes)
{
    const int units = (bytes.Size() + 1) / 2;
    NObj::CArray<char16_t> text;
    for (int k = 0; k < units; ++k) {
        const int low = 2 * k + 1 < bytes.Size() ? bytes[2 * k + 1] : 0;
        const char16_t unit = static_cast<char16_t>(bytes[2 * k] * 256 + low);
        if (unit == 0) {
            PDF_REQUIRE(units == 1);
            return CUnicodeString();
        }
        text.Add(unit);
    }
    return CUnicodeString(text.Data(), text.Size());
}

} // namespace

CPDFToUnicodeCMap::CPDFToUnicodeCMap(CPDFTextExtractor* extractor, int objectNumber)
    : m_extractor(extractor), m_objectNumber(objectNumber), m_entries(NObj::UpperPrimeNumber(30))
{
}

bool CPDFToUnicodeCMap::Parse()
{
    CPDFByteBuffer bytes;
    CPDFStreamObject(m_extractor, m_objectNumber).GetData(bytes, false);
    if (bytes.Size() == 0)
        return false;
    // A map is written in the page content's syntax, comments and all.
    BlankComments(bytes, 0, TPDFSyntax::Content);
    const int begin = FindString(bytes, CString("begincmap"), 0);
    PDF_REQUIRE(begin >= 0);
    const int end = FindString(bytes, CString("endcmap"), begin);
    PDF_REQUIRE(end > begin);
    int p = begin;
    for (;;) {
        const int keyword = FindString(bytes, CString("begin"), p, end);
        if (keyword < 0)
            break;
        int s = keyword - 6;
        int t = FindString(bytes, CString("end"), s);
        if (t < 0)
            break;
        // Back over the count before the keyword, forward over the rest of
        // the closing keyword.
        while (s >= 0 && isWhite(bytes[s]))
            --s;
        while (s >= 0 && !isWhite(bytes[s]))
            --s;
        while (t < bytes.Size() && !isWhite(bytes[t]))
            ++t;
        parseSection(bytes, std::max(s, 0), t);
        if (t >= end)
            break;
        p = t;
    }
    // Nothing maps: the font falls back to its encoding, with codes as long
    // as its codespace says.
    if (m_maxSourceLength == 0)
        return m_codespaceLength == 2;
    PDF_REQUIRE(m_maxSourceLength == 1 || m_maxSourceLength == 2);
    return m_maxSourceLength == 2;
}

CUnicodeString CPDFToUnicodeCMap::Lookup(int code) const
{
    if (code < 0 || code > 0xFFFF)
        return CUnicodeString();
    const CUnicodeString* text = m_entries.Find(static_cast<uint16_t>(code));
    return text ? *text : CUnicodeString();
}

void CPDFToUnicodeCMap::add(int code, const CUnicodeString& text)
{
    // A later entry for a code never wins, so it need not be kept.
    if (!m_entries.Find(static_cast<uint16_t>(code)))
        m_entries.Add(static_cast<uint16_t>(code), text);
}

void CPDFToUnicodeCMap::parseSection(const CPDFByteBuffer& bytes, int from, int to)
{
    int pos = from;
    int count = 0;
    if (!ReadInteger(bytes, pos, count) || count <= 0)
        return;
    SkipBlanks(bytes, pos);
    int k = pos;
    while (k < to && !isWhite(bytes[k]))
        ++k;
    const CString keyword(reinterpret_cast<const char*>(bytes.Data() + pos), k - pos);
    pos = k;
    // Entries are tokens: several may share a line, and one may span lines.
    if (keyword == "beginbfchar")
        parseChars(bytes, pos, to, count);
    else if (keyword == "beginbfrange")
        parseRanges(bytes, pos, to, count);
    else if (keyword == "begincodespacerange")
        parseCodespace(bytes, pos, to, count);
}

void CPDFToUnicodeCMap::parseChars(const CPDFByteBuffer& bytes, int& pos, int to, int count)
{
    for (int i = 0; i < count; ++i) {
        int code = 0;
        int length = 0;
        CPDFHexBytes destination;
        if (!readCode(bytes, pos, to, code, length))
            return;
        m_maxSourceLength = std::max(m_maxSourceLength, length);
        if (!readHex(bytes, pos, to, destination))
            return;
        add(code, destinationText(destination));
    }
}

void CPDFToUnicodeCMap::parseRanges(const CPDFByteBuffer& bytes, int& pos, int to, int count)
{
    for (int i = 0; i < count; ++i) {
        int low = 0;
        int high = 0;
        int length = 0;
        if (!readCode(bytes, pos, to, low, length) || !readCode(bytes, pos, to, high, length))
            return;
        m_maxSourceLength = std::max(m_maxSourceLength, length);
        if (high >= low) {
            m_rangeCodes += high - low + 1;
            if (m_rangeCodes > kMaxRangeCodes)
                return;
        }
        SkipBlanks(bytes, pos);
        if (pos >= to)
            return;
        if (bytes[pos] == '[') {
            ++pos;
            for (int code = low; code <= high; ++code) {
                CPDFHexBytes destination;
                if (!readHex(bytes, pos, to, destination))
                    return;
                add(code, destinationText(destination));
            }
            while (pos < to && bytes[pos] != ']')
                ++pos;
            if (pos >= to)
                return;
            ++pos;
            continue;
        }
        CPDFHexBytes destination;
        if (!readHex(bytes, pos, to, destination))
            return;
        if (destination.Size() <= 2) {
            const int first = destination.Size() == 1 ? destination[0] * 256 : destination[0] * 256 + destination[1];
            for (int code = low; code <= high; ++code) {
                const char16_t unit = static_cast<char16_t>(first + code - low);
                add(code, unit ? CUnicodeString(&unit, 1) : CUnicodeString());
            }
            continue;
        }
        // Ligatures and surrogate pairs: the whole text, its last unit
        // counting along the range.
        const CUnicodeString text = destinationText(destination);
        for (int code = low; code <= high; ++code) {
            CUnicodeString item = text;
            item.SetAt(item.Length() - 1, static_cast<char16_t>(text[text.Length() - 1] + (code - low)));
            add(code, item);
        }
    }
}

void CPDFToUnicodeCMap::parseCodespace(const CPDFByteBuffer& bytes, int& pos, int to, int count)
{
    for (int i = 0; i < count; ++i) {
        CPDFHexBytes low;
        CPDFHexBytes high;
        if (!readHex(bytes, pos, to, low) || !readHex(bytes, pos, to, high))
            return;
        m_codespaceLength = std::max(m_codespaceLength, high.Size());
    }
}
