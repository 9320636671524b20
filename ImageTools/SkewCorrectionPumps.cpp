/*
 * Shears images line by line with a staircase of runs, for grey and colour bytes and for
 * run-length lines. The horizontal correctors turn each input line into one output line, moved by
 * the shift of the run it falls in. The vertical ones keep a ring of spread + 1 unfinished lines:
 * each input line is cut by runs and spread over the ring, the head is written and freed, and once
 * the writer is complete the remaining spread lines are flushed. The compound pumps at the end
 * compare input and output sizes and choose a plain transfer, a corrector, or for vertical
 * cropping a corrector followed by a line filter.
 */
#include "SkewCorrectionPumps.h"

#include "RLELineEnd.h"

#include "FilterLinesPumps.h"
#include "PixelFormats.h"

#include "StandardPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// 1 for grey, 3 for RGB and YCC; anything else is an internal error.
int BytesPerPixel(int format)
{
    if (!NOBJ_ASSERT(format == PF_Gray8 || format == PF_RGB || format == PF_YCC))
        return 1;
    return format == PF_Gray8 ? 1 : 3;
}

// If the background pixel has an unexpected length, zeros of the right length are returned,
// because RepeatPixel relies on a pixel of 1 or 3 bytes.
std::vector<uint8_t> FillPixel(int format)
{
    NObj::CArray<uint8_t> pixel;
    GetBackgroundPixel(format, pixel);
    if (!NOBJ_ASSERT(pixel.Size() == BytesPerPixel(format)))
        return std::vector<uint8_t>(static_cast<std::size_t>(BytesPerPixel(format)), 0);
    return std::vector<uint8_t>(pixel.begin(), pixel.end());
}

// Runs contiguous from 0, none empty, shifts within [low, high]; with
// `cover` > 0 they end exactly there.
bool CheckRuns(const CShiftRuns& runs, int low, int high, int cover)
{
    if (!NOBJ_ASSERT(runs.Size() > 0 && runs[0].start == 0))
        return false;
    for (int i = 0; i < runs.Size(); ++i) {
        const CShiftRun& r = runs[i];
        if (!NOBJ_ASSERT(r.start < r.end && r.shift >= low && r.shift <= high))
            return false;
        if (i > 0 && !NOBJ_ASSERT(r.start == runs[i - 1].end))
            return false;
    }
    // The horizontal correctors pass 0 for cover: they keep using the last run for lines beyond
    // its end, so it need not match the height.
    return cover <= 0 || NOBJ_ASSERT(runs[runs.Size() - 1].end == cover);
}

// Turns pixels into bytes for whichever of position and shift runs along the line. For RGB a
// vertical shear turns columns 0..10 with shift 2 into bytes 0..30 with shift 2; a horizontal one
// keeps the line numbers and makes the shift 6.
std::vector<CShiftRun> Scaled(const CShiftRuns& runs, int positionScale, int shiftScale)
{
    std::vector<CShiftRun> out;
    for (const CShiftRun& r : runs)
        out.push_back({r.start * positionScale, r.end * positionScale, r.shift * shiftScale});
    return out;
}

void RepeatPixel(uint8_t* out, int bytes, const std::vector<uint8_t>& pixel)
{
    if (pixel.size() == 1) {
        std::memset(out, pixel[0], bytes);
        return;
    }
    // For a pixel of 3 bytes the length must be a multiple of 3, or the last copy would write past
    // the end.
    for (int i = 0; i < bytes; i += 3)
        std::memcpy(out + i, pixel.data(), 3);
}

} // namespace

// ---- CColorHorizontalCorrector -----------------------------------------------

