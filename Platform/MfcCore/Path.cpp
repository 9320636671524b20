#include "MfcCore/Path.h"

#include "Unicode/CodePage.h"
#include "Unicode/Utf.h"

#include <algorithm>

namespace Mfc {

std::string NativePath(std::string_view name)
{
    const unsigned int page = Unicode::AnsiCodePage();
    std::string path(name);
    if (page != 65001)
        if (const auto wide = Unicode::ToUtf16Strict(name, page))
            path = Unicode::Utf16ToUtf8Lenient(*wide);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string FromNativePath(std::string_view path)
{
    const unsigned int page = Unicode::AnsiCodePage();
    if (page == 65001)
        return std::string(path);
    return Unicode::FromUtf16(Unicode::Utf8ToUtf16(path), page);
}

} // namespace Mfc
