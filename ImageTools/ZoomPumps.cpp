/*
 * Scales images line by line between four pixel formats, reducing by averaging blocks of pixels
 * (CStretchPump) and enlarging by repeating pixels (CZoomPump). The shared base CScalePump checks
 * and reduces the factors, then its Step alternates between Read and Write according to m_reading
 * until one of them returns false for want of input or output room. Read gathers one block of rows
 * into member buffers and Write turns that block into output rows, so a block may be spread over
 * many steps. Start builds the column tables and buffers that both rely on, and Close gives back
 * the larger buffers.
 */
#include "ZoomPumps.h"

#include "ColorPumps.h"

#include "ERRORS.h"
#include "rational.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bounds the input width in every format and the output width in format 1, whose strokes pack
// start and end into the 16-bit halves of one word.
constexpr int kMaxScaleWidth = 32766;

// As the code below treats them, 1 is run-length strokes, 9 is one byte per pixel with 0 for white
// and 255 for black, 11 is red, green and blue bytes, and 12 is Y followed by signed Cb and Cr
// bytes.
bool IsScaleFormat(int format)
{
    return format == 1 || format == 9 || format == 11 || format == 12;
}

// The first terminator in [p, end), or end, four words at a time.
const TRLEWord* FindTerminator(const TRLEWord* p, const TRLEWord* end)
{
#if defined(__SSE2__)
    const __m128i terminator = _mm_set1_epi32(static_cast<int>(kRLETerminator));
    for (; end - p >= 4; p += 4) {
        const __m128i ends = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), terminator);
        // Bit k of the mask stands for lane k, so the lowest set bit is the first match: a mask of
        // 1100 in binary gives p + 2.
        if (const int mask = _mm_movemask_ps(_mm_castsi128_ps(ends)))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    // Takes the last one to three words, or the whole range without SSE2, and yields end when
    // nothing matches.
    return std::find(p, end, kRLETerminator);
}

// floor(a x b / c) and ceiling(a x b / c) of non-negative a, b and positive
// c; in 128 bits only where the product may not fit 64.
bool Fit32(int64_t a, int64_t b, int64_t c)
{
    // Two factors of int range multiply to at most 2^62, which leaves room in 64 bits for the c -
    // 1 that CeilOf adds.
    const auto fits = [](int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
    return fits(a) && fits(b) && fits(c);
}

int64_t FloorOf(int64_t a, int64_t b, int64_t c)
{
    if (Fit32(a, b, c))
        return a * b / c;
    return static_cast<int64_t>(static_cast<__int128>(a) * b / c);
}

int64_t CeilOf(int64_t a, int64_t b, int64_t c)
{
    // Adding c - 1 before the division rounds up: 5 x 2 / 3 becomes (10 + 2) / 3 = 4, while an
    // exact 6 x 2 / 3 stays (12 + 2) / 3 = 4.
    if (Fit32(a, b, c))
        return (a * b + c - 1) / c;
    return static_cast<int64_t>((static_cast<__int128>(a) * b + c - 1) / c);
}

int ScaledLength(int length, int num, int den)
{
    // Rounds up, so that a partly covered last pixel still counts: a length of 10 at 2/3 gives 7.
    // The constructor computes its output width with the same rounding.
    return (NObj::rational(length) * NObj::rational(num, den)).Ceil();
}

// Exact floor(s / n) of the sums of a block of n pixels, 0 <= s < 256 n:
// by a multiplication for blocks below 4096 pixels, else through a
// reciprocal, whose quotient is off by at most one either way.
class CDivider {
public:
    void Set(int64_t n)
    {
        m_n = n;
        // The rounded-up multiplier exceeds 2^32 / n by less than 1, which adds less than 256 n /
        // 2^32 to the quotient. That stays below 1 / n, the least gap to the next integer, only
        // while n x n < 2^24, hence the limit of 4096. Raising it would make some quotients one
        // too large.
        m_small = n < 4096;
        m_multiplier = ((uint64_t(1) << 32) + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n);
        m_inverse = 1.0 / static_cast<double>(n);
    }
    int64_t Floor(int64_t s) const
    {
        // For n = 6 the multiplier is 715827883, and s = 17 gives 12169074011 >> 32 = 2, the floor
        // of 17 / 6.
        if (m_small)
            return static_cast<int64_t>((static_cast<uint64_t>(s) * m_multiplier) >> 32);
        int64_t q = static_cast<int64_t>(static_cast<double>(s) * m_inverse);
        // The estimate is checked against s in integers, since rounding in the double product can
        // put it on the wrong side of a whole number.
        if (q * m_n > s)
            --q;
        else if ((q + 1) * m_n <= s)
            ++q;
        return q;
    }
    // Truncated towards zero.
    int64_t Quotient(int64_t s) const { return s < 0 ? -Floor(-s) : Floor(s); }

private:
    int64_t m_n = 1;
    bool m_small = true;
    uint64_t m_multiplier = uint64_t(1) << 32;
    double m_inverse = 1;
};

// Chroma bytes hold signed values, so 255 reads as -1.
int Signed(uint8_t b)
{
    return static_cast<int8_t>(b);
}

uint8_t Byte(int64_t v)
{
    return static_cast<uint8_t>(v);
}

// A reduced pixel of a block of n pixels whose brightness sums to s.
bool IsBlackBlock(int64_t s, int64_t n)
{
    // Compares in integers whether the white share of the block is below 1 - c / d. The sum is
    // first cut to whole white pixels: if c / d were 1/2, a block of 4 with s = 510 would give 2 x
    // 2 < 1 x 4, which is false, so a tie comes out white.
    return BlackShareThreshold.d * (s / 255) < (BlackShareThreshold.d - BlackShareThreshold.c) * n;
}

// An enlarged pixel of brightness a.
bool IsBlackPixel(int a)
{
    // The same test for one pixel, without the cut to whole pixels: if c / d were 1/2, brightness
    // 127 would be black and 128 white.
    return BlackShareThreshold.d * a < (BlackShareThreshold.d - BlackShareThreshold.c) * 255;
}

} // namespace