CColorHorizontalCorrector::CColorHorizontalCorrector(int inWidth, int outWidth, int format, const CShiftRuns& runs)
    : m_inSize(1), m_outSize(1)
{
    const int b = BytesPerPixel(format);
    m_fillPixel = FillPixel(format);
    // The limits of a third of the int range let sizes and shifts be multiplied by 3, and a shift
    // be negated, without overflow. On failure the sizes stay 1, which keeps the divisions valid,
    // and the empty runs make Step wait.
    if (NOBJ_ASSERT(inWidth >= 1 && outWidth >= 1 && inWidth <= INT_MAX / 3 && outWidth <= INT_MAX / 3) &&
        CheckRuns(runs, INT_MIN / 3, INT_MAX / 3, 0)) {
        m_inSize = inWidth * b;
        m_outSize = outWidth * b;
        m_runs = Scaled(runs, 1, b);
    }
    inputSize[0] = m_inSize;
    outputSize[0] = m_outSize;
    expansion = (m_outSize + m_inSize - 1) / m_inSize;
}

void CColorHorizontalCorrector::Start()
{
    m_run = 0;
    m_line = 0;
    PrepareRun();
}

// Splits the output line into left fill, copy and right fill, which together make m_outSize. In
// grey, 100 pixels growing to 110 with shift 4 give 4, 100 and 6; 110 cropped to 100 with shift -4
// skip 4 source bytes and give 0, 100 and 0. The minimums keep a shift larger than the line from
// reaching outside either buffer.
void CColorHorizontalCorrector::PrepareRun()
{
    if (m_runs.empty())
        return;
    const int s = m_runs[m_run].shift;
    if (s < 0) {
        m_leftFill = 0;
        m_sourceOffset = std::min(-s, m_inSize);
        m_copyLength = std::max(0, std::min(m_inSize - m_sourceOffset, m_outSize));
        m_rightFill = m_outSize - m_copyLength;
    } else {
        m_leftFill = std::min(s, m_outSize);
        m_sourceOffset = 0;
        m_copyLength = std::min(m_inSize, m_outSize - m_leftFill);
        m_rightFill = m_outSize - m_leftFill - m_copyLength;
    }
    NOBJ_ASSERT(m_leftFill >= 0 && m_rightFill >= 0 && m_copyLength >= 0);
}

TPumpStepResult CColorHorizontalCorrector::Step()
{
    int lines = GetInputSize(0) / m_inSize;
    if (lines == 0 || m_runs.empty())
        return PSR_Wait;
    // Computed in 64 bits and capped at the largest whole number of output lines that fits an int.
    const int want = static_cast<int>(std::min<long long>(1LL * lines * m_outSize, INT_MAX / m_outSize * m_outSize));
    // A narrower output may be written over the input as it is read.
    const int room = m_outSize <= m_inSize ? GetAvailableOutputSpace(want) : GetOutputSpace(0, want);
    lines = std::min(lines, room / m_outSize);
    if (lines == 0)
        return PSR_Wait;
    // The buffers are fetched after the room was requested, since that request may move the input.
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    for (int i = 0; i < lines; ++i, ++m_line) {
        // One step is enough, as the runs are contiguous and not empty and m_line grows by one.
        // The last run is never left.
        if (m_line == m_runs[m_run].end && m_run + 1 < m_runs.size()) {
            ++m_run;
            PrepareRun();
        }
        ShearLine(in + static_cast<std::size_t>(i) * m_inSize, out + static_cast<std::size_t>(i) * m_outSize);
    }
    ConsumeInput(0, lines * m_inSize);
    CommitOutput(0, lines * m_outSize);
    return PSR_Continue;
}

void CColorHorizontalCorrector::ShearLine(const uint8_t* in, uint8_t* out)
{
    // The copy first: in place the fills may lie over this line's input.
    std::memmove(out + m_leftFill, in + m_sourceOffset, m_copyLength);
    RepeatPixel(out, m_leftFill, m_fillPixel);
    RepeatPixel(out + m_leftFill + m_copyLength, m_rightFill, m_fillPixel);
}

// ---- CColorVerticalCorrector -------------------------------------------------

