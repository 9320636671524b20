// UTF-16 ↔ UTF-8 for the stand-ins that meet UTF-8 libraries and files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Unicode {

// Nothing when the text holds a lone surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8Lenient(std::u16string_view text);
// Broken and overlong sequences become U+FFFD, one per offending byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Nothing when the text is not well-formed UTF-8.
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text);

} // namespace Unicode
