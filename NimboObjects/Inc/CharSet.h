#pragma once
// Character sets used by the string functions: CCharSet for 8-bit
// characters, CUnicodeSet for the whole 16-bit range, built page by page so
// that a set of a few characters stays small.

#include <cstdint>

namespace NObj {

class CCharSet {
public:
    // members: a zero-terminated list of characters
    explicit CCharSet(const char* members);

    bool Has(unsigned char c) const { return (m_bits[c / 32] >> (c % 32)) & 1u; }
    bool Has(char c) const { return Has(static_cast<unsigned char>(c)); }
    void Add(unsigned char c) { m_bits[c / 32] |= 1u << (c % 32); }
    void Clear()
    {
        for (uint32_t& word : m_bits)
            word = 0;
    }

private:
    uint32_t m_bits[8];
};

class CUnicodeSet {
public:
    static constexpr int PageCount = 64;
    static constexpr int PageChars = 1024;

    // members: a zero-terminated list of UTF-16 units
    explicit CUnicodeSet(const char16_t* members);
    ~CUnicodeSet();
    CUnicodeSet(const CUnicodeSet&) = delete;
    CUnicodeSet& operator=(const CUnicodeSet&) = delete;

    bool Has(char16_t c) const
    {
        const uint32_t* page = m_pages[c / PageChars];
        return page && ((page[(c / 32) % 32] >> (c % 32)) & 1u);
    }
    // Whether the page of 1024 characters starting at index * 1024 holds a member.
    bool HasPage(int index) const { return m_pages[index] != nullptr; }

private:
    uint32_t* m_pages[PageCount];
};

// The library's sets, built on first use.
const CCharSet& SpaceChars();          // " \t\r\n\f\v"
const CCharSet& DigitChars();          // "0123456789"
const CUnicodeSet& UnicodeSpaceChars(); // Unicode white space
const CUnicodeSet& UnicodeDigitChars(); // u"0123456789"

} // namespace NObj
