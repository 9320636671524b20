/*
 * Flips, turns and joins black-and-white images held as run-length lines. The vertical flip and
 * the transposition first take in the whole image, keeping it in pieces in CStripFile objects,
 * then switch m_reading off and write the result. The transposition sets its turned strips side by
 * side with CGlueImagesPump in a pipeline of its own, and the rotations chain these pumps with the
 * horizontal flip. Start must come before Step, because it sets the counters and stores the steps
 * use.
 */
#include "RLEFlipRotatePumps.h"

#include "FilePumps.h"
#include "ImageToolsMessages.h"
#include "PipeLineHelpers.h"
#include "RLEPumps.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

bool ValidImage(int width, int height, int limit)
{
    return NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth && height >= 1 && limit > 0);
}

TRLEWord* Words(uint8_t* p)
{
    return reinterpret_cast<TRLEWord*>(p);
}

// The end of the count-th line in [first, last), or of the last complete
// line before it; lines gets how many complete lines end there.
const TRLEWord* LinesUpTo(const TRLEWord* first, const TRLEWord* last, int most, int& lines)
{
    // Lines beyond most stay in the input for the caller: with five complete lines and most at 3,
    // the range is walked again, the end lies after the third terminator and lines is 3.
    const TRLEWord* end = CountRLELines(first, last, lines);
    if (lines > most) {
        end = SkipRLELines(first, last, most);
        lines = most;
    }
    return end;
}

// An input that its writer has left before the image is complete.
void CheckInputNotEnded(const CPump& pump, int slot)
{
    // Called when a read step found nothing to take. Once the writer is complete no more data
    // comes, and without this check the pump would wait for ever.
    CPump* writer = pump.GetInputSourcePump(slot);
    if (writer && writer->IsComplete())
        NObj::GenerateCheck(ERR_IMGTL_CANT_PREPARE_IMAGE);
}

// The work limit of the transposition's glue pipeline.
constexpr int kGlueLimit = 250000;
// The most one strip store may grow to.
constexpr int kStripStoreMaximum = 50000000;

} // namespace

// ---- CRLEFlipVerticalPump -------------------------------------------------

CRLEFlipVerticalPump::CRLEFlipVerticalPump(int width, int height, int limit)
    : m_width(width), m_height(height), m_limit(limit)
{
    ValidImage(width, height, limit);
    inputSize[0] = outputSize[0] = RLELineBytes(width);
    inputAlignment[0] = outputAlignment[0] = 4;
    expansion = 10;
}

void CRLEFlipVerticalPump::Start()
{
    m_spills.clear();
    m_reading = true;
    m_linesToRead = m_height;
    m_held = 0;
    m_spillsMade = 0;
    // The limit in whole words plus one longest line. Reading goes on only while less than the
    // limit is held, so a read step starts with room for a complete line; with less room it might
    // find none and wait for ever.
    m_buffer.assign(static_cast<std::size_t>((m_limit + 3) / 4 + RLELineBytes(m_width) / 4), 0);
}

void CRLEFlipVerticalPump::Close()
{
    m_spills.clear();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<TRLEWord>().swap(m_buffer);
}

TPumpStepResult CRLEFlipVerticalPump::Step()
{
    return m_reading ? ReadStep() : WriteStep();
}

void CRLEFlipVerticalPump::Spill()
{
    // The chunk is stored in input order. The reversal happens in WriteStep, which takes the
    // chunks from the last to the first and the lines of a chunk from its end.
    auto spill = std::make_unique<CStripFile>();
    spill->Write(m_buffer.data(), 4 * m_held);
    m_spills.push_back(std::move(spill));
    ++m_spillsMade;
    m_held = 0;
}

