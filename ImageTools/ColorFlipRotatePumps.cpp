/*
 * Reorders the pixels of whole-byte images as they stream through. Mirroring a line needs no more
 * than that line, but a vertical flip or quarter turn reads the whole image first, in the two
 * phases of CColorStripPump. Start allocates the buffer and must come before Step; ReadStep fills
 * it strip by strip and calls StripComplete, which reorders the strip in memory or writes it to a
 * file. After the last strip BeginWriting runs and Step turns to WriteStep. The strips are laid
 * out so that writing can read each file from front to back.
 */
#include "ColorFlipRotatePumps.h"

#include "ImageToolsMessages.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "SystemSeam.h"

#include <algorithm>
#include <cstring>

namespace {

// Hands back the outcome of the assertion, so that a constructor can stop before it calculates
// with a bad size.
bool ValidImage(int width, int height, int samples)
{
    return NOBJ_ASSERT(width >= 1 && height >= 1 && (samples == 1 || samples == 3));
}

// The most one strip buffer may hold.
constexpr uint64_t kMaxStripBytes = 64ull << 20;

} // namespace

// ---- CColorFlipHorizontalPump ---------------------------------------------

CColorFlipHorizontalPump::CColorFlipHorizontalPump(int width, int samples) : m_width(width), m_samples(samples)
{
    ValidImage(width, 1, samples);
    inputSize[0] = outputSize[0] = width * samples;
    m_line.resize(static_cast<std::size_t>(width) * samples);
}

TPumpStepResult CColorFlipHorizontalPump::Step()
{
    const int line = m_width * m_samples;
    // Whole lines only: a partial line stays in the input until its remainder arrives, and the
    // room for output can lower the number further.
    int lines = GetInputSize(0) / line;
    if (lines > 0)
        lines = std::min(lines, GetAvailableOutputSpace(lines * line) / line);
    if (lines == 0)
        return PSR_Wait;
    // The output may lie over the input: each line goes through the copy.
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    for (int y = 0; y < lines; ++y, in += line, out += line) {
        std::memcpy(m_line.data(), in, line);
        // Pixels move as units, so their samples keep their order. With four colour pixels, x = 1
        // takes its three bytes from offset (4 - 1 - 1) * 3 = 6.
        for (int x = 0; x < m_width; ++x)
            std::memcpy(out + x * m_samples, m_line.data() + (m_width - 1 - x) * m_samples, m_samples);
    }
    ConsumeInput(0, lines * line);
    CommitOutput(0, lines * line);
    return PSR_Continue;
}

// ---- strips ---------------------------------------------------------------

CStripLayout GetStripLayout(int width, int height, int samples)
{
    const uint64_t line = static_cast<uint64_t>(width) * samples;
    const uint64_t image = line * static_cast<uint64_t>(height);
    const NObj::SystemSeam::CPhysicalMemory memory = NObj::SystemSeam::PhysicalMemory();
    // The quarter of total memory keeps the budget from collapsing when little is free at the
    // moment; the image size keeps it from exceeding what is needed.
    const uint64_t budget = std::min({std::max(memory.available / 2, memory.total / 4), image, kMaxStripBytes});
    // At least one line, even when a single line is larger than the budget.
    const uint64_t firstStrip = std::max<uint64_t>(budget / line, 1) * line;
    // Rounded up. 50000 lines of 3000 bytes under the 64 MB limit: 22369 lines fit, which makes 3
    // strips.
    const uint64_t strips = (image + firstStrip - 1) / firstStrip;
    // The lines are spread evenly over the strips rather than filling each to the budget: 50000
    // lines in 3 strips give 16667 per strip, which still fits because the count was rounded up.
    return {static_cast<int>((static_cast<uint64_t>(height) + strips - 1) / strips), strips > 1};
}

CColorStripPump::CColorStripPump(int width, int height, int samples)
    : m_width(width), m_height(height), m_samples(samples), m_layout{1, false}
{
    // A zero width would make GetStripLayout divide by zero; the one-line layout from the
    // initializer list stays instead.
    if (!ValidImage(width, height, samples))
        return;
    m_layout = GetStripLayout(width, height, samples);
    inputSize[0] = LineBytes();
}

void CColorStripPump::Start()
{
    m_strips.clear();
    m_reading = true;
    m_linesToRead = m_height;
    // The short strip comes first: 50000 lines at 16667 per strip start with 16666, and two full
    // strips follow. Taking 1 off and adding it back gives a full strip, not an empty one, when
    // the height divides evenly. Without strips it gives the whole height.
    m_linesWanted = (m_height - 1) % m_layout.linesPerStrip + 1;
    m_linesHeld = 0;
    // Allocated for each run, because the writing phase gives the buffer up.
    m_buffer.assign(static_cast<std::size_t>(m_layout.linesPerStrip) * LineBytes(), 0);
}

