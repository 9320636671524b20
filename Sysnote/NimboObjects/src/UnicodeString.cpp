#include "UnicodeString.h"

#include "Errors.h"
#include "NumberText.h"
#include "ResourceModules.h"
#include "StringCore.h"

#include "MfcCore/Archive.h"
#include "MfcCore/Dump.h"
#include "Unicode/CLocale.h"
#include "Unicode/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace NimboObjects {

namespace {

using Core = TStringCore<char16_t>;

int Length(const char16_t* text)
{
    return text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0;
}

int ZeroAt(std::u16string_view units)
{
    const std::size_t zero = units.find(u'\0');
    return static_cast<int>(zero == std::u16string_view::npos ? units.size() : zero);
}

bool IsWideSpace(char16_t c)
{
    return Unicode::IsSpace(c);
}

CUnicodeString FromAscii(const std::string& text)
{
    return CUnicodeString(text.c_str());
}

// One conversion of a printf format, as far as it has been read.
struct CSpec {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char16_t conversion = 0;
};

std::u16string Padded(std::u16string text, const CSpec& spec)
{
    if (spec.width > static_cast<int>(text.size())) {
        const std::u16string pad(static_cast<std::size_t>(spec.width) - text.size(), u' ');
        text = spec.flags.find('-') != std::string::npos ? text + pad : pad + text;
    }
    return text;
}

// printf over UTF-16: texts and characters are UTF-16 unless "h" says
// 8-bit; every other conversion is the C library's own, in the "C" locale.
std::u16string FormatWide(const char16_t* format, va_list args)
{
    Unicode::CCLocaleScope cLocale;
    std::u16string out;
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        CSpec spec;
        while (*p && std::u16string_view(u"-+ #0").find(*p) != std::u16string_view::npos)
            spec.flags += static_cast<char>(*p++);
        if (*p == u'*') {
            spec.width = va_arg(args, int);
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
            ++p;
        } else {
            for (; *p >= u'0' && *p <= u'9'; ++p)
                spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (*p - u'0');
        }
        if (*p == u'.') {
            ++p;
            spec.precision = 0;
            if (*p == u'*') {
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                for (; *p >= u'0' && *p <= u'9'; ++p)
                    spec.precision = spec.precision * 10 + (*p - u'0');
            }
        }
        while (*p && std::u16string_view(u"hlLqjzt").find(*p) != std::u16string_view::npos)
            spec.length += static_cast<char>(*p++);
        spec.conversion = *p;
        if (!*p) {
            out.append(start, p);
            break;
        }
        ++p;
        const bool narrow = spec.length == "h";
        if (spec.conversion == u's' || spec.conversion == u'S') {
            std::u16string text;
            if (narrow || spec.conversion == u'S') {
                const char* s = va_arg(args, const char*);
                text = s ? CStringExt(s).UnicodeStrLenient().View() : u"(null)";
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                text = s ? s : u"(null)";
            }
            if (spec.precision >= 0 && static_cast<int>(text.size()) > spec.precision)
                text.resize(static_cast<std::size_t>(spec.precision));
            out += Padded(text, spec);
            continue;
        }
        if (spec.conversion == u'c' || spec.conversion == u'C') {
            const int c = va_arg(args, int);
            std::u16string text(1, static_cast<char16_t>(c));
            if (narrow || spec.conversion == u'C') {
                const char byte = static_cast<char>(c);
                text = CStringExt(&byte, 1).UnicodeStrLenient().View();
            }
            out += Padded(text, spec);
            continue;
        }
        std::string narrowSpec = "%" + spec.flags;
        if (spec.width >= 0)
            narrowSpec += std::to_string(spec.width);
        if (spec.precision >= 0)
            narrowSpec += "." + std::to_string(spec.precision);
        narrowSpec += spec.length;
        narrowSpec += static_cast<char>(spec.conversion);
        char buffer[512];
        int n = -1;
        switch (spec.conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            if (spec.length == "ll" || spec.length == "q" || spec.length == "j")
                n = std::snprintf(buffer, sizeof buffer, narrowSpec.c_str(), va_arg(args, long long));
            else if (spec.length == "l" || spec.length == "z" || spec.length == "t")
                n = std::snprintf(buffer, sizeof buffer, narrowSpec.c_str(), va_arg(args, long));
            else
                n = std::snprintf(buffer, sizeof buffer, narrowSpec.c_str(), va_arg(args, int));
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (spec.length == "L")
                n = std::snprintf(buffer, sizeof buffer, narrowSpec.c_str(), va_arg(args, long double));
            else
                n = std::snprintf(buffer, sizeof buffer, narrowSpec.c_str(), va_arg(args, double));
            break;
        case u'p':
            n = std::snprintf(buffer, sizeof buffer, narrowSpec.c_str(), va_arg(args, void*));
            break;
        default:
            out.append(start, p); // not a conversion: kept as written
            continue;
        }
        if (n > 0)
            out += FromAscii(std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)))).View();
    }
    return out;
}

} // namespace