TPumpStepResult CRLEFlipVerticalPump::ReadStep()
{
    const int room = static_cast<int>(m_buffer.size()) - m_held;
    const int bytes = std::min(GetInputSize(0), 4 * room);
    const TRLEWord* in = Words(GetInputBuffer(0));
    int lines = 0;
    const TRLEWord* end = LinesUpTo(in, in + bytes / 4, m_linesToRead, lines);
    if (lines == 0) {
        CheckInputNotEnded(*this, 0);
        return PSR_Wait;
    }
    const int words = static_cast<int>(end - in);
    std::memcpy(m_buffer.data() + m_held, in, 4 * static_cast<std::size_t>(words));
    ConsumeInput(0, 4 * words);
    m_held += words;
    m_linesToRead -= lines;
    // The remainder is spilled too, however small, so that writing begins with m_held at 0 and
    // finds the whole image in m_spills.
    if (4 * m_held >= m_limit || m_linesToRead == 0)
        Spill();
    if (m_linesToRead == 0)
        m_reading = false;
    return PSR_Wait;
}

TPumpStepResult CRLEFlipVerticalPump::WriteStep()
{
    for (;;) {
        if (m_held == 0) {
            if (m_spills.empty())
                return PSR_Complete;
            CStripFile& last = *m_spills.back();
            const int bytes = last.Length();
            // The chunk fits because it was written from this same buffer. Popping it destroys the
            // file object, so last must not be used after that.
            last.ReadRecord(m_buffer.data(), bytes);
            m_held = bytes / 4;
            m_spills.pop_back();
        }
        // The last line: from after the terminator before it to the end.
        const TRLEWord* begin = m_buffer.data();
        const TRLEWord* end = begin + m_held;
        // This is the line's own terminator, so the search tests the word before start. In the
        // words a T b c T it goes from index 4 back to 2 and finds a line of 3 words, 12 bytes. A
        // blank line is its terminator alone.
        const TRLEWord* start = end - 1;
        while (start > begin && start[-1] != kRLETerminator)
            --start;
        const int bytes = 4 * static_cast<int>(end - start);
        if (GetOutputSpace(0, bytes) < bytes)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), start, bytes);
        CommitOutput(0, bytes);
        m_held -= bytes / 4;
    }
}

// ---- CRLETransposePump ----------------------------------------------------

CRLETransposePump::CRLETransposePump(int width, int height, int limit)
    : m_width(width), m_height(height), m_limit(limit), m_stripCount(1), m_linesPerStrip(height)
{
    if (!ValidImage(width, height, limit))
        return;
    const long long estimate = static_cast<long long>(width) * height / 2 + 2;
    // 1000 x 1000 pixels with a limit of 250000 give an estimate of 500002, so 3 strips of 332,
    // 334 and 334 lines. As the lines per strip are rounded up, fewer strips than m_stripCount can
    // come out: 9 lines and a count of 8 give 5 strips.
    m_stripCount = static_cast<int>(std::min<long long>(8, 1 + estimate / limit));
    m_linesPerStrip = (height - 1) / m_stripCount + 1;
    inputAlignment[0] = outputAlignment[0] = 4;
    inputSize[0] = RLELineBytes(width);
    outputSize[0] = RLELineBytes(height);
    expansion = 10;
}

void CRLETransposePump::Start()
{
    m_strips.clear();
    m_final.reset();
    m_reading = true;
    m_glued = false;
    m_linesToRead = m_height;
    BeginStrip();
}

void CRLETransposePump::Close()
{
    m_store.Release();
    m_strips.clear();
    m_final.reset();
}

void CRLETransposePump::BeginStrip()
{
    m_store.Release();
    m_store.Attach(new CHugeRLEImage(m_limit, std::max(m_limit, kStripStoreMaximum)));
    m_store->width = m_width;
    m_fillWords = 0;
    m_stripLines = 0;
    // The first strip is the short one.
    m_linesWanted = (m_linesToRead - 1) % m_linesPerStrip + 1;
}

TPumpStepResult CRLETransposePump::Step()
{
    return m_reading ? ReadStep() : WriteStep();
}

