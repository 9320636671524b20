/*
 * Moves black-and-white images through the pump chain as run-length lines. A typical step measures
 * the input and the output grant, picks the complete lines whose result fits, hands them to a line
 * function, then consumes what was read and commits what was written; an unfinished line stays in
 * the input. The transforms share this loop in CRLELinePump and supply only TransformLines. Two
 * pumps differ: the normalizer goes word by word and carries its state between steps, and the
 * checker passes a single line per step.
 */
#include "RLEPumps.h"

#include "ERRORS.h"
#include "ThreadData.h"
#include "UnicodeString.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool ValidWidth(int width)
{
    return width >= 1 && width <= kMaxRLEWidth;
}

const TRLEWord* Words(const uint8_t* p)
{
    return reinterpret_cast<const TRLEWord*>(p);
}

TRLEWord* Words(uint8_t* p)
{
    return reinterpret_cast<TRLEWord*>(p);
}

int Bytes(const void* from, const void* to)
{
    return static_cast<int>(static_cast<const uint8_t*>(to) - static_cast<const uint8_t*>(from));
}

// The complete lines in the first n bytes at p: their count and their bytes.
int CompleteLines(const uint8_t* p, int n, int& bytes)
{
    // A line whose terminator has not arrived is left out of both results: for 6 words holding two
    // 2-word lines and the start of a third, the count is 2 and the bytes are 16.
    int count = 0;
    bytes = Bytes(p, CountRLELines(Words(p), Words(p) + n / 4, count));
    return count;
}

} // namespace

// ---- CRLEToBitmapPump ------------------------------------------------------

CRLEToBitmapPump::CRLEToBitmapPump(int width, bool blackIsZero) : m_width(width), m_blackIsZero(blackIsZero)
{
    NOBJ_ASSERT(ValidWidth(width));
    inputSize[0] = RLELineBytes(width);
    inputAlignment[0] = 4;
    outputSize[0] = BitmapRowBytes(width) + 1;
    expansion = 2;
}

TPumpStepResult CRLEToBitmapPump::Step()
{
    const int n = GetInputSize(0, 0);
    if (n == 0)
        return PSR_Wait;
    int lineBytes = 0;
    const int lines = CompleteLines(GetInputBuffer(0), n, lineBytes);
    if (lines == 0)
        return PSR_Wait;
    const int rowBytes = BitmapRowBytes(m_width);
    // A white line is one word of input but a full row of output, so the product is formed in 64
    // bits and capped: 2,000,000 lines at 1250 bytes a row would exceed INT_MAX. The division
    // drops a row that the grant covers only in part.
    const int rows = GetOutputSpace(0, static_cast<int>(std::min<long long>(1LL * rowBytes * lines, INT_MAX)), 1) / rowBytes;
    if (rows == 0)
        return PSR_Wait;
    const TRLEWord* src = Words(GetInputBuffer(0));
    // The returned end shows how much input the granted rows used up; further lines wait for a
    // later step.
    const TRLEWord* end = RLELinesToBitmap(src, GetOutputBuffer(0), m_width, !m_blackIsZero, 1, rows);
    ConsumeInput(0, Bytes(src, end));
    CommitOutput(0, rows * rowBytes);
    return PSR_Wait;
}

// ---- CBitmapToRLEPump ------------------------------------------------------

CBitmapToRLEPump::CBitmapToRLEPump(int width, bool blackIsZero) : m_width(width), m_blackIsZero(blackIsZero)
{
    NOBJ_ASSERT(ValidWidth(width));
    inputSize[0] = BitmapRowBytes(width);
    outputSize[0] = RLELineBytes(width);
    outputAlignment[0] = 4;
}

