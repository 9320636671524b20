// The library's UTF-16 string: the twin of CStringExt with 16-bit units,
// the same 12-byte body header and sharing, and pools of its own.
#pragma once

#include "StringExt.h"

#include <string_view>

namespace NimboObjects {

class CUnicodeString {
public:
    CUnicodeString();
    CUnicodeString(const CUnicodeString& other);
    CUnicodeString(const char16_t* text);
    // At most n units, ending early at a zero unit.
    CUnicodeString(const char16_t* text, int n);
    CUnicodeString(char16_t unit, int repeat);
    // 8-bit text of the ANSI code page; a byte that is no character of the
    // page empties the whole text.
    CUnicodeString(const char* text);
    CUnicodeString(const char* text, int n);
    explicit CUnicodeString(std::u16string_view text);
    ~CUnicodeString();
    CUnicodeString& operator=(const CUnicodeString& other);

    int GetLength() const { return m_body->length; }
    bool IsEmpty() const { return m_body->length == 0; }
    const char16_t* Ptr() const { return m_body->Text(); }
    operator const char16_t*() const { return m_body->Text(); }
    std::u16string_view View() const { return {m_body->Text(), static_cast<std::size_t>(m_body->length)}; }
    char16_t operator[](int i) const { return m_body->Text()[i]; }
    int Capacity() const { return m_body->capacity; }
    const CUnicodeStringBody* Body() const { return m_body; }

    char16_t* GetBuffer(int n);
    void ReleaseBuffer(int n = -1);
    char16_t* GetBufferSetLength(int n);
    void Reserve(int n);
    void FreeExtra();
    void Empty();

    void SetAt(int i, char16_t unit);
    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    CUnicodeString Left(int n) const;
    CUnicodeString Mid(int start) const;
    CUnicodeString Mid(int start, int count) const;
    void StrDel(int index, int count);
    void StrDel(int index);
    void Insert(int index, const char16_t* text, int n);
    void Replace(int index, int count, const char16_t* text, int n);
    int CharPos(char16_t unit, int start = 0) const;
    int ReverseFind(char16_t unit) const;
    int CommonPrefixLength(const char16_t* text, int index) const;
    static int Cmp(const CUnicodeString* a, const CUnicodeString* b);
    static int CmpNoCase(const CUnicodeString* a, const CUnicodeString* b);
    int Compare(const char16_t* text) const;
    int CompareNoCase(const char16_t* text) const;
    int CompareSubstr(int index, const char16_t* text, int n) const;
    int CompareSubstrNoCase(int index, const char16_t* text, int n) const;
    void TrimLeft();
    void TrimRight();
    void Trim();

    void Append(const CUnicodeString& other);
    CUnicodeString& operator+=(const CUnicodeString& other);
    CUnicodeString& operator+=(const char16_t* text);
    CUnicodeString& operator+=(char16_t unit);
    friend CUnicodeString operator+(const CUnicodeString& a, const CUnicodeString& b);
    friend CUnicodeString operator+(const CUnicodeString& a, const char16_t* b);
    friend CUnicodeString operator+(const char16_t* a, const CUnicodeString& b);

    CUnicodeString SubstParam(const CUnicodeString& p0) const;
    CUnicodeString SubstParam(const CUnicodeString& p0, const CUnicodeString& p1) const;
    CUnicodeString SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2) const;
    CUnicodeString SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2,
                              const CUnicodeString& p3) const;

    // printf formatting with UTF-16 texts: %s takes a const char16_t*, %hs
    // a const char*, %c a char16_t; numbers as printf has them.
    void Format(const char16_t* format, ...);
    static CUnicodeString Sprintf(const char16_t* format, ...);

    bool LoadString(HINSTANCE module, unsigned int id);
    bool LoadString(unsigned int id);

    static CUnicodeString UnicodeStr(unsigned int value, int radix = 10);
    static CUnicodeString UnicodeStr(unsigned long value, int radix = 10);
    static CUnicodeString UnicodeStr(long value, int radix = 10);
    static CUnicodeString UnicodeStr(double value);
    static CUnicodeString UnicodeStr(const rational& value);

    bool Value(int& value, int radix = 10) const;
    bool Value(unsigned int& value, int radix = 10) const;
    bool Value(unsigned long& value, int radix = 10) const;
    bool Value(double& value) const;
    bool Value(rational& value) const;

    // The ANSI code page; what it lacks becomes "?".
    CStringExt CreateString() const;

    friend bool operator==(const CUnicodeString& a, const CUnicodeString& b) { return a.View() == b.View(); }
    friend bool operator==(const CUnicodeString& a, const char16_t* b) { return a.View() == std::u16string_view(b); }

    // The capacity a new body for n units gets.
    static int CapacityFor(int n);

private:
    explicit CUnicodeString(CUnicodeStringBody* body) : m_body(body) {}
    CUnicodeString substParam(const CUnicodeString* const* params, int count) const;

    CUnicodeStringBody* m_body;
};

// "0x" and at least eight upper-case hexadecimal digits, and the module's
// file in brackets when the address lies in one.
CUnicodeString AddressText(const void* address);
std::uint32_t HashKey(const char16_t* text);

Mfc::CArchive& operator<<(Mfc::CArchive& archive, const CUnicodeString& text);
Mfc::CArchive& operator>>(Mfc::CArchive& archive, CUnicodeString& text);
Mfc::CDumpContext& operator<<(Mfc::CDumpContext& dump, const CUnicodeString& text);

} // namespace NimboObjects
