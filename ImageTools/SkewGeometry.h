#pragma once
// The integer geometry of straightening a skewed page by two shears: the
// shift of every line or column, the total spread, and runs of positions
// with one shift. Every caller gets exactly the same staircase.
//
// A skew is num / den pixels of shift per pixel of distance, valid while
// |num| < den; the sign of num chooses the direction of the staircase.
// Products of the terms are formed in 64 bits, so skews read from stored
// records may have terms up to the 32-bit limit. The checking functions
// raise an internal error for |num| >= den.

#include "PointerArray.h"

#include <cstdint>

// Positions [start, end) with one value; lists of runs are ordered by position.
struct CShiftRun {
    int32_t start;
    int32_t end;
    int32_t shift;
    friend bool operator==(const CShiftRun&, const CShiftRun&) = default;
};

using CShiftRuns = NObj::CArray<CShiftRun>;

// A measured skew as its two terms, unreduced, as the image parameters
// record stores them: 25/2000 stays 25/2000.
struct CSkewFraction {
    int32_t num = 0;
    int32_t den = 1;
    friend bool operator==(const CSkewFraction&, const CSkewFraction&) = default;
};

// Positions [start, end).
struct CSkewInterval {
    int32_t start;
    int32_t end;
    friend bool operator==(const CSkewInterval&, const CSkewInterval&) = default;
};

// The shift of the pixel centre p + 1/2, rounded to the nearest integer with
// a half rounding down. No check.
int GetSkewShiftAt(int num, int den, int p);
// The shift at position n - 1: by how many positions n positions spread. No check.
int GetSkewSpread(int num, int den, int n);
// How many columns a horizontal shear of n lines adds.
int GetHorizontalSkewExtent(int num, int den, int n);
// How many lines a vertical shear of n columns adds.
int GetVerticalSkewExtent(int num, int den, int n);
// The S + 1 ranges of constant shift 0 ... S, S the spread. A position's
// range is its shift rounded with a half rounding up, so it may lie one step
// ahead of GetSkewShiftAt.
void GetSkewStepIntervals(int num, int den, int n, NObj::CArray<CSkewInterval>& intervals);
// The runs of a vertical shear over n columns: for a positive skew the first
// column moves down by S and the last by 0, for a negative one the reverse.
// Returns S.
int GetVerticalSkewShiftRuns(int num, int den, int n, CShiftRuns& runs);
// The runs of a horizontal shear over n lines: for a positive skew the first
// line moves right by 0 and the last by S, for a negative one the reverse.
int GetHorizontalSkewShiftRuns(int num, int den, int n, CShiftRuns& runs);
// The runs above as one shift per position; the array gets n entries.
int FillVerticalSkewShifts(int num, int den, int n, NObj::CArray<int>& shifts);
int FillHorizontalSkewShifts(int num, int den, int n, NObj::CArray<int>& shifts);
// One position without runs. For a positive skew the column shift grows with
// the position and the line shift falls: the opposite of the runs above.
int GetVerticalSkewShiftAtColumn(int num, int den, int n, int p);
int GetHorizontalSkewShiftAtLine(int num, int den, int n, int p);

// Paints [start, end) with value over a list of runs that may have gaps:
// what lies under the range is replaced, runs reaching into it are cut, and
// touching runs of one value are joined. start must be below end.
void PaintRun(CShiftRuns& runs, int start, int end, int value);
