/*
 * Implements an 8-bit string as a pointer to a counted body that copies share, with
 * TStringCore<char> doing the work on the bodies. Edits go through GetBuffer or Assign, which
 * leave a shared body alone and write to a private one, so a change never shows in another string.
 * Code that fills a buffer itself must call ReleaseBuffer afterwards to set the length and the
 * terminator. Case changes, comparison without case and UTF-16 conversion use the ANSI code page,
 * while searching and cutting count bytes. Resource texts come from the registered modules.
 */
#include "StringExt.h"

#include "Errors.h"
#include "Mbcs.h"
#include "NumberText.h"
#include "ResourceModules.h"
#include "StringCore.h"
#include "UnicodeString.h"

#include "MfcCore/Archive.h"
#include "MfcCore/Dump.h"
#include "Unicode/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace NimboObjects {

namespace {

using Core = TStringCore<char>;

// Null counts as an empty text, so the constructor, assignment and += for plain pointers accept
// it.
int Length(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// The six blanks of the library's white-space set.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

CStringExt FromBytes(const std::string& bytes)
{
    return CStringExt(bytes.data(), static_cast<int>(bytes.size()));
}

std::string AnsiOf(std::u16string_view wide)
{
    std::string text = Unicode::FromUtf16(wide, Unicode::AnsiCodePage());
    // The result is cut at its first zero character; without one, find gives npos and the whole
    // text is kept.
    return text.substr(0, text.find('\0'));
}

} // namespace

CStringExt::CStringExt() : m_body(Core::Empty()) {}

CStringExt::CStringExt(const char* text) : m_body(Core::Copy(text, Length(text))) {}

// Stops at a zero or after n characters, whichever comes first, so text needs no terminator when
// it holds n characters. A negative n gives an empty string.
CStringExt::CStringExt(const char* text, int n) : m_body(nullptr)
{
    int length = 0;
    while (length < n && text[length] != 0)
        ++length;
    m_body = Core::Copy(text, length);
}

CStringExt::CStringExt(char ch, int n) : m_body(Core::Empty())
{
    if (n > 0) {
        std::fill_n(GetBuffer(n), n, ch);
        ReleaseBuffer(n);
    }
}

// Copies the whole view, zero characters included, unlike the form with a pointer and a length.
CStringExt::CStringExt(std::string_view text) : m_body(Core::Copy(text.data(), static_cast<int>(text.size()))) {}

CStringExt::CStringExt(const char16_t* text) : CStringExt(text, text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0)
{
}

// A UTF-8 page takes up to three bytes a unit, so the text is converted
// whole rather than into a body of two bytes a unit.
CStringExt::CStringExt(const char16_t* text, int n) : m_body(nullptr)
{
    int length = 0;
    while (text && length < n && text[length] != 0)
        ++length;
    const std::string bytes = AnsiOf(std::u16string_view(text ? text : u"", static_cast<std::size_t>(length)));
    m_body = Core::Copy(bytes.data(), static_cast<int>(bytes.size()));
}

// Copying just raises the count; the text is duplicated later, when one of the strings is written
// to.
CStringExt::CStringExt(const CStringExt& other) : m_body(other.m_body)
{
    Core::Retain(m_body);
}

CStringExt& CStringExt::operator=(const CStringExt& other)
{
    // Retain comes before Release: on self-assignment with a count of 1, the other order would
    // free the body that is about to be kept.
    Core::Retain(other.m_body);
    Core::Release(m_body);
    m_body = other.m_body;
    return *this;
}

// Text may lie inside this very string: Assign moves it with memmove in place, or copies it before
// the old body is released.
CStringExt& CStringExt::operator=(const char* text)
{
    Core::Assign(m_body, text, Length(text));
    return *this;
}

CStringExt::~CStringExt()
{
    Core::Release(m_body);
}

int CStringExt::CapacityFor(int n)
{
    return Core::CapacityFor(n);
}

CUnicodeString CStringExt::UnicodeStr() const
{
    return CUnicodeString(Ptr(), GetLength());
}

CUnicodeString CStringExt::UnicodeStrLenient() const
{
    return CUnicodeString(std::u16string_view(Unicode::ToUtf16(View(), Unicode::AnsiCodePage())));
}

// The pointer is good until the next change of the string, and the length stays as it was until
// ReleaseBuffer. Large bodies grow with room to spare: at a capacity of 1000 bytes, a request for
// 1010 characters becomes one for 1200.
char* CStringExt::GetBuffer(int n)
{
    return Core::GetBuffer(m_body, n);
}

void CStringExt::ReleaseBuffer(int n)
{
    // A negative n means that the length is found by strlen, so the caller must have written a
    // terminating zero.
    Core::ReleaseBuffer(m_body, n < 0 ? static_cast<int>(std::strlen(m_body->Text())) : n);
}

// The length is fixed at n before the text is written, so the caller must then fill all n
// characters.
char* CStringExt::GetBufferSetLength(int n)
{
    char* p = GetBuffer(n);
    ReleaseBuffer(n);
    return p;
}

void CStringExt::Reserve(int n)
{
    Core::Reserve(m_body, n);
}

// A body is replaced by a tight copy if that saves more than 16 bytes; an empty string gives its
// buffer up for the common empty body.
void CStringExt::FreeExtra()
{
    Core::FreeExtra(m_body);
}

void CStringExt::Empty()
{
    Core::Release(m_body);
    m_body = Core::Empty();
}

void CStringExt::SetAt(int i, char ch)
{
    // GetBuffer at the present length makes the body private without changing the length. The
    // index must be below the length, as position GetLength() holds the terminator.
    GetBuffer(GetLength())[i] = ch;
}

// Cuts the text to n characters; with n at or beyond the end nothing happens.
void CStringExt::StrDel(int n)
{
    if (n < GetLength())
        Delete(n, GetLength() - n);
}

// The range must lie within the text, since Core::Replace takes the tail to move as length - i -
// count. A count of zero or less returns early and leaves a shared body shared.
void CStringExt::Delete(int i, int count)
{
    if (count > 0)
        Core::Replace(m_body, i, count, nullptr, 0);
}

void CStringExt::Insert(int i, const char* text, int n)
{
    Core::Replace(m_body, i, 0, text, n);
}

void CStringExt::Replace(int i, int count, const char* text, int n)
{
    Core::Replace(m_body, i, count, text, n);
}

void CStringExt::Append(const char* text, int n)
{
    Core::Replace(m_body, GetLength(), 0, text, n);
}

CStringExt& CStringExt::operator+=(const CStringExt& other)
{
    const CStringExt held(other); // appending a string to itself
    Append(held.Ptr(), held.GetLength());
    return *this;
}

CStringExt& CStringExt::operator+=(const char* text)
{
    Append(text, Length(text));
    return *this;
}

CStringExt& CStringExt::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

CStringExt operator+(const CStringExt& a, const CStringExt& b)
{
    // The body is allocated once for both parts, where a copy followed by Append could allocate
    // twice.
    return CStringExt(Core::Concat(a.Ptr(), a.GetLength(), b.Ptr(), b.GetLength()));
}

CStringExt operator+(const CStringExt& a, const char* b)
{
    return CStringExt(Core::Concat(a.Ptr(), a.GetLength(), b, Length(b)));
}

CStringExt operator+(const char* a, const CStringExt& b)
{
    return CStringExt(Core::Concat(a, Length(a), b.Ptr(), b.GetLength()));
}

CStringExt operator+(const CStringExt& a, char b)
{
    return CStringExt(Core::Concat(a.Ptr(), a.GetLength(), &b, 1));
}

void CStringExt::MakeUpper()
{
    const std::string changed = Unicode::ChangeCase(View(), Unicode::AnsiCodePage(), true);
    // An unchanged text keeps its body, shared or not. Otherwise Assign takes the new length from
    // the converted text, which need not match the old one.
    if (changed != View())
        Core::Assign(m_body, changed.data(), static_cast<int>(changed.size()));
}

void CStringExt::MakeLower()
{
    const std::string changed = Unicode::ChangeCase(View(), Unicode::AnsiCodePage(), false);
    if (changed != View())
        Core::Assign(m_body, changed.data(), static_cast<int>(changed.size()));
}

void CStringExt::MakeReverse()
{
    // The buffer is asked for at the present length, so length and terminator stay in place and no
    // ReleaseBuffer is needed.
    char* p = GetBuffer(GetLength());
    std::reverse(p, p + GetLength());
}

// Counts the blanks first and removes them in one move. Without any, Delete gets a count of 0 and
// the body is not touched.
void CStringExt::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && IsBlank(GetAt(n)))
        ++n;
    Delete(0, n);
}