int GetReducedLength(int length, int num, int den)
{
    // A factor above 1 or one that is not positive leaves the length unchanged.
    if (!NOBJ_ASSERT(num > 0 && num <= den))
        return length;
    return ScaledLength(length, num, den);
}

int GetEnlargedLength(int length, int num, int den)
{
    if (!NOBJ_ASSERT(den > 0 && num >= den))
        return length;
    return ScaledLength(length, num, den);
}

// ---- CScalePump ------------------------------------------------------------

CScalePump::CScalePump(int inFormat, int outFormat, int width, int xnum, int xden, int ynum, int yden)
    : m_inFormat(inFormat), m_outFormat(outFormat), m_width(width), m_xnum(xnum), m_xden(xden), m_ynum(ynum),
      m_yden(yden)
{
    // Bad arguments are replaced by harmless ones rather than refused, as a constructor has no
    // result to return: grey to grey, width 1 or factor 1.
    if (!NOBJ_ASSERT(IsScaleFormat(inFormat)) || !NOBJ_ASSERT(IsScaleFormat(outFormat)))
        m_inFormat = m_outFormat = 9;
    if (!NOBJ_ASSERT(width >= 1 && width <= kMaxScaleWidth))
        m_width = 1;
    if (!NOBJ_ASSERT(xnum > 0 && xden > 0 && ynum > 0 && yden > 0))
        m_xnum = m_xden = m_ynum = m_yden = 1;
    // Lowest terms matter beyond keeping products small: Write looks for m_xnum == 1 to find
    // blocks of equal width, and the enlarging code looks for exactly 2/1 and 3/2. A factor of 4/2
    // has to arrive there as 2/1.
    const int64_t gx = std::gcd(m_xnum, m_xden), gy = std::gcd(m_ynum, m_yden);
    m_xnum /= gx;
    m_xden /= gx;
    m_ynum /= gy;
    m_yden /= gy;
    const int64_t outWidth = CeilOf(m_width, m_xnum, m_xden);
    // Three bytes per pixel must still fit an int, and strokes must fit their 16-bit halves. A
    // width beyond that drops the horizontal factor to 1 and keeps the vertical one, so the width
    // is computed again below.
    if (!NOBJ_ASSERT(outWidth <= (m_outFormat == 1 ? kMaxScaleWidth : INT_MAX / 4)))
        m_xnum = m_xden = 1;
    m_outWidth = static_cast<int>(CeilOf(m_width, m_xnum, m_xden));
    // Red, green and blue are averaged directly only when both ends use them; any other pair goes
    // through brightness, with chroma if both ends have colour.
    m_space = m_inFormat == 11 && m_outFormat == 11 ? 11 : 12;

    // Run-length input is taken word by word because its lines vary in length; the other formats
    // are consumed in whole lines.
    inputSize[0] = m_inFormat == 1 ? 4 : m_width * InputSamples();
    inputAlignment[0] = m_inFormat == 1 ? 4 : 1;
    // The longest possible line, since the length of a run-length line is known only once its
    // strokes are made.
    outputSize[0] = MaxOutputLineBytes();
    outputAlignment[0] = m_outFormat == 1 ? 4 : 1;
}

TPumpStepResult CScalePump::Step()
{
    // Read and Write return true when they made progress or changed m_reading, and false when they
    // must wait. A Write that found no room is tried again on the next call, as m_reading is still
    // clear.
    while (m_reading ? Read() : Write()) {
    }
    return PSR_Wait;
}

bool CScalePump::InputEnded()
{
    const CPump* writer = GetInputSourcePump(0);
    // Without a source pump the input counts as not yet ended, so a partial block stays pending.
    return writer && writer->IsComplete();
}

int CScalePump::MaxOutputLineBytes() const
{
    return m_outFormat == 1 ? RLELineBytes(m_outWidth) : m_outWidth * OutputSamples();
}

// Turns a map of black pixels into half-open strokes [start, end) and returns the position after
// the terminator. Black at columns 1, 2 and 4 of 5 gives [1, 3), [4, 5) and the terminator. The
// caller provides width / 2 + 2 words, enough for alternating pixels.
TRLEWord* CScalePump::PutStrokes(const uint8_t* black, int width, TRLEWord* out)
{
    int x = 0;
    while (x < width) {
        if (!black[x]) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && black[x])
            ++x;
        *out++ = MakeStroke(start, x);
    }
    *out++ = kRLETerminator;
    return out;
}

// ---- CStretchPump ----------------------------------------------------------

CStretchPump::CStretchPump(int inFormat, int outFormat, int width, int xnum, int xden, int ynum, int yden)
    : CScalePump(inFormat, outFormat, width, xnum, xden, ynum, yden)
{
    NOBJ_ASSERT(xnum > 0 && xnum <= xden && ynum > 0 && ynum <= yden);
    NOBJ_ASSERT(xnum != xden || ynum != yden);
    // Three sums per column are kept only when both ends have colour. Otherwise brightness alone
    // is summed, and Write sets the chroma of a colour output to 0.
    m_channels = m_inFormat >= 11 && m_outFormat >= 11 ? 3 : 1;
}

