#include "Unicode/CodePage.h"

#include "Unicode/Utf.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>

namespace Unicode {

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

// Case follows Unicode whatever the process locale: the C library's wide
// case tables of the "C.UTF-8" locale, which glibc always has.
locale_t UnicodeLocale()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsDoubleBytePage(unsigned int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsLeadByte(unsigned char b, unsigned int codePage)
{
    if (codePage == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

char AsciiCase(char c, bool upper)
{
    if (upper && c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

// One character at a time between a page and UTF-16, strictly: nothing for
// a character the other side cannot hold.
class CCharCodec {
public:
    explicit CCharCodec(unsigned int codePage) : m_codePage(codePage), m_name(IconvName(codePage)) {}

    std::optional<std::u16string> Decode(std::string_view bytes) const
    {
        if (m_codePage == 65001)
            return Utf8ToUtf16Strict(bytes);
        return m_name ? ToUtf16Strict(bytes, m_codePage) : std::nullopt;
    }

    std::optional<std::string> Encode(std::u16string_view units) const
    {
        if (m_codePage == 65001)
            return Utf16ToUtf8(units);
        if (!m_name)
            return std::nullopt;
        std::string out;
        bool lost = false;
        if (!Convert(m_name, Utf16IconvName(), reinterpret_cast<const char*>(units.data()), units.size() * 2, out,
                     [&](const char*, std::size_t, std::string&) {
                         lost = true;
                         return std::size_t(2);
                     }) ||
            lost)
            return std::nullopt;
        return out;
    }

private:
    unsigned int m_codePage;
    const char* m_name;
};

template <class Map>
std::u16string MapUnits(std::u16string units, Map map)
{
    for (char16_t& c : units)
        c = map(c);
    return units;
}

// What one character compares as: its lower-case units, or for a byte that
// is no character, a unit of its own kept apart from every character.
std::u16string FoldedChar(const CCharCodec& codec, std::string_view ch)
{
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80)
        return std::u16string(1, static_cast<char16_t>(AsciiCase(ch[0], false)));
    if (const auto units = codec.Decode(ch))
        return MapUnits(*units, ToLower);
    return std::u16string(1, static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(ch[0])));
}

} // namespace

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

const char* IconvName(unsigned int codePage)
{
    for (const CCodePage& page : codePages)
        if (page.number == codePage)
            return page.iconvName;
    return nullptr;
}

const char* Utf16IconvName()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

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

namespace {

// Strict: nothing when a byte is no character; else U+FFFD for each.
std::optional<std::u16string> Widen(std::string_view text, unsigned int codePage, bool strict)
{
    if (codePage == 65001)
        return strict ? Utf8ToUtf16Strict(text) : Utf8ToUtf16(text);
    const char* name = IconvName(codePage);
    std::u16string out;
    bool bad = false;
    if (!name || !Convert(Utf16IconvName(), name, text.data(), text.size(), out, [&](const char*, std::size_t, std::u16string& o) {
            bad = true;
            o += u'\uFFFD';
            return std::size_t(1);
        }))
        return strict ? std::nullopt : std::optional<std::u16string>(std::u16string(text.size(), u'\uFFFD'));
    if (bad && strict)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::u16string> ToUtf16Strict(std::string_view text, unsigned int codePage)
{
    return Widen(text, codePage, true);
}

std::u16string ToUtf16(std::string_view text, unsigned int codePage)
{
    return *Widen(text, codePage, false);
}

std::string FromUtf16(std::u16string_view text, unsigned int codePage)
{
    if (codePage == 65001)
        return Utf16ToUtf8Lenient(text);
    const char* name = IconvName(codePage);
    std::string out;
    if (!name || !Convert(name, Utf16IconvName(), reinterpret_cast<const char*>(text.data()), text.size() * 2, out,
                          [](const char* at, std::size_t bytes, std::string& o) {
                              o += '?';
                              char16_t first = 0;
                              std::memcpy(&first, at, sizeof first);
                              char16_t second = 0;
                              if (bytes >= 4)
                                  std::memcpy(&second, at + 2, sizeof second);
                              const bool pair = first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF;
                              return pair ? std::size_t(4) : std::size_t(2);
                          }))
        return std::string(text.size(), '?');
    return out;
}

std::size_t CharLength(std::string_view text, std::size_t at, unsigned int codePage)
{
    if (at >= text.size())
        return 0;
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80)
        return 1;
    if (codePage == 65001) {
        const std::size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        if (n > 1 && at + n <= text.size() && Utf8ToUtf16Strict(text.substr(at, n)))
            return n;
        return 1;
    }
    if (IsDoubleBytePage(codePage) && IsLeadByte(b, codePage) && at + 1 < text.size() && text[at + 1] != 0)
        return 2;
    return 1;
}

char16_t ToUpper(char16_t c)
{
    if (IsSurrogate(c))
        return c;
    const wint_t u = towupper_l(c, UnicodeLocale());
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t ToLower(char16_t c)
{
    if (IsSurrogate(c))
        return c;
    const wint_t u = towlower_l(c, UnicodeLocale());
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

bool IsSpace(char16_t c)
{
    return !IsSurrogate(c) && iswspace_l(c, UnicodeLocale()) != 0;
}

std::string ChangeCase(std::string_view text, unsigned int codePage, bool upper)
{
    const CCharCodec codec(codePage);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharLength(text, i, codePage);
        const std::string_view ch = text.substr(i, n);
        i += n;
        if (n == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            out += AsciiCase(ch[0], upper);
            continue;
        }
        std::optional<std::string> changed;
        if (const auto units = codec.Decode(ch))
            changed = codec.Encode(MapUnits(*units, upper ? ToUpper : ToLower));
        out += changed ? std::string_view(*changed) : ch;
    }
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b, unsigned int codePage)
{
    const CCharCodec codec(codePage);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t n = CharLength(a, i, codePage);
        const std::size_t m = CharLength(b, j, codePage);
        const std::u16string x = FoldedChar(codec, a.substr(i, n));
        const std::u16string y = FoldedChar(codec, b.substr(j, m));
        if (x != y)
            return x < y ? -1 : 1;
        i += n;
        j += m;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace Unicode
