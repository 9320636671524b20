#include "PDFScanners.h"

#include "PDFMessages.h"

#include "Glyphbase.h"

#include <climits>
#include <cstddef>
#include <limits>
#include <cstring>

using NObj::CString;

const CString DelimiterChars(" \r\n/[]()<>");
const CString DecimalDigits("0123456789");
const CString OctalDigits("01234567");
const CString DecimalPointChars(".,");
const CString HexDigits("0123456789abcdefABCDEF");
const CString WhiteSpaceChars(" \r\n\t");

namespace {

bool isBlank(uint8_t byte)
{
    return IsCharOf(WhiteSpaceChars, byte);
}

CString bytesAt(const CPDFByteBuffer& buffer, int first, int count)
{
    return CString(reinterpret_cast<const char*>(buffer.Data() + first), count);
}

// pos on "(": the ")" that closes the literal string, counting nested
// parentheses; a backslash makes the next byte ordinary. -1 when the buffer
// ends first.
int literalStringEnd(const CPDFByteBuffer& buffer, int pos)
{
    int depth = 0;
    for (int p = pos; p < buffer.Size(); ++p) {
        const uint8_t c = buffer[p];
        if (c == '\\')
            ++p;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return p;
    }
    return -1;
}

// pos on "<": the ">" that closes the hexadecimal string, or -1.
int hexStringEnd(const CPDFByteBuffer& buffer, int pos)
{
    for (int p = pos + 1; p < buffer.Size(); ++p)
        if (buffer[p] == '>')
            return p;
    return -1;
}

bool opensDictionary(const CPDFByteBuffer& buffer, int pos)
{
    return pos + 1 < buffer.Size() && buffer[pos] == '<' && buffer[pos + 1] == '<';
}

// pos on "(", "[" or "<": the bracket that closes the value. Strings inside
// an array or dictionary are passed over whole, so that a bracket in their
// text counts for nothing.
int bracketedValueEnd(const CPDFByteBuffer& buffer, int pos)
{
    const uint8_t open = buffer[pos];
    if (open == '(') {
        const int end = literalStringEnd(buffer, pos);
        PDF_REQUIRE(end >= 0);
        return end;
    }
    const uint8_t close = open == '[' ? ']' : '>';
    int depth = 0;
    for (int p = pos; p < buffer.Size(); ++p) {
        const uint8_t c = buffer[p];
        if (c == '\\') {
            ++p;
        } else if (c == '(') {
            p = literalStringEnd(buffer, p);
            PDF_REQUIRE(p >= 0);
        } else if (open == '[' && c == '<') {
            if (opensDictionary(buffer, p)) {
                ++p;
            } else {
                p = hexStringEnd(buffer, p);
                PDF_REQUIRE(p >= 0);
            }
        } else if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return p;
        }
    }
    PDF_STRUCTURE_ERROR();
}

int hexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The collected text of an integer in the base, as the foundation's number
// conversion reads it: the text ends at a zero byte, and a value outside
// [low, high] does not read.
bool convertInteger(const uint8_t* text, int count, int base, int64_t low, int64_t high, int64_t& value)
{
    int i = 0;
    const bool negative = count > 0 && text[0] == '-';
    if (negative)
        ++i;
    const int firstDigit = i;
    // Kept negative, which holds the lowest value as well.
    int64_t result = 0;
    for (; i < count && text[i] != 0; ++i) {
        const int digit = text[i] - '0';
        if (digit >= base)
            return false;
        if (result < (INT64_MIN + digit) / base)
            return false;
        result = result * base - digit;
    }
    if (i == firstDigit)
        return false;
    if (!negative) {
        if (result == INT64_MIN)
            return false;
        result = -result;
    }
    if (result < low || result > high)
        return false;
    value = result;
    return true;
}

template <class T>
bool readInteger(const CPDFByteBuffer& buffer, int& pos, T& value, int maxChars, int base)
{
    SkipBlanks(buffer, pos);
    const int start = pos;
    int end = start;
    while (end < buffer.Size() && (maxChars == 0 || end - start < maxChars) &&
           (IsCharOf(DecimalDigits, buffer[end]) || (end == start && buffer[end] == '-')))
        ++end;
    if (end == start || base < 2 || base > 36)
        return false;
    int64_t result = 0;
    if (!convertInteger(buffer.Data() + start, end - start, base, std::numeric_limits<T>::min(),
                        std::numeric_limits<T>::max(), result))
        return false;
    value = static_cast<T>(result);
    pos = end;
    return true;
}

} // namespace

