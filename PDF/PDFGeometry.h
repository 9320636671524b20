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

// A PDF transformation [a b c d e f]: (x, y) goes to
// (a x + c y + e, b x + d y + f).
struct CPDFMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static CPDFMatrix Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static CPDFMatrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    double X(double x, double y) const { return a * x + c * y + e; }
    double Y(double x, double y) const { return b * x + d * y + f; }

    // This transformation first, then next.
    CPDFMatrix Then(const CPDFMatrix& next) const
    {
        return {a * next.a + b * next.c,           a * next.b + b * next.d,
                c * next.a + d * next.c,           c * next.b + d * next.d,
                e * next.a + f * next.c + next.e, e * next.b + f * next.d + next.f};
    }
};
