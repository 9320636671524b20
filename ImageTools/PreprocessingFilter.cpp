/*
 * Smooths a grey or colour image where its black-and-white mask is even, and leaves the pixels
 * near the mask's edges as they are. FilterLine computes one line from that line, its two
 * neighbours and their mask lines. The pump advances image and mask in step, holds a line back
 * until the one below has arrived, and keeps the line written last as the upper neighbour for the
 * next step. Start must run before Step and expects exactly one mask source.
 */
#include "PreprocessingFilter.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

namespace {

// Every run [s, e) becomes [s + 2, e - 2), or vanishes. In place is fine.
TRLEWord* ShrinkRuns(const TRLEWord* src, TRLEWord* dst)
{
    // [10, 20) becomes [12, 18), and a run of four pixels or fewer vanishes. Two is the kernel's
    // reach to either side on its own line. A run yields at most one run, so the output never
    // overtakes the input.
    for (; *src != kRLETerminator; ++src) {
        const int s = StrokeStart(*src) + 2, e = StrokeEnd(*src) - 2;
        if (s < e)
            *dst++ = MakeStroke(s, e);
    }
    *dst++ = kRLETerminator;
    return dst;
}

// The kernel at sample p of the line, whose neighbours lie `step` bytes apart.
template <class T>
int Smooth(const uint8_t* above, const uint8_t* line, const uint8_t* below, int p, int step)
{
    auto v = [](const uint8_t* row, int at) { return static_cast<int>(static_cast<T>(row[at])); };
    // The weights add up to 6 + 20 + 6 = 32, so the shift by 5 divides by their sum and an even
    // area keeps its value.
    const int sum = v(above, p - step) + 4 * v(above, p) + v(above, p + step) + 2 * v(line, p - 2 * step) +
                    4 * v(line, p - step) + 8 * v(line, p) + 4 * v(line, p + step) + 2 * v(line, p + 2 * step) +
                    v(below, p - step) + 4 * v(below, p) + v(below, p + step);
    // Arithmetic for the signed chroma samples.
    return sum >> 5;
}

} // namespace

CPreprocessingFilter::CPreprocessingFilter(int width, int samples) : m_width(width), m_samples(samples)
{
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);
    NOBJ_ASSERT(samples == 1 || samples == 3);
    const std::size_t words = static_cast<std::size_t>(RLELineBytes(std::max(width, 1)) / 4);
    // Each buffer has room for one line of this width; BuildMask writes into them without passing
    // a limit.
    m_mask.assign(words, kRLETerminator);
    m_work1.resize(words);
    m_work2.resize(words);
    m_work3.resize(words);
}

void CPreprocessingFilter::BuildMask(const TRLEWord* above, const TRLEWord* line, const TRLEWord* below)
{
    // White part: the line's white runs, shrunk, where both neighbours are white.
    InvertRLELines(line, m_work1.data(), m_width, 1);
    ShrinkRuns(m_work1.data(), m_work1.data());
    UniteRLELines(above, below, m_work2.data());
    InvertRLELines(m_work2.data(), m_work3.data(), m_width, 1);
    // The white part now rests in m_work2 until the final union, so the black part may use only
    // the other buffers.
    IntersectRLELines(m_work1.data(), m_work3.data(), m_work2.data());
    // Black part: the line's strokes, shrunk, where both neighbours are black.
    ShrinkRuns(line, m_work1.data());
    IntersectRLELines(above, below, m_work3.data());
    IntersectRLELines(m_work1.data(), m_work3.data(), m_mask.data());
    // Copied aside so that the union does not read the buffer it writes. With all three lines
    // black in [10, 20) of width 30, the mask becomes [2, 8), [12, 18), [22, 28).
    std::copy(m_mask.begin(), m_mask.end(), m_work1.begin());
    UniteRLELines(m_work1.data(), m_work2.data(), m_mask.data());
}

void CPreprocessingFilter::FilterLine(const uint8_t* above, const uint8_t* line, const uint8_t* below,
                                      const TRLEWord* maskAbove, const TRLEWord* maskLine, const TRLEWord* maskBelow,
                                      uint8_t* out)
{
    const int lineSize = m_width * m_samples;
    // Pixels outside the mask go out unchanged, and so does the whole first or last line, which
    // lacks a neighbour.
    std::memcpy(out, line, lineSize);
    if (!above || !below)
        return;
    BuildMask(maskAbove, maskLine, maskBelow);
    for (const TRLEWord* m = m_mask.data(); *m != kRLETerminator; ++m) {
        const int x1 = StrokeStart(*m), x2 = StrokeEnd(*m);
        // The shrinking provides this margin; it keeps the kernel's two pixels to either side
        // inside the line.
        if (!NOBJ_ASSERT(x1 >= 2 && x2 <= m_width - 2))
            return;
        for (int x = x1; x < x2; ++x) {
            const int p = x * m_samples;
            // The first sample is unsigned, the others are signed. The kernel reads the input line
            // and not out, so smoothed pixels do not feed their neighbours.
            out[p] = static_cast<uint8_t>(Smooth<uint8_t>(above, line, below, p, m_samples));
            for (int k = 1; k < m_samples; ++k)
                out[p + k] = static_cast<uint8_t>(Smooth<int8_t>(above, line, below, p + k, m_samples));
        }
    }
}

// ---- CPreprocessFilterPump ---------------------------------------------------

