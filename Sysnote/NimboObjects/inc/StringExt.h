// The library's 8-bit string: text in the ANSI code page, one pointer to a
// shared, reference-counted body, copied on write.
#pragma once

#include "rational.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace Mfc {
class CArchive;
class CDumpContext;
} // namespace Mfc

namespace NimboObjects {

using HINSTANCE = void*;

class CUnicodeString;

// A 12-byte header followed by the text. Bodies of up to 512 bytes in all
// come from the string pools of their class, so their capacity is the
// pool's size less 12 (20, 52, 116, 244 or 500); larger ones are the total
// rounded up to 16, less 12. One static body stands for every empty string.
template <class Char>
struct TStringBody {
    std::atomic<std::int32_t> refs;
    std::int32_t length;   // characters (bytes or UTF-16 units), terminator not counted
    std::int32_t capacity; // bytes for text and terminator
    Char* Text() { return reinterpret_cast<Char*>(reinterpret_cast<char*>(this) + 12); }
    const Char* Text() const { return reinterpret_cast<const Char*>(reinterpret_cast<const char*>(this) + 12); }
};
using CStringExtBody = TStringBody<char>;
using CUnicodeStringBody = TStringBody<char16_t>;
static_assert(sizeof(CStringExtBody) == 12);

class CStringExt {
public:
    CStringExt();
    CStringExt(const char* text);
    // At most n bytes, ending early at a zero byte.
    CStringExt(const char* text, int n);
    CStringExt(char ch, int n);
    // The window library's 8-bit string.
    explicit CStringExt(std::string_view text);
    // UTF-16 into the ANSI code page; what the page lacks becomes "?".
    CStringExt(const char16_t* text);
    CStringExt(const char16_t* text, int n);
    CStringExt(const CStringExt& other);
    CStringExt& operator=(const CStringExt& other);
    CStringExt& operator=(const char* text);
    ~CStringExt();

    int GetLength() const { return m_body->length; }
    bool IsEmpty() const { return m_body->length == 0; }
    const char* Ptr() const { return m_body->Text(); }
    operator const char*() const { return m_body->Text(); }
    std::string_view View() const { return {m_body->Text(), static_cast<std::size_t>(m_body->length)}; }
    char GetAt(int i) const { return m_body->Text()[i]; }
    char operator[](int i) const { return m_body->Text()[i]; }
    // Bytes for text and terminator; the body itself, to see what is shared.
    int Capacity() const { return m_body->capacity; }
    const CStringExtBody* Body() const { return m_body; }

    // Strict: a byte that is no character of the ANSI code page empties it.
    CUnicodeString UnicodeStr() const;
    // For texts shown or reported: U+FFFD for each byte that is no character.
    CUnicodeString UnicodeStrLenient() const;

    char* GetBuffer(int n);
    void ReleaseBuffer(int n = -1);
    char* GetBufferSetLength(int n);
    void Reserve(int n);
    void FreeExtra();
    void Empty();

    void SetAt(int i, char ch);
    void StrDel(int n); // keeps the first n bytes
    void Delete(int i, int count);
    void Insert(int i, const char* text, int n);
    void Replace(int i, int count, const char* text, int n);
    void Append(const char* text, int n);
    CStringExt& operator+=(const CStringExt& other);
    CStringExt& operator+=(const char* text);
    CStringExt& operator+=(char ch);
    friend CStringExt operator+(const CStringExt& a, const CStringExt& b);
    friend CStringExt operator+(const CStringExt& a, const char* b);
    friend CStringExt operator+(const char* a, const CStringExt& b);
    friend CStringExt operator+(const CStringExt& a, char b);

    // Case through Unicode, character by character in the ANSI code page.
    void MakeUpper();
    void MakeLower();
    void MakeReverse(); // bytes, not characters
    // The OEM code page is the ANSI one here: both leave the text alone.
    void AnsiToOem() {}
    void OemToAnsi() {}
    void TrimLeft();
    void TrimRight();
    void Trim();

    CStringExt Left(int n) const;
    CStringExt Right(int n) const;
    CStringExt Mid(int i) const;
    CStringExt Mid(int i, int n) const;
    CStringExt SpanExcluding(const char* set, int from = 0) const;
    int Find(char ch, int from = 0) const;
    int ReverseFind(char ch) const;
    int CommonPref(const char* text, int from = 0) const;
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int CompareSubstr(int i, const char* text, int n) const;
    int CompareSubstrNoCase(int i, const char* text, int n) const;

    static CStringExt Str(int value, int radix = 10);
    static CStringExt Str(long value, int radix = 10);
    static CStringExt Str(unsigned int value, int radix = 10);
    static CStringExt Str(unsigned long value, int radix = 10);
    static CStringExt Str(double value);
    static CStringExt Str(const rational& value);

    // True only when the whole text, blanks around allowed, is one number;
    // the target gets what the conversion gave in any case.
    bool Value(int& value, int radix = 10) const;
    bool Value(unsigned int& value, int radix = 10) const;
    bool Value(unsigned long& value, int radix = 10) const;
    bool Value(double& value) const;
    bool Value(rational& value) const;

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static CStringExt FormatStr(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // "%" and a digit d become parameter d, or nothing when there is no such one.
    CStringExt SubstParam(const CStringExt& p0) const;
    CStringExt SubstParam(const CStringExt& p0, const CStringExt& p1) const;
    CStringExt SubstParam(const CStringExt& p0, const CStringExt& p1, const CStringExt& p2) const;
    CStringExt SubstParam(const CStringExt& p0, const CStringExt& p1, const CStringExt& p2, const CStringExt& p3) const;

    // A string resource of a module (null is an internal error), or of the
    // first resource module that has it. False, and empty, when none has.
    bool LoadString(HINSTANCE module, unsigned int id);
    bool LoadString(unsigned int id);

    friend bool operator==(const CStringExt& a, const CStringExt& b) { return a.View() == b.View(); }
    friend bool operator==(const CStringExt& a, const char* b) { return a.View() == std::string_view(b); }

    // The capacity a new body for n bytes gets.
    static int CapacityFor(int n);

private:
    explicit CStringExt(CStringExtBody* body) : m_body(body) {}
    CStringExt substParam(const CStringExt* const* params, int count) const;

    CStringExtBody* m_body;
};

// The length-prefixed binary form: one byte up to 254, else 255 and four
// bytes little-endian; then the bytes.
Mfc::CArchive& operator<<(Mfc::CArchive& archive, const CStringExt& text);
Mfc::CArchive& operator>>(Mfc::CArchive& archive, CStringExt& text);
Mfc::CDumpContext& operator<<(Mfc::CDumpContext& dump, const CStringExt& text);

// h = h * 33 + c over the bytes, each taken as a signed char.
std::uint32_t HashKey(const char* text);
// Sort callbacks over two string pointers.
int CompareStrings(const CStringExt* a, const CStringExt* b);
int CompareStringsNoCase(const CStringExt* a, const CStringExt* b);

} // namespace NimboObjects
