#include "PDFFileFont.h"

#include "1CFileParser.h"
#include "AdobeGlyphList.h"
#include "PDFFontTables.h"
#include "PDFGeometry.h"
#include "PDFMessages.h"
#include "PDFStreamObject.h"
#include "PDFTextExtractor.h"
#include "StandardFontWidths.h"

#include "Glyphbase.h"

#include <cmath>
#include <string_view>

using NObj::CArray;
using NObj::CString;
using NObj::CUnicodeString;

namespace {

std::string_view View(const CString& text)
{
    return std::string_view(text.Ptr(), size_t(text.Length()));
}

bool IsBlank(uint8_t byte)
{
    return byte != 0 && IsCharOf(WhiteSpaceChars, byte);
}

// The name after the slash at the span's start.
CString ReadName(const CPDFByteBuffer& buffer, const CPDFValueSpan& span)
{
    int pos = span.first;
    return ReadWord(buffer, pos, DelimiterChars, true);
}

// The elements between "[" and the last "]" of the value, each a run of
// bytes up to white space; false when the value has no "[".
bool ReadArrayWords(const CPDFByteBuffer& value, std::vector<CString>& words)
{
    int pos = 0;
    if (!MatchString(value, CString("["), pos))
        return false;
    const int end = value.Size() > 0 ? FindStringBackward(value, CString("]"), value.Size() - 1, pos) : -1;
    PDF_REQUIRE(end > pos);
    const int close = end - 1;
    while (pos < close) {
        while (pos < close && IsBlank(value[pos]))
            ++pos;
        const int start = pos;
        while (pos < close && !IsBlank(value[pos]))
            ++pos;
        if (pos > start)
            words.emplace_back(reinterpret_cast<const char*>(value.Data() + start), pos - start);
    }
    return true;
}

bool IsNonNegativeInteger(const CString& word, int& value)
{
    if (word.Length() == 0 || word.Length() > 9)
        return false;
    int result = 0;
    for (int i = 0; i < word.Length(); ++i) {
        const char c = word.Ptr()[i];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

// Adds a character's units, ligatures spelt out and 0 as U+FFFC.
void AppendExpanded(CUnicodeString& text, char16_t unit)
{
    static const char16_t* const ligatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
    if (unit >= 0xFB00 && unit <= 0xFB06)
        text += ligatures[unit - 0xFB00];
    else if (unit == 0)
        text += CUnicodeString(u'\uFFFC', 1);
    else
        text += CUnicodeString(unit, 1);
}

} // namespace

int PDFEncodingOfName(const CString& name)
{
    static const char* const names[] = {"StandardEncoding", "MacRomanEncoding", "MacExpertEncoding",
                                        "WinAnsiEncoding", "PDFDocEncoding"};
    for (int i = 0; i < 5; ++i) {
        if (name == names[i])
            return i;
    }
    return PE_None;
}

// ---------------------------------------------------------------- encodings

CPDFFontEncoding::CPDFFontEncoding(CPDFTextExtractor* extractor, int objectNumber)
    : m_extractor(extractor), m_objectNumber(objectNumber)
{
}

CPDFFontEncoding::CPDFFontEncoding(CPDFTextExtractor* extractor) : m_extractor(extractor), m_objectNumber(-1) {}

int CPDFFontEncoding::Load()
{
    PDF_REQUIRE(m_extractor != nullptr && m_objectNumber > 0);
    CPDFByteBuffer object;
    if (!m_extractor->ReadObject(object, m_objectNumber, true))
        return PE_None;
    return ParseDictionary(object, 0);
}

int CPDFFontEncoding::ParseDictionary(const CPDFByteBuffer& buffer, int position)
{
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(buffer, dictionary, position) >= 0);
    int kind = PE_None;
    if (const CPDFValueSpan* base = dictionary.Find(CString("BaseEncoding")))
        kind = PDFEncodingOfName(ReadName(buffer, *base));
    if (const CPDFValueSpan* differences = dictionary.Find(CString("Differences"))) {
        int pos = differences->first;
        int number = 0;
        if (m_extractor && ReadReference(buffer, pos, number)) {
            CPDFByteBuffer value;
            if (m_extractor->ReadValue(buffer, value, *differences) && value.Size() > 0)
                readDifferences(value, 0, value.Size() - 1);
        } else {
            readDifferences(buffer, differences->first, differences->last);
        }
    }
    return kind;
}

void CPDFFontEncoding::readDifferences(const CPDFByteBuffer& buffer, int first, int last)
{
    int pos = first;
    SkipBlanks(buffer, pos);
    int end = last + 1;
    while (end > pos && IsBlank(buffer[end - 1]))
        --end;
    if (pos < end && buffer[pos] == '[') {
        ++pos;
        const int close = FindStringBackward(buffer, CString("]"), end - 1, pos);
        PDF_REQUIRE(close > pos);
        end = close - 1;
    }
    int code = 0;
    SkipBlanks(buffer, pos);
    if (pos >= end || !ReadInteger(buffer, pos, code))
        return;
    while (pos < end) {
        const int before = pos;
        SkipBlanks(buffer, pos);
        if (pos >= end)
            break;
        int value = 0;
        if (buffer[pos] != '/' && ReadInteger(buffer, pos, value)) {
            code = value;
        } else {
            for (;;) {
                SkipBlanks(buffer, pos);
                if (pos >= end || buffer[pos] == '-' || (buffer[pos] >= '0' && buffer[pos] <= '9'))
                    break;
                const int wordStart = pos;
                const CString name = ReadWord(buffer, pos, DelimiterChars, true);
                if (name.Length() == 0 || pos <= wordStart)
                    break;
                // Codes beyond one byte name no character.
                if (code >= 0 && code <= 255)
                    m_differences.Add(code, GlyphNameValue(View(name)));
                ++code;
            }
        }
        if (pos == before)
            break;
    }
}

char16_t CPDFFontEncoding::Lookup(int code) const
{
    char16_t value = 0;
    m_differences.Find(code & 0xFF, value);
    return value;
}

// ---------------------------------------------------------------- fonts

CPDFFileFont::CPDFFileFont(CPDFTextExtractor* extractor, int objectNumber)
    : m_extractor(extractor), m_objectNumber(objectNumber)
{
}

CPDFFileFont::~CPDFFileFont() = default;

void CPDFFileFont::Load()
{
    CPDFByteBuffer font;
    if (!m_extractor->ReadObject(font, m_objectNumber, true))
        return;
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(font, dictionary, 0) >= 0);