void CStretchPump::Start()
{
    m_lineCounter = 0;
    m_outRow = 0;
    // The extra entry at index m_width takes the difference of a stroke or line that ends at the
    // right edge.
    for (int c = 0; c < 3; ++c)
        m_sums[c].assign(static_cast<std::size_t>(m_width) + 1, 0);
    m_bounds.clear();
    for (int64_t j = 0;; ++j) {
        // Block j starts at floor(j x xden / xnum). A width of 7 at 2/3 gives the bounds 0, 1, 3,
        // 4, 6 and the closing 7, that is five blocks of 1, 2, 1, 2 and 1 columns.
        const int64_t b = FloorOf(j, m_xden, m_xnum);
        if (b >= m_width)
            break;
        m_bounds.push_back(static_cast<int32_t>(b));
    }
    m_bounds.push_back(m_width);
    NOBJ_ASSERT(static_cast<int>(m_bounds.size()) == m_outWidth + 1);
    // The kind of a block picks its divider in Write: 0 for the narrow width, 1 for one column
    // more, 2 for the last block, which the edge may cut. Widths 1, 2, 1, 2, 1 get kinds 0, 1, 0,
    // 1, 2.
    const int64_t narrow = m_xden / m_xnum;
    m_kinds.resize(static_cast<std::size_t>(m_outWidth));
    for (int j = 0; j < m_outWidth; ++j)
        m_kinds[static_cast<std::size_t>(j)] =
            j == m_outWidth - 1 ? 2 : static_cast<uint8_t>(m_bounds[j + 1] - m_bounds[j] - narrow);
    for (auto& blocks : m_blocks)
        blocks.assign(static_cast<std::size_t>(m_outWidth), 0);
    m_running.assign(static_cast<std::size_t>(m_width) + 1, 0);
    m_black.assign(static_cast<std::size_t>(m_outWidth), 0);
    // The input line at which the current output row ends, counted from the top of the image just
    // as m_lineCounter is. m_rows counts only the lines of the current block.
    m_blockEnd = FloorOf(1, m_yden, m_ynum);
    m_rows = 0;
    m_empty = true;
    m_reading = true;
}

void CStretchPump::Close()
{
    // Swapping with an empty vector releases the memory, which clear() would keep. Start has to
    // run again before the pump is used further.
    for (auto& sums : m_sums)
        std::vector<int32_t>().swap(sums);
    for (auto& blocks : m_blocks)
        std::vector<int64_t>().swap(blocks);
    std::vector<int64_t>().swap(m_running);
    std::vector<uint8_t>().swap(m_black);
}

// Readies the sums for the next block. It must follow the summing in Write, or the block would be
// lost.
void CStretchPump::Clear()
{
    // Run-length differences are cleared as they are summed.
    for (int c = 0; c < m_channels && m_inFormat != 1; ++c)
        std::fill(m_sums[c].begin(), m_sums[c].end(), 0);
    m_rows = 0;
    m_empty = true;
}

bool CStretchPump::Read()
{
    if (m_inFormat == 1) {
        if (ReadRunLengthWords())
            return true;
    } else {
        const int lineBytes = inputSize[0];
        const int64_t available = GetInputSize(0) / lineBytes;
        if (available > 0) {
            // Stops at the end of the block, so that no line of the next output row enters the
            // sums; the rest stays in the input until the block is written.
            const int lines = static_cast<int>(std::min<int64_t>(available, m_blockEnd - m_lineCounter));
            AddByteLines(GetInputBuffer(0), lines);
            ConsumeInput(0, lines * lineBytes);
            m_lineCounter += lines;
            m_rows += lines;
            m_empty = false;
            if (m_lineCounter == m_blockEnd)
                m_reading = false;
            return true;
        }
    }
    // A last, partial block is written too.
    if (m_empty || !InputEnded())
        return false;
    // Write divides by the m_rows actually gathered, so a short last block is still a true
    // average.
    m_reading = false;
    return true;
}

// Adds strokes straight to the differences as they arrive, so a line may be split between calls
// without being buffered. It stops after the terminator that completes the block.
bool CStretchPump::ReadRunLengthWords()
{
    const int words = GetInputSize(0) / 4;
    if (words == 0)
        return false;
    const TRLEWord* in = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
    int32_t* sums = m_sums[0].data();
    int used = 0;
    while (used < words) {
        const TRLEWord w = in[used++];
        m_empty = false;
        if (w != kRLETerminator) {
            // Clipped to the line, so that a damaged stroke stays in the accumulator.
            const int start = std::clamp(StrokeStart(w), 0, m_width);
            const int end = std::clamp(StrokeEnd(w), 0, m_width);
            if (start < end) {
                // A stroke lowers the brightness by 255 from start up to, but not including, end.
                sums[start] -= 255;
                sums[end] += 255;
            }
            continue;
        }
        // The terminator adds the white background under the strokes of its line. With a width of
        // 4 and the stroke [1, 3) the differences are 255, -255, 0, 255, -255, whose running sums
        // 255, 0, 0, 255 are the brightness of the columns.
        sums[0] += 255;
        sums[m_width] -= 255;
        ++m_lineCounter;
        ++m_rows;
        if (m_lineCounter == m_blockEnd) {
            m_reading = false;
            break;
        }
    }
    ConsumeInput(0, used * 4);
    return true;
}

