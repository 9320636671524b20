// Numbers to text and back as the library's 32-bit run time did it, for
// both string classes; always in the "C" locale, as reports and settings
// carry them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Mfc {
class CArchive;
}

namespace NimboObjects {

// Digits in the radix (2 to 36, lower case); a negative value is signed in
// radix 10 and taken as unsigned of its width (bits) in any other.
std::string IntegerText(long long value, int radix, int bits);
std::string UnsignedText(unsigned long long value, int radix);
// Ten significant digits, as gcvt writes them.
std::string DoubleText(double value);

// Conversions of the leading number of an ASCII text; each answers how many
// characters it used (0: no number) and stores what it read, saturated to
// 32 bits as the run time's long and unsigned long are.
int ConvertInt(const char* text, int radix, std::int32_t& value);
int ConvertUnsigned(const char* text, int radix, std::uint32_t& value);
int ConvertDouble(const char* text, double& value);

// The whole text is one number, with blanks (isSpace) around it allowed.
template <class Char, class IsSpace, class Convert>
bool ParseWhole(const Char* text, int length, IsSpace isSpace, Convert convert)
{
    using Unit = std::make_unsigned_t<Char>;
    int i = 0;
    while (i < length && isSpace(text[i]))
        ++i;
    std::string ascii;
    for (int k = i; k < length && static_cast<Unit>(text[k]) < 0x80 && text[k] != 0; ++k)
        ascii += static_cast<char>(text[k]);
    const int used = convert(ascii.c_str());
    if (used == 0)
        return false;
    i += used;
    while (i < length && isSpace(text[i]))
        ++i;
    return i == length;
}

template <class Char, class IsSpace>
bool WholeInt(const Char* text, int length, IsSpace isSpace, int radix, int& value)
{
    return ParseWhole(text, length, isSpace, [&](const char* t) {
        std::int32_t v = 0;
        const int used = ConvertInt(t, radix, v);
        value = v;
        return used;
    });
}

template <class Char, class IsSpace>
bool WholeUnsigned(const Char* text, int length, IsSpace isSpace, int radix, unsigned int& value)
{
    return ParseWhole(text, length, isSpace, [&](const char* t) {
        std::uint32_t v = 0;
        const int used = ConvertUnsigned(t, radix, v);
        value = v;
        return used;
    });
}

template <class Char, class IsSpace>
bool WholeDouble(const Char* text, int length, IsSpace isSpace, double& value)
{
    return ParseWhole(text, length, isSpace, [&](const char* t) { return ConvertDouble(t, value); });
}

// The length prefix of the binary text form: one byte up to 254, else 255
// and four bytes; a length above limit is refused as a bad index.
void WriteTextLength(Mfc::CArchive& archive, int length);
std::uint32_t ReadTextLength(Mfc::CArchive& archive, std::uint32_t limit);
[[noreturn]] void ThrowArchiveEnd(const Mfc::CArchive& archive);

// printf into a buffer that doubles until the text fits, in the "C" locale.
std::string FormatV(const char* format, va_list args);

} // namespace NimboObjects