CColorVerticalCorrector::CColorVerticalCorrector(int width, int spread, int format, const CShiftRuns& runs)
    : m_lineSize(1), m_spread(spread)
{
    const int b = BytesPerPixel(format);
    const std::vector<uint8_t> pixel = FillPixel(format);
    // Shifts must stay within 0..spread: the ring has spread + 1 lines, and a larger shift would
    // wrap around onto a line due earlier. The runs must also cover the width exactly, or some
    // columns would never be copied.
    if (NOBJ_ASSERT(width >= 1 && width <= INT_MAX / 3) && NOBJ_ASSERT(spread > 0) &&
        CheckRuns(runs, 0, spread, width)) {
        m_lineSize = width * b;
        m_runs = Scaled(runs, b, 1);
        m_blank.resize(static_cast<std::size_t>(m_lineSize));
        RepeatPixel(m_blank.data(), m_lineSize, pixel);
        m_queue.assign(static_cast<std::size_t>(spread) + 1, m_blank);
    }
    inputSize[0] = outputSize[0] = m_lineSize;
}

// Call it after the head has been written out: the freed line is blanked and becomes the one
// spread places ahead, ready to receive pieces.
void CColorVerticalCorrector::Advance()
{
    std::memcpy(m_queue[m_head].data(), m_blank.data(), m_blank.size());
    m_head = (m_head + 1) % m_queue.size();
}

TPumpStepResult CColorVerticalCorrector::Step()
{
    if (m_queue.empty())
        return PSR_Wait;
    const int available = GetInputSize(0);
    if (available == 0) {
        const CPump* writer = GetInputSourcePump(0);
        const int remaining = m_spread - m_flushed;
        // The end of the input is known only from the writer being complete; an empty buffer alone
        // means waiting. m_flushed carries the count over several steps when the output has room
        // for only some of the lines.
        if (!writer || !writer->IsComplete() || remaining <= 0)
            return PSR_Wait;
        // The input has ended: the lines still queued, but for the last, which
        // nothing reached.
        const int lines = std::min(remaining, GetOutputSpace(0, remaining * m_lineSize) / m_lineSize);
        if (lines == 0)
            return PSR_Wait;
        uint8_t* out = GetOutputBuffer(0);
        for (int i = 0; i < lines; ++i, out += m_lineSize) {
            std::memcpy(out, m_queue[m_head].data(), m_lineSize);
            Advance();
        }
        CommitOutput(0, lines * m_lineSize);
        m_flushed += lines;
        return PSR_Continue;
    }
    NOBJ_ASSERT(m_flushed == 0);
    int lines = available / m_lineSize;
    if (lines == 0)
        return PSR_Wait;
    lines = std::min(lines, GetAvailableOutputSpace(lines * m_lineSize) / m_lineSize);
    if (lines == 0)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    for (int i = 0; i < lines; ++i, ++m_line, in += m_lineSize, out += m_lineSize) {
        // All pieces go into the queue before the head is written, because a piece with shift 0
        // belongs to the head itself, and in place the write may destroy the input line.
        for (const CShiftRun& r : m_runs)
            std::memcpy(Queued(r.shift) + r.start, in + r.start, r.end - r.start);
        // In place the output line lies at or below the input line just read.
        std::memmove(out, m_queue[m_head].data(), m_lineSize);
        Advance();
    }
    ConsumeInput(0, lines * m_lineSize);
    CommitOutput(0, lines * m_lineSize);
    return PSR_Continue;
}

// ---- CRLEHorizontalCorrector -------------------------------------------------

CRLEHorizontalCorrector::CRLEHorizontalCorrector(int inWidth, int outWidth, const CShiftRuns& runs)
    : CRLELinePump(inWidth), m_outWidth(outWidth)
{
    // The clipped and moved line never has more strokes than its input.
    inPlace = true;
    if (NOBJ_ASSERT(outWidth >= 1 && outWidth <= kMaxRLEWidth) && CheckRuns(runs, -kMaxRLEWidth, kMaxRLEWidth, 0))
        m_runs = Scaled(runs, 1, 1);
    // A clipped line is built here before it is moved, so there must be room for the longest line
    // of the wider of the two widths.
    m_scratch.resize(static_cast<std::size_t>(RLELineBytes(std::max(inWidth, outWidth)) / 4));
}