TPumpStepResult CBitmapToRLEPump::Step()
{
    const int rowBytes = BitmapRowBytes(m_width);
    const int line = RLELineBytes(m_width);
    // In the section's own units: a writer of whole rows may set them.
    int rows = GetInputSize(0, 0) / rowBytes;
    if (rows == 0)
        return PSR_Wait;
    // The strokes of a row are not known beforehand, so each row is budgeted at the longest
    // possible line, and the cap is a multiple of that length too. Only the bytes really written
    // are committed.
    rows = GetOutputSpace(0, static_cast<int>(std::min<long long>(1LL * rows * line, INT_MAX / line * line)), 0) / line;
    if (rows == 0)
        return PSR_Wait;
    TRLEWord* dst = Words(GetOutputBuffer(0));
    TRLEWord* end = BitmapToRLELines(GetInputBuffer(0), m_width, dst, !m_blackIsZero, 1, rows);
    ConsumeInput(0, rows * rowBytes);
    CommitOutput(0, Bytes(dst, end));
    return PSR_Continue;
}

// ---- CRLELinePump ----------------------------------------------------------

CRLELinePump::CRLELinePump(int width) : width(width)
{
    NOBJ_ASSERT(ValidWidth(width));
    inputSize[0] = outputSize[0] = RLELineBytes(width);
    inputAlignment[0] = outputAlignment[0] = 4;
}

// Requires that no output line is longer than its input line: the output overlays the input, so a
// longer one would overwrite words not yet read. For the same reason the grant also limits the
// input taken.
TPumpStepResult CRLELinePump::StepInPlace()
{
    const int granted = GetAvailableOutputSpace(GetInputSize(0, 0), 0);
    if (granted == 0)
        return PSR_Wait;
    int bytes = 0;
    const int lines = CompleteLines(GetInputBuffer(0), granted, bytes);
    if (lines == 0)
        return PSR_Wait;
    TRLEWord* dst = Words(GetOutputBuffer(0));
    linesEnd = Words(GetInputBuffer(0)) + bytes / 4;
    const int written = Bytes(dst, TransformLines(Words(GetInputBuffer(0)), dst, lines));
    NOBJ_ASSERT(written <= granted);
    ConsumeInput(0, bytes);
    CommitOutput(0, written);
    return PSR_Wait;
}

TPumpStepResult CRLELinePump::Step()
{
    if (inPlace)
        return StepInPlace();

    const int n = GetInputSize(0, 0);
    if (n == 0)
        return PSR_Wait;
    const int want = GetOutputLimit(n) / 4 * 4;
    const int granted = GetOutputSpace(0, want, 0);
    if (granted == 0)
        return PSR_Wait;

    const TRLEWord* src = Words(GetInputBuffer(0));
    int lines = 0;
    int bytes = 0;
    if (granted >= want) {
        lines = CompleteLines(GetInputBuffer(0), n, bytes);
    } else {
        // Line by line while the output of what is taken surely fits.
        for (const TRLEWord* p = src; Bytes(src, p) < n;) {
            // For a transform that may double its input, with 50 bytes granted and lines of 12
            // bytes, two lines are taken (limit 48) and the third is left (limit 72).
            const TRLEWord* next = SkipRLELines(p, src + n / 4, 1);
            if (!next || GetOutputLimit(Bytes(src, next)) > granted)
                break;
            p = next;
            bytes = Bytes(src, p);
            ++lines;
        }
    }
    if (lines == 0)
        return PSR_Wait;

    TRLEWord* dst = Words(GetOutputBuffer(0));
    linesEnd = src + bytes / 4;
    const int written = Bytes(dst, TransformLines(src, dst, lines));
    NOBJ_ASSERT(written <= granted);
    ConsumeInput(0, bytes);
    CommitOutput(0, written);
    return PSR_Continue;
}

CRLEInvertPump::CRLEInvertPump(int width) : CRLELinePump(width)
{
    // Room for the output limit of one longest line.
    outputSize[0] = 2 * RLELineBytes(width);
}

// The complement of k strokes has at most k + 1, so a line of k + 1 words becomes at most k + 2.
// The doubled output limit is reached by an empty line: one word turns into a full-width stroke
// and a terminator.
TRLEWord* CRLEInvertPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    return InvertRLELines(src, dst, width, count);
}

