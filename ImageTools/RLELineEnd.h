#pragma once
// Walking whole run-length lines whose completeness the caller knows.

#include "RLELines.h"

// The position after the terminator of the line at `line`.
inline const TRLEWord* AfterRLELine(const TRLEWord* line)
{
    while (*line != kRLETerminator)
        ++line;
    return line + 1;
}
