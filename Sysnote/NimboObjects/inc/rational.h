// An exact fraction whose denominator is always positive; it is not reduced.
#pragma once

#include <cstdint>

namespace NimboObjects {

class rational {
public:
    constexpr rational() = default;
    // A zero denominator raises ERR_DIVIDE_ZERO; a negative one gives its
    // sign to the numerator, and a numerator that ends up as the most
    // negative 32-bit number raises ERR_RATIONAL_OVERFLOW.
    rational(std::int32_t numerator, std::int32_t denominator = 1);

    std::int32_t Numerator() const { return m_numerator; }
    std::int32_t Denominator() const { return m_denominator; }

    friend bool operator==(const rational&, const rational&) = default;

private:
    std::int32_t m_numerator = 0;
    std::int32_t m_denominator = 1;
};

} // namespace NimboObjects
