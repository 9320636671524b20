// Texts the runner's parts share: UTF-8 and UTF-16, and names of the tables.
#pragma once

#include <Unicode/Utf.h>

#include <string>
#include <string_view>

namespace Installer::Runner {

inline std::string U8(std::u16string_view text)
{
    return Unicode::Utf16ToUtf8Lenient(text);
}

inline std::u16string U16(std::string_view text)
{
    return Unicode::Utf8ToUtf16(text);
}

// "short|long" names: the long one.
inline std::u16string LongName(const std::u16string& name)
{
    std::size_t bar = name.find(u'|');
    return bar == std::u16string::npos ? name : name.substr(bar + 1);
}

inline std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace Installer::Runner