void CColorStripPump::Close()
{
    m_strips.clear();
    ReleaseBuffer();
}

TPumpStepResult CColorStripPump::Step()
{
    return m_reading ? ReadStep() : WriteStep();
}

TPumpStepResult CColorStripPump::ReadStep()
{
    const int line = LineBytes();
    const int available = GetInputSize(0) / line;
    if (available == 0) {
        // Unfilled lines would follow: the image is not what it claimed.
        CPump* writer = GetInputSourcePump(0);
        if (writer && writer->IsComplete())
            NObj::GenerateCheck(ERR_IMGTL_CANT_PREPARE_IMAGE);
        return PSR_Wait;
    }
    // Stops at the strip boundary, which is also the end of what the buffer can take. Further
    // lines stay in the input for the next strip.
    const int lines = std::min(available, m_linesWanted - m_linesHeld);
    std::memcpy(m_buffer.data() + static_cast<std::size_t>(m_linesHeld) * line, GetInputBuffer(0),
                static_cast<std::size_t>(lines) * line);
    ConsumeInput(0, lines * line);
    m_linesHeld += lines;
    m_linesToRead -= lines;
    if (m_linesHeld < m_linesWanted)
        return PSR_Wait;

    // The hook must be done with m_buffer when it returns, since the next strip overwrites it from
    // the start.
    StripComplete(m_linesHeld);
    if (m_linesToRead > 0) {
        NOBJ_ASSERT(m_layout.stripMode);
        m_linesWanted = m_layout.linesPerStrip;
        m_linesHeld = 0;
        return PSR_Wait;
    }
    NOBJ_ASSERT(!m_layout.stripMode || m_strips.size() >= 2);
    m_reading = false;
    BeginWriting();
    return PSR_Continue;
}

// ---- CColorFlipVerticalPump -----------------------------------------------

CColorFlipVerticalPump::CColorFlipVerticalPump(int width, int height, int samples)
    : CColorStripPump(width, height, samples)
{
    outputSize[0] = LineBytes();
}

void CColorFlipVerticalPump::StripComplete(int lines)
{
    // Without strips the lines stay in reading order and WriteStep walks back from this end.
    m_writePosition = lines * LineBytes();
    if (!m_layout.stripMode)
        return;
    // Bottom-up within the strip, so that the strips read last to first give
    // the whole image bottom-up.
    const int line = LineBytes();
    std::vector<uint8_t> reversed(static_cast<std::size_t>(lines) * line);
    for (int y = 0; y < lines; ++y)
        std::memcpy(reversed.data() + static_cast<std::size_t>(y) * line,
                    m_buffer.data() + static_cast<std::size_t>(lines - 1 - y) * line, line);
    auto strip = std::make_unique<CStripFile>(lines);
    strip->Write(reversed.data(), static_cast<int>(reversed.size()));
    m_strips.push_back(std::move(strip));
}

void CColorFlipVerticalPump::BeginWriting()
{
    // Every strip is in its file by now, so the memory can go before the output starts.
    if (m_layout.stripMode)
        ReleaseBuffer();
}

TPumpStepResult CColorFlipVerticalPump::WriteStep()
{
    const int line = LineBytes();
    if (!m_layout.stripMode) {
        // All lines are out and the buffer is released.
        if (m_writePosition == 0)
            return PSR_Wait;
        const int lines = GetOutputSpace(0, m_writePosition) / line;
        if (lines == 0)
            return PSR_Wait;
        uint8_t* out = GetOutputBuffer(0);
        for (int y = 0; y < lines; ++y) {
            // Moved before the copy, since the position is the end of the remaining data: three
            // lines of 30 bytes start at 90 and are copied from 60, 30 and 0.
            m_writePosition -= line;
            std::memcpy(out + static_cast<std::size_t>(y) * line, m_buffer.data() + m_writePosition, line);
        }
        CommitOutput(0, lines * line);
        if (m_writePosition == 0)
            ReleaseBuffer();
        return PSR_Wait;
    }
    // The strips from the last to the first, each already bottom-up.
    while (!m_strips.empty()) {
        CStripFile& strip = *m_strips.back();
        const int room = GetOutputSpace(0, std::max(strip.Length(), line));
        if (room == 0)
            return PSR_Wait;
        const int n = strip.Read(GetOutputBuffer(0), room);
        if (n > 0) {
            CommitOutput(0, n);
            return PSR_Wait;
        }
        // Nothing more to read: the strip above it in the image is next.
        m_strips.pop_back();
    }
    return PSR_Wait;
}

