#include "StringBase.h"

#include "CharSet.h"
#include "ERRORS.h"
#include "String.h"
#include "UnicodeString.h"
#include "alloc.h"

#include "Unicode/CLocale.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace NObj {

template <>
constinit CUnicodeStringBody CUnicodeStringBody::emptyStringBody = {2, 0, 2, {0}};
template <>
constinit CStringBody CStringBody::emptyStringBody = {2, 0, 2, {0}};

// ---------------------------------------------------------------- bodies

template <class Ch>
CBasicStringBody<Ch>* CBasicStringBody<Ch>::MakeNew()
{
    emptyStringBody.AddRef();
    return &emptyStringBody;
}

template <class Ch>
CBasicStringBody<Ch>* CBasicStringBody<Ch>::Make(int capacity)
{
    if (capacity < 0)
        capacity = 0;
    if (capacity > MaxCapacity)
        ThrowMemoryException();
    int actual = 0;
    auto* body = static_cast<CBasicStringBody*>(CStringAllocator::Instance().Alloc(SizeFor(capacity), actual));
    body->refs = 1;
    body->length = 0;
    body->allocated = actual;
    body->text[0] = 0;
    return body;
}

template <class Ch>
void CBasicStringBody<Ch>::AddRef()
{
    std::atomic_ref<int32_t>(refs).fetch_add(1, std::memory_order_relaxed);
}

template <class Ch>
void CBasicStringBody<Ch>::DecRef()
{
    if (std::atomic_ref<int32_t>(refs).fetch_sub(1, std::memory_order_acq_rel) == 1)
        destroy();
}

template <class Ch>
bool CBasicStringBody<Ch>::IsShared() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(refs)).load(std::memory_order_acquire) > 1;
}

template <class Ch>
int CBasicStringBody<Ch>::Capacity() const
{
    const int units = (allocated - HeaderSize) / static_cast<int>(sizeof(Ch)) - 1;
    return units < 0 ? 0 : units;
}

template <class Ch>
void CBasicStringBody<Ch>::destroy()
{
    CStringAllocator::Instance().Free(this, allocated);
}

// ---------------------------------------------------------------- construction

