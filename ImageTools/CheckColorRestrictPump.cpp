/*
 * Judges an image's colours while its pixels stream through in place. Step takes as many whole
 * pixels as fit, lets Examine look at them and passes them on. The verdict moves one way, from
 * black-and-white towards needing the colours, and crNone is final.
 */
#include "CheckColorRestrictPump.h"

#include "ERRORS.h"

#include <cstdlib>

namespace {

// More than 3 away from both black and white.
bool IsMidTone(int v)
{
    return v >= 4 && v <= 251;
}

bool Differ(int a, int b)
{
    return std::abs(a - b) >= 4;
}

} // namespace

CCheckColorRestrictPump::CCheckColorRestrictPump(int pixelFormat)
    : m_pixelFormat(pixelFormat), m_pixelBytes(pixelFormat == 9 ? 1 : 3)
{
    NOBJ_ASSERT(pixelFormat == 9 || pixelFormat == 11 || pixelFormat == 12);
    sharesBuffer = true;
    inputSize[0] = outputSize[0] = m_pixelBytes;
}

TPumpStepResult CCheckColorRestrictPump::Step()
{
    const int n = GetAvailableOutputSpace(GetInputSize(0, m_pixelBytes), m_pixelBytes);
    if (n == 0)
        return PSR_Wait;
    // Once the colours are needed the rest passes unexamined.
    if (m_result != crNone)
        Examine(GetInputBuffer(0), n);
    PassInputToOutput(n);
    return PSR_Continue;
}

void CCheckColorRestrictPump::Examine(const uint8_t* p, int bytes)
{
    const uint8_t* end = p + bytes;
    switch (m_pixelFormat) {
    case 9:
        // One-byte pixels have no grey verdict: the first mid-tone already rules out
        // black-and-white.
        for (; p != end; ++p)
            if (IsMidTone(*p)) {
                m_result = crNone;
                return;
            }
        return;
    case 11:
        for (; p != end; p += 3) {
            if (Differ(p[0], p[1]) || Differ(p[0], p[2]) || Differ(p[1], p[2])) {
                m_result = crNone;
                return;
            }
            // No return here, since a later coloured pixel can still overrule grey. (100, 102,
            // 103) gives grey, (100, 104, 100) gives crNone.
            if (IsMidTone(p[0]))
                m_result = crGrey;
        }
        return;
    case 12:
        for (; p != end; p += 3) {
            // The bytes are signed distances from neutral: 253 reads as -3 and passes, 252 as -4
            // and fails.
            const int cb = static_cast<int8_t>(p[1]), cr = static_cast<int8_t>(p[2]);
            if (std::abs(cb) >= 4 || std::abs(cr) >= 4 || Differ(cb, cr)) {
                m_result = crNone;
                return;
            }
            if (IsMidTone(p[0]))
                m_result = crGrey;
        }
        return;
    default:
        NOBJ_ASSERT(!"a pixel format without colour classes to check");
    }
}