void CStringExt::TrimRight()
{
    int n = GetLength();
    while (n > 0 && IsBlank(GetAt(n - 1)))
        --n;
    StrDel(n);
}

void CStringExt::Trim()
{
    TrimLeft();
    TrimRight();
}

// Substring clamps the count, so Left(10) of "abc" is "abc" and a negative n gives an empty
// string.
CStringExt CStringExt::Left(int n) const
{
    return CStringExt(Core::Substring(m_body, 0, n));
}

CStringExt CStringExt::Right(int n) const
{
    // The start is counted back from the end: Right(2) of "abcde" starts at 3. Clamping n makes an
    // n beyond the length start at 0.
    return CStringExt(Core::Substring(m_body, GetLength() - std::clamp(n, 0, GetLength()), n));
}

// With i past the end the count turns negative and is clamped to 0, so the result is empty.
CStringExt CStringExt::Mid(int i) const
{
    return CStringExt(Core::Substring(m_body, i, GetLength() - i));
}

CStringExt CStringExt::Mid(int i, int n) const
{
    // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "abcde" is "abc".
    return CStringExt(Core::Substring(m_body, i, n));
}

CStringExt CStringExt::SpanExcluding(const char* set, int from) const
{
    return MbcsSpanExcluding(*this, set, from);
}

