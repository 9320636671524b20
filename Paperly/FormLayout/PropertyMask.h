#pragma once
// A set of up to 64 field properties, and the properties the format context
// gathers (bits 33 to 63 carry none).

#include <cstdint>
#include <initializer_list>

enum TFieldProperty : int {
    PROP_NAME = 0,
    PROP_COMMENT = 1,
    PROP_SETTING_NAME = 2,
    // The 1-based position in the layout's field list; never applied.
    PROP_ORDER = 3,
    PROP_HORIZONTAL_ALIGNMENT = 4,
    PROP_VERTICAL_ALIGNMENT = 5,
    PROP_FONT_NAME = 6,
    PROP_FONT_SIZE = 7,
    PROP_AUTO_SIZE_FONT = 8,
    PROP_BOLD = 9,
    PROP_ITALIC = 10,
    PROP_UNDERLINE = 11,
    PROP_STRIKEOUT = 12,
    // The format's cells flag (GetHasCellsMarking).
    PROP_FIELD_MARKING = 13,
    // Several rows (GetHasMultipleRows).
    PROP_HAS_CELLS_MARKING = 14,
    PROP_CELLS_IN_ROW_COUNT = 15,
    PROP_ROWS_COUNT = 16,
    PROP_DIGITS_AFTER_SEPARATOR = 17,
    // A number's decimal separator, a date's date separator.
    PROP_SEPARATOR = 18,
    PROP_DISPLAY_SEPARATOR = 19,
    // The identity of the one gathered field; never applied.
    PROP_ONE_FIELD = 20,
    PROP_CHECKMARK_TYPE = 21,
    PROP_REQUIRED = 22,
    PROP_READ_ONLY = 23,
    PROP_MINIMUM = 24,
    PROP_MAXIMUM = 25,
    PROP_GROUP_MEMBERS = 26,
    PROP_LIST_USE_MODE = 27,
    PROP_LIST_VALUES = 28,
    PROP_DATE_ORDER = 29,
    PROP_YEAR_DIGITS = 30,
    PROP_UPPER_CASE = 31,
    PROP_SORT_LIST = 32,
    PROP_COUNT = 64,
};

// Bit n is bit n mod 32 of word n / 32. A bit outside 0 to 63 is an internal
// error.
class CPropertyMask {
public:
    CPropertyMask() = default;
    CPropertyMask(uint32_t low, uint32_t high) : m_words{low, high} {}

    void Set(int bit);
    void Clear(int bit);
    bool Test(int bit) const;
    void SetTo(int bit, bool on) { on ? Set(bit) : Clear(bit); }
    bool IsEmpty() const { return (m_words[0] | m_words[1]) == 0; }
    void Empty() { m_words[0] = m_words[1] = 0; }

    CPropertyMask& operator|=(const CPropertyMask& other);
    CPropertyMask& operator&=(const CPropertyMask& other);
    friend CPropertyMask operator|(CPropertyMask a, const CPropertyMask& b) { return a |= b; }
    friend CPropertyMask operator&(CPropertyMask a, const CPropertyMask& b) { return a &= b; }
    friend bool operator==(const CPropertyMask&, const CPropertyMask&) = default;

    uint32_t Word(int i) const { return m_words[i]; }

    // Every bit of other is in this mask.
    bool Contains(const CPropertyMask& other) const { return (*this & other) == other; }
    void Add(const CPropertyMask& other) { *this |= other; }
    bool Intersects(const CPropertyMask& other) const { return !(*this & other).IsEmpty(); }

private:
    uint32_t m_words[2] = {0, 0};
};

// The mask of the listed bits.
CPropertyMask PropertyMask(std::initializer_list<int> bits);
