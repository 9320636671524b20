// Letter strings and their bodies.

#include "LetterString.h"

#include "GlyphbaseErrors.h"
#include "LetterSet.h"

#include <climits>
#include <cstring>
#include <functional>
#include <new>

using GlyphbaseTables::kLetterStringSource;

// Holds strings of short letters, ended by a 0, in reference-counted bodies that copies share
// until one of them is changed. Code that changes letters in place first calls GetBuffer, which
// returns a body of the string's own with enough room, then writes, then sets the length and the
// closing 0 where these change. Code that replaces the whole content fills a new body before
// letting the old one go. The static emptyStringBody serves strings without letters and is neither
// counted nor deleted.
#define LETSTR_CHECK(expr) GLYPHBASE_CHECK(expr, kLetterStringSource)

CLetterStringBody CLetterStringBody::emptyStringBody(1, 0, 2);

namespace {

void copyLetters(short* dst, const short* src, int n)
{
    // It is memmove because insertStr and StrDel shift letters within one buffer. With n at 0 the
    // source may be null, as in Mid.
    if (n > 0)
        std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(short));
}

} // namespace

// Bodies

CLetterStringBody& CLetterStringBody::operator=(const CLetterStringBody& other)
{
    refCount.store(other.refCount.load());
    length = other.length;
    allocatedSize = other.allocatedSize;
    return *this;
}

void CLetterStringBody::IncRef()
{
    // Relaxed order is enough: the new reference is made from one that already keeps the body
    // alive.
    if (this != &emptyStringBody)
        refCount.fetch_add(1, std::memory_order_relaxed);
}

void CLetterStringBody::DecRef()
{
    if (this == &emptyStringBody)
        return;
    // fetch_sub returns the count before the step, so 1 means the last reference. The
    // acquire-release order makes the writes of other threads to the body visible before it is
    // deleted.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        destroy();
}

void CLetterStringBody::destroy()
{
    if (!LETSTR_CHECK(this != &emptyStringBody) || !LETSTR_CHECK(refCount.load() == 0))
        return;
    delete this;
}

int64_t CLetterStringBody::AllocationFor(int n)
{
    // 2 bytes a letter plus 14, rounded up to a multiple of 16: 5 letters need 24 and get 32. The
    // 64-bit arithmetic keeps a large n from wrapping before the limit is tested.
    const int64_t size = (2 * static_cast<int64_t>(n) + 14 + 15) & ~int64_t{15};
    return size > INT32_MAX ? -1 : size;
}

CLetterStringBody* CLetterStringBody::MakeNew()
{
    return &emptyStringBody;
}

CLetterStringBody* CLetterStringBody::MakeNew(int n)
{
    if (!LETSTR_CHECK(n >= 0))
        return &emptyStringBody;
    const int64_t size = AllocationFor(n);
    if (size < 0)
        NObj::ThrowMemoryException();
    // operator new adds the size of the class to extra, so the two together give size bytes.
    const int extra = static_cast<int>(size) - static_cast<int>(sizeof(CLetterStringBody));
    // The body starts with one reference and with length n already set; the caller still has to
    // write the letters and the closing 0.
    return new (extra) CLetterStringBody(1, n, static_cast<int32_t>(size) - kHeaderSize);
}

void CLetterStringBody::SetLength(int n)
{
    // Refuses a shared body, whose length other strings rely on, and a length that leaves no room
    // for the closing 0. Writing that 0 is the caller's task.
    if (!LETSTR_CHECK(IsUnique()) || !LETSTR_CHECK(n >= 0 && 2 * static_cast<int64_t>(n) + 2 <= allocatedSize))
        return;
    length = n;
}

void* CLetterStringBody::operator new(std::size_t size, int extra)
{
    return ::operator new[](size + static_cast<std::size_t>(extra));
}

void CLetterStringBody::operator delete(void* p)
{
    ::operator delete[](p);
}

// The form that pairs with new (extra): the language calls it if the constructor throws.
void CLetterStringBody::operator delete(void* p, int)
{
    ::operator delete[](p);
}

// Construction and assignment