void CRLEHorizontalCorrector::Start()
{
    m_run = 0;
    m_line = 0;
    PrepareRun();
}

// The window is the part of the source that lands inside the output, in source columns. Cropping
// 110 to 100 with shift -4 keeps 4..104 and clips; growing 100 to 110 with shift 4 has its end at
// 106, past the source, so lines can be moved without clipping. An empty window is a bare
// terminator, which gives blank lines.
void CRLEHorizontalCorrector::PrepareRun()
{
    if (m_runs.empty())
        return;
    m_shift = m_runs[m_run].shift;
    const int start = std::max(0, -m_shift), end = m_outWidth - m_shift;
    m_window[0] = start < end ? MakeStroke(start, end) : kRLETerminator;
    m_clips = start > 0 || end < width;
}

TRLEWord* CRLEHorizontalCorrector::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    for (int i = 0; i < count && !m_runs.empty();) {
        if (m_line == m_runs[m_run].end && m_run + 1 < m_runs.size()) {
            ++m_run;
            PrepareRun();
        }
        if (!m_clips) {
            // The rest of the run at once; a moved line is as long as its
            // source, and in place the output lies at or below it.
            int lines = count - i;
            if (m_run + 1 < m_runs.size())
                lines = std::min(lines, m_runs[m_run].end - m_line);
            TRLEWord* after = ShiftRLELines(src, linesEnd, dst, m_shift, lines);
            src += after - dst;
            dst = after;
            i += lines;
            m_line += lines;
            continue;
        }
        IntersectRLELines(src, m_window, m_scratch.data());
        // The source moves on before the output is written, because in place that write may cover
        // the terminator being searched for here. Clipping comes before the shift, so no stroke is
        // moved to a negative column or past the output width.
        src = AfterRLELine(src);
        dst = ShiftRLELines(m_scratch.data(), dst, m_shift, 1);
        ++i;
        ++m_line;
    }
    return dst;
}

// ---- CRLEVerticalCorrector ---------------------------------------------------

CRLEVerticalCorrector::CRLEVerticalCorrector(int width, int spread, const CShiftRuns& runs, bool prepend)
    : m_width(width), m_spread(spread), m_prepend(prepend)
{
    inputSize[0] = outputSize[0] = RLELineBytes(std::clamp(width, 1, kMaxRLEWidth));
    inputAlignment[0] = outputAlignment[0] = 4;
    // Returning before m_lines is set leaves it 0, and then Start and Step do nothing.
    if (!NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth) || !NOBJ_ASSERT(spread > 0) ||
        !CheckRuns(runs, 0, spread, width))
        return;
    // The building direction relies on shifts that move one way along the runs.
    for (int i = 1; i < runs.Size(); ++i)
        if (!NOBJ_ASSERT(prepend ? runs[i].shift >= runs[i - 1].shift : runs[i].shift <= runs[i - 1].shift))
            return;
    m_runs = Scaled(runs, 1, 1);
    m_lines = static_cast<std::size_t>(spread) + 1;
    m_capacity = RLELineBytes(width) / 4;
    m_runOf.resize(static_cast<std::size_t>(width));
    m_band.resize(static_cast<std::size_t>(width) + 1);
    for (int i = 0; i < runs.Size(); ++i)
        for (int x = runs[i].start; x < runs[i].end; ++x) {
            m_runOf[static_cast<std::size_t>(x)] = i;
            // Holds twice the shift, plus 1 where a new shift begins. Runs 0..50 with shift 0 and
            // 50..100 with shift 1 give 1 at column 0, 0 up to 49, 3 at 50, then 2, and 3 at the
            // extra entry for the width. One comparison in Distribute thus tests equal shifts and
            // distance from an edge. Testing x == 0 first keeps runs[i - 1] from being read for
            // the first run.
            m_band[static_cast<std::size_t>(x)] = 2 * runs[i].shift + (x == 0 || (x == runs[i].start && runs[i - 1].shift != runs[i].shift));
        }
    m_band[static_cast<std::size_t>(width)] = 2 * runs[runs.Size() - 1].shift + 1;
}