    const CPDFValueSpan* subtype = dictionary.Find(CString("Subtype"));
    if (!subtype) {
        m_extractor->ReportDamage(false);
        return;
    }
    m_subtype = ReadName(font, *subtype);
    if (const CPDFValueSpan* base = dictionary.Find(CString("BaseFont")))
        m_baseFont = ReadName(font, *base);

    if (const CPDFValueSpan* toUnicode = dictionary.Find(CString("ToUnicode"))) {
        int pos = toUnicode->first;
        int number = 0;
        PDF_REQUIRE(ReadReference(font, pos, number) && number > 0);
        m_cmap = std::make_unique<CPDFToUnicodeCMap>(m_extractor, number);
        m_twoByte = m_cmap->Parse();
    }

    if (const CPDFValueSpan* encoding = dictionary.Find(CString("Encoding"))) {
        int pos = encoding->first;
        int number = 0;
        if (ReadReference(font, pos, number) && number > 0) {
            m_encoding = std::make_unique<CPDFFontEncoding>(m_extractor, number);
            m_encodingKind = m_encoding->Load();
        } else {
            pos = encoding->first;
            SkipBlanks(font, pos);
            if (pos < font.Size() && font[pos] == '/') {
                m_encodingKind = PDFEncodingOfName(ReadName(font, *encoding));
            } else if (pos < font.Size() && font[pos] == '<') {
                m_encoding = std::make_unique<CPDFFontEncoding>(m_extractor);
                m_encodingKind = m_encoding->ParseDictionary(font, pos);
            }
        }
    }

    if (dictionary.Find(CString("Widths")))
        readWidths(font, dictionary);
    else
        m_standardWidths = FindStandardFontWidths(ResolveStandardFontAlias(View(m_baseFont)));

    if (m_encodingKind == PE_None) {
        if (const CPDFValueSpan* descriptor = dictionary.Find(CString("FontDescriptor")))
            readDescriptor(font, *descriptor);
    }
}

void CPDFFileFont::readWidths(const CPDFByteBuffer& font, const CPDFDictionary& dictionary)
{
    auto integer = [&](const char* key, int& value) {
        const CPDFValueSpan* span = dictionary.Find(CString(key));
        CPDFByteBuffer text;
        int pos = 0;
        return span && m_extractor->ReadValue(font, text, *span) && ReadInteger(text, pos, value);
    };
    int first = 0;
    int last = 0;
    if (!integer("FirstChar", first) || first < 0 || !integer("LastChar", last) || last < first)
        return;
    CPDFByteBuffer value;
    if (!m_extractor->ReadValue(font, value, *dictionary.Find(CString("Widths"))))
        return;
    std::vector<CString> words;
    if (!ReadArrayWords(value, words))
        return;
    CArray<int> widths;
    for (const CString& word : words) {
        int width = 0;
        if (!IsNonNegativeInteger(word, width))
            return;
        if (int64_t(widths.Size()) <= int64_t(last) - first)
            widths.Add(width);
    }
    if (m_subtype == "Type3") {
        const CPDFValueSpan* matrixSpan = dictionary.Find(CString("FontMatrix"));
        CPDFByteBuffer matrixText;
        std::vector<CString> matrix;
        if (!matrixSpan || !m_extractor->ReadValue(font, matrixText, *matrixSpan) ||
            !ReadArrayWords(matrixText, matrix) || matrix.size() != 6)
            return;
        double scale = 0;
        if (!ReadNumber(matrix[0], scale))
            return;
        for (size_t i = 1; i < 6; ++i) {
            double unused = 0;
            if (!ReadNumber(matrix[i], unused))
                return;
        }
        for (int& width : widths)
            width = RoundHalfAwayFromZero(width * scale * 1000);
    }
    m_firstChar = first;
    m_widths = widths;
}