// ---- CColorRotateRightLeftStreamPump --------------------------------------

CColorRotateRightLeftStreamPump::CColorRotateRightLeftStreamPump(int width, int height, int samples, bool clockwise)
    : CColorStripPump(width, height, samples), m_clockwise(clockwise)
{
    outputSize[0] = height * samples;
}

void CColorRotateRightLeftStreamPump::StripComplete(int lines)
{
    // Column x of the strip becomes row x of the block: clockwise read
    // upwards, counter-clockwise read downwards and from the right.
    const int line = LineBytes();
    // One row of the turned block is this strip's share of a result line.
    const int row = lines * m_samples;
    std::vector<uint8_t> block(static_cast<std::size_t>(m_width) * row);
    for (int x = 0; x < m_width; ++x) {
        // For the lines "abc" and "def", clockwise gives the rows "da", "eb", "fc" and
        // counter-clockwise "cf", "be", "ad".
        const int column = m_clockwise ? x : m_width - 1 - x;
        uint8_t* to = block.data() + static_cast<std::size_t>(x) * row;
        for (int i = 0; i < lines; ++i) {
            const int y = m_clockwise ? lines - 1 - i : i;
            std::memcpy(to + i * m_samples, m_buffer.data() + static_cast<std::size_t>(y) * line + column * m_samples,
                        m_samples);
        }
    }
    if (!m_layout.stripMode) {
        // The single block is the whole turned image, so it takes the buffer's place; both exist
        // at once until the return.
        m_buffer.swap(block);
        return;
    }
    auto strip = std::make_unique<CStripFile>(lines);
    strip->Write(block.data(), static_cast<int>(block.size()));
    m_strips.push_back(std::move(strip));
}

void CColorRotateRightLeftStreamPump::BeginWriting()
{
    m_writePosition = 0;
    m_linesWritten = 0;
    if (m_layout.stripMode)
        ReleaseBuffer();
}

TPumpStepResult CColorRotateRightLeftStreamPump::WriteStep()
{
    if (!m_layout.stripMode) {
        // After the last byte the buffer is emptied and the position set to 0 together, so this
        // stays 0 on further calls instead of turning negative.
        const int left = static_cast<int>(m_buffer.size()) - m_writePosition;
        if (left == 0)
            return PSR_Wait;
        const int n = GetOutputSpace(0, left);
        if (n == 0)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), m_buffer.data() + m_writePosition, n);
        CommitOutput(0, n);
        m_writePosition += n;
        if (m_writePosition == static_cast<int>(m_buffer.size()))
            ReleaseBuffer(), m_writePosition = 0;
        return PSR_Wait;
    }
    // One result line takes one row of every strip: clockwise from the
    // bottom strip up, counter-clockwise from the top down.
    const int resultLine = m_height * m_samples;
    const int strips = static_cast<int>(m_strips.size());
    while (m_linesWritten < m_width) {
        // Waits for room for the complete line, because each strip below gives up its record once
        // and a half-written line could not be resumed.
        if (GetOutputSpace(0, resultLine) < resultLine)
            return PSR_Wait;
        uint8_t* out = GetOutputBuffer(0);
        for (int i = 0; i < strips; ++i) {
            // Strips of 2, 3 and 3 lines give a result line of 3 + 3 + 2 pixels clockwise and 2 +
            // 3 + 3 counter-clockwise.
            CStripFile& strip = *m_strips[static_cast<std::size_t>(m_clockwise ? strips - 1 - i : i)];
            // Taken from the strip itself, as the first one may be shorter than the layout says.
            const int bytes = strip.lines * m_samples;
            strip.ReadRecord(out, bytes);
            out += bytes;
        }
        CommitOutput(0, resultLine);
        ++m_linesWritten;
    }
    m_strips.clear();
    return PSR_Wait;
}

// ---- CColorRotateDownStreamPump -------------------------------------------

CColorRotateDownStreamPump::CColorRotateDownStreamPump(int width, int height, int samples)
{
    // Both flips together make the half turn: "ab", "cd" becomes "ba", "dc" and then "dc", "ba".
    // Only the second has to hold the image.
    AddPump(new CColorFlipHorizontalPump(width, samples));
    AddPump(new CColorFlipVerticalPump(width, height, samples));
}
