/*
 * Adds margins around an image as it streams through. CExpandPump widens each line with prepared
 * left and right margins. The height pumps share the loop of CExpandHeightBase, which follows a
 * line counter from the top margin through the image to the bottom margin; the derived classes
 * write blank lines and copy image lines, as run-length words or as raw pixels, and return how
 * many they managed.
 */
#include "ExpandPumps.h"

#include "RLELines.h"

#include "ERRORS.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// bytes bytes of the pixel repeated; a broken pixel leaves them zero.
std::vector<uint8_t> Repeated(const NObj::CArray<uint8_t>& pixel, int bytes)
{
    // A negative count would otherwise convert to an enormous size.
    std::vector<uint8_t> out(static_cast<std::size_t>(std::max(bytes, 0)));
    const int size = pixel.Size();
    if (NOBJ_ASSERT(size == 1 || size == 3) && NOBJ_ASSERT(bytes % size == 0))
        for (int i = 0; i < bytes; ++i)
            out[static_cast<std::size_t>(i)] = pixel[i % size];
    return out;
}

// Whole units of `unit` bytes, up to most units.
int Units(int bytes, int unit, int most)
{
    return std::min(bytes / unit, most);
}

} // namespace

// ---- CExpandPump ----------------------------------------------------------

CExpandPump::CExpandPump(int left, int right, int lineSize, const NObj::CArray<uint8_t>& fillPixel)
    : m_left(left), m_right(right), m_lineSize(lineSize)
{
    NOBJ_ASSERT(left >= 0 && right >= 0 && lineSize > 0);
    NOBJ_ASSERT(fillPixel.Size() > 0 && lineSize % fillPixel.Size() == 0);
    m_leftMargin = Repeated(fillPixel, left);
    m_rightMargin = Repeated(fillPixel, right);
    inputSize[0] = lineSize;
    outputSize[0] = left + lineSize + right;
    // Output bytes per input byte, rounded up: a 300-byte line widened to 330 gives 2.
    expansion = (outputSize[0] + lineSize - 1) / lineSize;
}

TPumpStepResult CExpandPump::Step()
{
    const int wide = m_left + m_lineSize + m_right;
    int lines = GetInputSize(0) / m_lineSize;
    // The product is formed in 64 bits and capped at the largest multiple of the wide line that an
    // int holds.
    if (lines > 0)
        lines = GetOutputSpace(0, static_cast<int>(std::min<long long>(1LL * lines * wide, INT_MAX / wide * wide))) / wide;
    if (lines == 0)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    for (int y = 0; y < lines; ++y, in += m_lineSize) {
        // An empty margin has no storage that memcpy may be given, even for zero bytes.
        if (m_left > 0)
            std::memcpy(out, m_leftMargin.data(), m_left);
        std::memmove(out + m_left, in, m_lineSize);
        if (m_right > 0)
            std::memcpy(out + m_left + m_lineSize, m_rightMargin.data(), m_right);
        out += wide;
    }
    ConsumeInput(0, lines * m_lineSize);
    CommitOutput(0, lines * wide);
    return PSR_Continue;
}

// ---- the height pumps -----------------------------------------------------

CExpandHeightBase::CExpandHeightBase(int above, int below, int height)
    : m_above(above), m_below(below), m_height(height), m_counter(-above)
{
    NOBJ_ASSERT(above >= 0 && below >= 0 && height >= 0);
}

void CExpandHeightBase::Start()
{
    m_counter = -m_above;
}

TPumpStepResult CExpandHeightBase::Step()
{
    // One call can run through several stages. With 2 lines above, 10 of image and 3 below, the
    // counter goes from -2 to 0, 10 and 13, and from then on PassRest takes over.
    for (;;) {
        int done = 0;
        if (m_counter < 0)
            done = WriteBlankLines(-m_counter);
        else if (m_counter < m_height)
            done = CopyLines(m_height - m_counter);
        else if (m_counter - m_height < m_below)
            done = WriteBlankLines(m_height + m_below - m_counter);
        else
            return PassRest() ? PSR_Continue : PSR_Wait;
        // Input or room has run out; the counter keeps its place for the next Step.
        if (done == 0)
            return PSR_Wait;
        m_counter += done;
    }
}

bool CExpandHeightBase::PassRest()
{
    // Input beyond the declared height passes through unchanged after the bottom margin.
    const int n = GetAvailableOutputSpace(GetInputSize(0));
    PassInputToOutput(n);
    return n > 0;
}

CRLEExpandHeightPump::CRLEExpandHeightPump(int above, int below, int height) : CExpandHeightBase(above, below, height)
{
    inputAlignment[0] = outputAlignment[0] = 4;
    inputSize[0] = outputSize[0] = 4;
}

int CRLEExpandHeightPump::WriteBlankLines(int most)
{
    // The cap of 0x10000 lines limits a request to 262144 bytes and keeps the multiplication
    // within an int; the loop in Step asks again for the rest.
    const int lines = Units(GetOutputSpace(0, 4 * std::min(most, 0x10000)), 4, most);
    auto* out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
    // A run-length line without strokes is just its terminator.
    std::fill(out, out + lines, kRLETerminator);
    CommitOutput(0, 4 * lines);
    return lines;
}

int CRLEExpandHeightPump::CopyLines(int most)
{
    const int available = GetInputSize(0);
    const int room = GetAvailableOutputSpace(available);
    const auto* in = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
    int lines = 0;
    // Run-length lines vary in length, so they have to be counted to find where the last complete
    // one ends.
    const TRLEWord* end = CountRLELines(in, in + std::min(available, room) / 4, lines);
    if (lines > most) {
        // Walks again from the start to the end of the last wanted line. The surplus stays in the
        // input, as the bottom margin must go out before it.
        end = SkipRLELines(in, end, most);
        lines = most;
    }
    PassInputToOutput(4 * static_cast<int>(end - in));
    return lines;
}

CExpandHeightPump::CExpandHeightPump(int above, int below, int samples, int width, int height,
                                     const NObj::CArray<uint8_t>& fillPixel)
    : CExpandHeightBase(above, below, height), m_lineSize(samples * width)
{
    NOBJ_ASSERT(m_lineSize > 0 && fillPixel.Size() == samples);
    m_blankLine = Repeated(fillPixel, m_lineSize);
    inputSize[0] = outputSize[0] = m_lineSize;
}

int CExpandHeightPump::WriteBlankLines(int most)
{
    // Limits the request to whole lines whose bytes fit an int.
    const int lines = Units(GetOutputSpace(0, m_lineSize * std::min(most, INT_MAX / m_lineSize)), m_lineSize, most);
    uint8_t* out = GetOutputBuffer(0);
    for (int y = 0; y < lines; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * m_lineSize, m_blankLine.data(), m_lineSize);
    CommitOutput(0, lines * m_lineSize);
    return lines;
}

int CExpandHeightPump::CopyLines(int most)
{
    const int available = GetInputSize(0);
    // Lines have a fixed size here, so a division finds the whole ones; a partial line waits in
    // the input.
    const int lines = Units(std::min(available, GetAvailableOutputSpace(available)), m_lineSize, most);
    PassInputToOutput(lines * m_lineSize);
    return lines;
}
