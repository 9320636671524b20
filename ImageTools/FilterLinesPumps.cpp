/*
 * Cuts a band of lines out of a stream that arrives in pieces, for run-length lines and for lines
 * of a fixed byte size. CLineRangePump::Step repeats StepOnce until it reports no progress.
 * StepOnce compares m_counter with m_first and m_end to tell whether it stands before, inside or
 * after the range, and asks m_unit how many complete lines are at hand. The counter stops at
 * m_end, so what follows is moved by bytes and not by lines.
 */
#include "FilterLinesPumps.h"

#include "RLELines.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

int CRLELineUnit::Lines(const uint8_t* data, int bytes, int most, int& used) const
{
    const auto* first = reinterpret_cast<const TRLEWord*>(data);
    const TRLEWord* last = first + bytes / 4;
    int count = 0;
    const TRLEWord* end = CountRLELines(first, last, count);
    // A second walk is needed only when more lines are complete than wanted: with 5 complete lines
    // and most 2, end moves back to just after the second.
    if (count > most) {
        end = SkipRLELines(first, last, most);
        count = most;
    }
    used = static_cast<int>(reinterpret_cast<const uint8_t*>(end) - data);
    return count;
}

int CByteLineUnit::Lines(const uint8_t*, int bytes, int most, int& used) const
{
    // With m_lineSize 100, 250 bytes hold 2 complete lines, so used is 200 and the other 50 bytes
    // wait for the rest of their line.
    const int count = std::min(bytes / m_lineSize, most);
    used = count * m_lineSize;
    return count;
}

namespace {

bool ValidRange(int first, int end)
{
    return NOBJ_ASSERT(first >= 0 && first < end);
}

int LineSize(int width, int samples)
{
    // The fallback of 1 keeps CByteLineUnit::Lines from dividing by zero when the sizes are
    // invalid.
    return NOBJ_ASSERT(width > 0 && samples > 0) ? width * samples : 1;
}

} // namespace

// ---- the range ---------------------------------------------------------------

CLineRangePump::CLineRangePump(int first, int end, std::unique_ptr<CLineUnit> unit)
    : m_first(first), m_end(end), m_unit(std::move(unit))
{
    ValidRange(first, end);
}

TPumpStepResult CLineRangePump::Step()
{
    while (StepOnce()) {
    }
    return PSR_Wait;
}

// ---- plain filters -----------------------------------------------------------

bool CFilterLinesBase::StepOnce()
{
    const int n = GetInputSize(0);
    if (n == 0)
        return false;
    const uint8_t* in = GetInputBuffer(0);
    int used = 0;
    if (m_counter < m_first) {
        // Asking for no more than the lines still missing before m_first keeps this call from
        // consuming a line of the range.
        const int lines = m_unit->Lines(in, n, m_first - m_counter, used);
        ConsumeInput(0, used);
        m_counter += lines;
        return lines > 0;
    }
    if (m_counter < m_end) {
        // The bytes offered are limited to the free output, so a line that does not fit whole
        // stays in the input.
        const int lines = m_unit->Lines(in, std::min(n, GetAvailableOutputSpace(n)), m_end - m_counter, used);
        PassInputToOutput(used);
        m_counter += lines;
        return lines > 0;
    }
    ConsumeInput(0, n);
    return true;
}

CRLEFilterLinesPump::CRLEFilterLinesPump(int first, int end)
    : CFilterLinesBase(first, end, std::make_unique<CRLELineUnit>())
{
    inputSize[0] = outputSize[0] = 4;
    inputAlignment[0] = outputAlignment[0] = 4;
}

CColorFilterLinesPump::CColorFilterLinesPump(int first, int end, int width, int samples)
    : CFilterLinesBase(first, end, std::make_unique<CByteLineUnit>(LineSize(width, samples)))
{
    inputSize[0] = outputSize[0] = LineSize(width, samples);
}

// ---- branch filters ----------------------------------------------------------

CBranchFilterLinesBase::CBranchFilterLinesBase(int first, int end, std::unique_ptr<CLineUnit> unit)
    : CLineRangePump(first, end, std::move(unit))
{
    sharesBuffer = true;
}

void CBranchFilterLinesBase::Start()
{
    NOBJ_ASSERT(IsConnected(0, dirOutput));
}

bool CBranchFilterLinesBase::StepOnce()
{
    int n = GetInputSize(0);
    if (n == 0)
        return false;
    n = GetAvailableOutputSpace(n);
    const uint8_t* in = GetInputBuffer(0);
    int used = 0;
    if (m_counter < m_first) {
        const int lines = m_unit->Lines(in, n, m_first - m_counter, used);
        PassInputToOutput(used);
        m_counter += lines;
        return lines > 0;
    }
    if (m_counter < m_end) {
        // n shrinks to the smallest space among the connected outputs, so each gets the same lines
        // and a full one holds all of them back.
        for (int slot = 1; slot < kSlots && n > 0; ++slot)
            if (IsConnected(slot, dirOutput))
                n = GetOutputSpace(slot, n);
        const int lines = m_unit->Lines(in, n, m_end - m_counter, used);
        if (lines == 0)
            return false;
        // The copies are taken before the input is passed on, because in points into it.
        for (int slot = 1; slot < kSlots; ++slot) {
            if (!IsConnected(slot, dirOutput))
                continue;
            std::memcpy(GetOutputBuffer(slot), in, used);
            CommitOutput(slot, used);
        }
        PassInputToOutput(used);
        m_counter += lines;
        return true;
    }
    PassInputToOutput(n);
    return n > 0;
}

CRLEBranchFilterLinesPump::CRLEBranchFilterLinesPump(int first, int end)
    : CBranchFilterLinesBase(first, end, std::make_unique<CRLELineUnit>())
{
    inputSize[0] = 4;
    inputAlignment[0] = 4;
    for (int slot = 0; slot < kSlots; ++slot) {
        outputSize[slot] = 4;
        outputAlignment[slot] = 4;
    }
}

CBranchColorFilterLinesPump::CBranchColorFilterLinesPump(int first, int end, int width, int samples)
    : CBranchFilterLinesBase(first, end, std::make_unique<CByteLineUnit>(LineSize(width, samples)))
{
    inputSize[0] = LineSize(width, samples);
    for (int slot = 0; slot < kSlots; ++slot)
        outputSize[slot] = LineSize(width, samples);
}