template <class Ch, class D>
int CStringBase<Ch, D>::TextLength(const Ch* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

template <class Ch, class D>
D CStringBase<Ch, D>::Adopt(Body* body)
{
    D result;
    CStringBase& base = result;
    base.m_body->DecRef();
    base.m_body = body;
    return result;
}

template <class Ch, class D>
typename CStringBase<Ch, D>::Body* CStringBase<Ch, D>::NewCopy(const Ch* text, int n)
{
    if (n <= 0)
        return Body::MakeNew();
    Body* body = Body::Make(n);
    std::memcpy(body->text, text, sizeof(Ch) * n);
    body->text[n] = 0;
    body->length = n;
    return body;
}

template <class Ch, class D>
CStringBase<Ch, D>::CStringBase() noexcept : m_body(Body::MakeNew())
{
}

template <class Ch, class D>
CStringBase<Ch, D>::CStringBase(const Ch* text) : m_body(NewCopy(text, TextLength(text)))
{
}

template <class Ch, class D>
CStringBase<Ch, D>::CStringBase(const Ch* text, int length)
{
    if (length <= 0) {
        m_body = Body::MakeNew();
        return;
    }
    m_body = Body::Make(length);
    int n = 0;
    while (n < length && text[n]) {
        m_body->text[n] = text[n];
        ++n;
    }
    m_body->text[n] = 0;
    m_body->length = n;
}

template <class Ch, class D>
CStringBase<Ch, D>::CStringBase(Ch ch, int count)
{
    if (count <= 0) {
        m_body = Body::MakeNew();
        return;
    }
    m_body = Body::Make(count);
    std::fill(m_body->text, m_body->text + count, ch);
    m_body->text[count] = 0;
    m_body->length = count;
}

template <class Ch, class D>
CStringBase<Ch, D>::CStringBase(const CStringBase& other) noexcept : m_body(other.m_body)
{
    m_body->AddRef();
}

template <class Ch, class D>
CStringBase<Ch, D>::~CStringBase()
{
    m_body->DecRef();
}

template <class Ch, class D>
CStringBase<Ch, D>& CStringBase<Ch, D>::operator=(const CStringBase& other) noexcept
{
    other.m_body->AddRef(); // first, so that self-assignment is safe
    m_body->DecRef();
    m_body = other.m_body;
    return *this;
}

template <class Ch, class D>
D& CStringBase<Ch, D>::operator=(const Ch* text)
{
    assignStr(text, TextLength(text));
    return Self();
}

template <class Ch, class D>
void CStringBase<Ch, D>::assignStr(const Ch* text, int n)
{
    if (n < 1) {
        m_body->DecRef();
        m_body = Body::MakeNew();
        return;
    }
    if (!m_body->IsShared() && m_body->allocated >= Body::SizeFor(n)) {
        std::memmove(m_body->text, text, sizeof(Ch) * n); // the text may lie in this body
        m_body->text[n] = 0;
        m_body->length = n;
        return;
    }
    Body* body = NewCopy(text, n);
    m_body->DecRef();
    m_body = body;
}

// ---------------------------------------------------------------- buffer protocol

template <class Ch, class D>
void CStringBase<Ch, D>::Reallocate(int capacity)
{
    const int length = m_body->length;
    Body* body = Body::Make(std::max(capacity, length));
    std::memcpy(body->text, m_body->text, sizeof(Ch) * (length + 1));
    body->length = length;
    m_body->DecRef();
    m_body = body;
}

template <class Ch, class D>
Ch* CStringBase<Ch, D>::GetBuffer(int n)
{
    if (!NOBJ_PRESUME(n >= 0))
        n = 0;
    if (n > Body::MaxCapacity)
        ThrowMemoryException();
    const int needed = Body::SizeFor(n);
    const int length = m_body->length;
    if (m_body->allocated < needed) {
        const int headRoom = static_cast<int>(std::min<long long>(Body::MaxCapacity, length + length / 5ll));
        Reallocate(needed <= 512 ? n : std::max(n, headRoom));
    }
    else if (m_body->IsShared())
        Reallocate(n);
    if (n > length)
        m_body->text[n] = 0;
    return m_body->text;
}

template <class Ch, class D>
void CStringBase<Ch, D>::ReleaseBuffer(int n)
{
    if (m_body == &Body::emptyStringBody) {
        NOBJ_PRESUME(n <= 0);
        return;
    }
    const int capacity = m_body->Capacity();
    if (n < 0) {
        n = 0;
        while (n < capacity && m_body->text[n])
            ++n;
    }
    if (!NOBJ_PRESUME(n <= capacity))
        n = capacity;
    m_body->length = n;
    m_body->text[n] = 0;
}

template <class Ch, class D>
Ch* CStringBase<Ch, D>::GetBufferSetLength(int n)
{
    Ch* text = GetBuffer(n);
    ReleaseBuffer(n);
    return text;
}

template <class Ch, class D>
void CStringBase<Ch, D>::SetBufferLength(int n)
{
    GetBuffer(m_body->length);
    ReleaseBuffer(n);
}

template <class Ch, class D>
void CStringBase<Ch, D>::SetAt(int i, Ch ch)
{
    GetBuffer(m_body->length)[i] = ch;
}

// ---------------------------------------------------------------- editing

template <class Ch, class D>
bool CStringBase<Ch, D>::Inside(const Ch* text) const
{
    const auto* begin = reinterpret_cast<const char*>(m_body);
    const auto* p = reinterpret_cast<const char*>(text);
    return p >= begin && p < begin + m_body->allocated;
}

template <class Ch, class D>
void CStringBase<Ch, D>::concatStr(const Ch* text, int n)
{
    replaceStr(m_body->length, 0, text, n);
}

template <class Ch, class D>
typename CStringBase<Ch, D>::Body* CStringBase<Ch, D>::concatStr(const Ch* a, int lenA, const Ch* b, int lenB)
{
    if (lenB > Body::MaxCapacity - lenA)
        ThrowMemoryException();
    if (lenA + lenB <= 0)
        return Body::MakeNew();
    Body* body = Body::Make(lenA + lenB);
    std::memcpy(body->text, a, sizeof(Ch) * lenA);
    std::memcpy(body->text + lenA, b, sizeof(Ch) * lenB);
    body->text[lenA + lenB] = 0;
    body->length = lenA + lenB;
    return body;
}

template <class Ch, class D>
void CStringBase<Ch, D>::replaceStr(int index, int count, const Ch* text, int n)
{
    const int length = m_body->length;
    index = std::clamp(index, 0, length);
    count = std::clamp(count, 0, length - index);
    if (n < 0)
        n = 0;
    if (count == 0 && n == 0)
        return;
    if (n > Body::MaxCapacity - (length - count))
        ThrowMemoryException();
    // A text inside this body stays alive through our own reference: the
    // body is then shared, so GetBuffer works on a copy.
    Body* keep = nullptr;
    if (n > 0 && Inside(text)) {
        keep = m_body;
        keep->AddRef();
    }
    const int newLength = length - count + n;
    Ch* p = GetBuffer(std::max(length, newLength));
    std::memmove(p + index + n, p + index + count, sizeof(Ch) * (length - index - count));
    if (n > 0)
        std::memcpy(p + index, text, sizeof(Ch) * n);
    ReleaseBuffer(newLength);
    if (keep)
        keep->DecRef();
}

template <class Ch, class D>
D& CStringBase<Ch, D>::Append(const CStringBase& s)
{
    concatStr(s.Ptr(), s.Length());
    return Self();
}

template <class Ch, class D>
D& CStringBase<Ch, D>::Append(const Ch* text)
{
    concatStr(text, TextLength(text));
    return Self();
}

template <class Ch, class D>
D& CStringBase<Ch, D>::Append(const Ch* text, int n)
{
    concatStr(text, n);
    return Self();
}

template <class Ch, class D>
D& CStringBase<Ch, D>::Append(Ch ch)
{
    concatStr(&ch, 1);
    return Self();
}

template <class Ch, class D>
void CStringBase<Ch, D>::Insert(int index, const Ch* text)
{
    insertStr(text, TextLength(text), index);
}

template <class Ch, class D>
void CStringBase<Ch, D>::Replace(int index, int count, const Ch* text)
{
    replaceStr(index, count, text, TextLength(text));
}

template <class Ch, class D>
void CStringBase<Ch, D>::StrDel(int index, int count)
{
    if (count > 0)
        replaceStr(index, count, nullptr, 0);
}

template <class Ch, class D>
void CStringBase<Ch, D>::StrDel(int index)
{
    StrDel(index, m_body->length - index);
}

template <class Ch, class D>
void CStringBase<Ch, D>::ReplaceAll(const Ch* from, const Ch* to)
{
    const int fromLength = TextLength(from);
    if (!NOBJ_ASSERT(fromLength > 0))
        return;
    const int length = m_body->length;
    const Ch* text = m_body->text;
    const int toLength = TextLength(to);
    D result;
    int done = 0;
    for (int i = 0; i + fromLength <= length;) {
        if (std::memcmp(text + i, from, sizeof(Ch) * fromLength) == 0) {
            result.Append(text + done, i - done);
            result.Append(to, toLength);
            i += fromLength;
            done = i;
        } else {
            ++i;
        }
    }
    if (done == 0)
        return;
    result.Append(text + done, length - done);
    *this = result;
}

template <class Ch, class D>
void CStringBase<Ch, D>::ReplaceAll(Ch from, Ch to)
{
    if (from == to || CharPos(from) < 0)
        return;
    Ch* p = GetBuffer(m_body->length);
    std::replace(p, p + m_body->length, from, to);
}

template <class Ch, class D>
void CStringBase<Ch, D>::MakeReverse()
{
    if (m_body->length < 2)
        return;
    Ch* p = GetBuffer(m_body->length);
    std::reverse(p, p + m_body->length);
}

template <class Ch, class D>
bool CStringBase<Ch, D>::IsSpace(Ch c)
{
    if constexpr (sizeof(Ch) == 1)
        return SpaceChars().Has(static_cast<char>(c));
    else
        return UnicodeSpaceChars().Has(c);
}

template <class Ch, class D>
void CStringBase<Ch, D>::TrimLeft()
{
    int n = 0;
    while (n < m_body->length && IsSpace(m_body->text[n]))
        ++n;
    StrDel(0, n);
}

template <class Ch, class D>
void CStringBase<Ch, D>::TrimRight()
{
    int n = m_body->length;
    while (n > 0 && IsSpace(m_body->text[n - 1]))
        --n;
    StrDel(n);
}

template <class Ch, class D>
void CStringBase<Ch, D>::Trim()
{
    TrimRight();
    TrimLeft();
}

// ---------------------------------------------------------------- substrings and search

template <class Ch, class D>
D CStringBase<Ch, D>::Left(int n) const
{
    return Adopt(NewCopy(m_body->text, std::clamp(n, 0, m_body->length)));
}

template <class Ch, class D>
D CStringBase<Ch, D>::Right(int n) const
{
    n = std::clamp(n, 0, m_body->length);
    return Adopt(NewCopy(m_body->text + m_body->length - n, n));
}

template <class Ch, class D>
D CStringBase<Ch, D>::Mid(int from) const
{
    return Mid(from, m_body->length);
}

template <class Ch, class D>
D CStringBase<Ch, D>::Mid(int from, int count) const
{
    from = std::clamp(from, 0, m_body->length);
    return Adopt(NewCopy(m_body->text + from, std::clamp(count, 0, m_body->length - from)));
}

template <class Ch, class D>
int CStringBase<Ch, D>::CharPos(Ch ch, int from) const
{
    for (int i = std::max(from, 0); i < m_body->length; ++i)
        if (m_body->text[i] == ch)
            return i;
    return -1;
}

template <class Ch, class D>
int CStringBase<Ch, D>::Find(const Ch* text, int from) const
{
    const int n = TextLength(text);
    for (int i = std::max(from, 0); i + n <= m_body->length; ++i)
        if (std::memcmp(m_body->text + i, text, sizeof(Ch) * n) == 0)
            return i;
    return -1;
}

template <class Ch, class D>
int CStringBase<Ch, D>::ReverseFind(Ch ch, int before) const
{
    for (int i = std::min(before, m_body->length) - 1; i >= 0; --i)
        if (m_body->text[i] == ch)
            return i;
    return -1;
}

template <class Ch, class D>
int CStringBase<Ch, D>::ReverseFind(const Ch* text, int before) const
{
    const int n = TextLength(text);
    if (n == 0)
        return -1;
    for (int i = std::min(before - 1, m_body->length - n); i >= 0; --i)
        if (std::memcmp(m_body->text + i, text, sizeof(Ch) * n) == 0)
            return i;
    return -1;
}

namespace {
template <class Ch>
int CompareUnits(Ch a, Ch b)
{
    using U = std::make_unsigned_t<Ch>;
    return static_cast<U>(a) < static_cast<U>(b) ? -1 : static_cast<U>(a) > static_cast<U>(b) ? 1 : 0;
}
} // namespace

template <class Ch, class D>
int CStringBase<Ch, D>::CompareSubstr(int pos, const Ch* text, int n) const
{
    const Ch* p = m_body->text + std::clamp(pos, 0, m_body->length);
    for (int k = 0; k < n; ++k) {
        if (const int c = CompareUnits(p[k], text[k]))
            return c;
        if (!p[k])
            break;
    }
    return 0;
}

template <class Ch, class D>
int CStringBase<Ch, D>::SpanIncludingLength(const Ch* set, int from) const
{
    const int setLength = TextLength(set);
    int n = 0;
    for (int i = std::max(from, 0); i < m_body->length; ++i, ++n)
        if (!std::char_traits<Ch>::find(set, setLength, m_body->text[i]))
            break;
    return n;
}

template <class Ch, class D>
int CStringBase<Ch, D>::CommonPref(const Ch* text, int from) const
{
    int n = 0;
    for (int i = std::max(from, 0); i < m_body->length && text[n] && m_body->text[i] == text[n]; ++i)
        ++n;
    return n;
}

template <class Ch, class D>
int CStringBase<Ch, D>::Compare(const Ch* text) const
{
    const Ch* p = m_body->text;
    for (int k = 0;; ++k) {
        if (const int c = CompareUnits(p[k], text[k]))
            return c;
        if (!p[k])
            return 0;
    }
}

template <class Ch, class D>
int CStringBase<Ch, D>::Cmp(const D* a, const D* b)
{
    const int n = std::min(a->Length(), b->Length());
    for (int k = 0; k < n; ++k)
        if (const int c = CompareUnits(a->GetAt(k), b->GetAt(k)))
            return c;
    return a->Length() < b->Length() ? -1 : a->Length() > b->Length() ? 1 : 0;
}

// ---------------------------------------------------------------- numbers

namespace {

// Every number text is read and written in the "C" locale.
using Unicode::CCLocaleScope;
using Unicode::CLocale;

// The units from..n as bytes; a unit outside ASCII becomes a byte that no
// number contains, so that the conversion stops there.
template <class Ch>
std::string Narrow(const Ch* text, int from, int n)
{
    std::string s;
    s.reserve(n - from);
    for (int i = from; i < n; ++i) {
        const auto u = static_cast<std::make_unsigned_t<Ch>>(text[i]);
        s.push_back(u < 0x80 ? static_cast<char>(u) : '\x7f');
    }
    return s;
}

// Leading white space, the number, then nothing but white space.
template <class Ch, class T, class Convert>
bool ParseInteger(const Ch* text, int length, bool (*isSpace)(Ch), T& out, Convert convert)
{
    int start = 0;
    while (start < length && isSpace(text[start]))
        ++start;
    const std::string narrow = Narrow(text, start, length);
    char* end = nullptr;
    errno = 0;
    const auto value = convert(narrow.c_str(), &end);
    if (errno == ERANGE || end == narrow.c_str())
        return false;
    for (int i = start + static_cast<int>(end - narrow.c_str()); i < length; ++i)
        if (!isSpace(text[i]))
            return false;
    out = value;
    return true;
}

bool ParseDouble(std::string text, double& out)
{
    const char* spaces = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(spaces) - first + 1);
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, CLocale());
    if (errno == ERANGE || end != text.c_str() + text.size())
        return false;
    out = value;
    return true;
}

} // namespace

