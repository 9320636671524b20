#include "RLELines.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The value that stands for a line's end in the merges: beyond every start.
constexpr int kLineEnd = 0x7FFF;

// Writes the strokes of a merge: a boundary is written only where the result
// changes colour, so strokes that meet are joined.
class CStrokeWriter {
public:
    explicit CStrokeWriter(TRLEWord* out) : m_out(out) {}
    void Boundary(int x, bool black)
    {
        if (black)
            m_start = x;
        else
            *m_out++ = MakeStroke(m_start, x);
    }
    TRLEWord* End()
    {
        *m_out++ = kRLETerminator;
        return m_out;
    }

private:
    TRLEWord* m_out;
    int m_start = 0;
};

// The boundaries of one line in order: starts and ends alternating.
class CBoundaryReader {
public:
    explicit CBoundaryReader(const TRLEWord* line) : m_p(line) {}
    int Next() const
    {
        if (*m_p == kRLETerminator)
            return kLineEnd;
        return m_atEnd ? StrokeEnd(*m_p) : StrokeStart(*m_p);
    }
    // Passes the boundary; returns whether the line is black after it.
    bool Advance()
    {
        if (m_atEnd)
            ++m_p;
        m_atEnd = !m_atEnd;
        return m_atEnd;
    }
    bool Black() const { return m_atEnd; }

private:
    const TRLEWord* m_p;
    bool m_atEnd = false;
};

template <class Op>
TRLEWord* MergeRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out, Op op)
{
    CBoundaryReader ra(a), rb(b);
    CStrokeWriter writer(out);
    bool black = false;
    for (;;) {
        const int x = std::min(ra.Next(), rb.Next());
        if (x >= kLineEnd)
            break;
        if (ra.Next() == x)
            ra.Advance();
        if (rb.Next() == x)
            rb.Advance();
        const bool now = op(ra.Black(), rb.Black());
        if (now != black) {
            writer.Boundary(x, now);
            black = now;
        }
    }
    return writer.End();
}

// Runs the stroke transform over count lines: it gets each stroke and writes
// what it keeps; the terminator is copied after each line.
template <class F>
TRLEWord* TransformStrokes(const TRLEWord* src, TRLEWord* dst, int count, F f)
{
    for (int i = 0; i < count; ++i) {
        f.BeginLine();
        for (; *src != kRLETerminator; ++src)
            dst = f.Stroke(*src, dst);
        dst = f.EndLine(dst);
        *dst++ = kRLETerminator;
        ++src;
    }
    return dst;
}

// Joins strokes whose gap is at most maxGap; holds one stroke back.
struct CGapFiller {
    int maxGap;
    bool pending = false;
    TRLEWord held = 0;
    void BeginLine() { pending = false; }
    TRLEWord* Stroke(TRLEWord w, TRLEWord* dst)
    {
        if (pending && StrokeStart(w) - StrokeEnd(held) <= maxGap) {
            held = MakeStroke(StrokeStart(held), StrokeEnd(w));
            return dst;
        }
        if (pending)
            *dst++ = held;
        held = w;
        pending = true;
        return dst;
    }
    TRLEWord* EndLine(TRLEWord* dst)
    {
        if (pending)
            *dst++ = held;
        return dst;
    }
};

int RowStride(int width, int rowAlignment)
{
    NOBJ_ASSERT(rowAlignment > 0);
    const int bytes = BitmapRowBytes(width);
    return rowAlignment > 1 ? (bytes + rowAlignment - 1) / rowAlignment * rowAlignment : bytes;
}

// A valid line at p; sets p after its terminator.
bool CheckLine(const TRLEWord*& p, const TRLEWord* end, int width)
{
    int last = -1;
    for (; p != end; ++p) {
        const TRLEWord w = *p;
        if (w == kRLETerminator) {
            ++p;
            return true;
        }
        const int s = static_cast<int>(w & 0xFFFF), e = StrokeEnd(w);
        if (s <= last || e <= s || e > width)
            return false;
        last = e;
    }
    return false;
}

} // namespace

const TRLEWord* SkipRLELines(const TRLEWord* start, const TRLEWord* end, int count)
{
    const TRLEWord* p = start;
    for (int n = 0; n < count; ++n) {
        if (p >= end)
            return nullptr;
        p = std::find(p, end, kRLETerminator);
        if (p >= end)
            return nullptr;
        ++p;
    }
    return p;
}

