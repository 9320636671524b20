#pragma once
// CLetterSet: a fixed set of letters, one bit per code 0 to 8191 in 256
// words and nothing else, so that it is a plain value (copies copy the bits)
// and can be a global built before the library's entry code runs.
//
// The Add forms admit only valid letters (Glyphbase::IsValidLetter) and
// raise an internal error for any other; the rest take any code 0 to 8191
// unchecked. A code outside that range changes nothing and is never a member.

#include "String.h"
#include "UnicodeString.h"

#include <cstdint>

namespace NObj {
class CArchive;
class CCharSet;
}

class CLetterSet {
public:
    constexpr CLetterSet() : m_words{} {}
    // The empty set, then Add(letters).
    explicit CLetterSet(const short* letters);
    // The letters of the characters in a single-byte code page (validated
    // as by Add; characters without a letter are left out).
    CLetterSet(const NObj::CCharSet& chars, int codePage);
    // The letters of a letter-name text (NObj::ValueExt); a text that does
    // not parse is an internal error.
    explicit CLetterSet(const char* names);

    // Validating: the first invalid letter raises; the ones before it stay.
    void Add(short letter);
    void Add(const short* letters); // 0-ended
    void Add(const CLetterSet& other);
    void AddAllValid();

    void Delete(short letter);
    void Delete(const short* letters);
    void DeleteAll();
    void Intersect(const CLetterSet& other);
    void Subtract(const CLetterSet& other);

    CLetterSet operator|(const CLetterSet& other) const;
    CLetterSet operator&(const CLetterSet& other) const;
    CLetterSet operator-(const CLetterSet& other) const;
    CLetterSet operator|(int letter) const;
    CLetterSet operator-(int letter) const;
    CLetterSet& operator|=(const CLetterSet& other);
    CLetterSet& operator&=(const CLetterSet& other);
    CLetterSet& operator-=(const CLetterSet& other);
    CLetterSet& operator|=(int letter);
    CLetterSet& operator-=(int letter);

    bool Has(short letter) const;
    // Subset: the empty set is a subset of every set.
    bool Has(const CLetterSet& other) const;
    // Every letter of the 0-ended array (true for an empty one).
    bool Has(const short* letters) const;
    // At least one letter of the 0-ended array (false for an empty one).
    bool HasOne(const short* letters) const;

    // The characters 1 to 255 of a single-byte code page whose letters are members.
    void TranslateToChars(int codePage, NObj::CCharSet& chars) const;

    int LettersCount() const;
    // Members in increasing order; -1 when there is none (further).
    short FindFirstElement() const;
    short FindNextElement(short after) const;

    // Writes when the archive is storing, reads when it is loading.
    void Serialize(NObj::CArchive& ar);

    static constexpr int kWords = 256;
    static constexpr int kCodes = kWords * 32;

private:
    static bool representable(int letter) { return letter >= 0 && letter < kCodes; }
    void set(int letter);
    void clear(int letter);

    uint32_t m_words[kWords];
};

static_assert(sizeof(CLetterSet) == 1024);

// The set's members in increasing order, then 0: 16-bit little-endian codes.
// Reading a code that is no valid letter raises ERR_BAD_ARCHIVE.
NObj::CArchive& operator<<(NObj::CArchive& ar, const CLetterSet& set);
NObj::CArchive& operator>>(NObj::CArchive& ar, CLetterSet& set);

namespace NObj {

// Letter-name texts: the names of the members in increasing order, one
// blank between them; "@ALL" for the set of every valid letter.
CString Str(const CLetterSet& set);
CUnicodeString UnicodeStr(const CLetterSet& set);
// Names separated by white space, "@All" in any case for every valid
// letter. False at the first token that names no letter, with its offsets
// (characters or units from the start); the set keeps the letters before
// it. A null text is an internal error.
bool ValueExt(const char* text, CLetterSet& set, int& errorStart, int& errorEnd);
bool ValueExt(const char16_t* text, CLetterSet& set, int& errorStart, int& errorEnd);
bool Value(const char* text, CLetterSet& set);
bool Value(const char16_t* text, CLetterSet& set);

} // namespace NObj