bool IsCharOf(const CString& set, uint8_t byte)
{
    return byte == 0 || std::memchr(set.Ptr(), byte, static_cast<size_t>(set.Length())) != nullptr;
}

int FindString(const CPDFByteBuffer& buffer, const CString& pattern, int from, int to)
{
    const int length = pattern.Length();
    const int size = buffer.Size();
    if (from < 0)
        from = 0;
    // The last start at which the pattern still fits.
    int lastStart = size - length;
    if (to >= 0 && to - 1 < lastStart)
        lastStart = to - 1;
    if (length == 0 || from > lastStart)
        return -1;
    const void* found = memmem(buffer.Data() + from, static_cast<size_t>(lastStart - from + length), pattern.Ptr(),
                               static_cast<size_t>(length));
    if (!found)
        return -1;
    return static_cast<int>(static_cast<const uint8_t*>(found) - buffer.Data()) + length;
}

int FindStringBackward(const CPDFByteBuffer& buffer, const CString& pattern, int from, int lowest)
{
    PDF_REQUIRE(from >= 0 && from < buffer.Size());
    const int length = pattern.Length();
    const int lowestEnd = lowest > length - 1 ? lowest : length - 1;
    for (int end = from; end >= lowestEnd; --end)
        if (std::memcmp(buffer.Data() + end - length + 1, pattern.Ptr(), static_cast<size_t>(length)) == 0)
            return end + 1;
    return -1;
}

int FindCharOf(const CPDFByteBuffer& buffer, const CString& set, int from, int to)
{
    const int end = to < 0 || to > buffer.Size() ? buffer.Size() : to;
    for (int p = from < 0 ? 0 : from; p < end; ++p)
        if (IsCharOf(set, buffer[p]))
            return p;
    return -1;
}

void SkipBlanks(const CPDFByteBuffer& buffer, int& pos)
{
    PDF_REQUIRE(pos >= 0);
    while (pos < buffer.Size() && isBlank(buffer[pos]))
        ++pos;
}

CString ReadWord(const CPDFByteBuffer& buffer, int& pos, const CString& delimiters, bool skipSlash)
{
    SkipBlanks(buffer, pos);
    if (pos >= buffer.Size())
        return CString();
    if (skipSlash && buffer[pos] == '/')
        ++pos;
    const int start = pos;
    while (pos < buffer.Size() && !IsCharOf(delimiters, buffer[pos]))
        ++pos;
    CString word = bytesAt(buffer, start, pos - start);
    if (pos < buffer.Size())
        word.Trim();
    return word;
}

CString ReadWordBackward(const CPDFByteBuffer& buffer, int& pos, const CString& delimiters)
{
    if (pos >= buffer.Size())
        pos = buffer.Size() - 1;
    if (pos < -1)
        pos = -1;
    while (pos >= 0 && isBlank(buffer[pos]))
        --pos;
    const int last = pos;
    while (pos >= 0 && !IsCharOf(delimiters, buffer[pos]))
        --pos;
    CString word = bytesAt(buffer, pos + 1, last - pos);
    word.Trim();
    return word;
}

bool MatchString(const CPDFByteBuffer& buffer, const CString& pattern, int& pos)
{
    SkipBlanks(buffer, pos);
    const int length = pattern.Length();
    if (pos > buffer.Size() - length ||
        std::memcmp(buffer.Data() + pos, pattern.Ptr(), static_cast<size_t>(length)) != 0)
        return false;
    pos += length;
    return true;
}

bool ReadInteger(const CPDFByteBuffer& buffer, int& pos, int& value, int maxChars, int base)
{
    return readInteger(buffer, pos, value, maxChars, base);
}

bool ReadInteger(const CPDFByteBuffer& buffer, int& pos, int64_t& value, int maxChars, int base)
{
    return readInteger(buffer, pos, value, maxChars, base);
}