void CPDFFileFont::readDescriptor(const CPDFByteBuffer& font, const CPDFValueSpan& span)
{
    CPDFByteBuffer descriptor;
    PDF_REQUIRE(m_extractor->ReadValue(font, descriptor, span));
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(descriptor, dictionary, 0) >= 0);
    if (const CPDFValueSpan* missing = dictionary.Find(CString("MissingWidth"))) {
        CPDFByteBuffer text;
        int pos = 0;
        int width = 0;
        if (m_extractor->ReadValue(descriptor, text, *missing) && ReadInteger(text, pos, width))
            m_missingWidth = width;
    }
    static const char* const files[] = {"FontFile", "FontFile2", "FontFile3"};
    for (int i = 0; i < 3; ++i) {
        const CPDFValueSpan* file = dictionary.Find(CString(files[i]));
        if (!file)
            continue;
        int pos = file->first;
        int number = 0;
        PDF_REQUIRE(ReadReference(descriptor, pos, number) && number >= 1);
        if (i == 0) {
            PDF_REQUIRE(View(m_subtype).find("Type1") != std::string_view::npos);
            readType1Encoding(number);
        } else if (i == 1) {
            PDF_REQUIRE(m_subtype == "TrueType");
            m_encodingKind = PE_WinAnsi;
            m_trueType = true;
        } else {
            readCompactEncoding(number);
        }
        return;
    }
}

void CPDFFileFont::readType1Encoding(int objectNumber)
{
    CPDFByteBuffer stream;
    PDF_REQUIRE(m_extractor->ReadObject(stream, objectNumber, true));
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(stream, dictionary, 0) >= 0);
    for (const char* key : {"Length1", "Length2", "Length3"}) {
        const CPDFValueSpan* span = dictionary.Find(CString(key));
        PDF_REQUIRE(span != nullptr);
        CPDFByteBuffer text;
        int pos = 0;
        int value = 0;
        PDF_REQUIRE(m_extractor->ReadValue(stream, text, *span) && ReadInteger(text, pos, value) && value >= 0);
    }
    CPDFByteBuffer program;
    CPDFStreamObject(m_extractor, objectNumber).GetData(program, false);
    const int encoding = FindString(program, CString("Encoding"), 0);
    PDF_REQUIRE(encoding >= 0);
    int def = -1;
    for (int p = encoding; (p = FindString(program, CString("def"), p)) >= 0;) {
        if (p - 4 >= 0 && IsBlank(program[p - 4]) && p < program.Size() && IsBlank(program[p])) {
            def = p;
            break;
        }
    }
    PDF_REQUIRE(def >= 0);
    CString text(reinterpret_cast<const char*>(program.Data() + encoding), def - encoding);
    text.Trim();
    int wordEnd = 0;
    while (wordEnd < text.Length() && !IsCharOf(DelimiterChars, uint8_t(text.Ptr()[wordEnd])))
        ++wordEnd;
    // A built-in encoding by name, as a font dictionary names one.
    const int named = PDFEncodingOfName(CString(text.Ptr(), wordEnd));
    if (named != PE_None) {
        m_encodingKind = named;
        return;
    }
    // "dup <code> /<name> put", in order.
    const std::string_view all = View(text);
    for (size_t p = 0;;) {
        const size_t dup = all.find("dup", p);
        if (dup == std::string_view::npos)
            break;
        const size_t put = all.find("put", dup + 3);
        if (put == std::string_view::npos)
            break;
        p = put + 3;
        CString entry(all.data() + dup + 3, int(put - dup - 3));
        entry.Trim();
        const std::string_view e = View(entry);
        size_t digits = 0;
        while (digits < e.size() && e[digits] >= '0' && e[digits] <= '9')
            ++digits;
        if (digits == 0)
            continue;
        int code = 0;
        PDF_REQUIRE(IsNonNegativeInteger(CString(e.data(), int(digits)), code));
        if (code < 1 || code > 255 || digits >= e.size() || !IsBlank(uint8_t(e[digits])))
            continue;
        CString rest(e.data() + digits, int(e.size() - digits));
        rest.Trim();
        if (rest.Length() < 2 || rest.Ptr()[0] != '/')
            continue;
        const char16_t value = GlyphNameValue(View(rest).substr(1));
        if (value != 0)
            m_ownEncoding.Add(code, value);
    }
}

