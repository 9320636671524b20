#include "rational.h"

#include "Errors.h"

#include <climits>

namespace NimboObjects {

rational::rational(std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 0) {
        NIMBO_RAISE(ERR_DIVIDE_ZERO);
        return; // shown instead of thrown: the fraction stays 0/1
    }
    if (denominator < 0) {
        if (numerator == INT32_MIN || denominator == INT32_MIN) {
            NIMBO_RAISE(ERR_RATIONAL_OVERFLOW);
            return;
        }
        numerator = -numerator;
        denominator = -denominator;
    }
    if (numerator == INT32_MIN) {
        NIMBO_RAISE(ERR_RATIONAL_OVERFLOW);
        return;
    }
    m_numerator = numerator;
    m_denominator = denominator;
}

} // namespace NimboObjects