int CStringExt::Find(char ch, int from) const
{
    // A negative start is treated as 0, and one past the end finds nothing.
    for (int i = std::max(from, 0); i < GetLength(); ++i)
        if (GetAt(i) == ch)
            return i;
    return -1;
}

int CStringExt::ReverseFind(char ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (GetAt(i) == ch)
            return i;
    return -1;
}

// Counts the equal characters from position from onwards: "abcX" against "abcd" gives 3. The loop
// stops at either terminator, so from may be at most the length.
int CStringExt::CommonPref(const char* text, int from) const
{
    const char* p = Ptr() + from;
    int n = 0;
    while (p[n] && text[n] && p[n] == text[n])
        ++n;
    return n;
}

int CStringExt::Compare(const char* text) const
{
    return std::strcmp(Ptr(), text);
}

int CStringExt::CompareNoCase(const char* text) const
{
    return Unicode::CompareNoCase(View(), text, Unicode::AnsiCodePage());
}

// The start is not checked, so i must lie within the text or at its end.
int CStringExt::CompareSubstr(int i, const char* text, int n) const
{
    return std::strncmp(Ptr() + i, text, static_cast<std::size_t>(n));
}

int CStringExt::CompareSubstrNoCase(int i, const char* text, int n) const
{
    // string_view's substr throws for a start past the end, so i is limited to the size first; the
    // rest is then empty.
    const std::string_view rest = View().substr(std::min<std::size_t>(static_cast<std::size_t>(i), View().size()));
    const std::string_view other(text);
    return Unicode::CompareNoCase(rest.substr(0, static_cast<std::size_t>(n)), other.substr(0, static_cast<std::size_t>(n)),
                                  Unicode::AnsiCodePage());
}

// ---- numbers

CStringExt CStringExt::Str(int value, int radix)
{
    return FromBytes(IntegerText(value, radix, 32));
}

CStringExt CStringExt::Str(long value, int radix)
{
    return FromBytes(IntegerText(value, radix, 64));
}

CStringExt CStringExt::Str(unsigned int value, int radix)
{
    return FromBytes(UnsignedText(value, radix));
}

CStringExt CStringExt::Str(unsigned long value, int radix)
{
    return FromBytes(UnsignedText(value, radix));
}

CStringExt CStringExt::Str(double value)
{
    return FromBytes(DoubleText(value));
}

CStringExt CStringExt::Str(const rational& value)
{
    // A denominator of 1 is left out: 3/1 is written "3" and 3/4 as "3/4", and Value for a
    // rational reads both forms.
    if (value.Denominator() == 1)
        return Str(value.Numerator());
    return Str(value.Numerator()) + "/" + Str(value.Denominator());
}

bool CStringExt::Value(int& value, int radix) const
{
    return WholeInt(Ptr(), GetLength(), IsBlank, radix, value);
}

bool CStringExt::Value(unsigned int& value, int radix) const
{
    return WholeUnsigned(Ptr(), GetLength(), IsBlank, radix, value);
}

// The number is read as an unsigned int, so it has that type's range. The result is assigned even
// on failure, so the return value must be tested.
bool CStringExt::Value(unsigned long& value, int radix) const
{
    unsigned int v = 0;
    const bool ok = Value(v, radix);
    value = v;
    return ok;
}

bool CStringExt::Value(double& value) const
{
    return WholeDouble(Ptr(), GetLength(), IsBlank, value);
}

bool CStringExt::Value(rational& value) const
{
    return ParseRational(*this, Find('/'), value);
}

// ---- formatting and messages

void CStringExt::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is built apart before this string changes, so the arguments may point into this
    // string.
    const std::string text = FormatV(format, args);
    va_end(args);
    Core::Assign(m_body, text.data(), static_cast<int>(text.size()));
}

CStringExt CStringExt::FormatStr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    return FromBytes(text);
}