void CPDFFileFont::readCompactEncoding(int objectNumber)
{
    CPDFByteBuffer stream;
    PDF_REQUIRE(m_extractor->ReadObject(stream, objectNumber, true));
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(stream, dictionary, 0) >= 0);
    const CPDFValueSpan* subtype = dictionary.Find(CString("Subtype"));
    PDF_REQUIRE(subtype != nullptr);
    if (ReadName(stream, *subtype) != "Type1C")
        return;
    CPDFByteBuffer program;
    CPDFStreamObject(m_extractor, objectNumber).GetData(program, false);
    C1CFileParser parser(program.Data(), program.Size());
    parser.Parse();
    m_encodingKind = parser.ReadEncoding(m_ownEncoding);
}

char16_t CPDFFileFont::GetUnicode(int code, int& itemFlags, int& textFlags) const
{
    const int byte = code & 0xFF;
    if (m_encoding) {
        if (const char16_t value = m_encoding->Lookup(byte))
            return value;
    }
    switch (m_encodingKind) {
    case PE_Standard:
        return kStandardEncoding[byte];
    case PE_MacExpert:
        return kMacExpertEncoding[byte];
    case PE_PDFDoc:
        return kPDFDocEncoding[byte];
    case PE_CompactExpert:
        return kExpertEncoding[byte];
    case PE_WinAnsi:
    case PE_MacRoman: {
        const char c = char(byte);
        char16_t value = 0;
        Glyphbase::TranslateToUnicode(&c, &value, 1, GetSimpleCodePage(m_encodingKind == PE_MacRoman));
        return value;
    }
    default:
        break;
    }
    char16_t own = 0;
    if (m_ownEncoding.Find(byte, own) && own != 0)
        return own;
    itemFlags |= kTextApproximate;
    textFlags |= kTextApproximate | kTextFellBack;
    return kStandardEncoding[byte];
}

int CPDFFileFont::GetWidth(int code, char16_t value) const
{
    if (m_subtype == "Type0" || m_twoByte)
        return -1;
    if (m_standardWidths)
        return m_standardWidths->GetWidth(value);
    if (code >= m_firstChar && int64_t(code) < int64_t(m_firstChar) + m_widths.Size())
        return m_widths[code - m_firstChar];
    return m_missingWidth;
}

int CPDFFileFont::GetFlags() const
{
    return (m_trueType ? 1 : 0) | (m_twoByte ? 2 : 0) | (m_cmap ? 4 : 0);
}

int CPDFFileFont::GetKind() const
{
    static const char* const kinds[] = {"Type0",    "Type1",        "MMType1",     "Type3",
                                        "TrueType", "CIDFontType0", "CIDFontType2"};
    for (int i = 0; i < 7; ++i) {
        if (m_subtype == kinds[i])
            return i;
    }
    return 7;
}

void CPDFFileFont::DecodeText(const uint8_t* bytes, int count, CArray<CPDFDecodedChar>& items, int& textFlags,
                              bool) const
{
    textFlags = 0;
    if (count <= 0)
        return;
    const int codes = m_twoByte ? (count + 1) / 2 : count;
    bool replacement = false;
    for (int i = 0; i < codes; ++i) {
        CPDFDecodedChar item;
        if (m_twoByte)
            item.code = bytes[2 * i] << 8 | (2 * i + 1 < count ? bytes[2 * i + 1] : 0);
        else
            item.code = bytes[i];
        const CUnicodeString mapped = m_cmap ? m_cmap->Lookup(item.code) : CUnicodeString();
        if (mapped.Length() > 0) {
            for (int k = 0; k < mapped.Length(); ++k)
                AppendExpanded(item.text, mapped.Ptr()[k]);
            if (m_twoByte) {
                item.width = -1;
            } else {
                int unusedItem = 0, unusedText = 0;
                item.width = GetWidth(item.code, GetUnicode(item.code, unusedItem, unusedText));
            }
        } else {
            char16_t value;
            if (m_twoByte) {
                textFlags |= kTextApproximate;
                value = char16_t(item.code);
            } else {
                value = GetUnicode(item.code, item.flags, textFlags);
            }
            AppendExpanded(item.text, value);
            item.width = GetWidth(item.code, value);
        }
        for (int k = 0; k < item.text.Length(); ++k)
            replacement = replacement || item.text.Ptr()[k] == u'\uFFFC';
        items.Add(item);
    }
    if (replacement)
        textFlags |= kTextApproximate | kTextReplacement;
    if (m_trueType)
        textFlags |= kTextApproximate | kTextTrueType;
}