CLetterString::CLetterString(const CLetterString& other) noexcept : m_body(other.m_body)
{
    m_body->IncRef();
}

CLetterString::CLetterString(short letter, int count) : CLetterString()
{
    if (!LETSTR_CHECK(count >= 0) || count == 0 || !LETSTR_CHECK(letter != 0))
        return;
    m_body = CLetterStringBody::MakeNew(count);
    short* out = m_body->Body();
    for (int i = 0; i < count; ++i)
        out[i] = letter;
    out[count] = 0;
}

CLetterString::CLetterString(const short* letters) : CLetterString()
{
    if (LETSTR_CHECK(letters != nullptr))
        assignStr(letters, StrLen(letters));
}

CLetterString::CLetterString(const short* letters, int count) : CLetterString()
{
    if (!LETSTR_CHECK(count >= 0) || count == 0 || !LETSTR_CHECK(letters != nullptr))
        return;
    m_body = CLetterStringBody::MakeNew(count);
    short* out = m_body->Body();
    copyLetters(out, letters, count);
    out[count] = 0;
    // A 0 among the letters ends the string: 5, 0, 7 with count 3 gives length 1.
    int length = 0;
    while (length < count && out[length] != 0)
        ++length;
    m_body->SetLength(length);
}

CLetterString::~CLetterString()
{
    m_body->DecRef();
}

CLetterString& CLetterString::operator=(const CLetterString& other)
{
    // Taken before the old body is released, so that assigning a string to itself cannot delete
    // the body in between.
    other.m_body->IncRef();
    m_body->DecRef();
    m_body = other.m_body;
    return *this;
}

CLetterString& CLetterString::operator=(short letter)
{
    assignStr(&letter, 1);
    return *this;
}

CLetterString& CLetterString::operator=(const short* letters)
{
    if (LETSTR_CHECK(letters != nullptr))
        assignStr(letters, StrLen(letters));
    return *this;
}

bool CLetterString::inside(const short* letters) const
{
    // Compares against the whole allocation, header included. std::less orders pointers from
    // unrelated arrays too, which the plain operators do not promise.
    const auto* begin = reinterpret_cast<const char*>(m_body);
    const auto* end = begin + CLetterStringBody::kHeaderSize + m_body->AllocatedSize();
    const auto* p = reinterpret_cast<const char*>(letters);
    return std::less_equal<const char*>()(begin, p) && std::less<const char*>()(p, end);
}

// The new body is filled before the old one goes, so the letters may come
// from the old one.
void CLetterString::assignStr(const short* letters, int n)
{
    CLetterStringBody* body = &CLetterStringBody::emptyStringBody;
    if (n > 0) {
        body = CLetterStringBody::MakeNew(n);
        copyLetters(body->Body(), letters, n);
        body->Body()[n] = 0;
    }
    m_body->DecRef();
    m_body = body;
}

void CLetterString::Empty()
{
    m_body->DecRef();
    m_body = &CLetterStringBody::emptyStringBody;
}

void CLetterString::SetAt(int index, short letter)
{
    if (!LETSTR_CHECK(index >= 0 && index < Length()) || !LETSTR_CHECK(letter != 0))
        return;
    GetBuffer(Length())[index] = letter;
}

// Buffer access

short* CLetterString::GetBuffer(int n)
{
    if (!LETSTR_CHECK(n >= 0))
        return m_body->Body();
    // An own body with room for n letters and the 0 is used as it is; otherwise the letters are
    // copied, so strings sharing the old body do not see the coming writes.
    if (m_body->IsUnique() && 2 * static_cast<int64_t>(n) + 2 <= m_body->AllocatedSize())
        return m_body->Body();
    const int length = Length();
    CLetterStringBody* body = CLetterStringBody::MakeNew(n > length ? n : length);
    copyLetters(body->Body(), m_body->Body(), length + 1);
    // MakeNew has set the length to the room asked for; the string still has its old length.
    body->SetLength(length);
    m_body->DecRef();
    m_body = body;
    return body->Body();
}

