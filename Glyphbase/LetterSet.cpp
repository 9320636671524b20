// Letter sets.

#include "LetterSet.h"

#include "BitSetElements.h"
#include "Glyphbase.h"
#include "GlyphbaseErrors.h"

#include <bit>

using GlyphbaseTables::kTablesSource;

// Keeps a set of letters as bits, letter n in bit n % 32 of word n / 32 of m_words. Single letters
// go in and out through set and clear, which skip codes that representable refuses; the operators
// between sets work on whole words at once. Add also asks Glyphbase whether a letter is valid,
// while the operators that take an int do not. FindFirstElement and FindNextElement walk the
// members in rising order until -1.
CLetterSet::CLetterSet(const short* letters) : CLetterSet()
{
    Add(letters);
}

void CLetterSet::set(int letter)
{
    // Letter 70 goes to word 2, bit 6. The range test must come before the index, or a code
    // outside the set would touch memory beyond m_words.
    if (representable(letter))
        m_words[letter / 32] |= 1u << (letter % 32);
}

void CLetterSet::clear(int letter)
{
    if (representable(letter))
        m_words[letter / 32] &= ~(1u << (letter % 32));
}

void CLetterSet::Add(short letter)
{
    if (GLYPHBASE_CHECK(Glyphbase::IsValidLetter(letter), kTablesSource))
        set(letter);
}

void CLetterSet::Add(const short* letters)
{
    if (!GLYPHBASE_CHECK(letters != nullptr, kTablesSource))
        return;
    for (; *letters; ++letters) {
        // The first invalid letter ends the whole list: those before it stay added, those after it
        // are not looked at.
        if (!GLYPHBASE_CHECK(Glyphbase::IsValidLetter(*letters), kTablesSource))
            return;
        set(*letters);
    }
}

void CLetterSet::Add(const CLetterSet& other)
{
    *this |= other;
}

void CLetterSet::AddAllValid()
{
    // Starts at 1 because 0 ends letter lists and stands for no letter.
    for (int letter = 1; letter < Glyphbase::GetLetterCount(); ++letter)
        if (Glyphbase::IsValidLetter(static_cast<short>(letter)))
            set(letter);
}

void CLetterSet::Delete(short letter)
{
    clear(letter);
}

void CLetterSet::Delete(const short* letters)
{
    // A null list counts as empty here, unlike in Add.
    for (; letters && *letters; ++letters)
        clear(*letters);
}

void CLetterSet::DeleteAll()
{
    for (uint32_t& word : m_words)
        word = 0;
}

void CLetterSet::Intersect(const CLetterSet& other)
{
    *this &= other;
}

void CLetterSet::Subtract(const CLetterSet& other)
{
    *this -= other;
}

CLetterSet CLetterSet::operator|(const CLetterSet& other) const
{
    CLetterSet result(*this);
    return result |= other;
}

CLetterSet CLetterSet::operator&(const CLetterSet& other) const
{
    CLetterSet result(*this);
    return result &= other;
}

CLetterSet CLetterSet::operator-(const CLetterSet& other) const
{
    CLetterSet result(*this);
    return result -= other;
}

CLetterSet CLetterSet::operator|(int letter) const
{
    CLetterSet result(*this);
    return result |= letter;
}

CLetterSet CLetterSet::operator-(int letter) const
{
    CLetterSet result(*this);
    return result -= letter;
}

CLetterSet& CLetterSet::operator|=(const CLetterSet& other)
{
    for (int i = 0; i < kWords; ++i)
        m_words[i] |= other.m_words[i];
    return *this;
}

CLetterSet& CLetterSet::operator&=(const CLetterSet& other)
{
    for (int i = 0; i < kWords; ++i)
        m_words[i] &= other.m_words[i];
    return *this;
}

CLetterSet& CLetterSet::operator-=(const CLetterSet& other)
{
    for (int i = 0; i < kWords; ++i)
        m_words[i] &= ~other.m_words[i];
    return *this;
}

CLetterSet& CLetterSet::operator|=(int letter)
{
    set(letter);
    return *this;
}

CLetterSet& CLetterSet::operator-=(int letter)
{
    clear(letter);
    return *this;
}

bool CLetterSet::Has(short letter) const
{
    return representable(letter) && (m_words[letter / 32] >> (letter % 32)) & 1u;
}

bool CLetterSet::Has(const CLetterSet& other) const
{
    // Looks for a member of other that is missing here: 0110 against an own 0010 leaves 0100, so
    // the answer is false. An empty other is contained in any set.
    for (int i = 0; i < kWords; ++i)
        if (other.m_words[i] & ~m_words[i])
            return false;
    return true;
}

bool CLetterSet::Has(const short* letters) const
{
    for (; letters && *letters; ++letters)
        if (!Has(*letters))
            return false;
    return true;
}

bool CLetterSet::HasOne(const short* letters) const
{
    for (; letters && *letters; ++letters)
        if (Has(*letters))
            return true;
    return false;
}

int CLetterSet::LettersCount() const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_words);
    int count = 0;
    for (int i = 0; i < kWords * 4; ++i)
        count += NObj::BitSetElementsTable[bytes[i]];
    return count;
}

short CLetterSet::FindFirstElement() const
{
    // FindNextElement looks strictly after its argument, so letter 0 needs a test of its own.
    if (m_words[0] & 1u)
        return 0;
    return FindNextElement(0);
}

short CLetterSet::FindNextElement(short after) const
{
    const int from = after < 0 ? 0 : after + 1;
    if (from >= kCodes)
        return -1;
    // After 40 the search starts at 41: word 1 with its bits 0 to 8 masked off. If bit 12 is the
    // lowest left, the result is 44.
    int word = from / 32;
    // The bits of the first word from the position on, then whole words.
    uint32_t bits = m_words[word] & (~0u << (from % 32));
    while (bits == 0) {
        if (++word == kWords)
            return -1;
        bits = m_words[word];
    }
    return static_cast<short>(word * 32 + std::countr_zero(bits));
}
