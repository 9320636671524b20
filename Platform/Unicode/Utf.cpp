#include "Unicode/Utf.h"

namespace Unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::string> Narrow(std::u16string_view text, bool lenient)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHigh(c) || IsLow(c)) {
            if (!lenient)
                return std::nullopt;
            c = kReplacement;
        }
        Append(out, c);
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

std::optional<std::u16string> Widen(std::string_view text, bool lenient)
{
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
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
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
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
