/*
 * Chains the measuring pumps chosen by the flags and, after the run, merges their findings into
 * one skew and a mark of doubt. Dispersion gives the first value, black squares may replace it,
 * and separators judge whatever stands by then, so the order of these steps matters. ComputeResult
 * collects the findings into a plain struct, and CombineSkewResults decides from that struct
 * without touching the pumps.
 */
#include "CalculateSkewPump.h"

#include "DustFilterPumps.h"
#include "StandardPumps.h"

#include "ERRORS.h"
#include "rational.h"

#include <algorithm>
#include <cstdlib>

namespace {

// |a - b| <= p / q, exactly, for terms of 32 bits.
bool Within(CSkewFraction a, CSkewFraction b, int64_t p, int64_t q)
{
    // Multiplying out avoids division and rounding; it needs positive denominators. For 1/100 and
    // 1/250 with 5/1000 the difference is 150, and 150 * 1000 exceeds 5 * 100 * 250, so they are
    // not within. The products of three terms need more than 64 bits.
    const __int128 difference = static_cast<__int128>(a.num) * b.den - static_cast<__int128>(b.num) * a.den;
    const __int128 magnitude = difference < 0 ? -difference : difference;
    return magnitude * q <= static_cast<__int128>(p) * a.den * b.den;
}

} // namespace

CSkewOutcome CombineSkewResults(const CSkewStageResults& r)
{
    CSkewOutcome out;
    if (r.flags & csDispersion)
        out.skew = r.dispersion.skew;
    if (r.flags & csBlackSquares) {
        switch (r.squareKind) {
        case CBlackSquareSkewCalculator::skNone:
            if (r.flags & csDispersion)
                out.notDependable = r.dispersion.flag;
            break;
        case CBlackSquareSkewCalculator::skCertain:
            out.skew = r.square;
            out.notDependable = false;
            break;
        case CBlackSquareSkewCalculator::skUncertain:
            // Uncertain squares win only if dispersion doubts itself or lies within 0.005 of them:
            // 0.012 replaces 0.010, but not a dependable 0.002. Without dispersion they are not
            // used.
            if ((r.flags & csDispersion) && (r.dispersion.flag || Within(r.square, out.skew, 5, 1000))) {
                out.skew = r.square;
                out.notDependable = false;
            } else if (r.flags & csDispersion) {
                out.notDependable = r.dispersion.flag;
            }
            break;
        }
    } else if (r.flags & csDispersion) {
        out.notDependable = r.dispersion.flag;
    }
    if ((r.flags & csSeparators) && r.separators) {
        bool confirmed = false;
        const CSkewFraction separators = r.separators(out.skew, confirmed);
        // A result in doubt gives way only to separators that confirm it.
        if (!out.notDependable || confirmed) {
            // Only a skew that moves the larger side by 1.5 pixels or more counts.
            const __int128 moved = static_cast<__int128>(std::abs(static_cast<int64_t>(separators.num))) * r.largerSide * 2;
            // With a larger side of 3000, a skew of 1/2000 just counts, as 6000 >= 6000, while
            // 1/2001 does not.
            if (separators.num != 0 && moved >= static_cast<__int128>(3) * separators.den)
                out.skew = separators;
        }
    }
    return out;
}

CCalculateSkewPump::CCalculateSkewPump(int width, int height, const CImageResolution& resolution, int flags)
    : m_flags(flags), m_largerSide(std::max(width, height))
{
    if (flags & csCountStrokes)
        AddPump(m_counter = new CCountStrokesPump(width));
    if (flags & csDispersion)
        AddPump(m_dispersion = new CSkewCalculator(width, height, resolution));
    // The order decides what is measured: stroke counting and dispersion see the lines before this
    // filter, while dust, squares and separators get what it passes on.
    AddPump(new CPointsFilterPump(width));
    if (flags & csDust)
        AddPump(m_dust = new CCalcDustAreaPump(width, resolution));
    if (flags & csBlackSquares)
        AddPump(m_squares = new CBlackSquareSkewCalculator(width, resolution));
    // Either of the two pumps ends the chain, so it stays last.
    if (flags & csSeparators)
        AddPump(m_separators = new CBlackSeparatorSkewCalculator(width, height, static_cast<int>(resolution.x.Numerator()),
                                                                 static_cast<int>(resolution.x.Denominator())));
    else
        AddPump(new CNullPump);
}

void CCalculateSkewPump::ComputeResult()
{
    if ((m_flags & csCountStrokes) && NOBJ_ASSERT(m_counter))
        m_largestLineWords = m_counter->GetLargestLineWords();
    // Without the flag the area stays at -1, which tells "not measured" from the 0 of "none
    // found".
    if ((m_flags & csDust) && NOBJ_ASSERT(m_dust))
        m_garbageArea = m_dust->CalculateGarbage();

    CSkewStageResults r;
    r.flags = m_flags;
    r.largerSide = m_largerSide;
    if ((m_flags & csDispersion) && NOBJ_ASSERT(m_dispersion)) {
        r.dispersion.skew = m_dispersion->GetSkew();
        r.dispersion.flag = m_dispersion->NeedsColumnCorrection();
    }
    if ((m_flags & csBlackSquares) && NOBJ_ASSERT(m_squares))
        r.squareKind = m_squares->GetResult(r.square);
    // Passed as a function because the separators need the skew that dispersion and squares have
    // settled on, known only inside CombineSkewResults. It is called before this method returns,
    // so capturing this is enough.
    if ((m_flags & csSeparators) && NOBJ_ASSERT(m_separators))
        r.separators = [this](CSkewFraction current, bool& confirmed) { return m_separators->GetSkew(current, confirmed); };
    const CSkewOutcome out = CombineSkewResults(r);
    m_skew = out.skew;
    m_notDependable = out.notDependable;
}