namespace {

// Grey is stored as darkness, so it is inverted here; this way the sums are brightness for every
// input format.
void AddGreyLine(int32_t* __restrict sums, const uint8_t* __restrict in, int width)
{
    for (int x = 0; x < width; ++x)
        sums[x] += 255 - in[x];
}

void AddRGBLine(int32_t* __restrict r, int32_t* __restrict g, int32_t* __restrict b, const uint8_t* __restrict in,
                int width)
{
    for (int x = 0; x < width; ++x) {
        r[x] += in[3 * x];
        g[x] += in[3 * x + 1];
        b[x] += in[3 * x + 2];
    }
}

void AddLuminanceLine(int32_t* __restrict sums, const uint8_t* __restrict in, int width)
{
    for (int x = 0; x < width; ++x)
        sums[x] += RGBToLuminance(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
}

void AddRGBAsYCCLine(int32_t* __restrict l, int32_t* __restrict b, int32_t* __restrict r, const uint8_t* __restrict in,
                     int width)
{
    for (int x = 0; x < width; ++x) {
        int y, cb, cr;
        RGBToYCC(in[3 * x], in[3 * x + 1], in[3 * x + 2], y, cb, cr);
        l[x] += y;
        b[x] += cb;
        r[x] += cr;
    }
}

// For an output without colour the Y byte is the brightness, and the chroma bytes are skipped.
void AddYLine(int32_t* __restrict sums, const uint8_t* __restrict in, int width)
{
    for (int x = 0; x < width; ++x)
        sums[x] += in[3 * x];
}

void AddYCCLine(int32_t* __restrict l, int32_t* __restrict b, int32_t* __restrict r, const uint8_t* __restrict in,
                int width)
{
    for (int x = 0; x < width; ++x) {
        l[x] += in[3 * x];
        b[x] += static_cast<int8_t>(in[3 * x + 1]);
        r[x] += static_cast<int8_t>(in[3 * x + 2]);
    }
}

// The sums of every block of columns: blocks of `width` columns but for a
// shorter last one, or any blocks through running sums.
template <int width>
void SumEvenBlocks(const int32_t* __restrict sums, int columns, int blocks, int64_t* __restrict out)
{
    for (int j = 0; j + 1 < blocks; ++j, sums += width) {
        int64_t a = 0;
        for (int x = 0; x < width; ++x)
            a += sums[x];
        out[j] = a;
    }
    int64_t a = 0;
    // The loop above has already moved sums to the start of the last block, so the index counts
    // from there.
    for (int x = (blocks - 1) * width; x < columns; ++x)
        a += sums[x - (blocks - 1) * width];
    out[blocks - 1] = a;
}

// The same from run-length differences, whose running sum is the brightness
// of a column: a block [a, b) sums to (b - a) p + the sum of d[t] (b - t),
// p the running sum before it, so only the blocks form a chain. The
// differences are cleared on the way.
template <int width>
void SumEvenDifferenceBlocks(int32_t* __restrict differences, int columns, int blocks, int64_t* __restrict out)
{
    int64_t before = 0;
    int32_t* d = differences;
    for (int j = 0; j + 1 < blocks; ++j, d += width) {
        int64_t sum = 0, weighted = 0;
        for (int x = 0; x < width; ++x) {
            sum += d[x];
            weighted += static_cast<int64_t>(d[x]) * (width - x);
            d[x] = 0;
        }
        // With width 2, a running brightness of 255 and the differences -255, 0, the block sums to
        // 255 x 2 - 255 x 2 = 0: both columns are black. The next block then starts from 255 - 255
        // = 0.
        out[j] = before * width + weighted;
        before += sum;
    }
    const int last = columns - (blocks - 1) * width;
    int64_t weighted = 0;
    for (int x = 0; x < last; ++x) {
        weighted += static_cast<int64_t>(d[x]) * (last - x);
        d[x] = 0;
    }
    out[blocks - 1] = before * last + weighted;
    // This entry lies beyond the last column and is in no block, so the loops leave it uncleared.
    differences[columns] = 0;
}

void SumDifferenceBlocks(int32_t* __restrict differences, const int32_t* __restrict bounds, int blocks, int columns,
                         int64_t evenWidth, int64_t* __restrict out)
{
    // Other widths, including the 0 that stands for uneven blocks, take the loop below, which
    // works for any bounds.
    switch (evenWidth) {
    case 2:
        return SumEvenDifferenceBlocks<2>(differences, columns, blocks, out);
    case 4:
        return SumEvenDifferenceBlocks<4>(differences, columns, blocks, out);
    }
    int64_t before = 0;
    for (int j = 0; j < blocks; ++j) {
        const int start = bounds[j], end = bounds[j + 1];
        int64_t sum = 0, weighted = 0;
        for (int x = start; x < end; ++x) {
            sum += differences[x];
            weighted += static_cast<int64_t>(differences[x]) * (end - x);
            differences[x] = 0;
        }
        out[j] = before * (end - start) + weighted;
        before += sum;
    }
    differences[columns] = 0;
}

void SumBlocks(const int32_t* __restrict sums, const int32_t* __restrict bounds, int blocks, int columns,
               int64_t evenWidth, int64_t* __restrict running, int64_t* __restrict out)
{
    switch (evenWidth) {
    case 2:
        return SumEvenBlocks<2>(sums, columns, blocks, out);
    case 3:
        return SumEvenBlocks<3>(sums, columns, blocks, out);
    case 4:
        return SumEvenBlocks<4>(sums, columns, blocks, out);
    }
    // running[x] is the sum of the columns before x, so a block costs one subtraction whatever its
    // width. Sums 5, 7, 9 with the bounds 0, 1, 3 give the running sums 0, 5, 12, 21 and the
    // blocks 5 and 16.
    running[0] = 0;
    for (int x = 0; x < columns; ++x)
        running[x + 1] = running[x] + sums[x];
    for (int j = 0; j < blocks; ++j)
        out[j] = running[bounds[j + 1]] - running[bounds[j]];
}

} // namespace

void CStretchPump::AddByteLines(const uint8_t* in, int lines)
{
    const int w = m_width;
    int32_t* s0 = m_sums[0].data();
    int32_t* s1 = m_sums[1].data();
    int32_t* s2 = m_sums[2].data();
    const int lineBytes = w * InputSamples();
    for (int y = 0; y < lines; ++y, in += lineBytes) {
        if (m_inFormat == 9)
            AddGreyLine(s0, in, w);
        else if (m_inFormat == 12)
            m_channels == 1 ? AddYLine(s0, in, w) : AddYCCLine(s0, s1, s2, in, w);
        else if (m_space == 11)
            AddRGBLine(s0, s1, s2, in, w);
        else
            m_channels == 1 ? AddLuminanceLine(s0, in, w) : AddRGBAsYCCLine(s0, s1, s2, in, w);
    }
}

bool CStretchPump::Write()
{
    if (m_empty) {
        m_reading = true;
        return false;
    }
    // Room for the longest line is secured before any state changes, so a refused call can simply
    // be repeated.
    const int room = MaxOutputLineBytes();
    if (GetOutputSpace(0, room) < room)
        return false;
    uint8_t* out = GetOutputBuffer(0);
    const int ow = m_outWidth;
    // Blocks of one width when the factor is 1 / k.
    const int64_t even = m_xnum == 1 ? m_xden : 0;
    // This clears the differences while summing them and so may run only once per block, which is
    // why it comes after the check for room.
    if (m_inFormat == 1)
        SumDifferenceBlocks(m_sums[0].data(), m_bounds.data(), ow, m_width, even, m_blocks[0].data());
    else
        for (int c = 0; c < m_channels; ++c)
            SumBlocks(m_sums[c].data(), m_bounds.data(), ow, m_width, even, m_running.data(), m_blocks[c].data());
    const int64_t* a = m_blocks[0].data();
    const int64_t* b = m_blocks[1].data();
    const int64_t* c = m_blocks[2].data();
    // Columns are floor(xden / xnum) or one more wide; the last may be narrower.
    const int64_t narrow = m_xden / m_xnum;
    CDivider dividers[3];
    // A block has at most three pixel counts, so the costly setup is done three times per row
    // rather than once per pixel. In the case of width 7 at 2/3, two rows give 2, 4 and 2 pixels.
    dividers[0].Set(narrow * m_rows);
    dividers[1].Set((narrow + 1) * m_rows);
    dividers[2].Set((m_bounds[ow] - m_bounds[ow - 1]) * m_rows);
    const uint8_t* kinds = m_kinds.data();
    int bytes = ow * OutputSamples();
    switch (m_outFormat) {
    case 1: {
        // The threshold test needs the pixel count of the block itself and no division by it.
        for (int j = 0; j < ow; ++j)
            m_black[static_cast<std::size_t>(j)] = IsBlackBlock(a[j], (m_bounds[j + 1] - m_bounds[j]) * m_rows);
        TRLEWord* words = reinterpret_cast<TRLEWord*>(out);
        bytes = static_cast<int>(4 * (PutStrokes(m_black.data(), ow, words) - words));
        break;
    }
    case 9:
        // The average is rounded down as brightness and then inverted, so fractions go towards
        // dark: a sum of 511 over 4 pixels averages to 127 and is stored as 128.
        for (int j = 0; j < ow; ++j)
            out[j] = Byte(255 - dividers[kinds[j]].Floor(a[j]));
        break;
    default:
        for (int j = 0; j < ow; ++j, out += 3) {
            const CDivider& d = dividers[kinds[j]];
            if (m_space == 11) {
                out[0] = Byte(d.Floor(a[j]));
                out[1] = Byte(d.Floor(b[j]));
                out[2] = Byte(d.Floor(c[j]));
                continue;
            }
            const int64_t y = d.Floor(a[j]);
            // Chroma sums may be negative, and truncation treats both signs alike: -7 over 4 gives
            // -1, as 7 over 4 gives 1. Floor itself accepts only non-negative sums.
            const int64_t cb = m_channels == 3 ? d.Quotient(b[j]) : 0, cr = m_channels == 3 ? d.Quotient(c[j]) : 0;
            if (m_outFormat == 12) {
                out[0] = Byte(y);
                out[1] = Byte(cb);
                out[2] = Byte(cr);
            } else {
                YCCToRGB(static_cast<uint8_t>(y), static_cast<int>(cb), static_cast<int>(cr), out);
            }
        }
    }
    CommitOutput(0, bytes);
    Clear();
    ++m_outRow;
    m_blockEnd = FloorOf(m_outRow + 1, m_yden, m_ynum);
    m_reading = true;
    return true;
}

// ---- CZoomPump -------------------------------------------------------------

CZoomPump::CZoomPump(int inFormat, int outFormat, int width, int xnum, int xden, int ynum, int yden)
    : CScalePump(inFormat, outFormat, width, xnum, xden, ynum, yden)
{
    NOBJ_ASSERT(xnum >= xden && ynum >= yden);
    NOBJ_ASSERT(xnum != xden || ynum != yden);
    // Output bytes of one input byte: run-length lines count 8 pixels a
    // word byte, grey 3 pixels a byte, colour 1.
    const auto share = [](int format) { return format == 1 ? 8 : format == 9 ? 3 : 1; };
    // Enlarging strokes to grey by 2 in both directions gives 8 x 2 x 2 / 3, rounded up to 11.
    const int64_t num = share(m_inFormat) * m_xnum * m_ynum, den = share(m_outFormat) * m_xden * m_yden;
    if (num > den)
        expansion = static_cast<int>(std::min<int64_t>(CeilOf(num, 1, den), INT_MAX));
}

void CZoomPump::Start()
{
    m_lineCounter = 0;
    m_sourceLines = 0;
    m_blockEnd = 0;
    m_reading = true;
    m_cached = false;
    // Source pixel i covers the output columns from m_starts[i] up to m_starts[i + 1], and
    // m_sourceOf is the inverse. Three pixels at 3/2 give the starts 0, 2, 3, 5 and the sources 0,
    // 0, 1, 2, 2. As the factor is at least 1, each pixel gets at least one column.
    m_starts.resize(static_cast<std::size_t>(m_width) + 1);
    for (int i = 0; i <= m_width; ++i)
        m_starts[static_cast<std::size_t>(i)] = static_cast<int32_t>(CeilOf(i, m_xnum, m_xden));
    m_sourceOf.resize(static_cast<std::size_t>(m_outWidth));
    for (int i = 0; i < m_width; ++i)
        for (int x = m_starts[static_cast<std::size_t>(i)]; x < m_starts[static_cast<std::size_t>(i) + 1]; ++x)
            m_sourceOf[static_cast<std::size_t>(x)] = i;
    m_lineWords.clear();
    m_pixels.assign(static_cast<std::size_t>(m_width) * OutputSamples(), 0);
    m_black.assign(static_cast<std::size_t>(m_width), 0);
    // Room for the strokes of any line made from pixels; lines read as
    // strokes may ask for more.
    m_strokes.assign(static_cast<std::size_t>(m_width) / 2 + 2, kRLETerminator);
    m_strokeWords = 0;
    m_cache.assign(static_cast<std::size_t>(MaxOutputLineBytes()), 0);
}

void CZoomPump::Close()
{
    std::vector<uint8_t>().swap(m_cache);
    std::vector<uint8_t>().swap(m_pixels);
    std::vector<TRLEWord>().swap(m_lineWords);
}

// Takes one source line and hands its rows to Write, except where run-length lines are mapped
// straight into the output.
bool CZoomPump::Read()
{
    // Whole run-length lines whose rows fit are written at once.
    if (m_inFormat == 1 && m_outFormat == 1 && ZoomRunLengthLines())
        return true;
    if (m_inFormat == 1) {
        const int words = GetInputSize(0) / 4;
        if (words == 0)
            return false;
        const TRLEWord* in = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
        const TRLEWord* end = FindTerminator(in, in + words);
        const bool complete = end != in + words;
        const int used = static_cast<int>(end - in) + complete;
        // A line that lies whole in the input is used in place. One cut by the end of the input is
        // collected in m_lineWords, terminator included, hence the - 1 below for its end.
        if (complete && m_lineWords.empty()) {
            TakeRunLengthLine(in, end);
        } else {
            m_lineWords.insert(m_lineWords.end(), in, in + used);
            if (complete) {
                TakeRunLengthLine(m_lineWords.data(), m_lineWords.data() + m_lineWords.size() - 1);
                m_lineWords.clear();
            }
        }
        ConsumeInput(0, used * 4);
        // The words have been consumed although no line is ready; the next call either finds more
        // or returns false.
        if (!complete)
            return true;
    } else {
        const int lineBytes = inputSize[0];
        if (GetInputSize(0) < lineBytes)
            return false;
        TakeByteLine(GetInputBuffer(0));
        ConsumeInput(0, lineBytes);
    }
    // Source line k fills the output rows up to ceiling((k + 1) x ynum / yden) - 1.
    ++m_sourceLines;
    // At 3/2 the source lines end at the output rows 2, 3 and 5, so they fill two, one and two
    // rows.
    m_blockEnd = CeilOf(m_sourceLines, m_ynum, m_yden);
    // The cached row belongs to the previous source line.
    m_cached = false;
    m_reading = false;
    return true;
}

void CZoomPump::TakeByteLine(const uint8_t* in)
{
    const int w = m_width;
    // Format 1 does not come here as input, so equal formats mean plain bytes that can be copied.
    if (m_inFormat == m_outFormat) {
        std::memcpy(m_pixels.data(), in, static_cast<std::size_t>(w) * OutputSamples());
        return;
    }
    // The brightness (or Y) of every source pixel, and its chroma where the
    // output has colour.
    const auto brightness = [this](const uint8_t* p) {
        return m_inFormat == 9 ? 255 - p[0] : m_inFormat == 12 ? p[0] : RGBToLuminance(p[0], p[1], p[2]);
    };
    const int samples = InputSamples();
    uint8_t* out = m_pixels.data();
    for (int i = 0; i < w; ++i, in += samples) {
        switch (m_outFormat) {
        case 1:
            m_black[static_cast<std::size_t>(i)] = IsBlackPixel(brightness(in));
            break;
        case 9:
            out[i] = static_cast<uint8_t>(255 - brightness(in));
            break;
        case 11:
            // From grey or YCC: through Y, Cb, Cr.
            if (m_inFormat == 9)
                YCCToRGB(255 - in[0], 0, 0, out + 3 * i);
            else
                YCCToRGB(in[0], Signed(in[1]), Signed(in[2]), out + 3 * i);
            break;
        case 12: {
            uint8_t* p = out + 3 * i;
            if (m_inFormat == 9) {
                p[0] = static_cast<uint8_t>(255 - in[0]);
                p[1] = p[2] = 0;
            } else {
                int l, cb, cr;
                RGBToYCC(in[0], in[1], in[2], l, cb, cr);
                p[0] = static_cast<uint8_t>(l);
                p[1] = static_cast<uint8_t>(cb);
                p[2] = static_cast<uint8_t>(cr);
            }
        }
        }
    }
    if (m_outFormat == 1) {
        // Strokes are found at the source width, then moved to output columns through m_starts. At
        // 3/2 the stroke [1, 3) becomes [2, 5). The loop stops before the terminator, which must
        // not be mapped.
        TRLEWord* end = PutStrokes(m_black.data(), w, m_strokes.data());
        m_strokeWords = static_cast<int>(end - m_strokes.data());
        for (TRLEWord* s = m_strokes.data(); s + 1 < end; ++s)
            *s = MakeStroke(m_starts[StrokeStart(*s)], m_starts[StrokeEnd(*s)]);
    }
}

// Maps without branching on bad strokes: it collects them in a flag and returns false at the end.
// What it wrote must then be discarded, which MapStrokes does by writing over it. It needs room
// for copies x (n + 1) words and a denominator of 1 or 2.
bool CZoomPump::MapValidStrokes(const TRLEWord* __restrict words, const TRLEWord* end, TRLEWord* __restrict out,
                                int copies) const
{
    // ceiling(v num / den) of both halves at once for den 1 or 2; a start
    // read as unsigned is at or beyond every end when it is negative.
    const uint32_t num = static_cast<uint32_t>(m_xnum), shift = static_cast<uint32_t>(m_xden) - 1;
    const uint32_t width = static_cast<uint32_t>(m_width);
    const std::size_t n = static_cast<std::size_t>(end - words);
    // Each copy with its terminator; written here rather than copied after,
    // which costs a call per line.
    const std::size_t stride = n + 1;
    uint32_t bad = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four strokes at a time in 16-bit lanes, which hold the products of
    // every coordinate of a valid stroke.
    if (int64_t(width) * num + shift <= 0xFFFF) {
        // The condition above also keeps the rounding term from overflowing a lane; wider results
        // are left to the loop further down.
        const __m128i factor = _mm_set1_epi16(static_cast<short>(num)), round = _mm_set1_epi16(static_cast<short>(shift));
        const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift)), right = _mm_set1_epi32(static_cast<int>(width));
        const __m128i low = _mm_set1_epi32(0xFFFF), all = _mm_set1_epi32(-1);
        __m128i wrong = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
            const __m128i start = _mm_and_si128(v, low), stop = _mm_srli_epi32(v, 16);
            // A stroke is wrong if it ends beyond the line or if its end is not greater than its
            // start. Both halves were widened to 32 bits, so the signed comparisons are exact.
            wrong = _mm_or_si128(wrong, _mm_or_si128(_mm_cmpgt_epi32(stop, right),
                                                     _mm_andnot_si128(_mm_cmpgt_epi32(stop, start), all)));
            // Both halves sit in neighbouring 16-bit lanes, so one multiplication maps start and
            // end together and leaves them packed as a stroke.
            const __m128i mapped = _mm_srl_epi16(_mm_add_epi16(_mm_mullo_epi16(v, factor), round), count);
            for (int k = 0; k < copies; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * stride + i), mapped);
        }
        bad = _mm_movemask_epi8(wrong) != 0;
    }
