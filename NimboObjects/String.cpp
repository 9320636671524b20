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

namespace NObj {

namespace {

// Windows code page numbers, their iconv names, and the locale character
// sets (upper case, without "-" and "_") that stand for them.
struct CCodePage {
    unsigned int number;
    const char* iconvName;
    const char* localeNames; // space-separated
};

const CCodePage codePages[] = {
    {65001, "UTF-8", "UTF8"},
    {1250, "CP1250", "CP1250 WINDOWS1250 ISO88592"},
    {1251, "CP1251", "CP1251 WINDOWS1251 ISO88595 KOI8R KOI8U"},
    {1252, "CP1252", "CP1252 WINDOWS1252 ISO88591 ISO885915"},
    {1253, "CP1253", "CP1253 WINDOWS1253 ISO88597"},
    {1254, "CP1254", "CP1254 WINDOWS1254 ISO88599"},
    {1255, "CP1255", "CP1255 WINDOWS1255 ISO88598"},
    {1256, "CP1256", "CP1256 WINDOWS1256 ISO88596"},
    {1257, "CP1257", "CP1257 WINDOWS1257 ISO885913 ISO88594"},
    {1258, "CP1258", "CP1258 WINDOWS1258"},
    {874, "CP874", "CP874 TIS620"},
    {932, "CP932", "CP932 SHIFTJIS SJIS EUCJP"},
    {936, "CP936", "CP936 GBK GB2312 GB18030"},
    {949, "CP949", "CP949 UHC EUCKR"},
    {950, "CP950", "CP950 BIG5 BIG5HKSCS"},
    {437, "IBM437", ""},
    {775, "IBM775", ""},
    {850, "IBM850", ""},
    {866, "IBM866", ""},
    {20866, "KOI8-R", ""},
    {20127, "ASCII", ""},
    {28591, "ISO-8859-1", ""},
    {28592, "ISO-8859-2", ""},
    {28595, "ISO-8859-5", ""},
    {28603, "ISO-8859-13", ""},
    {28605, "ISO-8859-15", ""},
};

const char* IconvName(unsigned int codePage)
{
    for (const CCodePage& page : codePages)
        if (page.number == codePage)
            return page.iconvName;
    return nullptr;
}

unsigned int CodePageOfCharset(const char* charset)
{
    std::string name;
    for (const char* p = charset; *p; ++p)
        if (*p != '-' && *p != '_')
            name += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    for (const CCodePage& page : codePages) {
        const std::string names = std::string(" ") + page.localeNames + " ";
        if (!name.empty() && names.find(" " + name + " ") != std::string::npos)
            return page.number;
    }
    // The C locale and unknown sets: texts and file names are UTF-8 on Linux.
    return 65001;
}

unsigned int LocaleCodePage()
{
    static const unsigned int codePage = [] {
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (!locale)
            return CodePageOfCharset("");
        const unsigned int number = CodePageOfCharset(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return number;
    }();
    return codePage;
}

unsigned int Resolve(unsigned int codePage)
{
    return codePage == 0 ? AnsiCodePage() : codePage == 1 ? OemCodePage() : codePage;
}

const char* Utf16Name()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// Runs iconv over the whole input. Where a character cannot be converted,
// onInvalid appends its stand-in to the output and returns how many input
// bytes that character takes.
template <class Out, class OnInvalid>
bool Convert(const char* to, const char* from, const char* in, size_t inBytes, Out& out, OnInvalid onInvalid)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    using Unit = typename Out::value_type;
    std::basic_string<Unit> chunk(inBytes + 16, Unit());
    char* src = const_cast<char*>(in);
    for (;;) {
        char* dst = reinterpret_cast<char*>(chunk.data());
        size_t room = chunk.size() * sizeof(Unit);
        // Once the input is used up, a last call writes what the converter still holds.
        const bool flushing = inBytes == 0;
        const size_t result = flushing ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &inBytes, &dst, &room);
        const int error = errno;
        out.append(chunk.data(), (reinterpret_cast<Unit*>(dst) - chunk.data()));
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        if (error == E2BIG)
            continue;
        if (error != EILSEQ && error != EINVAL) {
            iconv_close(cd);
            return false;
        }
        // A character cut short at the end is one invalid character.
        const size_t taken = onInvalid(src, inBytes, out);
        const size_t skip = error == EINVAL ? inBytes : std::min(taken, inBytes);
        src += skip;
        inBytes -= skip;
    }
    iconv_close(cd);
    return true;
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
    if (const char* value = std::getenv("PAPERLY_ANSI_CODEPAGE")) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(value, &end, 10);
        if (end != value && *end == 0 && number > 1 && IconvName(static_cast<unsigned int>(number)))
            return static_cast<unsigned int>(number);
    }
    return LocaleCodePage();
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