short* CLetterString::GetBufferSetLength(int n)
{
    if (!LETSTR_CHECK(n >= 0))
        return m_body->Body();
    short* buffer = GetBuffer(n);
    // ReleaseBuffer does not reallocate, so buffer stays good. Letters between the old end and a
    // larger n are left for the caller to fill.
    ReleaseBuffer(n);
    return buffer;
}

void CLetterString::ReleaseBuffer(int n)
{
    if (!LETSTR_CHECK(n >= 0) || !LETSTR_CHECK(m_body->IsUnique()) ||
        !LETSTR_CHECK(2 * static_cast<int64_t>(n) + 2 <= m_body->AllocatedSize()))
        return;
    // The shared empty body only ever holds its 0.
    if (m_body == &CLetterStringBody::emptyStringBody)
        return;
    m_body->SetLength(n);
    m_body->Body()[n] = 0;
}

void CLetterString::ReleaseBuffer()
{
    // Bounds the search for the 0: with 2 bytes of room, as in the empty body, room is 1 and n
    // stays 0. Stopping at room - 1 leaves a place for the 0 that ReleaseBuffer(n) writes.
    const int room = m_body->AllocatedSize() / 2;
    int n = 0;
    while (n < room - 1 && m_body->Body()[n] != 0)
        ++n;
    ReleaseBuffer(n);
}

void CLetterString::FreeExtra()
{
    if (IsEmpty()) {
        Empty();
        return;
    }
    const int64_t fresh = CLetterStringBody::AllocationFor(Length());
    // Moves the letters when more than 16 bytes would be saved. For 3 letters a fresh body takes
    // 32 bytes: one made for 10 takes 48 and stays, one made for 20 takes 64 and is replaced.
    if (m_body->AllocatedSize() + CLetterStringBody::kHeaderSize - fresh > 16)
        assignStr(Ptr(), Length());
}

// Concatenation

void CLetterString::concatStr(const short* letters, int n)
{
    if (!LETSTR_CHECK(n >= 0) || n == 0)
        return;
    // GetBuffer may release the body these letters lie in, so they are copied out first; the copy
    // has a body of its own, and the second call takes the other path.
    if (inside(letters)) {
        const CLetterString copy(letters, n);
        concatStr(copy.Ptr(), n);
        return;
    }
    const int length = Length();
    if (!LETSTR_CHECK(static_cast<int64_t>(length) + n <= INT_MAX))
        return;
    short* buffer = GetBuffer(length + n);
    copyLetters(buffer + length, letters, n);
    m_body->SetLength(length + n);
    buffer[length + n] = 0;
}

CLetterStringBody* CLetterString::concatStr(const short* a, int na, const short* b, int nb)
{
    const int64_t total = static_cast<int64_t>(na) + nb;
    if (!LETSTR_CHECK(na >= 0 && nb >= 0 && total <= INT_MAX) || total == 0)
        return &CLetterStringBody::emptyStringBody;
    CLetterStringBody* body = CLetterStringBody::MakeNew(static_cast<int>(total));
    copyLetters(body->Body(), a, na);
    copyLetters(body->Body() + na, b, nb);
    body->Body()[total] = 0;
    return body;
}

// Taking other by value holds its body for the whole call; in s += s both share one body, and the
// test in concatStr makes the copy.
CLetterString& CLetterString::operator+=(CLetterString other)
{
    concatStr(other.Ptr(), other.Length());
    return *this;
}

CLetterString& CLetterString::operator+=(short letter)
{
    concatStr(&letter, 1);
    return *this;
}

CLetterString& CLetterString::operator+=(const short* letters)
{
    if (LETSTR_CHECK(letters != nullptr))
        concatStr(letters, StrLen(letters));
    return *this;
}

CLetterString operator+(const CLetterString& a, const CLetterString& b)
{
    return CLetterString(CLetterString::concatStr(a.Ptr(), a.Length(), b.Ptr(), b.Length()));
}

CLetterString operator+(const CLetterString& a, short letter)
{
    return CLetterString(CLetterString::concatStr(a.Ptr(), a.Length(), &letter, 1));
}