#endif
    for (; i < n; ++i) {
        const uint32_t start = words[i] & 0xFFFF, stop = words[i] >> 16;
        bad |= static_cast<uint32_t>(start >= stop) | static_cast<uint32_t>(stop > width);
        // For 3/2 the coordinate 3 becomes (3 x 3 + 1) >> 1 = 5, the ceiling of 4.5, in agreement
        // with m_starts.
        const TRLEWord mapped = (start * num + shift) >> shift | ((stop * num + shift) >> shift) << 16;
        for (int k = 0; k < copies; ++k)
            out[k * stride + i] = mapped;
    }
    for (int k = 0; k < copies; ++k)
        out[k * stride + n] = kRLETerminator;
    return bad == 0;
}

// Writes the mapped line `copies` times in a row and returns the words of one copy, terminator
// included. That count can be smaller than the source line's, because empty strokes are dropped on
// the slower path.
int CZoomPump::MapStrokes(const TRLEWord* words, const TRLEWord* end, TRLEWord* out, int copies) const
{
    if (m_xden <= 2 && MapValidStrokes(words, end, out, copies))
        return static_cast<int>(end - words) + 1;
    TRLEWord* const first = out;
    const int w = m_width;
    const int32_t* starts = m_starts.data();
    for (; words != end; ++words) {
        // Clipped to the line, so that a damaged stroke stays in the
        // buffers; an empty one is written over by the next.
        const int start = std::clamp(StrokeStart(*words), 0, w), stop = std::clamp(StrokeEnd(*words), 0, w);
        *out = MakeStroke(starts[start], starts[stop]);
        out += start < stop;
    }
    *out++ = kRLETerminator;
    const int n = static_cast<int>(out - first);
    // The copies are placed by the final length n, which is known only now.
    for (int k = 1; k < copies; ++k)
        std::memcpy(first + k * n, first, static_cast<std::size_t>(n) * 4);
    return n;
}

