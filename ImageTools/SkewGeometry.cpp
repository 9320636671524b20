#include "SkewGeometry.h"

#include "ERRORS.h"

#include <cstdlib>

namespace {

int64_t Magnitude(int num)
{
    return std::llabs(static_cast<int64_t>(num));
}

bool CheckSkew(int num, int den, int n)
{
    return NOBJ_ASSERT(Magnitude(num) < den) && NOBJ_ASSERT(n >= 0);
}

// One run per interval, with the shift of interval i.
template <class TShift>
int FillRuns(int num, int den, int n, CShiftRuns& runs, TShift shiftOf)
{
    runs.SetSize(0);
    if (!CheckSkew(num, den, n))
        return 0;
    NObj::CArray<CSkewInterval> intervals;
    GetSkewStepIntervals(num, den, n, intervals);
    const int spread = intervals.Size() - 1;
    for (int i = 0; i < intervals.Size(); ++i)
        runs.Add(CShiftRun{intervals[i].start, intervals[i].end, shiftOf(i, spread)});
    return spread < 0 ? 0 : spread;
}

void ExpandRuns(const CShiftRuns& runs, int n, NObj::CArray<int>& shifts)
{
    shifts.SetSize(n);
    for (const CShiftRun& run : runs)
        for (int p = run.start; p < run.end; ++p)
            shifts[p] = run.shift;
}

} // namespace

int GetSkewShiftAt(int num, int den, int p)
{
    const int64_t twice = 2 * static_cast<int64_t>(p) + 1;
    return static_cast<int>((Magnitude(num) * twice + den - 1) / (2 * static_cast<int64_t>(den)));
}

int GetSkewSpread(int num, int den, int n)
{
    return GetSkewShiftAt(num, den, n - 1);
}

int GetHorizontalSkewExtent(int num, int den, int n)
{
    return CheckSkew(num, den, n) ? GetSkewSpread(num, den, n) : 0;
}

int GetVerticalSkewExtent(int num, int den, int n)
{
    return CheckSkew(num, den, n) ? GetSkewSpread(num, den, n) : 0;
}

void GetSkewStepIntervals(int num, int den, int n, NObj::CArray<CSkewInterval>& intervals)
{
    intervals.SetSize(0);
    if (!CheckSkew(num, den, n) || n == 0)
        return;
    const int spread = GetSkewSpread(num, den, n);
    const int64_t magnitude = Magnitude(num);
    int start = 0;
    for (int i = 1; i <= spread + 1; ++i) {
        // Where the shift, rounded with a half up, reaches i.
        const int end = i > spread ? n
                                   : static_cast<int>((magnitude + den - 1 + 2 * static_cast<int64_t>(den) * (i - 1)) /
                                                      (2 * magnitude));
        NOBJ_ASSERT(start < end && end <= n);
        intervals.Add(CSkewInterval{start, end});
        start = end;
    }
}

int GetVerticalSkewShiftRuns(int num, int den, int n, CShiftRuns& runs)
{
    return FillRuns(num, den, n, runs, [num](int i, int spread) { return num > 0 ? spread - i : i; });
}

int GetHorizontalSkewShiftRuns(int num, int den, int n, CShiftRuns& runs)
{
    return FillRuns(num, den, n, runs, [num](int i, int spread) { return num > 0 ? i : spread - i; });
}

int FillVerticalSkewShifts(int num, int den, int n, NObj::CArray<int>& shifts)
{
    CShiftRuns runs;
    const int spread = GetVerticalSkewShiftRuns(num, den, n, runs);
    ExpandRuns(runs, n, shifts);
    return spread;
}

int FillHorizontalSkewShifts(int num, int den, int n, NObj::CArray<int>& shifts)
{
    CShiftRuns runs;
    const int spread = GetHorizontalSkewShiftRuns(num, den, n, runs);
    ExpandRuns(runs, n, shifts);
    return spread;
}

int GetVerticalSkewShiftAtColumn(int num, int den, int n, int p)
{
    if (!CheckSkew(num, den, n))
        return 0;
    const int e = GetSkewShiftAt(num, den, p);
    return num > 0 ? e : GetSkewSpread(num, den, n) - e;
}

int GetHorizontalSkewShiftAtLine(int num, int den, int n, int p)
{
    if (!CheckSkew(num, den, n))
        return 0;
    const int e = GetSkewShiftAt(num, den, p);
    return num > 0 ? GetSkewSpread(num, den, n) - e : e;
}

void PaintRun(CShiftRuns& runs, int start, int end, int value)
{
    if (!NOBJ_ASSERT(start < end))
        return;
    const CShiftRun painted{start, end, value};
    // The first run that ends after start, and the first that starts at or after end.
    int first = 0;
    while (first < runs.Size() && runs[first].end <= start)
        ++first;
    int last = first;
    while (last < runs.Size() && runs[last].start < end)
        ++last;
    // [first, last) overlap the range; keep the parts outside it.
    CShiftRuns kept;
    if (first < last && runs[first].start < start)
        kept.Add(CShiftRun{runs[first].start, start, runs[first].shift});
    kept.Add(painted);
    if (first < last && runs[last - 1].end > end)
        kept.Add(CShiftRun{end, runs[last - 1].end, runs[last - 1].shift});
    runs.DeleteAt(first, last - first);
    runs.InsertAt(kept, first);
    for (int i = runs.Size() - 1; i > 0; --i) {
        if (runs[i].start == runs[i - 1].end && runs[i].shift == runs[i - 1].shift) {
            runs[i - 1].end = runs[i].end;
            runs.DeleteAt(i);
        }
    }
}