namespace {

#if defined(__SSE2__)
// Set bits of the masks of four lanes.
constexpr int kBitsOf[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

} // namespace

const TRLEWord* CountRLELines(const TRLEWord* first, const TRLEWord* last, int& count)
{
    // The terminators counted four words at a time, and the last one found
    // from the end.
    int n = 0;
    const TRLEWord* p = first;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    const __m128i terminator = _mm_set1_epi32(static_cast<int>(kRLETerminator));
    for (; last - p >= 4; p += 4)
        sums = _mm_sub_epi32(sums, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), terminator));
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    n = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; p < last; ++p)
        n += *p == kRLETerminator;
    count = n;
    const TRLEWord* after = last > first ? last : first;
    while (after > first && after[-1] != kRLETerminator)
        --after;
    return after;
}

TRLEWord* CopyRLELines(const TRLEWord* src, TRLEWord* dst, int count)
{
    std::size_t words = 0;
    for (int n = 0; n < count; ++words)
        if (src[words] == kRLETerminator)
            ++n;
    std::memmove(dst, src, words * sizeof(TRLEWord));
    return dst + words;
}

TRLEWord* ShiftRLELines(const TRLEWord* src, TRLEWord* dst, int dx, int count)
{
    // One addition moves both halves of a stroke.
    const TRLEWord add = static_cast<TRLEWord>(dx) * 65537u;
    for (int i = 0; i < count; ++i) {
        for (; *src != kRLETerminator; ++src)
            *dst++ = *src + add;
        *dst++ = kRLETerminator;
        ++src;
    }
    return dst;
}

TRLEWord* ShiftRLELines(const TRLEWord* src, const TRLEWord* end, TRLEWord* dst, int dx, int count)
{
#if defined(__SSE2__)
    // Four words at a time while the last line does not end among them; a
    // block is read whole before it is written, so dst may lie below src.
    const __m128i add = _mm_set1_epi32(static_cast<int>(static_cast<TRLEWord>(dx) * 65537u));
    const __m128i terminator = _mm_set1_epi32(static_cast<int>(kRLETerminator));
    for (; end - src >= 4; src += 4, dst += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i ends = _mm_cmpeq_epi32(words, terminator);
        const int lines = kBitsOf[_mm_movemask_ps(_mm_castsi128_ps(ends))];
        if (lines >= count)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_add_epi32(words, _mm_andnot_si128(ends, add)));
        count -= lines;
    }
#else
    (void)end;
#endif
    return ShiftRLELines(src, dst, dx, count);
}

TRLEWord* InvertRLELines(const TRLEWord* src, TRLEWord* dst, int width, int count)
{
    for (int i = 0; i < count; ++i) {
        int white = 0;
        for (; *src != kRLETerminator; ++src) {
            if (StrokeStart(*src) > white)
                *dst++ = MakeStroke(white, StrokeStart(*src));
            white = StrokeEnd(*src);
        }
        if (white < width)
            *dst++ = MakeStroke(white, width);
        *dst++ = kRLETerminator;
        ++src;
    }
    return dst;
}

TRLEWord* ClipRLELines(const TRLEWord* src, int x0, int x1, TRLEWord* dst, int dx, int count)
{
    for (int i = 0; i < count; ++i) {
        for (; *src != kRLETerminator; ++src) {
            const int s = std::max(StrokeStart(*src), x0), e = std::min(StrokeEnd(*src), x1);
            if (s < e)
                *dst++ = MakeStroke(s + dx, e + dx);
        }
        *dst++ = kRLETerminator;
        ++src;
    }
    return dst;
}

TRLEWord* FilterRLEStrokes(const TRLEWord* src, TRLEWord* dst, int minLength, int count)
{
    for (int i = 0; i < count; ++i) {
        for (; *src != kRLETerminator; ++src)
            if (StrokeEnd(*src) - StrokeStart(*src) > minLength)
                *dst++ = *src;
        *dst++ = kRLETerminator;
        ++src;
    }
    return dst;
}

TRLEWord* FillRLEGaps(const TRLEWord* src, TRLEWord* dst, int maxGap, int count)
{
    return TransformStrokes(src, dst, count, CGapFiller{maxGap});
}

TRLEWord* MirrorRLELines(const TRLEWord* src, TRLEWord* dst, int width, int count)
{
    for (int i = 0; i < count; ++i) {
        int n = 0;
        while (src[n] != kRLETerminator)
            ++n;
        // The line moves first, so that reversing it is safe over its own input.
        std::memmove(dst, src, (n + 1) * sizeof(TRLEWord));
        src += n + 1;
        for (int a = 0, b = n - 1; a <= b; ++a, --b) {
            const TRLEWord wa = dst[a], wb = dst[b];
            dst[a] = MakeStroke(width - StrokeEnd(wb), width - StrokeStart(wb));
            dst[b] = MakeStroke(width - StrokeEnd(wa), width - StrokeStart(wa));
        }
        dst += n + 1;
    }
    return dst;
}

