#pragma once
// Page coordinates to pixels.

#include <climits>
#include <cmath>

// The value held to the range of an int; a value that is not a number is 0.
inline double ClampToIntRange(double value)
{
    if (std::isnan(value))
        return 0;
    return std::fmin(std::fmax(value, static_cast<double>(INT_MIN)), static_cast<double>(INT_MAX));
}

// Halves are rounded away from zero.
inline int RoundHalfAwayFromZero(double value)
{
    return static_cast<int>(std::round(ClampToIntRange(value)));
}

inline int TruncateToInt(double value)
{
    return static_cast<int>(ClampToIntRange(value));
}