CLetterString operator+(short letter, const CLetterString& a)
{
    return CLetterString(CLetterString::concatStr(&letter, 1, a.Ptr(), a.Length()));
}

CLetterString operator+(const CLetterString& a, const short* letters)
{
    if (!LETSTR_CHECK(letters != nullptr))
        return a;
    return CLetterString(CLetterString::concatStr(a.Ptr(), a.Length(), letters, CLetterString::StrLen(letters)));
}

CLetterString operator+(const short* letters, const CLetterString& a)
{
    if (!LETSTR_CHECK(letters != nullptr))
        return a;
    return CLetterString(CLetterString::concatStr(letters, CLetterString::StrLen(letters), a.Ptr(), a.Length()));
}

// Insertion and deletion

void CLetterString::insertStr(const short* letters, int n, int pos)
{
    if (!LETSTR_CHECK(pos >= 0 && pos <= Length()) || !LETSTR_CHECK(n >= 0) || n == 0)
        return;
    if (inside(letters)) {
        const CLetterString copy(letters, n);
        insertStr(copy.Ptr(), n, pos);
        return;
    }
    const int length = Length();
    if (!LETSTR_CHECK(static_cast<int64_t>(length) + n <= INT_MAX))
        return;
    short* buffer = GetBuffer(length + n);
    // The tail moves first, or the new letters would overwrite it. With length 5, n 2 and pos 1,
    // letters 1 to 4 go to 3 to 6, the new ones to 1 and 2, and the 0 to 7.
    copyLetters(buffer + pos + n, buffer + pos, length - pos);
    copyLetters(buffer + pos, letters, n);
    m_body->SetLength(length + n);
    buffer[length + n] = 0;
}

void CLetterString::StrIns(CLetterString s, int pos)
{
    insertStr(s.Ptr(), s.Length(), pos);
}

void CLetterString::StrIns(const short* letters, int pos)
{
    if (LETSTR_CHECK(letters != nullptr))
        insertStr(letters, StrLen(letters), pos);
}

void CLetterString::CharIns(short letter, int pos)
{
    insertStr(&letter, 1, pos);
}

void CLetterString::StrDel(int pos, int count)
{
    const int length = Length();
    if (!LETSTR_CHECK(pos >= 0 && pos <= length) || !LETSTR_CHECK(count >= 0 && count <= length - pos) || count == 0)
        return;
    short* buffer = GetBuffer(length);
    // The extra 1 takes the closing 0 along: with length 6, pos 1 and count 2, four values move,
    // three letters and the 0.
    copyLetters(buffer + pos, buffer + pos + count, length - pos - count + 1);
    m_body->SetLength(length - count);
}

void CLetterString::StrDel(int pos)
{
    const int length = Length();
    if (pos == length || !LETSTR_CHECK(pos >= 0 && pos < length))
        return;
    short* buffer = GetBuffer(length);
    m_body->SetLength(pos);
    buffer[pos] = 0;
}

void CLetterString::MakeReverse()
{
    const int length = Length();
    if (length == 0)
        return;
    // GetBuffer is needed though the length stays: a shared body must not be turned round for the
    // other strings.
    short* buffer = GetBuffer(length);
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        const short t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
}

// Parts of a string

CLetterString CLetterString::Mid(int start, int count) const
{
    if (!LETSTR_CHECK(start >= 0 && start <= Length()) || !LETSTR_CHECK(count >= 0 && count <= Length() - start) ||
        count == 0)
        return CLetterString();
    return CLetterString(concatStr(Ptr() + start, count, nullptr, 0));
}

CLetterString CLetterString::Mid(int start) const
{
    return Mid(start, Length() - start);
}

CLetterString CLetterString::Left(int n) const
{
    return Mid(0, n);
}

CLetterString CLetterString::Right(int n) const
{
    // An n above the length gives a negative start, which Mid refuses with an empty string.
    return Mid(Length() - n, n);
}

CLetterString CLetterString::SpanIncluding(const CLetterSet& set, int start) const
{
    return Mid(start, Strspn(set, start));
}

CLetterString CLetterString::SpanExcluding(const CLetterSet& set, int start) const
{
    return Mid(start, Strcspn(set, start));
}