void CRLEVerticalCorrector::Start()
{
    m_head = 0;
    m_line = 0;
    m_flushed = 0;
    if (m_lines == 0)
        return;
    // Only what the write positions mark is ever read.
    m_words = reinterpret_cast<TRLEWord*>(m_buffer.Acquire(m_lines * static_cast<std::size_t>(m_capacity) * 4));
    m_write.resize(m_lines);
    m_bound.resize(m_lines);
    for (std::size_t i = 0; i < m_lines; ++i) {
        // An empty slot's write position is its start when appending and its end when prepending,
        // so strokes fill it from opposite sides.
        m_write[i] = EmptyPosition(i);
        // A written line, its terminator included, fits one longest line.
        m_bound[i] = m_prepend ? SlotStart(i) + 1 : SlotStart(i) + m_capacity - 1;
    }
}

void CRLEVerticalCorrector::Close()
{
    m_buffer.Release();
    m_words = nullptr;
}

// Cuts the stroke at run ends and appends each piece to the line its shift selects. With shift 1
// on 0..50 and 0 on 50..100, the stroke 40..60 of line i puts 40..50 in line i + 1 and 50..60 in
// line i. If line i already ends with 45..50 from the line before, that stroke grows to 45..60, so
// touching strokes become one. The run r passed in must not lie to the right of a; the one
// returned serves the next stroke.
std::size_t CRLEVerticalCorrector::AppendPieces(int a, int b, std::size_t r)
{
    const CShiftRun* runs = m_runs.data();
    const std::size_t count = m_runs.size();
    while (r + 1 < count && runs[r].end <= a)
        ++r;
    while (a < b) {
        const int to = std::min(b, runs[r].end);
        const std::size_t target = Queued(runs[r].shift);
        TRLEWord*& w = m_write[target];
        if (w != SlotStart(target) && StrokeEnd(w[-1]) == a)
            w[-1] = MakeStroke(StrokeStart(w[-1]), to);
        else if (NOBJ_ASSERT(w != m_bound[target]))
            *w++ = MakeStroke(a, to);
        a = to;
        // What lies right of the line is dropped.
        if (a >= b || r + 1 == count)
            break;
        ++r;
    }
    return r;
}

// Mirror image of AppendPieces: cuts from the right end, joins a piece to a stroke that starts
// exactly where it ends, and needs an r not to the left of the stroke. The loop lowers b as
// AppendPieces raises a.
std::size_t CRLEVerticalCorrector::PrependPieces(int a, int b, std::size_t r)
{
    const CShiftRun* runs = m_runs.data();
    while (r > 0 && runs[r].start >= b)
        --r;
    while (a < b) {
        const int from = std::max(a, runs[r].start);
        const std::size_t target = Queued(runs[r].shift);
        TRLEWord*& w = m_write[target];
        if (w != SlotStart(target) + m_capacity && StrokeStart(*w) == b)
            *w = MakeStroke(from, StrokeEnd(*w));
        else if (NOBJ_ASSERT(w != m_bound[target]))
            *--w = MakeStroke(from, b);
        b = from;
        // What lies left of the line is dropped.
        if (a >= b || r == 0)
            break;
        --r;
    }
    return r;
}