// Maps as many whole lines as the input holds and the output has room for, bypassing m_strokes and
// Write. It returns false without consuming anything if not even one line could be done, and Read
// then takes that line the ordinary way, whose rows may go out in pieces.
bool CZoomPump::ZoomRunLengthLines()
{
    const int words = GetInputSize(0) / 4;
    // Words kept from an earlier call are the start of the next line, so that line has to be
    // finished first.
    if (words == 0 || !m_lineWords.empty())
        return false;
    // A mapped line has at most the words of its source line.
    const int64_t rowsPerLine = (m_ynum + m_yden - 1) / m_yden;
    // The cap keeps the byte count within an int. The pump may grant less, and the loop below
    // checks each line against what was granted.
    const int64_t want = std::min<int64_t>(int64_t(words) * rowsPerLine, INT_MAX / 8) * 4;
    const int granted = GetOutputSpace(0, static_cast<int>(want));
    // Asked after the output room, which may have moved the input.
    const auto* in = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
    const TRLEWord* const inEnd = in + words;
    auto* const first = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
    TRLEWord* out = first;
    const TRLEWord* const outEnd = first + granted / 4;
    const TRLEWord* p = in;
    while (p < inEnd) {
        const TRLEWord* end = FindTerminator(p, inEnd);
        if (end == inEnd)
            break;
        const int64_t blockEnd = CeilOf(m_sourceLines + 1, m_ynum, m_yden);
        // m_lineCounter counts output rows in this pump, so the difference is the number of rows
        // this source line has to fill.
        const int64_t rows = blockEnd - m_lineCounter;
        if (rows * (end - p + 1) > outEnd - out)
            break;
        const int n = MapStrokes(p, end, out, static_cast<int>(rows));
        out += rows * n;
        // Keeping both equal means no rows are pending, which is the state Read expects and Write
        // leaves behind.
        m_lineCounter = m_blockEnd = blockEnd;
        ++m_sourceLines;
        p = end + 1;
    }
    if (p == in)
        return false;
    // Consumed only after the mapping, since the strokes were read directly from the input buffer.
    ConsumeInput(0, static_cast<int>(4 * (p - in)));
    CommitOutput(0, static_cast<int>(4 * (out - first)));
    return true;
}