CUnicodeString::CUnicodeString() : m_body(Core::Empty()) {}

CUnicodeString::CUnicodeString(const CUnicodeString& other) : m_body(other.m_body)
{
    Core::Retain(m_body);
}

CUnicodeString::CUnicodeString(const char16_t* text) : m_body(Core::Copy(text, Length(text))) {}

CUnicodeString::CUnicodeString(const char16_t* text, int n) : m_body(nullptr)
{
    int length = 0;
    while (text && length < n && text[length] != 0)
        ++length;
    m_body = Core::Copy(text, length);
}

CUnicodeString::CUnicodeString(char16_t unit, int repeat) : m_body(Core::Empty())
{
    if (repeat > 0) {
        std::fill_n(GetBuffer(repeat), repeat, unit);
        ReleaseBuffer(repeat);
    }
}

CUnicodeString::CUnicodeString(const char* text) : CUnicodeString(text, text ? static_cast<int>(std::strlen(text)) : 0) {}

CUnicodeString::CUnicodeString(const char* text, int n) : m_body(nullptr)
{
    const auto wide = n > 0 ? Unicode::ToUtf16Strict(std::string_view(text, static_cast<std::size_t>(n)), Unicode::AnsiCodePage())
                            : std::nullopt;
    m_body = wide ? Core::Copy(wide->data(), ZeroAt(*wide)) : Core::Empty();
}

CUnicodeString::CUnicodeString(std::u16string_view text) : m_body(Core::Copy(text.data(), static_cast<int>(text.size())))
{
}

CUnicodeString::~CUnicodeString()
{
    Core::Release(m_body);
}

CUnicodeString& CUnicodeString::operator=(const CUnicodeString& other)
{
    Core::Retain(other.m_body);
    Core::Release(m_body);
    m_body = other.m_body;
    return *this;
}

int CUnicodeString::CapacityFor(int n)
{
    return Core::CapacityFor(n);
}

char16_t* CUnicodeString::GetBuffer(int n)
{
    return Core::GetBuffer(m_body, n);
}

void CUnicodeString::ReleaseBuffer(int n)
{
    Core::ReleaseBuffer(m_body, n < 0 ? Length(m_body->Text()) : n);
}

char16_t* CUnicodeString::GetBufferSetLength(int n)
{
    char16_t* p = GetBuffer(n);
    ReleaseBuffer(n);
    return p;
}

void CUnicodeString::Reserve(int n)
{
    Core::Reserve(m_body, n);
}

void CUnicodeString::FreeExtra()
{
    Core::FreeExtra(m_body);
}

void CUnicodeString::Empty()
{
    Core::Release(m_body);
    m_body = Core::Empty();
}

void CUnicodeString::SetAt(int i, char16_t unit)
{
    GetBuffer(GetLength())[i] = unit;
}

void CUnicodeString::MakeUpper()
{
    char16_t* p = GetBuffer(GetLength());
    for (int i = 0; i < GetLength(); ++i)
        p[i] = Unicode::ToUpper(p[i]);
}

void CUnicodeString::MakeLower()
{
    char16_t* p = GetBuffer(GetLength());
    for (int i = 0; i < GetLength(); ++i)
        p[i] = Unicode::ToLower(p[i]);
}

void CUnicodeString::MakeReverse()
{
    char16_t* p = GetBuffer(GetLength());
    std::reverse(p, p + GetLength());
}

CUnicodeString CUnicodeString::Left(int n) const
{
    return CUnicodeString(Core::Substring(m_body, 0, n));
}

CUnicodeString CUnicodeString::Mid(int start) const
{
    return CUnicodeString(Core::Substring(m_body, start, GetLength() - start));
}

CUnicodeString CUnicodeString::Mid(int start, int count) const
{
    return CUnicodeString(Core::Substring(m_body, start, count));
}

void CUnicodeString::StrDel(int index, int count)
{
    if (count > 0)
        Core::Replace(m_body, index, count, nullptr, 0);
}

void CUnicodeString::StrDel(int index)
{
    StrDel(index, GetLength() - index);
}

void CUnicodeString::Insert(int index, const char16_t* text, int n)
{
    Core::Replace(m_body, index, 0, text, n);
}

void CUnicodeString::Replace(int index, int count, const char16_t* text, int n)
{
    Core::Replace(m_body, index, count, text, n);
}