const TRLEWord* CRLEVerticalCorrector::Distribute(const TRLEWord* line, const TRLEWord* complete)
{
    // A stroke inside one band of equal shifts, clear of the strokes before
    // it and of the band's edge where a piece of another line may end, goes
    // to its line whole and as it is; the others are cut run by run.
    const int32_t* band = m_band.data();
    TRLEWord** write = m_write.data();
    TRLEWord* const* bound = m_bound.data();
    const std::size_t head = m_head, lines = m_lines;
    const int width = m_width;
    // The run reached so far, and the last column (the first, building from
    // the right) of the last stroke placed whole: the run is found from it
    // only when a stroke needs cutting.
    std::size_t r = m_prepend ? m_runs.size() - 1 : 0;
    int whole = -1;
    if (m_prepend) {
        // Right to left, each piece in front of what its line holds.
        const TRLEWord* const last = std::find(line, complete, kRLETerminator);
        int low = INT_MAX;
        for (const TRLEWord* p = last; p != line;) {
            const TRLEWord word = *--p;
            const int a = StrokeStart(word), b = StrokeEnd(word);
            // The strict b < low sends a stroke touching the previous one to PrependPieces, which
            // joins them. With shift 0 on 0..50 and 1 on 50..100, stroke 60..70 passes with 2 on
            // both sides, while 40..50 fails, as band[50] is 3: a piece from the line before may
            // start at 50.
            if (b < low && static_cast<unsigned>(a) < static_cast<unsigned>(b) && b <= width &&
                band[b] == (band[a] & ~1)) {
                const std::size_t target = Wrapped(head + static_cast<std::size_t>(band[b] >> 1), lines);
                TRLEWord* w = write[target];
                if (w != bound[target]) {
                    *--w = word;
                    write[target] = w;
                    low = whole = a;
                    continue;
                }
            }
            if (whole >= 0)
                r = m_runOf[static_cast<std::size_t>(whole)];
            whole = -1;
            r = PrependPieces(a, b, r);
            low = std::min({low, a, b});
        }
        return last + 1;
    }
    // Left to right, each piece after what its line holds.
    int high = -1;
    // The loop has no bound but the terminator, so the line must be complete, which Step ensures
    // by its choice of complete.
    for (const TRLEWord* p = line;; ++p) {
        const TRLEWord word = *p;
        const int a = StrokeStart(word), b = StrokeEnd(word);
        // Since high starts at -1, a > high also keeps a negative column from indexing the table.
        // The edge bit is tested at a here, not at b, because an earlier piece can only join from
        // the left.
        if (a > high && a < b && b <= width && band[a] == (band[b - 1] & ~1)) {
            const std::size_t target = Wrapped(head + static_cast<std::size_t>(band[a] >> 1), lines);
            TRLEWord* w = write[target];
            if (w != bound[target]) {
                *w = word;
                write[target] = w + 1;
                high = b;
                whole = b - 1;
                continue;
            }
        }
        // The terminator fails the test above as well.
        if (word == kRLETerminator)
            return p + 1;
        if (whole >= 0)
            r = m_runOf[static_cast<std::size_t>(whole)];
        whole = -1;
        r = AppendPieces(a, b, r);
        high = std::max({high, a, b});
    }
}

// The slots hold no terminator, so it is added here. The slot is then reset to empty and, with the
// head moved on, stands for the line spread places ahead. The caller must have room for a longest
// line at out.
TRLEWord* CRLEVerticalCorrector::WriteHead(TRLEWord* out)
{
    TRLEWord* s = SlotStart(m_head);
    TRLEWord*& w = m_write[m_head];
    TRLEWord* end = m_prepend ? std::copy(w, s + m_capacity, out) : std::copy(s, w, out);
    *end++ = kRLETerminator;
    w = EmptyPosition(m_head);
    m_head = Wrapped(m_head + 1, m_lines);
    return end;
}