void CZoomPump::TakeRunLengthLine(const TRLEWord* words, const TRLEWord* end)
{
    const int w = m_width;
    if (m_outFormat == 1) {
        // Input lines may hold more strokes than the width calls for, as empty or overlapping ones
        // are not ruled out. The buffer grows to the source line's word count, which mapping does
        // not exceed.
        const std::size_t longest = static_cast<std::size_t>(end - words) + 1;
        if (m_strokes.size() < longest)
            m_strokes.resize(longest);
        m_strokeWords = MapStrokes(words, end, m_strokes.data());
        return;
    }
    // White and black in the output format.
    uint8_t white[3], black[3];
    switch (m_outFormat) {
    case 9:
        white[0] = 0;
        black[0] = 255;
        break;
    case 11:
        YCCToRGB(255, 0, 0, white);
        YCCToRGB(0, 0, 0, black);
        break;
    default:
        white[0] = 255;
        black[0] = white[1] = white[2] = black[1] = black[2] = 0;
    }
    const int samples = OutputSamples();
    uint8_t* out = m_pixels.data();
    const auto fill = [&](int from, int to, const uint8_t* pixel) {
        if (samples == 1) {
            std::memset(out + from, pixel[0], static_cast<std::size_t>(to - from));
            return;
        }
        for (int i = from; i < to; ++i)
            std::memcpy(out + 3 * i, pixel, 3);
    };
    int x = 0;
    // Runs up to the terminator itself, so the words handed in must include it.
    for (; *words != kRLETerminator; ++words) {
        // Clamping to x keeps the fills moving forwards: after a stroke ending at 5, the stroke
        // [3, 7) fills only [5, 7).
        const int start = std::clamp(StrokeStart(*words), x, w), end = std::clamp(StrokeEnd(*words), start, w);
        fill(x, start, white);
        fill(start, end, black);
        x = end;
    }
    fill(x, w, white);
}