// Search

int CLetterString::CharPos(short letter, int start) const
{
    if (!LETSTR_CHECK(start >= 0 && start <= Length()))
        return -1;
    const short* letters = Ptr();
    for (int i = start;; ++i) {
        // The letter is compared before the end is tested, so a search for 0 finds the closing 0
        // and returns its index.
        if (letters[i] == letter)
            return i;
        if (letters[i] == 0)
            return -1;
    }
}

int CLetterString::Find(short letter) const
{
    return CharPos(letter, 0);
}

int CLetterString::Find(const short* letters) const
{
    if (!LETSTR_CHECK(letters != nullptr))
        return -1;
    const int m = StrLen(letters);
    const short* own = Ptr();
    for (int pos = 0; pos + m <= Length(); ++pos)
        if (std::memcmp(own + pos, letters, static_cast<std::size_t>(m) * sizeof(short)) == 0)
            return pos;
    return -1;
}

int CLetterString::ReverseFind(short letter) const
{
    const short* letters = Ptr();
    // Starts before the closing 0, so a search for 0 does not find it, unlike in CharPos.
    for (int i = Length() - 1; i >= 0; --i)
        if (letters[i] == letter)
            return i;
    return -1;
}

int CLetterString::FindOneOf(const CLetterSet& set) const
{
    const short* letters = Ptr();
    for (int i = 0; i < Length(); ++i)
        if (set.Has(letters[i]))
            return i;
    return -1;
}

int CLetterString::span(const CLetterSet& set, int start, bool members) const
{
    if (!LETSTR_CHECK(start >= 0 && start < Length()))
        return 0;
    const short* letters = Ptr();
    int i = start;
    while (i < Length() && set.Has(letters[i]) == members)
        ++i;
    return i - start;
}

int CLetterString::Strspn(const CLetterSet& set, int start) const
{
    return span(set, start, true);
}

int CLetterString::Strcspn(const CLetterSet& set, int start) const
{
    return span(set, start, false);
}

int CLetterString::CommonPref(const short* letters) const
{
    if (!LETSTR_CHECK(letters != nullptr))
        return 0;
    const short* own = Ptr();
    int i = 0;
    // A shorter array ends the loop too, since its 0 differs from the own letter, which is not 0
    // here.
    while (own[i] != 0 && own[i] == letters[i])
        ++i;
    return i;
}

int CLetterString::CommonPref(const CLetterString& other) const
{
    return CommonPref(other.Ptr());
}

// Letter arrays

int CLetterString::StrLen(const short* s)
{
    int n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

const short* CLetterString::StrChr(const short* s, short letter)
{
    for (;; ++s) {
        if (*s == letter)
            return s;
        if (*s == 0)
            return nullptr;
    }
}

const short* CLetterString::StrRChr(const short* s, short letter)
{
    const short* found = nullptr;
    for (;; ++s) {
        // Compared before the end is tested, so asking for 0 gives the closing 0.
        if (*s == letter)
            found = s;
        if (*s == 0)
            return found;
    }
}

short* CLetterString::StrCpy(short* dst, const short* src)
{
    int i = 0;
    do
        dst[i] = src[i];
    while (src[i++] != 0);
    return dst;
}

short* CLetterString::StrNCpy(short* dst, const short* src, int n)
{
    int i = 0;
    for (; i < n && src[i] != 0; ++i)
        dst[i] = src[i];
    // Fills up to n with 0. When src has n letters or more, nothing is left to fill and dst gets
    // no closing 0.
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

int CLetterString::StrCmp(const short* a, const short* b)
{
    int i = 0;
    while (a[i] == b[i] && a[i] != 0)
        ++i;
    // The shorts are subtracted as int, so the difference cannot overflow. The order is that of
    // the letter codes, not of the names.
    return a[i] - b[i];
}

int CLetterString::StrNCmp(const short* a, const short* b, int n)
{
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] - b[i];
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

int CLetterString::Compare(const CLetterString* a, const CLetterString* b)
{
    return StrCmp(a->Ptr(), b->Ptr());
}
