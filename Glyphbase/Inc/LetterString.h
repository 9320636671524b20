#pragma once
// CLetterString: a string of letters (16-bit codes, ended by 0) in a
// reference-counted body that copies share until one of them changes it.
// Every empty string shares CLetterStringBody::emptyStringBody. Bodies grow
// to exactly what is asked, rounded up to 16 bytes. A failed check (a
// negative count, a position out of range) is an internal error with the
// source "LETSTR"; the string then keeps its body.

#include "String.h"
#include "UnicodeString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CLetterSet;

namespace NObj {
class CArchive;
class CTextStream;
}

class CLetterStringBody {
public:
    constexpr CLetterStringBody(int32_t refs, int32_t length, int32_t allocated)
        : refCount(refs), length(length), allocatedSize(allocated), letters{0}
    {
    }
    CLetterStringBody(const CLetterStringBody&) = delete;
    // Copies the three header fields.
    CLetterStringBody& operator=(const CLetterStringBody& other);

    short* Body() { return letters; }
    const short* Body() const { return letters; }
    int Length() const { return length; }
    int AllocatedSize() const { return allocatedSize; }
    int IsUnique() const { return refCount.load(std::memory_order_acquire) == 1; }

    // Neither counts nor frees the shared empty body.
    void IncRef();
    void DecRef();
    // Frees a body nobody counts; the empty body or a counted one is an internal error.
    void destroy();

    static CLetterStringBody* MakeNew();
    // Room for n letters, count 1, length n, letters not written. A size
    // that does not fit in 32 bits raises the memory exception.
    static CLetterStringBody* MakeNew(int n);
    // Sets the length only: the body must be unique and hold n letters and a 0.
    void SetLength(int n);

    // The array allocation of the foundation library, so that any module may free a body.
    static void* operator new(std::size_t size, int extra);
    static void operator delete(void* p);
    static void operator delete(void* p, int extra);

    static CLetterStringBody emptyStringBody;

    // The allocation for n letters: 2n + 14 bytes rounded up to 16; -1 when
    // it does not fit in 32 bits.
    static int64_t AllocationFor(int n);
    static constexpr int kHeaderSize = 12;

private:
    std::atomic<int32_t> refCount;
    int32_t length;
    int32_t allocatedSize; // bytes for the letters and their 0
    short letters[1];
};

class CLetterString {
public:
    CLetterString() noexcept : m_body(&CLetterStringBody::emptyStringBody) {}
    CLetterString(const CLetterString& other) noexcept;
    // count copies of a letter; the letter 0 with a count above 0 is an error.
    CLetterString(short letter, int count);
    CLetterString(const short* letters);
    // count codes; the length is the number of codes before the first 0.
    CLetterString(const short* letters, int count);
    // The letters of a letter-name text (NObj::ValueExt); a text that does
    // not parse is an internal error.
    explicit CLetterString(const char* names);
    explicit CLetterString(const NObj::CString& names);
    // The letters of 8-bit text in a code page; a character without a
    // letter becomes "UNKNOWN".
    CLetterString(const char* text, int codePage);
    // One letter per unit of 0-ended UTF-16 text; a unit without a letter
    // (a surrogate among them) becomes replacement, or "UNKNOWN" for 0.
    CLetterString(const char16_t* text, short replacement);
    ~CLetterString();

    CLetterString& operator=(const CLetterString& other);
    CLetterString& operator=(short letter);
    CLetterString& operator=(const short* letters);

    int GetLength() const { return m_body->Length(); }
    int Length() const { return m_body->Length(); }
    int IsEmpty() const { return m_body->Length() == 0; }
    void Empty();
    const short* Ptr() const { return m_body->Body(); }
    operator const short*() const { return m_body->Body(); }
    // Unchecked: index 0 to the length (which gives 0).
    short GetAt(int index) const { return m_body->Body()[index]; }
    short operator[](int index) const { return m_body->Body()[index]; }
    void SetAt(int index, short letter);
    const CLetterStringBody* GetBody() const { return m_body; }

    short* GetBuffer(int n);
    short* GetBufferSetLength(int n);
    void ReleaseBuffer(int n);
    void ReleaseBuffer();
    void FreeExtra();

    CLetterString& operator+=(CLetterString other);
    CLetterString& operator+=(short letter);
    CLetterString& operator+=(const short* letters);
    friend CLetterString operator+(const CLetterString& a, const CLetterString& b);
    friend CLetterString operator+(const CLetterString& a, short letter);
    friend CLetterString operator+(short letter, const CLetterString& a);
    friend CLetterString operator+(const CLetterString& a, const short* letters);
    friend CLetterString operator+(const short* letters, const CLetterString& a);

