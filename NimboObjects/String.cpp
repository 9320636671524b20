#include "String.h"

#include "UnicodeString.h"

#include "Unicode/Utf.h"

#include <bit>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string>

#include "Unicode/CodePage.h"

namespace NObj {

namespace {

// The code-page rule is the platform's, shared with the earlier foundation.
using Unicode::Convert;
using Unicode::IconvName;

unsigned int Resolve(unsigned int codePage)
{
    return codePage == 0 ? AnsiCodePage() : codePage == 1 ? OemCodePage() : codePage;
}

const char* Utf16Name()
{
    return Unicode::Utf16IconvName();
}

CUnicodeString ToUnicode(const char* text, int length, unsigned int codePage)
{
    const char* name = IconvName(Resolve(codePage));
    std::u16string out;
    if (length <= 0 || !name ||
        !Convert(Utf16Name(), name, text, static_cast<size_t>(length), out, [](const char*, size_t, std::u16string& o) {
            o += u'\uFFFD';
            return size_t(1);
        }))
        return CUnicodeString();
    return CUnicodeString(out.data(), static_cast<int>(out.size()));
}

bool IsSurrogatePair(const char16_t* p, size_t units)
{
    return units >= 2 && p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
}

CString FromUnicode(const char16_t* text, int length, unsigned int codePage)
{
    // UTF-8 of well-formed text is one table-free pass; a lone surrogate
    // takes iconv's way, which marks it.
    if (length > 0 && Resolve(codePage) == 65001)
        if (const std::optional<std::string> utf8 = Unicode::Utf16ToUtf8(std::u16string_view(text, size_t(length))))
            return CString(utf8->data(), static_cast<int>(utf8->size()));
    const char* name = IconvName(Resolve(codePage));
    std::string out;
    if (length <= 0 || !name ||
        !Convert(name, Utf16Name(), reinterpret_cast<const char*>(text), sizeof(char16_t) * length, out,
                 [](const char* at, size_t bytes, std::string& o) {
                     o += '?';
                     return IsSurrogatePair(reinterpret_cast<const char16_t*>(at), bytes / 2) ? size_t(4) : size_t(2);
                 }))
        return CString();
    return CString(out.data(), static_cast<int>(out.size()));
}

} // namespace

unsigned int AnsiCodePage()
{
    return Unicode::AnsiCodePage();
}

// The console speaks the locale's character set, so OEM text is ANSI text.
unsigned int OemCodePage()
{
    return AnsiCodePage();
}

CString::CString(const char16_t* text, unsigned int codePage) : CString()
{
    *this = FromUnicode(text, static_cast<int>(std::char_traits<char16_t>::length(text)), codePage);
}

CUnicodeString CString::CreateUnicodeString(unsigned int codePage) const
{
    return ToUnicode(Ptr(), TextLength(Ptr()), codePage);
}

int CString::CompareNoCase(const char* text) const
{
    return CreateUnicodeString(0).CompareNoCase(CUnicodeString(text, 0u));
}

CUnicodeString::CUnicodeString(const char* text, unsigned int codePage) : CUnicodeString()
{
    *this = ToUnicode(text, static_cast<int>(std::strlen(text)), codePage);
}

CString CUnicodeString::CreateString(unsigned int codePage) const
{
    return FromUnicode(Ptr(), Length(), codePage);
}

} // namespace NObj