CRLEGuillotinePump::CRLEGuillotinePump(int width, int left, int right, bool inPlace)
    : CRLELinePump(width), m_left(left), m_right(right)
{
    NOBJ_ASSERT(left >= 0 && left <= right && right <= width);
    // The parameter hides the member of the same name, hence this->.
    this->inPlace = inPlace;
}

TRLEWord* CRLEGuillotinePump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    // Clipping comes with a shift by -m_left: for columns [10, 30) the stroke [5, 15) is cut to
    // [10, 15) and comes out as [0, 5).
    return ClipRLELines(src, m_left, m_right, dst, -m_left, count);
}

CRLEFlipHorizontalPump::CRLEFlipHorizontalPump(int width, bool inPlace) : CRLELinePump(width)
{
    this->inPlace = inPlace;
}

TRLEWord* CRLEFlipHorizontalPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    // The width is the mirror's axis: in a line of 10 columns, [2, 5) becomes [5, 8).
    return MirrorRLELines(src, dst, width, count);
}

CRLEExpandPump::CRLEExpandPump(int width, int left, int right) : CRLELinePump(width), m_left(left), m_right(right)
{
    NOBJ_ASSERT(left >= 0 && right >= 0);
    // Shifted strokes must still fit the widest line that can be encoded.
    NOBJ_ASSERT(width + left + right <= kMaxRLEWidth);
}

TRLEWord* CRLEExpandPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    // Only the left margin moves strokes. White columns on the right need no words, because a line
    // lists just its black strokes.
    return ShiftRLELines(src, dst, m_left, count);
}

CRLEBlackFilter::CRLEBlackFilter(int width, int minLength, bool inPlace) : CRLELinePump(width), m_minLength(minLength)
{
    this->inPlace = inPlace;
}

TRLEWord* CRLEBlackFilter::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    return FilterRLEStrokes(src, dst, m_minLength, count);
}

CRLEWhiteFilter::CRLEWhiteFilter(int width, int maxGap, bool inPlace) : CRLELinePump(width), m_maxGap(maxGap)
{
    this->inPlace = inPlace;
}

TRLEWord* CRLEWhiteFilter::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    // A filled gap merges two strokes into one, so a line can only get shorter: with a largest gap
    // of 2, [0, 4) and [6, 9) become [0, 9).
    return FillRLEGaps(src, dst, m_maxGap, count);
}

// ---- CRLENormalizePump -----------------------------------------------------

CRLENormalizePump::CRLENormalizePump(int width) : m_width(width)
{
    NOBJ_ASSERT(ValidWidth(width));
    inputSize[0] = outputSize[0] = RLELineBytes(width);
    inputAlignment[0] = outputAlignment[0] = 4;
}

void CRLENormalizePump::Start()
{
    // A line may be split between steps, so the end of the last kept stroke is a member. The value
    // -1 lets a line's first stroke start at column 0.
    m_lastEnd = -1;
}

TPumpStepResult CRLENormalizePump::Step()
{
    const int granted = GetAvailableOutputSpace(GetInputSize(0, 0), 0);
    if (granted == 0)
        return PSR_Wait;
    const TRLEWord* src = Words(GetInputBuffer(0));
    TRLEWord* dst = Words(GetOutputBuffer(0));
    TRLEWord* out = dst;
    for (int i = 0; i < granted / 4; ++i) {
        const TRLEWord w = src[i];
        if (w == kRLETerminator) {
            *out++ = w;
            m_lastEnd = -1;
            continue;
        }
        const int s = static_cast<int>(w & 0xFFFF), e = StrokeEnd(w);
        // At least one white column must separate kept strokes, and a dropped one leaves m_lastEnd
        // alone: after [0, 4), the stroke [4, 6) goes but [7, 9) stays.
        if (s > m_lastEnd && s < e && e <= m_width) {
            *out++ = w;
            m_lastEnd = e;
        }
    }
    ConsumeInput(0, granted);
    CommitOutput(0, Bytes(dst, out));
    return PSR_Wait;
}

// ---- CToRLEImage -----------------------------------------------------------