namespace {

// Grey twice as wide: every pixel twice.
void DoubleGreyLine(const uint8_t* __restrict pixels, int width, uint8_t* __restrict out)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= width; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        // Interleaving a register with itself doubles each byte, the low eight here and the high
        // eight in the next line.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, v));
    }
#endif
    for (; i < width; ++i)
        out[2 * i] = out[2 * i + 1] = pixels[i];
}

// Grey at 3/2: of every two pixels the first covers two output columns
// (ceiling(3i / 2) for i = 0, 1, 2 gives 0, 2, 3), the second one.
void ThreeHalvesGreyLine(const uint8_t* __restrict pixels, int width, uint8_t* __restrict out)
{
    int i = 0;
    for (; i + 2 <= width; i += 2, out += 3) {
        out[0] = out[1] = pixels[i];
        out[2] = pixels[i + 1];
    }
    // An odd last pixel still covers two columns, matching the rounded-up width: three pixels give
    // five.
    if (i < width)
        out[0] = out[1] = pixels[i];
}

} // namespace

// Widens the stored source line to one output row. It serves the byte formats; strokes are already
// in output columns when Write copies them.
void CZoomPump::BuildLine(uint8_t* out)
{
    const int32_t* source = m_sourceOf.data();
    const uint8_t* pixels = m_pixels.data();
    if (m_outFormat == 9) {
        if (m_xnum == 2 && m_xden == 1)
            return DoubleGreyLine(pixels, m_width, out);
        if (m_xnum == 3 && m_xden == 2)
            return ThreeHalvesGreyLine(pixels, m_width, out);
        for (int x = 0; x < m_outWidth; ++x)
            out[x] = pixels[source[x]];
        return;
    }
    for (int x = 0; x < m_outWidth; ++x, out += 3) {
        const uint8_t* p = pixels + 3 * source[x];
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    }
}

// Writes as many of the pending rows as there is room for. With rows left over it returns true and
// leaves m_reading clear, so Step calls it again until the block is done or no line fits.
bool CZoomPump::Write()
{
    const int64_t rows = m_blockEnd - m_lineCounter;
    if (rows > 0) {
        const int lineBytes =
            m_outFormat == 1 ? 4 * m_strokeWords : m_outWidth * OutputSamples();
        // Caps the request so that the byte count fits an int, while still asking for at least one
        // line.
        const int64_t want = std::min<int64_t>(rows, std::max(1, (INT_MAX / 2) / lineBytes)) * lineBytes;
        const int lines = GetOutputSpace(0, static_cast<int>(want)) / lineBytes;
        if (lines == 0)
            return false;
        uint8_t* out = GetOutputBuffer(0);
        // The block's other rows are copies of its first.
        if (m_outFormat == 1)
            std::memcpy(out, m_strokes.data(), static_cast<std::size_t>(lineBytes));
        else if (m_cached)
            std::memcpy(out, m_cache.data(), static_cast<std::size_t>(lineBytes));
        else
            BuildLine(out);
        for (int i = 1; i < lines; ++i)
            std::memcpy(out + static_cast<std::size_t>(i) * lineBytes, out, static_cast<std::size_t>(lineBytes));
        // Output already committed cannot be relied on later, so the first row is kept when the
        // block has to continue in another call. Strokes need no cache, as m_strokes still holds
        // them.
        if (lines < rows && m_outFormat != 1 && !m_cached) {
            std::memcpy(m_cache.data(), out, static_cast<std::size_t>(lineBytes));
            m_cached = true;
        }
        CommitOutput(0, lines * lineBytes);
        m_lineCounter += lines;
        if (lines < rows)
            return true;
    }
    m_reading = true;
    return true;
}