TPumpStepResult CRLETransposePump::ReadStep()
{
    CHugeRLEImage& store = *m_store.Get();
    if (m_fillWords == store.CapacityWords()) {
        // Full: a third more, and at last the whole reservation.
        const int size = store.Size();
        // Adding at least 4 keeps a small store growing. A store of 48,000,000 would go to
        // 64,000,000 and is held to the maximum; one already at the maximum is not held, and Grow
        // gets a size beyond it.
        int grown = size + std::max(size / 3, 4);
        if (grown > store.MaximumSize() && size < store.MaximumSize())
            grown = store.MaximumSize();
        store.Grow(grown);
    }
    const int available = GetInputSize(0) / 4;
    if (available == 0) {
        CheckInputNotEnded(*this, 0);
        return PSR_Wait;
    }
    // Whole words, the rest of a line possibly in a later step, but never
    // beyond the lines this strip wants.
    const TRLEWord* in = Words(GetInputBuffer(0));
    const int words = std::min(available, store.CapacityWords() - m_fillWords);
    int lines = 0;
    const TRLEWord* end = LinesUpTo(in, in + words, m_linesWanted - m_stripLines, lines);
    // When the strip's last line is complete, the copy stops at its terminator and the next strip
    // begins after it. Otherwise all the words go in, even the start of an unfinished line, which
    // is counted when its terminator arrives.
    const int taken = lines == m_linesWanted - m_stripLines ? static_cast<int>(end - in) : words;
    std::memcpy(store.Lines() + m_fillWords, in, 4 * static_cast<std::size_t>(taken));
    ConsumeInput(0, 4 * taken);
    m_fillWords += taken;
    m_stripLines += lines;
    m_linesToRead -= lines;
    if (m_stripLines == m_linesWanted) {
        EndStrip();
        if (m_linesToRead > 0)
            BeginStrip();
        else
            Finish();
    }
    return PSR_Wait;
}

void CRLETransposePump::EndStrip()
{
    m_store->lineCount = m_stripLines;
    const CHugeRLEImagePtr turned = TransposeHugeRLEImage(m_store);
    m_store.Release();
    // A strip of m_stripLines lines is m_stripLines pixels wide once turned. Finish reads this
    // number back from strip->lines as the width of a glue input.
    auto strip = std::make_unique<CStripFile>(m_stripLines);
    strip->Write(turned->Lines(), 4 * static_cast<int>(turned->GetLine(turned->lineCount) - turned->Lines()));
    m_strips.push_back(std::move(strip));
}

void CRLETransposePump::Finish()
{
    m_reading = false;
    if (m_strips.size() == 1) {
        m_final = std::move(m_strips.front());
        m_strips.clear();
        return;
    }
    // The transposed strips lie side by side: glue them in a pipeline of their own.
    const int count = static_cast<int>(m_strips.size());
    std::vector<int> widths;
    for (const auto& strip : m_strips)
        widths.push_back(strip->lines);
    m_final = std::make_unique<CStripFile>(m_width);
    std::unique_ptr<NObj::CFile> out(m_final->OpenForWriting());
    {
        // The inner block destroys the pipeline, with the pump that writes to out, before out is
        // closed. The strips are cleared later still, since the read pumps draw on their files.
        CPipeLine glueLine;
        auto* glue = new CGlueImagesPump(widths, m_width);
        for (int i = 0; i < count; ++i) {
            CStripFile& strip = *m_strips[static_cast<std::size_t>(i)];
            glueLine.AddPipe(kGlueLimit / count + 1)
                ->Attach(new CReadPump(strip.OpenForReading(), 0, strip.Length()))
                ->AttachReader(i, glue);
        }
        glueLine.AddPipe(kGlueLimit)->Attach(glue)->Attach(new CWritePump(out.get()));
        RunPipeLineToCompletion(glueLine);
    }
    out->Close();
    m_strips.clear();
    m_glued = true;
}

TPumpStepResult CRLETransposePump::WriteStep()
{
    const int line = RLELineBytes(m_height);
    for (;;) {
        const int room = GetOutputSpace(0, line);
        if (room == 0)
            return PSR_Wait;
        const int n = m_final->Read(GetOutputBuffer(0), room);
        if (n == 0) {
            m_final.reset();
            return PSR_Complete;
        }
        CommitOutput(0, n);
    }
}