CToRLEImage::CToRLEImage(CRLEImage* result, int width, int reserveWords) : m_result(result), m_width(width)
{
    NOBJ_ASSERT(result != nullptr);
    NOBJ_ASSERT(width > 0);
    inputSize[0] = RLELineBytes(std::max(width, 1));
    inputAlignment[0] = 4;
    m_words.reserve(std::max(reserveWords, 1000));
}

void CToRLEImage::Start()
{
    m_words.clear();
    m_lines = 0;
    m_closed = false;
}

TPumpStepResult CToRLEImage::Step()
{
    int bytes = 0;
    const int lines = CompleteLines(GetInputBuffer(0), GetInputSize(0, 0), bytes);
    if (lines == 0)
        return PSR_Wait;
    const TRLEWord* src = Words(GetInputBuffer(0));
    const TRLEWord* end = src + bytes / 4;
    // Strokes run from left to right, so the one before the terminator reaches furthest and is the
    // one to compare with the width. A terminator at src or after another terminator closes an
    // empty line.
    for (const TRLEWord* p = src; p < end; ++p)
        if (*p == kRLETerminator && p > src && p[-1] != kRLETerminator)
            NOBJ_ASSERT(StrokeEnd(p[-1]) <= m_width);
    // Grows by at least half, or by 1000 words, so that many small steps do not each reallocate: a
    // full buffer of 4000 words that needs 100 more goes to 6000.
    if (m_words.size() + bytes / 4 > m_words.capacity())
        m_words.reserve(std::max(m_words.size() + bytes / 4, m_words.capacity() + std::max<std::size_t>(m_words.capacity() / 2, 1000)));
    m_words.insert(m_words.end(), src, end);
    m_lines += lines;
    ConsumeInput(0, bytes);
    return PSR_Wait;
}

void CToRLEImage::Close()
{
    // Close may come more than once in a run: the image is stored once.
    if (m_closed)
        return;
    m_closed = true;
    CRLEImageData* image = CreateRLEImageData(static_cast<int>(m_words.size()));
    std::copy(m_words.begin(), m_words.end(), image->Data());
    image->width = m_width;
    image->height = m_lines;
    *m_result = image;
    m_words.clear();
}

// ---- CRLECheckPump ---------------------------------------------------------

CRLECheckPump::CRLECheckPump(int width, const NObj::CString& name) : m_width(width), m_name(name)
{
    NOBJ_ASSERT(ValidWidth(width));
    inputSize[0] = outputSize[0] = RLELineBytes(width);
    inputAlignment[0] = outputAlignment[0] = 4;
}

void CRLECheckPump::Start()
{
    m_lines = 0;
}

TPumpStepResult CRLECheckPump::Step()
{
    const int granted = GetAvailableOutputSpace(GetInputSize(0, 0), 0);
    if (granted == 0)
        return PSR_Wait;
    const TRLEWord* src = Words(GetInputBuffer(0));
    const char16_t* fault = nullptr;
    int last = -1;
    int words = 0;
    // Nothing is consumed until the terminator is found, so an incomplete line is scanned again
    // from its start in a later step, and last can be a local.
    for (;; ++words) {
        if (words == granted / 4)
            return PSR_Wait; // the line is not complete yet
        const TRLEWord w = src[words];
        if (w == kRLETerminator)
            break;
        const int s = static_cast<int>(w & 0xFFFF), e = StrokeEnd(w);
        if (s <= last || e <= s) {
            fault = u"RLE : Overlapping or bad stroke.\n";
            break;
        }
        if (e > m_width) {
            fault = u"RLE : Line too long or has a bad sentinel.\n";
            break;
        }
        last = e;
    }
    if (fault) {
        NObj::Trace(fault);
        NObj::Trace(u"   Pump = %s, line = %i \n", m_name.CreateUnicodeString(0).Ptr(), m_lines);
        return PSR_Abort;
    }
    // At the break, words counts the strokes alone; the terminator adds one, so a line of two
    // strokes passes 12 bytes.
    PassInputToOutput(4 * (words + 1));
    ++m_lines;
    return PSR_Continue;
}