TRLEWord* IntersectRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out)
{
    return MergeRLELines(a, b, out, [](bool x, bool y) { return x && y; });
}

TRLEWord* UniteRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out)
{
    return MergeRLELines(a, b, out, [](bool x, bool y) { return x || y; });
}

TRLEWord* XorRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out)
{
    return MergeRLELines(a, b, out, [](bool x, bool y) { return x != y; });
}

bool CheckRLEImage(const TRLEWord* data, int width, int height, long long wordCount)
{
    if (width < 1 || width > kMaxRLEWidth || height < 1 || height > kMaxRLEWidth)
        return false;
    // A valid line never takes more than the longest line's words.
    const long long limit = static_cast<long long>(height) * (RLELineBytes(width) / 4);
    const TRLEWord* end = data + (wordCount < 0 ? limit : std::min(wordCount, limit));
    const TRLEWord* p = data;
    for (int y = 0; y < height; ++y)
        if (!CheckLine(p, end, width))
            return false;
    return true;
}

TRLEWord* BitmapToRLELines(const uint8_t* bits, int width, TRLEWord* dst, bool blackIsOne, int rowAlignment,
                           int rowCount)
{
    const int stride = RowStride(width, rowAlignment);
    const int rowBytes = BitmapRowBytes(width);
    const uint8_t whiteByte = blackIsOne ? 0x00 : 0xFF;
    for (int row = 0; row < rowCount; ++row, bits += stride) {
        bool black = false;
        uint8_t stateByte = whiteByte;
        int start = 0;
        for (int i = 0; i < rowBytes; ++i) {
            // A set bit of v is a pixel that differs from the current run.
            unsigned v = static_cast<uint8_t>(bits[i] ^ stateByte);
            int done = 0; // bits of this byte already looked at
            while (v != 0) {
                const int n = __builtin_clz(v) - 24; // leading zero bits of the byte
                const int x = i * 8 + n;
                if (x >= width)
                    break; // padding bits are not pixels
                if (black)
                    *dst++ = MakeStroke(start, x);
                else
                    start = x;
                black = !black;
                stateByte = static_cast<uint8_t>(~stateByte);
                done = n + 1;
                v = static_cast<uint8_t>(bits[i] ^ stateByte) & (0xFFu >> done);
            }
        }
        if (black)
            *dst++ = MakeStroke(start, width);
        *dst++ = kRLETerminator;
    }
    return dst;
}

const TRLEWord* RLELinesToBitmap(const TRLEWord* src, uint8_t* bits, int width, bool blackIsOne, int rowAlignment,
                                 int rowCount)
{
    const int stride = RowStride(width, rowAlignment);
    const uint8_t whiteByte = blackIsOne ? 0x00 : 0xFF;
    for (int row = 0; row < rowCount; ++row, bits += stride) {
        std::memset(bits, whiteByte, stride);
        for (; *src != kRLETerminator; ++src) {
            // Clamped to the row, so that a damaged line cannot write past it.
            const int s = std::max(StrokeStart(*src), 0);
            const int e = std::min(StrokeEnd(*src), width);
            if (s >= e)
                continue;
            // The bits of the first and the last byte, and whole bytes between.
            const int first = s >> 3, last = (e - 1) >> 3;
            const uint8_t head = static_cast<uint8_t>(0xFF >> (s & 7));
            const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((e - 1) & 7)));
            if (first == last) {
                bits[first] ^= static_cast<uint8_t>(head & tail);
                continue;
            }
            bits[first] ^= head;
            for (int i = first + 1; i < last; ++i)
                bits[i] ^= 0xFF;
            bits[last] ^= tail;
        }
        ++src;
    }
    return src;
}

// ---- CRLEImageData ---------------------------------------------------------

CRLEImageData::CRLEImageData(int words) : wordCount(words), m_words(static_cast<std::size_t>(words) + 1)
{
    m_words[0] = kRLETerminator;
}

CRLEImageData* CreateRLEImageData(int wordCount)
{
    if (!NOBJ_ASSERT(wordCount >= 0))
        wordCount = 0;
    return new CRLEImageData(wordCount);
}

int CRLEImage::GetDataLength() const
{
    const CRLEImageData& image = **this;
    const TRLEWord* data = image.Data();
    const TRLEWord* end = SkipRLELines(data, data + image.wordCount, image.height);
    NOBJ_ASSERT(end != nullptr);
    return end ? static_cast<int>(end - data) : image.wordCount;
}

bool CheckRLEImage(const CRLEImageData& image)
{
    return CheckRLEImage(image.Data(), image.width, image.height, image.wordCount);
}