bool ReadNumber(const CString& text, double& value)
{
    CString trimmed = text;
    trimmed.Trim();
    const int length = trimmed.Length();
    if (length == 0)
        return false;
    int i = 0;
    const bool negative = trimmed[0] == '-';
    if (negative)
        ++i;
    double result = 0;
    double factor = 1;
    bool point = false;
    for (; i < length; ++i) {
        const char c = trimmed[i];
        if (c >= '0' && c <= '9') {
            if (point) {
                factor *= 0.1;
                result += factor * (c - '0');
            } else {
                result = result * 10 + (c - '0');
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    value = negative ? -result : result;
    return true;
}

bool ReadReference(const CPDFByteBuffer& buffer, int& pos, int& objectNumber)
{
    int p = pos;
    int number = 0;
    int generation = 0;
    if (!ReadInteger(buffer, p, number) || !ReadInteger(buffer, p, generation))
        return false;
    SkipBlanks(buffer, p);
    if (p >= buffer.Size() || buffer[p] != 'R')
        return false;
    objectNumber = number;
    pos = p + 1;
    return true;
}

void ReadReferenceArray(const CPDFByteBuffer& buffer, NObj::CArray<int>& numbers, int& pos)
{
    MatchString(buffer, CString("["), pos);
    int number = 0;
    while (ReadReference(buffer, pos, number))
        numbers.Add(number);
}

bool ReadHexString(const CPDFByteBuffer& buffer, int& pos, CPDFHexBytes& bytes)
{
    SkipBlanks(buffer, pos);
    const int size = buffer.Size();
    if (pos >= size || buffer[pos] != '<')
        return false;
    CPDFHexBytes read;
    int high = -1;
    int p = pos + 1;
    for (;; ++p) {
        if (p >= size)
            return false;
        const uint8_t c = buffer[p];
        if (c == '>')
            break;
        // Writers break long strings into groups and lines: blanks are skipped anywhere.
        if (isBlank(c))
            continue;
        PDF_REQUIRE(IsCharOf(HexDigits, c));
        if (high < 0) {
            high = hexValue(c);
        } else {
            read.Add(static_cast<uint8_t>(high * 16 + hexValue(c)));
            high = -1;
        }
    }
    if (high >= 0)
        read.Add(static_cast<uint8_t>(high * 16));
    if (read.Size() == 0)
        return false;
    bytes = read;
    pos = p + 1;
    return true;
}

int ReadDictionary(const CPDFByteBuffer& buffer, CPDFDictionary& dictionary, int from)
{
    int pos = FindString(buffer, CString("<<"), from);
    if (pos < 0)
        return -1;
    const int size = buffer.Size();
    for (;;) {
        SkipBlanks(buffer, pos);
        if (pos + 1 >= size)
            return -1;
        if (buffer[pos] == '>' && buffer[pos + 1] == '>')
            return pos + 2;
        PDF_REQUIRE(buffer[pos] == '/');
        ++pos;
        const CString key = ReadWord(buffer, pos, DelimiterChars, false);
        SkipBlanks(buffer, pos);
        if (pos >= size)
            return -1;
        CPDFValueSpan span;
        span.first = pos;
        const uint8_t c = buffer[pos];
        if (c == '(' || c == '[' || c == '<') {
            span.last = bracketedValueEnd(buffer, pos);
        } else {
            // A name, number, boolean, null or reference ends before the next "/" or ">".
            int end = pos + 1;
            while (end < size && buffer[end] != '/' && buffer[end] != '>')
                ++end;
            PDF_REQUIRE(end < size);
            int last = end - 1;
            while (last > pos && isBlank(buffer[last]))
                --last;
            span.last = last;
        }
        dictionary.Add(key, span);
        pos = span.last + 1;
    }
}

int AppendBytes(const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to)
{
    PDF_REQUIRE(from >= 0 && from <= source.Size() && to >= from && to <= source.Size());
    AppendData(target, source.Data() + from, to - from);
    return to;
}

void AppendData(CPDFByteBuffer& target, const uint8_t* data, int count)
{
    if (count <= 0)
        return;
    const int size = target.Size();
    PDF_REQUIRE(count <= INT_MAX - size);
    // The bytes may be the target's own, which growing moves.
    const bool own = data >= target.Data() && data < target.Data() + size;
    const std::ptrdiff_t offset = data - target.Data();
    target.SetSize(size + count);
    std::memmove(target.Data() + size, own ? target.Data() + offset : data, static_cast<size_t>(count));
}

bool SkipValue(const CPDFByteBuffer& buffer, int& pos, int depth)
{
    if (depth > 10)
        return false;
    const int size = buffer.Size();
    if (pos < 0 || pos >= size)
        return false;
    switch (buffer[pos]) {
    case '(': {
        const int end = literalStringEnd(buffer, pos);
        if (end < 0)
            return false;
        pos = end + 1;
        return true;
    }
    case '<': {
        if (!opensDictionary(buffer, pos)) {
            const int end = hexStringEnd(buffer, pos);
            if (end < 0)
                return false;
            pos = end + 1;
            return true;
        }
        int p = pos + 2;
        while (p < size) {
            const uint8_t c = buffer[p];
            if (c == '(' || c == '<' || c == '[') {
                if (!SkipValue(buffer, p, depth + 1))
                    return false;
            } else if (c == '>') {
                if (p + 1 >= size || buffer[p + 1] != '>')
                    return false;
                pos = p + 2;
                return true;
            } else {
                ++p;
            }
        }
        return false;
    }
    case '[': {
        int p = pos + 1;
        while (p < size) {
            const uint8_t c = buffer[p];
            if (c == '(' || c == '<' || c == '[') {
                if (!SkipValue(buffer, p, depth + 1))
                    return false;
            } else if (c == ']') {
                pos = p + 1;
                return true;
            } else {
                ++p;
            }
        }
        return false;
    }
    default:
        PDF_STRUCTURE_ERROR();
    }
}

void SkipStringValue(const CPDFByteBuffer& buffer, int& pos)
{
    SkipBlanks(buffer, pos);
    PDF_REQUIRE(pos < buffer.Size() && (buffer[pos] == '(' || buffer[pos] == '<'));
    const int end = buffer[pos] == '(' ? literalStringEnd(buffer, pos) : hexStringEnd(buffer, pos);
    pos = end < 0 ? buffer.Size() : end;
}

void BlankComments(CPDFByteBuffer& buffer, int pos, TPDFSyntax syntax)
{
    // A word ends where the syntax's delimiters stand, a comment among them.
    static const CString ends(" \r\n\t\f/[]()<>{}%");
    const int size = buffer.Size();
    while (pos >= 0 && pos < size) {
        const uint8_t c = buffer[pos];
        if (c == '%') {
            for (; pos < size && buffer[pos] != '\r' && buffer[pos] != '\n'; ++pos)
                buffer[pos] = ' ';
        } else if (c == '(') {
            const int end = literalStringEnd(buffer, pos);
            pos = end < 0 ? size : end + 1;
        } else if (c == '<' && !opensDictionary(buffer, pos)) {
            const int end = hexStringEnd(buffer, pos);
            pos = end < 0 ? size : end + 1;
        } else if (IsCharOf(ends, c)) {
            pos += opensDictionary(buffer, pos) ? 2 : 1;
        } else {
            const int start = pos;
            while (pos < size && !IsCharOf(ends, buffer[pos]))
                ++pos;
            // A name is no keyword.
            const CString word = start > 0 && buffer[start - 1] == '/' ? CString() : bytesAt(buffer, start, pos - start);
            if (syntax == TPDFSyntax::Object && word == "stream")
                return;
            if (syntax == TPDFSyntax::Content && word == "ID") {
                // The picture's data end at the first "EI" that stands alone.
                int end = pos + 1;
                while ((end = FindString(buffer, CString("EI"), end)) >= 0 &&
                       !(isBlank(buffer[end - 3]) && (end == size || isBlank(buffer[end]))))
                    ;
                pos = end < 0 ? size : end;
            }
        }
    }
}

int GetSimpleCodePage(bool macRoman)
{
    if (macRoman) {
        static const int roman = Glyphbase::GetCodePage("Roman_Macintosh");
        return roman;
    }
    static const int latin = Glyphbase::GetCodePage("Latin");
    return latin;
}