int CUnicodeString::CharPos(char16_t unit, int start) const
{
    for (int i = std::max(start, 0); i < GetLength(); ++i)
        if ((*this)[i] == unit)
            return i;
    return -1;
}

int CUnicodeString::ReverseFind(char16_t unit) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if ((*this)[i] == unit)
            return i;
    return -1;
}

int CUnicodeString::CommonPrefixLength(const char16_t* text, int index) const
{
    const char16_t* p = Ptr() + index;
    int n = 0;
    while (p[n] && text[n] && p[n] == text[n])
        ++n;
    return n;
}

int CUnicodeString::Cmp(const CUnicodeString* a, const CUnicodeString* b)
{
    return a->Compare(b->Ptr());
}

int CUnicodeString::CmpNoCase(const CUnicodeString* a, const CUnicodeString* b)
{
    return a->CompareNoCase(b->Ptr());
}

int CUnicodeString::Compare(const char16_t* text) const
{
    const std::u16string_view a = View();
    const std::u16string_view b(text);
    return a < b ? -1 : a == b ? 0 : 1;
}

namespace {

int CompareFolded(std::u16string_view a, std::u16string_view b)
{
    for (std::size_t k = 0;; ++k) {
        const char16_t x = k < a.size() ? Unicode::ToLower(a[k]) : 0;
        const char16_t y = k < b.size() ? Unicode::ToLower(b[k]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

} // namespace

int CUnicodeString::CompareNoCase(const char16_t* text) const
{
    return CompareFolded(View(), text);
}

int CUnicodeString::CompareSubstr(int index, const char16_t* text, int n) const
{
    const std::u16string_view a = View().substr(std::min<std::size_t>(static_cast<std::size_t>(index), View().size()), static_cast<std::size_t>(n));
    const std::u16string_view b = std::u16string_view(text).substr(0, static_cast<std::size_t>(n));
    return a < b ? -1 : a == b ? 0 : 1;
}

int CUnicodeString::CompareSubstrNoCase(int index, const char16_t* text, int n) const
{
    const std::u16string_view a = View().substr(std::min<std::size_t>(static_cast<std::size_t>(index), View().size()), static_cast<std::size_t>(n));
    return CompareFolded(a, std::u16string_view(text).substr(0, static_cast<std::size_t>(n)));
}

void CUnicodeString::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && IsWideSpace((*this)[n]))
        ++n;
    StrDel(0, n);
}

void CUnicodeString::TrimRight()
{
    int n = GetLength();
    while (n > 0 && IsWideSpace((*this)[n - 1]))
        --n;
    StrDel(n);
}

void CUnicodeString::Trim()
{
    TrimLeft();
    TrimRight();
}

void CUnicodeString::Append(const CUnicodeString& other)
{
    const CUnicodeString held(other);
    Core::Replace(m_body, GetLength(), 0, held.Ptr(), held.GetLength());
}

CUnicodeString& CUnicodeString::operator+=(const CUnicodeString& other)
{
    Append(other);
    return *this;
}

CUnicodeString& CUnicodeString::operator+=(const char16_t* text)
{
    Core::Replace(m_body, GetLength(), 0, text, Length(text));
    return *this;
}

CUnicodeString& CUnicodeString::operator+=(char16_t unit)
{
    Core::Replace(m_body, GetLength(), 0, &unit, 1);
    return *this;
}

CUnicodeString operator+(const CUnicodeString& a, const CUnicodeString& b)
{
    return CUnicodeString(Core::Concat(a.Ptr(), a.GetLength(), b.Ptr(), b.GetLength()));
}

CUnicodeString operator+(const CUnicodeString& a, const char16_t* b)
{
    return CUnicodeString(Core::Concat(a.Ptr(), a.GetLength(), b, Length(b)));
}

CUnicodeString operator+(const char16_t* a, const CUnicodeString& b)
{
    return CUnicodeString(Core::Concat(a, Length(a), b.Ptr(), b.GetLength()));
}

CUnicodeString CUnicodeString::substParam(const CUnicodeString* const* params, int count) const
{
    CUnicodeStringBody* bodies[4];
    for (int i = 0; i < count; ++i)
        bodies[i] = params[i]->m_body;
    CUnicodeString result(*this);
    Core::SubstParam(result.m_body, bodies, count, [](const CUnicodeStringBody*, int i) { return i + 1; });
    return result;
}

CUnicodeString CUnicodeString::SubstParam(const CUnicodeString& p0) const
{
    const CUnicodeString* params[] = {&p0};
    return substParam(params, 1);
}

CUnicodeString CUnicodeString::SubstParam(const CUnicodeString& p0, const CUnicodeString& p1) const
{
    const CUnicodeString* params[] = {&p0, &p1};
    return substParam(params, 2);
}

CUnicodeString CUnicodeString::SubstParam(const CUnicodeString& p0, const CUnicodeString& p1,
                                          const CUnicodeString& p2) const
{
    const CUnicodeString* params[] = {&p0, &p1, &p2};
    return substParam(params, 3);
}

CUnicodeString CUnicodeString::SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2,
                                          const CUnicodeString& p3) const
{
    const CUnicodeString* params[] = {&p0, &p1, &p2, &p3};
    return substParam(params, 4);
}