    void StrIns(CLetterString s, int pos);
    void StrIns(const short* letters, int pos);
    void CharIns(short letter, int pos);
    void StrDel(int pos, int count);
    void StrDel(int pos);
    void MakeReverse();

    CLetterString Mid(int start, int count) const;
    CLetterString Mid(int start) const;
    CLetterString Left(int n) const;
    CLetterString Right(int n) const;
    CLetterString SpanIncluding(const CLetterSet& set, int start) const;
    CLetterString SpanExcluding(const CLetterSet& set, int start) const;

    int CharPos(short letter, int start) const;
    int Find(short letter) const;
    int Find(const short* letters) const;
    int ReverseFind(short letter) const;
    int FindOneOf(const CLetterSet& set) const;
    int Strspn(const CLetterSet& set, int start) const;
    int Strcspn(const CLetterSet& set, int start) const;
    int CommonPref(const short* letters) const;
    int CommonPref(const CLetterString& other) const;

    // Case by language, each letter by its place in the word: flags holds
    // PF_NoLetterBefore when the letters begin a word, PF_NoLetterAfter when
    // they end one (a one-letter array takes flags as its position).
    static void LinguisticUpperCase(short* letters, short language, unsigned long flags);
    static void LinguisticLowerCase(short* letters, short language, unsigned long flags);
    void LinguisticUpperCase(short language, unsigned long flags);
    void LinguisticLowerCase(short language, unsigned long flags);
    // The letters' sequences under the conversion options (Glyphbase::ConvertLetter).
    CLetterString ConvertString(unsigned long options, short language, unsigned long flags) const;

    // One UTF-16 unit per letter; a letter without one is an internal error.
    NObj::CUnicodeString GetUnicodeText() const;
    // Each letter as its nearest character of the code page.
    NObj::CString GetText(int codePage) const;
    // A letter the code page lacks becomes defaultChar (0: the page's own).
    NObj::CString GetTextUsingDefaultChar(int codePage, char defaultChar) const;
    // The empty text unless the code page has every letter.
    NObj::CString GetPreciseText(int codePage) const;

    // 0-ended letter arrays; none checks for null.
    static int StrLen(const short* s);
    static const short* StrChr(const short* s, short letter);
    static const short* StrRChr(const short* s, short letter);
    static short* StrCpy(short* dst, const short* src);
    static short* StrNCpy(short* dst, const short* src, int n);
    static int StrCmp(const short* a, const short* b);
    static int StrNCmp(const short* a, const short* b, int n);
    static int Compare(const CLetterString* a, const CLetterString* b);

private:
    // Adopts the reference its caller holds.
    explicit CLetterString(CLetterStringBody* body) : m_body(body) {}

    void assignStr(const short* letters, int n);
    void concatStr(const short* letters, int n);
    static CLetterStringBody* concatStr(const short* a, int na, const short* b, int nb);
    void insertStr(const short* letters, int n, int pos);
    // Whether letters lie in this string's own body.
    bool inside(const short* letters) const;
    int span(const CLetterSet& set, int start, bool members) const;
    static int safeStrLen(const short* s) { return StrLen(s); }
    static const short* safeStr(const short* s) { return s; }

    CLetterStringBody* m_body;
};

// The length (one byte up to 254, else the byte 255 and 32 bits), then the
// letters as 16-bit little-endian codes. Reading a length the archive does
// not hold, or a letter that is no valid letter, raises ERR_BAD_ARCHIVE.
NObj::CArchive& operator<<(NObj::CArchive& ar, const CLetterString& s);
NObj::CArchive& operator>>(NObj::CArchive& ar, CLetterString& s);
// Writes the string's letter-name text.
NObj::CTextStream& operator<<(NObj::CTextStream& stream, const CLetterString& s);

namespace NObj {

// The names of the letters, one blank between them.
CString Str(const CLetterString& s);
CUnicodeString UnicodeStr(const CLetterString& s);
// As for letter sets, without "@All"; the string holds the letters before
// a token that names none.
bool ValueExt(const char* text, CLetterString& s, int& errorStart, int& errorEnd);
bool ValueExt(const char16_t* text, CLetterString& s, int& errorStart, int& errorEnd);
bool Value(const char* text, CLetterString& s);
bool Value(const char16_t* text, CLetterString& s);

} // namespace NObj
