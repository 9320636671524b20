#include "StandardPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

// ---- CTransferPump -------------------------------------------------------

CTransferPump::CTransferPump()
{
    sharesBuffer = true;
    inputAlignment[0] = 0;
    outputAlignment[0] = 0;
}

TPumpStepResult CTransferPump::Step()
{
    const int unit = PassUnit();
    const int n = GetAvailableOutputSpace(GetInputSize(0, unit), unit);
    PassInputToOutput(n);
    return PSR_Wait;
}

// ---- CBranchPump ---------------------------------------------------------

CBranchPump::CBranchPump()
{
    sharesBuffer = true;
    inputAlignment[0] = 0;
    std::fill(std::begin(outputAlignment), std::end(outputAlignment), 0);
}

void CBranchPump::Start()
{
    NOBJ_ASSERT(IsConnected(0, dirOutput));
}

TPumpStepResult CBranchPump::Step()
{
    // Every output's alignment divides the largest.
    int unit = PassUnit();
    for (int slot = 1; slot < kSlots; ++slot)
        unit = std::max(unit, OutputSectionAlignment(slot));

    int n = GetAvailableOutputSpace(GetInputSize(0, unit), unit);
    if (n == 0)
        return PSR_Wait;
    for (int slot = 1; slot < kSlots; ++slot) {
        if (!IsConnected(slot, dirOutput))
            continue;
        n = GetOutputSpace(slot, n, unit);
        if (n == 0)
            return PSR_Wait;
    }
    const uint8_t* in = GetInputBuffer(0);
    for (int slot = 1; slot < kSlots; ++slot) {
        if (!IsConnected(slot, dirOutput))
            continue;
        std::memcpy(GetOutputBuffer(slot), in, n);
        CommitOutput(slot, n);
    }
    PassInputToOutput(n);
    return PSR_Wait;
}

// ---- CNullPump -----------------------------------------------------------

CNullPump::CNullPump()
{
    inputAlignment[0] = 0;
}

TPumpStepResult CNullPump::Step()
{
    ConsumeInput(0, GetInputSize(0, 0));
    return PSR_Wait;
}

// ---- CGuillotinePump -----------------------------------------------------

CGuillotinePump::CGuillotinePump(int skip, int keepEnd, int period)
    : m_skip(skip), m_keepEnd(keepEnd), m_period(period)
{
    // An empty period would never move the position on.
    NOBJ_ASSERT(skip >= 0 && skip <= keepEnd && keepEnd <= period && period > 0);
}

void CGuillotinePump::Start()
{
    m_position = 0;
}

TPumpStepResult CGuillotinePump::Step()
{
    const int n = GetInputSize(0, 0);
    if (n == 0)
        return PSR_Wait;
    if (m_position < m_skip) {
        const int k = std::min(n, m_skip - m_position);
        ConsumeInput(0, k);
        m_position += k;
    } else if (m_position < m_keepEnd) {
        const int m = GetAvailableOutputSpace(std::min(n, m_keepEnd - m_position), 0);
        if (m == 0)
            return PSR_Wait;
        PassInputToOutput(m);
        m_position += m;
    } else {
        const int k = std::min(n, m_period - m_position);
        ConsumeInput(0, k);
        m_position = (m_position + k) % m_period;
    }
    return PSR_Continue;
}

// ---- CInvertPump ---------------------------------------------------------

CInvertPump::CInvertPump(int alignment)
{
    inputAlignment[0] = alignment;
    outputAlignment[0] = alignment;
}

TPumpStepResult CInvertPump::Step()
{
    const int unit = PassUnit();
    const int n = GetAvailableOutputSpace(GetInputSize(0, unit), unit);
    if (n == 0)
        return PSR_Wait;
    // Forward, eight bytes at a time: in place the output never lies above
    // the input, and each word is read before it is written.
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        word = ~word;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>(~in[i]);
    ConsumeInput(0, n);
    CommitOutput(0, n);
    return PSR_Wait;
}

// ---- CAlignBmpPump -------------------------------------------------------

CAlignBmpPump::CAlignBmpPump(int rowBytes, int rowUnit) : m_rowBytes(rowBytes), m_padCount(0)
{
    NOBJ_ASSERT(rowBytes > 0 && rowUnit > 0);
    if (rowBytes > 0 && rowUnit > 0)
        m_padCount = (rowUnit - 1) - (rowBytes + rowUnit - 1) % rowUnit;
    outputSize[0] = std::max(m_padCount, 1);
}

void CAlignBmpPump::Start()
{
    m_position = 0;
}

TPumpStepResult CAlignBmpPump::Step()
{
    if (m_padCount == 0) {
        const int unit = PassUnit();
        PassInputToOutput(GetAvailableOutputSpace(GetInputSize(0, unit), unit));
        return PSR_Wait;
    }
    if (m_position == m_rowBytes) {
        if (GetOutputSpace(0, m_padCount, 0) < m_padCount)
            return PSR_Wait;
        std::memset(GetOutputBuffer(0), 0, m_padCount);
        CommitOutput(0, m_padCount);
        m_position = 0;
    }
    return PassRowBytes();
}

TPumpStepResult CAlignBmpPump::PassRowBytes()
{
    const int n = GetAvailableOutputSpace(GetInputSize(0, 0), 0);
    if (n == 0)
        return PSR_Wait;
    const int m = std::min(n, m_rowBytes - m_position);
    PassInputToOutput(m);
    m_position += m;
    return PSR_Continue;
}
