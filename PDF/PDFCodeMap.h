#pragma once
// A one-byte code to a UTF-16 value, where the first value given for a code
// stands: later ones are ignored.

#include <cstdint>

class CPDFCodeMap {
public:
    void Add(int code, char16_t value)
    {
        const uint8_t c = static_cast<uint8_t>(code);
        if (!m_present[c]) {
            m_present[c] = true;
            m_values[c] = value;
        }
    }
    // True with the value when the code was given.
    bool Find(int code, char16_t& value) const
    {
        const uint8_t c = static_cast<uint8_t>(code);
        if (!m_present[c])
            return false;
        value = m_values[c];
        return true;
    }
    bool IsEmpty() const
    {
        for (bool present : m_present)
            if (present)
                return false;
        return true;
    }

private:
    bool m_present[256] = {};
    char16_t m_values[256] = {};
};