template <class Ch, class D>
bool CStringBase<Ch, D>::Value(long& out, int radix) const
{
    return ParseInteger(m_body->text, m_body->length, &IsSpace, out,
                        [radix](const char* s, char** end) { return strtol_l(s, end, radix, CLocale()); });
}

template <class Ch, class D>
bool CStringBase<Ch, D>::Value(unsigned long& out, int radix) const
{
    return ParseInteger(m_body->text, m_body->length, &IsSpace, out,
                        [radix](const char* s, char** end) { return strtoul_l(s, end, radix, CLocale()); });
}

template <class Ch, class D>
bool CStringBase<Ch, D>::Value(int& out, int radix) const
{
    long value = 0;
    if (!Value(value, radix) || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

template <class Ch, class D>
bool CStringBase<Ch, D>::Value(double& out) const
{
    return ParseDouble(Narrow(m_body->text, 0, m_body->length), out);
}

// ---------------------------------------------------------------- formatting

namespace {

template <class Ch, class D>
void AppendNarrow(CStringBase<Ch, D>& out, const char* text, int n)
{
    const int length = out.Length();
    Ch* p = out.GetBuffer(length + n) + length;
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<Ch>(static_cast<unsigned char>(text[i]));
    out.ReleaseBuffer(length + n);
}

template <class Ch, class D>
void AppendPadded(CStringBase<Ch, D>& out, const Ch* text, int n, int width, bool left)
{
    const int pad = width > n ? width - n : 0;
    if (!left)
        out.Append(D(Ch(' '), pad));
    out.Append(text, n);
    if (left)
        out.Append(D(Ch(' '), pad));
}

// One conversion through the C library's narrow printf.
template <class Ch, class D, class T>
void AppendPrintf(CStringBase<Ch, D>& out, const std::string& spec, T value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (n < static_cast<int>(sizeof small)) {
        AppendNarrow(out, small, n);
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), spec.c_str(), value);
    AppendNarrow(out, large.data(), n);
}

bool IsDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Nothing is padded beyond a sane length.
constexpr int MaxPadding = 1 << 20;

enum TArgSize { szNone, szChar, szShort, szLong, szLongLong, szSize };

// Arguments from a va_list, fetched by the size the format gives.
template <class Ch>
class CVaListArgs {
public:
    explicit CVaListArgs(va_list args) { va_copy(m_args, args); }
    ~CVaListArgs() { va_end(m_args); }

    int Int() { return va_arg(m_args, int); }
    long long Signed(TArgSize size)
    {
        return size == szLongLong ? va_arg(m_args, long long)
               : size == szLong   ? va_arg(m_args, long)
               : size == szSize   ? static_cast<long long>(va_arg(m_args, ptrdiff_t))
                                  : va_arg(m_args, int);
    }
    unsigned long long Unsigned(TArgSize size)
    {
        return size == szLongLong ? va_arg(m_args, unsigned long long)
               : size == szLong   ? va_arg(m_args, unsigned long)
               : size == szSize   ? va_arg(m_args, size_t)
                                  : va_arg(m_args, unsigned int);
    }
    long double Float(bool isLong) { return isLong ? va_arg(m_args, long double) : va_arg(m_args, double); }
    const Ch* Text() { return va_arg(m_args, const Ch*); }
    const void* Pointer() { return va_arg(m_args, const void*); }

private:
    va_list m_args;
};

// Typed arguments: each is converted to what its conversion asks for, and a
// missing one reads as zero.
template <class Ch>
class CTypedArgs {
public:
    CTypedArgs(const CFormatArg<Ch>* args, int count) : m_args(args), m_count(count) {}

    int Int() { return static_cast<int>(Signed(szNone)); }
    long long Signed(TArgSize)
    {
        const CFormatArg<Ch> a = Next();
        return a.kind == a.kDouble ? static_cast<long long>(a.d) : a.kind == a.kUnsigned ? static_cast<long long>(a.u) : a.i;
    }
    // A negative value shows its two's complement in the width it had.
    unsigned long long Unsigned(TArgSize)
    {
        const CFormatArg<Ch> a = Next();
        if (a.kind == a.kDouble)
            return static_cast<unsigned long long>(a.d);
        if (a.kind != a.kSigned)
            return a.u;
        return a.bytes >= 8 ? static_cast<unsigned long long>(a.i)
                            : static_cast<unsigned long long>(a.i) & ((1ull << (8 * a.bytes)) - 1);
    }
    long double Float(bool)
    {
        const CFormatArg<Ch> a = Next();
        return a.kind == a.kDouble ? a.d : a.kind == a.kUnsigned ? static_cast<long double>(a.u) : a.i;
    }
    const Ch* Text()
    {
        const CFormatArg<Ch> a = Next();
        return a.kind == a.kText ? a.s : nullptr;
    }
    const void* Pointer()
    {
        const CFormatArg<Ch> a = Next();
        return a.kind == a.kText ? a.s : a.kind == a.kPointer ? a.p : nullptr;
    }

private:
    CFormatArg<Ch> Next() { return m_next < m_count ? m_args[m_next++] : CFormatArg<Ch>(0); }

    const CFormatArg<Ch>* m_args;
    int m_count;
    int m_next = 0;
};

// Flags, width, precision and size as printf reads them; each number is
// printed by the C library's narrow printf under the "C" locale. %n is not
// supported (its argument is skipped).
template <class Ch, class D, class Args>
void FormatInto(CStringBase<Ch, D>& out, const Ch* f, Args& args)
{
    static const Ch nullText[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    CCLocaleScope cLocale;
    while (*f) {
        if (*f != '%') {
            const Ch* run = f;
            while (*f && *f != '%')
                ++f;
            out.Append(run, static_cast<int>(f - run));
            continue;
        }
        const Ch* start = f++;
        if (*f == '%') {
            out.Append(Ch('%'));
            ++f;
            continue;
        }
        std::string flags;
        bool left = false;
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') {
            left = left || *f == '-';
            flags += static_cast<char>(*f++);
        }
        int width = -1;
        if (*f == '*') {
            ++f;
            width = args.Int();
            if (width < 0) {
                left = true;
                flags += '-';
                width = width == INT_MIN ? INT_MAX : -width;
            }
        } else {
            for (; IsDigit(*f); ++f)
                width = std::min((width < 0 ? 0 : width) * 10 + (*f - '0'), MaxPadding);
        }
        int precision = -1;
        if (*f == '.') {
            ++f;
            precision = 0;
            if (*f == '*') {
                ++f;
                precision = args.Int();
            } else {
                for (; IsDigit(*f); ++f)
                    precision = std::min(precision * 10 + (*f - '0'), MaxPadding);
            }
        }
        width = std::min(width, MaxPadding);
        precision = precision < 0 ? -1 : std::min(precision, MaxPadding);
        TArgSize size = szNone;
        bool longDouble = false;
        if (*f == 'h') {
            size = f[1] == 'h' ? szChar : szShort;
            f += size == szChar ? 2 : 1;
        } else if (*f == 'l') {
            size = f[1] == 'l' ? szLongLong : szLong;
            f += size == szLongLong ? 2 : 1;
        } else if (*f == 'q') {
            size = szLongLong;
            ++f;
        } else if (*f == 'L') {
            longDouble = true;
            ++f;
        } else if (*f == 'z' || *f == 'j' || *f == 't') {
            size = szSize;
            ++f;
        } else if (*f == 'I' && f[1] == '6' && f[2] == '4') {
            size = szLongLong;
            f += 3;
        } else if (*f == 'I' && f[1] == '3' && f[2] == '2') {
            f += 3;
        }
        const Ch conversion = *f;
        if (!conversion) {
            out.Append(start, static_cast<int>(f - start));
            break;
        }
        ++f;
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);
        switch (conversion) {
        case 'd':
        case 'i': {
            long long value = args.Signed(size);
            if (size == szShort)
                value = static_cast<short>(value);
            else if (size == szChar)
                value = static_cast<signed char>(value);
            AppendPrintf(out, spec + "lld", value);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            unsigned long long value = args.Unsigned(size);
            if (size == szShort)
                value = static_cast<unsigned short>(value);
            else if (size == szChar)
                value = static_cast<unsigned char>(value);
            AppendPrintf(out, spec + "ll" + static_cast<char>(conversion), value);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            AppendPrintf(out, spec + 'L' + static_cast<char>(conversion), args.Float(longDouble));
            break;
        case 'p':
            AppendPrintf(out, spec + 'p', args.Pointer());
            break;
        case 'c': {
            const Ch ch = static_cast<Ch>(args.Int());
            AppendPadded(out, &ch, 1, width, left);
            break;
        }
        case 's': {
            const Ch* text = args.Text();
            if (!text)
                text = nullText;
            int n = 0;
            while ((precision < 0 || n < precision) && text[n])
                ++n;
            AppendPadded(out, text, n, width, left);
            break;
        }
        case 'n':
            args.Pointer();
            break;
        default:
            out.Append(start, static_cast<int>(f - start));
            break;
        }
    }
}

} // namespace

template <class Ch, class D>
D CStringBase<Ch, D>::Vsprintf(const Ch* format, va_list args)
{
    D result;
    CVaListArgs<Ch> source(args);
    FormatInto(result, format, source);
    return result;
}

template <class Ch, class D>
D CStringBase<Ch, D>::FormatArgs(const Ch* format, const CFormatArg<Ch>* args, int count)
{
    D result;
    CTypedArgs<Ch> source(args, count);
    FormatInto(result, format, source);
    return result;
}

// ---------------------------------------------------------------- number texts

namespace {

// Digits of a value in a radix, "_ltoa" style: a sign only for negative
// values in radix 10; otherwise the two's complement in 32 or 64 bits.
CString IntegerText(long long value, bool fitsIn32, int radix)
{
    if (!NOBJ_PRESUME(radix >= 2 && radix <= 36))
        return CString();
    unsigned long long magnitude;
    char buffer[72];
    char* begin = buffer + 1;
    if (value < 0 && radix == 10)
        magnitude = 0ull - static_cast<unsigned long long>(value);
    else
        magnitude = fitsIn32 ? static_cast<uint32_t>(value) : static_cast<unsigned long long>(value);
    char* end = std::to_chars(begin, buffer + sizeof buffer, magnitude, radix).ptr;
    if (value < 0 && radix == 10)
        *--begin = '-';
    return CString(begin, static_cast<int>(end - begin));
}

CString UnsignedText(unsigned long long value, int radix)
{
    if (!NOBJ_PRESUME(radix >= 2 && radix <= 36))
        return CString();
    char buffer[72];
    return CString(buffer, static_cast<int>(std::to_chars(buffer, buffer + sizeof buffer, value, radix).ptr - buffer));
}

bool FitsIn32(long long value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

CUnicodeString Widen(const CString& text)
{
    CUnicodeString result;
    AppendNarrow(result, text.Ptr(), text.Length());
    return result;
}

} // namespace

CString Str(bool value)
{
    return value ? "true" : "false";
}

CString Str(int value, int radix)
{
    return IntegerText(value, true, radix);
}

CString Str(unsigned int value, int radix)
{
    return UnsignedText(value, radix);
}

CString Str(long value, int radix)
{
    return IntegerText(value, FitsIn32(value), radix);
}

CString Str(unsigned long value, int radix)
{
    return UnsignedText(value, radix);
}

CString Str(long long value, int radix)
{
    return IntegerText(value, false, radix);
}

CString Str(unsigned long long value, int radix)
{
    return UnsignedText(value, radix);
}

CString Str(double value)
{
    return CString::Sprintf("%.10g", value);
}

CUnicodeString UnicodeStr(bool value)
{
    return value ? u"true" : u"false";
}

CUnicodeString UnicodeStr(int value, int radix)
{
    return Widen(Str(value, radix));
}

CUnicodeString UnicodeStr(unsigned int value, int radix)
{
    return Widen(Str(value, radix));
}

CUnicodeString UnicodeStr(long value, int radix)
{
    return Widen(Str(value, radix));
}

CUnicodeString UnicodeStr(unsigned long value, int radix)
{
    return Widen(Str(value, radix));
}

CUnicodeString UnicodeStr(long long value, int radix)
{
    return Widen(Str(value, radix));
}

CUnicodeString UnicodeStr(unsigned long long value, int radix)
{
    return Widen(Str(value, radix));
}

// The shortest text that reads back to the same number.
CUnicodeString UnicodeStr(double value)
{
    char buffer[64];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return Widen(CString(buffer, static_cast<int>(end - buffer)));
}

template struct CBasicStringBody<char16_t>;
template struct CBasicStringBody<char>;
template class CStringBase<char16_t, CUnicodeString>;
template class CStringBase<char, CString>;

} // namespace NObj