void CUnicodeString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatWide(format, args);
    va_end(args);
    Core::Assign(m_body, text.data(), static_cast<int>(text.size()));
}

CUnicodeString CUnicodeString::Sprintf(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatWide(format, args);
    va_end(args);
    return CUnicodeString(std::u16string_view(text));
}

// Asked for with a growing limit, half the buffer, as the resource call of
// the window system is.
bool CUnicodeString::LoadString(HINSTANCE module, unsigned int id)
{
    if (!NIMBO_ASSERT(module)) {
        Empty();
        return false;
    }
    std::u16string_view text;
    if (!ModuleString(module, id, text))
        text = {};
    int buffer = 254;
    int got = 0;
    for (;;) {
        const int limit = buffer / 2;
        got = std::min(static_cast<int>(text.size()), limit - 1);
        if (got < limit - 1)
            break;
        buffer *= 2;
    }
    NIMBO_ASSERT(got < buffer);
    Core::Assign(m_body, text.data(), got);
    return got > 0;
}

bool CUnicodeString::LoadString(unsigned int id)
{
    if (HINSTANCE module = FindResourceHandle(id, RT_STRING))
        return LoadString(module, id);
    Empty();
    return false;
}

CUnicodeString CUnicodeString::UnicodeStr(unsigned int value, int radix)
{
    return FromAscii(UnsignedText(value, radix));
}

CUnicodeString CUnicodeString::UnicodeStr(unsigned long value, int radix)
{
    return FromAscii(UnsignedText(value, radix));
}

CUnicodeString CUnicodeString::UnicodeStr(long value, int radix)
{
    return FromAscii(IntegerText(value, radix, 64));
}

CUnicodeString CUnicodeString::UnicodeStr(double value)
{
    return CStringExt::Str(value).UnicodeStr();
}

CUnicodeString CUnicodeString::UnicodeStr(const rational& value)
{
    return CStringExt::Str(value).UnicodeStr();
}

bool CUnicodeString::Value(int& value, int radix) const
{
    return WholeInt(Ptr(), GetLength(), IsWideSpace, radix, value);
}

bool CUnicodeString::Value(unsigned int& value, int radix) const
{
    return WholeUnsigned(Ptr(), GetLength(), IsWideSpace, radix, value);
}

bool CUnicodeString::Value(unsigned long& value, int radix) const
{
    unsigned int v = 0;
    const bool ok = Value(v, radix);
    value = v;
    return ok;
}

bool CUnicodeString::Value(double& value) const
{
    return WholeDouble(Ptr(), GetLength(), IsWideSpace, value);
}

bool CUnicodeString::Value(rational& value) const
{
    return ParseRational(*this, CharPos(u'/'), value);
}

CStringExt CUnicodeString::CreateString() const
{
    return CStringExt(Ptr(), GetLength());
}

CUnicodeString AddressText(const void* address)
{
    return DescribeAddress(address).UnicodeStrLenient();
}

std::uint32_t HashKey(const char16_t* text)
{
    std::uint32_t h = 0;
    for (const char16_t* p = text; *p; ++p)
        h = h * 33 + *p;
    return h;
}

Mfc::CArchive& operator<<(Mfc::CArchive& archive, const CUnicodeString& text)
{
    WriteTextLength(archive, text.GetLength());
    for (int i = 0; i < text.GetLength(); ++i)
        archive << static_cast<std::uint16_t>(text[i]);
    return archive;
}

Mfc::CArchive& operator>>(Mfc::CArchive& archive, CUnicodeString& text)
{
    text.Empty();
    const std::uint32_t length = ReadTextLength(archive, 0x3FFFFFF0u);
    if (length == 0)
        return archive;
    std::string bytes(2 * static_cast<std::size_t>(length), '\0');
    if (archive.Read(bytes.data(), 2 * length) < 2 * length)
        ThrowArchiveEnd(archive);
    char16_t* p = text.GetBuffer(static_cast<int>(length));
    for (std::uint32_t i = 0; i < length; ++i)
        p[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    text.ReleaseBuffer(static_cast<int>(length));
    return archive;
}

Mfc::CDumpContext& operator<<(Mfc::CDumpContext& dump, const CUnicodeString& text)
{
    return dump << text.CreateString();
}

} // namespace NimboObjects
