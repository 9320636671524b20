#include "NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "MfcCore/Archive.h"
#include "Unicode/CLocale.h"

namespace NimboObjects {

std::string UnsignedText(unsigned long long value, int radix)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    std::string digits;
    do {
        const int d = static_cast<int>(value % static_cast<unsigned>(radix));
        digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
        value /= static_cast<unsigned>(radix);
    } while (value != 0);
    return digits;
}

std::string IntegerText(long long value, int radix, int bits)
{
    if (value < 0 && radix == 10)
        return "-" + UnsignedText(0ULL - static_cast<unsigned long long>(value), 10);
    unsigned long long bitsOf = static_cast<unsigned long long>(value);
    if (bits < 64)
        bitsOf &= (1ULL << bits) - 1;
    return UnsignedText(bitsOf, radix);
}

std::string DoubleText(double value)
{
    Unicode::CCLocaleScope cLocale;
    char buffer[255];
    return gcvt(value, 10, buffer);
}

int ConvertInt(const char* text, int radix, std::int32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, radix);
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
    return static_cast<int>(end - text);
}

int ConvertUnsigned(const char* text, int radix, std::uint32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, radix);
    const bool negative = end != text && *text == '-';
    if (errno == ERANGE) {
        value = UINT32_MAX;
    } else if (negative) {
        // The run time negates the magnitude in its own width.
        const unsigned long long magnitude = 0ULL - v;
        value = magnitude > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(0U - static_cast<std::uint32_t>(magnitude));
    } else {
        value = v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
    }
    return static_cast<int>(end - text);
}

int ConvertDouble(const char* text, double& value)
{
    char* end = nullptr;
    value = strtod_l(text, &end, Unicode::CLocale());
    return static_cast<int>(end - text);
}

void WriteTextLength(Mfc::CArchive& archive, int length)
{
    if (length <= 254)
        archive << static_cast<std::uint8_t>(length);
    else
        archive << std::uint8_t(255) << static_cast<std::uint32_t>(length);
}

void ThrowArchiveEnd(const Mfc::CArchive& archive)
{
    Mfc::ThrowArchiveException(Mfc::CArchiveException::endOfFile,
                               archive.GetFile() ? archive.GetFile()->GetFilePath() : std::string());
}

std::uint32_t ReadTextLength(Mfc::CArchive& archive, std::uint32_t limit)
{
    std::uint8_t shortLength = 0;
    archive >> shortLength;
    std::uint32_t length = shortLength;
    if (shortLength == 255)
        archive >> length;
    if (length > limit)
        Mfc::ThrowArchiveException(Mfc::CArchiveException::badIndex,
                                   archive.GetFile() ? archive.GetFile()->GetFilePath() : std::string());
    return length;
}

std::string FormatV(const char* format, va_list args)
{
    Unicode::CCLocaleScope cLocale;
    std::vector<char> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(n >= 0 ? static_cast<std::size_t>(n) + 1 : buffer.size() * 2);
    }
}

} // namespace NimboObjects
