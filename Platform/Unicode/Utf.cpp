#include "Unicode/Utf.h"

#include <cstdint>
#include <cstring>

namespace Unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Bytes of a code point in UTF-8.
std::size_t Utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

char* Put(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The code point at text[i], and how many units it takes; a lone surrogate
// is U+FFFD when lenient, else the result is false.
bool CodePointAt(std::u16string_view text, std::size_t i, bool lenient, char32_t& c, std::size_t& units)
{
    c = text[i];
    units = 1;
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        units = 2;
    } else if (IsHigh(c) || IsLow(c)) {
        if (!lenient)
            return false;
        c = kReplacement;
    }
    return true;
}

// Two passes: the length, then the bytes into a string sized once.
std::optional<std::string> Narrow(std::u16string_view text, bool lenient)
{
    std::size_t bytes = 0;
    char32_t c;
    std::size_t units;
    for (std::size_t i = 0; i < text.size(); i += units) {
        if (!CodePointAt(text, i, lenient, c, units))
            return std::nullopt;
        bytes += Utf8Length(c);
    }
    std::string out(bytes, '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < text.size(); i += units) {
        if (text[i] < 0x80) {
            *p++ = static_cast<char>(text[i]);
            units = 1;
            continue;
        }
        CodePointAt(text, i, lenient, c, units);
        p = Put(p, c);
    }
    return out;
}

} // namespace

std::optional<std::string> Utf16ToUtf8(std::u16string_view text)
{
    return Narrow(text, false);
}

std::string Utf16ToUtf8Lenient(std::u16string_view text)
{
    return *Narrow(text, true);
}

namespace {

// No more UTF-16 units than UTF-8 bytes: the string is sized once for that
// and cut to what was written.
std::optional<std::u16string> Widen(std::string_view text, bool lenient)
{
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out(text.size(), u'\0');
    char16_t* p = out.data();
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= text.size()) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                p[k] = static_cast<char16_t>(static_cast<unsigned char>(text[i + k]));
            p += 8;
            i += 8;
        }
        if (i >= text.size())
            break;
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = kReplacement;
        std::size_t used = 1;
        if (n == 1) {
            c = b;
        } else if (n > 1 && i + n <= text.size()) {
            char32_t v = b & (0x7F >> n);
            std::size_t k = 1;
            for (; k < n && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; ++k)
                v = (v << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            if (k == n && v >= kLeast[n] && v <= 0x10FFFF && !IsHigh(v) && !IsLow(v)) {
                c = v;
                used = n;
            }
        }
        if (used == 1 && n != 1 && !lenient)
            return std::nullopt;
        i += used;
        if (c >= 0x10000) {
            c -= 0x10000;
            *p++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *p++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *p++ = static_cast<char16_t>(c);
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    return *Widen(text, true);
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text)
{
    return Widen(text, false);
}

} // namespace Unicode
