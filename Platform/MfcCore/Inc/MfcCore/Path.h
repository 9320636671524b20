// 8-bit names as the system takes them, and back.
#pragma once

#include <string>
#include <string_view>

namespace Mfc {

// From the ANSI code page to UTF-8, every "\" a "/". Bytes that are no
// character of the page pass unchanged.
std::string NativePath(std::string_view name);
// From UTF-8 to the ANSI code page; what the page lacks becomes "?".
std::string FromNativePath(std::string_view path);

} // namespace Mfc