// ---- CGlueImagesPump ------------------------------------------------------

CGlueImagesPump::CGlueImagesPump(const std::vector<int>& widths, int height) : m_widths(widths)
{
    NOBJ_ASSERT(widths.size() >= 2 && widths.size() <= static_cast<std::size_t>(kSlots));
    for (std::size_t i = 0; i < widths.size() && i < static_cast<std::size_t>(kSlots); ++i) {
        NOBJ_ASSERT(widths[i] >= 1);
        m_totalWidth += widths[i];
        inputAlignment[i] = 4;
        inputSize[i] = RLELineBytes(widths[i]);
    }
    NOBJ_ASSERT(m_totalWidth >= 1 && m_totalWidth <= kMaxRLEWidth && height >= 1);
    outputAlignment[0] = 4;
    outputSize[0] = RLELineBytes(m_totalWidth);
}

TPumpStepResult CGlueImagesPump::Step()
{
    // Nothing is consumed until all inputs show a complete line and the output has room for the
    // longest result, so an early return leaves the inputs on the same line.
    const int inputs = static_cast<int>(m_widths.size());
    const TRLEWord* lineEnds[kSlots];
    for (int i = 0; i < inputs; ++i) {
        const TRLEWord* in = Words(GetInputBuffer(i));
        lineEnds[i] = SkipRLELines(in, in + GetInputSize(i) / 4, 1);
        if (!lineEnds[i])
            return PSR_Wait;
    }
    const int longest = RLELineBytes(m_totalWidth);
    if (GetOutputSpace(0, longest) < longest)
        return PSR_Wait;

    TRLEWord* const out = Words(GetOutputBuffer(0));
    TRLEWord* w = out;
    int offset = 0;
    for (int i = 0; i < inputs; ++i) {
        TRLEWord* first = w;
        w = ShiftRLELines(Words(GetInputBuffer(i)), w, offset, 1) - 1; // without its terminator
        // A stroke ending at this edge and one starting at it are one stroke.
        if (first > out && first < w && StrokeEnd(first[-1]) == offset && StrokeStart(*first) == offset) {
            // With inputs 10 and 8 wide, a stroke 6..10 on the left and one 0..3 on the right,
            // shifted to 10..13, become 6..13, and the words behind move down by one. A stroke
            // across three inputs is joined again at the next edge.
            first[-1] = MakeStroke(StrokeStart(first[-1]), StrokeEnd(*first));
            std::memmove(first, first + 1, 4 * static_cast<std::size_t>(w - first - 1));
            --w;
        }
        offset += m_widths[static_cast<std::size_t>(i)];
    }
    *w++ = kRLETerminator;
    for (int i = 0; i < inputs; ++i)
        ConsumeInput(i, 4 * static_cast<int>(lineEnds[i] - Words(GetInputBuffer(i))));
    CommitOutput(0, 4 * static_cast<int>(w - out));
    return PSR_Continue;
}

// ---- rotations ------------------------------------------------------------

CRLERotateRightPump::CRLERotateRightPump(int width, int height, int limit)
{
    // (x, y) goes to (y, x) and then to (height - 1 - y, x), so the top left corner ends at the
    // top right. After the transposition the lines are height pixels wide, hence the flip's
    // argument.
    AddPump(new CRLETransposePump(width, height, limit));
    AddPump(new CRLEFlipHorizontalPump(height));
}

CRLERotateLeftPump::CRLERotateLeftPump(int width, int height, int limit)
{
    // (x, y) goes to (width - 1 - x, y) and then to (y, width - 1 - x), so the top left corner
    // ends at the bottom left. The flip comes first and works on the original width.
    AddPump(new CRLEFlipHorizontalPump(width));
    AddPump(new CRLETransposePump(width, height, limit));
}

CRLERotateDownPump::CRLERotateDownPump(int width, int height, int limit)
{
    AddPump(new CRLEFlipHorizontalPump(width));
    AddPump(new CRLEFlipVerticalPump(width, height, limit));
}