// After the input ends, one queued line is written per call until spread of them are out. Before
// that, each line read gives one line written.
TPumpStepResult CRLEVerticalCorrector::Step()
{
    if (m_lines == 0)
        return PSR_Wait;
    const int longest = RLELineBytes(m_width);
    const int available = GetInputSize(0);
    if (available == 0) {
        const CPump* writer = GetInputSourcePump(0);
        if (!writer || !writer->IsComplete() || m_flushed >= m_spread || GetOutputSpace(0, longest) < longest)
            return PSR_Wait;
        auto* out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
        CommitOutput(0, static_cast<int>(4 * (WriteHead(out) - out)));
        ++m_flushed;
        return PSR_Continue;
    }
    // Room first: asking for it may move the input. A few lines a step, each
    // written only while the room left holds a longest line.
    constexpr int kLinesPerStep = 16;
    const int granted = GetOutputSpace(0, kLinesPerStep * longest);
    if (granted < longest)
        return PSR_Wait;
    const auto* in = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
    // Only whole lines are taken: those before the last terminator.
    const TRLEWord* complete = in + available / 4;
    while (complete != in && complete[-1] != kRLETerminator)
        --complete;
    if (complete == in)
        return PSR_Wait;
    auto* const out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
    TRLEWord* o = out;
    const TRLEWord* p = in;
    while (p != complete && granted - 4 * (o - out) >= longest) {
        // Distribute has to come before WriteHead, since pieces with shift 0 belong to the line
        // about to be written.
        p = Distribute(p, complete);
        o = WriteHead(o);
        ++m_line;
    }
    ConsumeInput(0, static_cast<int>(4 * (p - in)));
    CommitOutput(0, static_cast<int>(4 * (o - out)));
    return PSR_Continue;
}

// ---- the compound pumps ------------------------------------------------------

CColorSkewHorizontalCorrector::CColorSkewHorizontalCorrector(int inWidth, int outWidth, int format,
                                                             const CShiftRuns& runs)
{
    if (inWidth == outWidth) {
        // Called only for its check of the format; with equal widths the runs are not used.
        BytesPerPixel(format);
        AddPump(new CTransferPump);
    } else {
        AddPump(new CColorHorizontalCorrector(inWidth, outWidth, format, runs));
    }
}

CRLESkewHorizontalCorrector::CRLESkewHorizontalCorrector(int inWidth, int outWidth, const CShiftRuns& runs)
{
    if (inWidth == outWidth)
        AddPump(new CTransferPump);
    else
        AddPump(new CRLEHorizontalCorrector(inWidth, outWidth, runs));
}

namespace {

// The cropping runs 0 .. -spread moved to 0 .. spread.
CShiftRuns Raised(const CShiftRuns& runs, int spread)
{
    CShiftRuns raised(runs);
    for (CShiftRun& r : raised)
        r.shift += spread;
    return raised;
}

} // namespace

CColorSkewVerticalCorrector::CColorSkewVerticalCorrector(int width, int inHeight, int outHeight, int format,
                                                         const CShiftRuns& runs)
{
    const int b = BytesPerPixel(format);
    if (inHeight < outHeight) {
        AddPump(new CColorVerticalCorrector(width, outHeight - inHeight, format, runs));
    } else if (inHeight == outHeight) {
        AddPump(new CTransferPump);
    } else {
        const int spread = inHeight - outHeight;
        // The corrector takes no negative shifts, so they are raised by spread and the surplus
        // lines at the top are filtered out again. From 110 lines to 100 the spread is 10: the
        // corrector yields 120 lines, of which 10..110 remain, and a column with shift -4 moves
        // down 6 and then up 10.
        AddPump(new CColorVerticalCorrector(width, spread, format, Raised(runs, spread)));
        AddPump(new CColorFilterLinesPump(spread, inHeight, width, b));
    }
}

CRLESkewVerticalCorrector::CRLESkewVerticalCorrector(int width, int inHeight, int outHeight, const CShiftRuns& runs)
{
    // Prepending is chosen when no shift is smaller than the one before it, which includes a
    // single run. Otherwise the corrector appends and checks that the shifts never rise. Raising
    // all shifts by the same amount leaves the direction as it is.
    bool prepend = true;
    for (int i = 1; i < runs.Size(); ++i)
        prepend = prepend && runs[i].shift >= runs[i - 1].shift;
    if (inHeight < outHeight) {
        AddPump(new CRLEVerticalCorrector(width, outHeight - inHeight, runs, prepend));
    } else if (inHeight == outHeight) {
        AddPump(new CTransferPump);
    } else {
        const int spread = inHeight - outHeight;
        AddPump(new CRLEVerticalCorrector(width, spread, Raised(runs, spread), prepend));
        AddPump(new CRLEFilterLinesPump(spread, inHeight));
    }
}