CPreprocessFilterPump::CPreprocessFilterPump(int width, int samples)
    : m_filter(width, samples), m_width(width), m_samples(samples), m_lineSize(std::max(width * samples, 1))
{
    // A line and both its neighbours must be present at once; with room for fewer than three lines
    // Step would wait forever.
    inputSize[0] = 3 * m_lineSize;
    inputSize[1] = 3 * RLELineBytes(std::max(width, 1));
    inputAlignment[1] = 4;
    outputSize[0] = m_lineSize;
}

void CPreprocessFilterPump::SetMaskImage(const TRLEWord* words, int wordCount)
{
    if (!NOBJ_ASSERT(words != nullptr && wordCount > 0))
        return;
    // Only the addresses are kept, so the words must stay in place until the pump has finished.
    m_memoryMaskBegin = m_memoryMask = words;
    m_memoryMaskEnd = words + wordCount;
}

void CPreprocessFilterPump::Start()
{
    // The mask comes either from memory or from input 1, not both. A memory mask is rewound, so
    // that a new start reads it from its first line.
    NOBJ_ASSERT((m_memoryMaskBegin != nullptr) != IsConnected(1, dirInput));
    m_memoryMask = m_memoryMaskBegin;
    m_firstStep = true;
}

const TRLEWord* CPreprocessFilterPump::MaskWords(int& count, bool& complete)
{
    if (m_memoryMaskBegin) {
        count = static_cast<int>(m_memoryMaskEnd - m_memoryMask);
        complete = true;
        return m_memoryMask;
    }
    count = GetInputSize(1) / 4;
    const CPump* writer = GetInputSourcePump(1);
    complete = writer && writer->IsComplete();
    return reinterpret_cast<const TRLEWord*>(GetInputBuffer(1));
}

void CPreprocessFilterPump::ConsumeMask(int words)
{
    if (m_memoryMaskBegin)
        m_memoryMask += words;
    else
        ConsumeInput(1, 4 * words);
}

TPumpStepResult CPreprocessFilterPump::Step()
{
    const int imageBytes = GetInputSize(0);
    const int available = imageBytes / m_lineSize;
    int maskCount = 0;
    bool maskComplete = false;
    const TRLEWord* mask = MaskWords(maskCount, maskComplete);
    // Bounds the search to the mask words that the available image lines can need; a memory mask
    // may hold the whole rest of the image.
    const long long most = static_cast<long long>(available) * (RLELineBytes(m_width) / 4);
    const TRLEWord* maskLimit = mask + std::min<long long>(maskCount, most);

    // Where each complete mask line starts, in words from the first, and
    // where the last one ends. Offsets, not pointers: asking for output may
    // move the mask's pipe.
    m_maskOffsets.clear();
    for (const TRLEWord* p = mask; static_cast<int>(m_maskOffsets.size()) < available;) {
        const TRLEWord* next = SkipRLELines(p, maskLimit, 1);
        if (!next)
            break;
        m_maskOffsets.push_back(static_cast<int>(p - mask));
        p = next;
    }
    const int n = static_cast<int>(m_maskOffsets.size());
    const int maskWordsOfLines = n > 0 ? static_cast<int>(SkipRLELines(mask + m_maskOffsets.back(), maskLimit, 1) - mask) : 0;

    const CPump* writer = GetInputSourcePump(0);
    bool atEnd = false;
    // The end is reached only when both sources are complete, as either may still deliver lines.
    if (writer && writer->IsComplete() && maskComplete) {
        NOBJ_ASSERT(imageBytes % m_lineSize == 0);
        NOBJ_ASSERT(n == available);
        atEnd = true;
    }
    const int base = m_firstStep ? 0 : 1;
    const int writable = (atEnd ? n : n - 1) - base;
    if (atEnd && writable <= 0) {
        // Only the line written last is left.
        NOBJ_ASSERT(maskWordsOfLines == maskCount);
        ConsumeInput(0, n * m_lineSize);
        ConsumeMask(maskWordsOfLines);
        return n > 0 ? PSR_Continue : PSR_Wait;
    }
    if (writable <= 0)
        return PSR_Wait;
    const int lines = std::min(writable, GetOutputSpace(0, writable * m_lineSize) / m_lineSize);
    if (lines == 0)
        return PSR_Wait;

    const uint8_t* image = GetInputBuffer(0);
    mask = m_memoryMaskBegin ? m_memoryMask : reinterpret_cast<const TRLEWord*>(GetInputBuffer(1));
    // Null above the first line and below the last makes FilterLine copy the line.
    auto imageLine = [&](int i) { return i >= 0 && i < n ? image + static_cast<std::size_t>(i) * m_lineSize : nullptr; };
    auto maskLine = [&](int i) { return i >= 0 && i < n ? mask + m_maskOffsets[i] : nullptr; };
    uint8_t* out = GetOutputBuffer(0);
    for (int i = base; i < base + lines; ++i, out += m_lineSize)
        m_filter.FilterLine(imageLine(i - 1), imageLine(i), imageLine(i + 1), maskLine(i - 1), maskLine(i),
                            maskLine(i + 1), out);
    CommitOutput(0, lines * m_lineSize);

    if (atEnd && lines == writable) {
        NOBJ_ASSERT(maskWordsOfLines == maskCount);
        ConsumeInput(0, n * m_lineSize);
        ConsumeMask(maskWordsOfLines);
    } else {
        // The line written last stays at the head as the next one's neighbour.
        const int keep = base + lines - 1;
        // Image and mask drop the same number of lines, so that their heads still belong together.
        ConsumeInput(0, keep * m_lineSize);
        ConsumeMask(m_maskOffsets[keep]);
    }
    m_firstStep = false;
    return PSR_Continue;
}