// The result starts as a sharer of this body, and the first replacement gives it one of its own,
// so this string stays as it was and may itself be a parameter.
CStringExt CStringExt::substParam(const CStringExt* const* params, int count) const
{
    // Four places are enough because the widest SubstParam overload passes four parameters; a
    // fifth needs a larger array.
    CStringExtBody* bodies[4];
    for (int i = 0; i < count; ++i)
        bodies[i] = params[i]->m_body;
    CStringExt result(*this);
    const unsigned int page = Unicode::AnsiCodePage();
    // Steps over whole characters of the code page, so the later bytes of a multi-byte character
    // are not tested for "%".
    Core::SubstParam(result.m_body, bodies, count, [page](const CStringExtBody* body, int i) {
        return i + static_cast<int>(Unicode::CharLength(std::string_view(body->Text(), static_cast<std::size_t>(body->length)),
                                                        static_cast<std::size_t>(i), page));
    });
    return result;
}

CStringExt CStringExt::SubstParam(const CStringExt& p0) const
{
    const CStringExt* params[] = {&p0};
    return substParam(params, 1);
}

// With "%0 of %1" and the parameters "%1" and "9" the result is "%1 of 9": the search goes on
// after the inserted text. A "%2" would be removed, as there is no such parameter.
CStringExt CStringExt::SubstParam(const CStringExt& p0, const CStringExt& p1) const
{
    const CStringExt* params[] = {&p0, &p1};
    return substParam(params, 2);
}

CStringExt CStringExt::SubstParam(const CStringExt& p0, const CStringExt& p1, const CStringExt& p2) const
{
    const CStringExt* params[] = {&p0, &p1, &p2};
    return substParam(params, 3);
}

CStringExt CStringExt::SubstParam(const CStringExt& p0, const CStringExt& p1, const CStringExt& p2,
                                  const CStringExt& p3) const
{
    const CStringExt* params[] = {&p0, &p1, &p2, &p3};
    return substParam(params, 4);
}

// The module's text comes as UTF-16; it is asked for with a growing limit,
// as the 8-bit resource call of the window system is.
bool CStringExt::LoadString(HINSTANCE module, unsigned int id)
{
    if (!NIMBO_ASSERT(module)) {
        Empty();
        return false;
    }
    std::u16string_view wide;
    const std::string text = ModuleString(module, id, wide) ? AnsiOf(wide) : std::string();
    int m = 127;
    int got = 0;
    for (;;) {
        // A result of exactly m - 1 characters may have been cut, so the limit doubles until the
        // text is shorter. For 300 characters the rounds take 126, then 253, then all 300 under a
        // limit of 508.
        got = std::min(static_cast<int>(text.size()), m - 1);
        if (got < m - 1)
            break;
        m *= 2;
    }
    Core::Assign(m_body, text.data(), got);
    // An empty resource and a missing one look alike: the string is empty and the result false.
    return got > 0;
}

// Uses the first registered module with a non-empty string of this id. Without one the string is
// emptied, so no earlier text is left behind.
bool CStringExt::LoadString(unsigned int id)
{
    if (HINSTANCE module = FindResourceHandle(id, RT_STRING))
        return LoadString(module, id);
    Empty();
    return false;
}

// ---- binary form, dump, hash and sorting

Mfc::CArchive& operator<<(Mfc::CArchive& archive, const CStringExt& text)
{
    // The length is written ahead of the bytes and no terminator follows, so the reader must take
    // the length first.
    WriteTextLength(archive, text.GetLength());
    archive.Write(text.Ptr(), static_cast<unsigned int>(text.GetLength()));
    return archive;
}

Mfc::CArchive& operator>>(Mfc::CArchive& archive, CStringExt& text)
{
    text.Empty();
    const std::uint32_t length = ReadTextLength(archive, 0x7FFFFFF0u);
    if (length == 0)
        return archive;
    char* p = text.GetBuffer(static_cast<int>(length));
    if (archive.Read(p, length) < length) {
        // Until ReleaseBuffer the length does not match the buffer, so on a short read the string
        // is emptied before the exception leaves.
        text.Empty();
        ThrowArchiveEnd(archive);
    }
    text.ReleaseBuffer(static_cast<int>(length));
    return archive;
}

Mfc::CDumpContext& operator<<(Mfc::CDumpContext& dump, const CStringExt& text)
{
    return dump << text.View();
}

std::uint32_t HashKey(const char* text)
{
    std::uint32_t h = 0;
    // Each byte is taken as signed whatever the platform's char is, so the hash is the same
    // everywhere: byte 0xE9 adds -23. "ab" gives 97 * 33 + 98 = 3299, and larger sums wrap at 32
    // bits.
    for (const char* p = text; *p; ++p)
        h = h * 33 + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    return h;
}

int CompareStrings(const CStringExt* a, const CStringExt* b)
{
    return std::strcmp(a->Ptr(), b->Ptr());
}

// Orders without regard to case, so strings equal here can still have different HashKey values.
int CompareStringsNoCase(const CStringExt* a, const CStringExt* b)
{
    return a->CompareNoCase(b->Ptr());
}

} // namespace NimboObjects
