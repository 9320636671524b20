// The quad pass. Every update of the difference arrays lands at the bin of
// one of the pixels of its pair or quad, so the pass first works out, sixteen
// pixels of a row at a time, what each pixel adds, and then adds that at the
// pixel's bin: two additions per pixel instead of seventeen.

#include "HistoRow.h"

#include "ERRORS.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NBinar {

namespace {

// Quad pixels: d c on the upper row, b a on the lower one; a with d and b
// with c are the diagonals.
enum { pa = 1, pb = 2, pc = 4, pd = 8 };

// e of a set of black quad pixels: the quad's share of four times the
// 4-connected Euler number.
constexpr int EulerTerm(int set)
{
    const int n = (set & 1) + (set >> 1 & 1) + (set >> 2 & 1) + (set >> 3 & 1);
    if (n == 1)
        return 1;
    if (n == 3)
        return -1;
    if (set == (pa | pd) || set == (pb | pc))
        return 2;
    return 0;
}

// The code of the six strict comparisons a < b, c < d, c < b, a < d, b < d,
// c < a, bits 5 down to 0. Equal bins order the pixels as c > a > b > d.
constexpr int QuadCode(int a, int b, int c, int d)
{
    return (a < b) << 5 | (c < d) << 4 | (c < b) << 3 | (a < d) << 2 | (b < d) << 1 | (c < a);
}

// For each of the 24 orderings of the quad, the k-th highest pixel adds
// e(k - 1 highest) - e(k highest) at its bin: the change as the threshold
// rises past it.
constexpr std::array<CEulerRoutine, 64> MakeEulerTable()
{
    std::array<CEulerRoutine, 64> table{};
    std::array<int, 4> order{pa, pb, pc, pd};
    std::sort(order.begin(), order.end());
    do {
        int value[9] = {};
        for (int k = 0; k < 4; ++k)
            value[order[k]] = 3 - k;
        CEulerRoutine& r = table[QuadCode(value[pa], value[pb], value[pc], value[pd])];
        r.Valid = true;
        int black = 0;
        for (int k = 0; k < 4; ++k) {
            const int before = EulerTerm(black);
            black |= order[k];
            const int delta = before - EulerTerm(black);
            (order[k] == pa ? r.A : order[k] == pb ? r.B : order[k] == pc ? r.C : r.D) = delta;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return table;
}

constexpr std::array<CEulerRoutine, 64> kEulerTable = MakeEulerTable();

// The routines packed for the pass: the coefficients of a, b, c and d as
// the bytes of one word, low byte first; 0 marks a code of no ordering.
constexpr std::array<uint32_t, 64> MakePackedRoutines()
{
    std::array<uint32_t, 64> out{};
    for (int i = 0; i < 64; ++i) {
        const CEulerRoutine& r = kEulerTable[i];
        if (r.Valid)
            out[i] = static_cast<uint8_t>(r.A) | static_cast<uint8_t>(r.B) << 8 | static_cast<uint8_t>(r.C) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(r.D)) << 24;
    }
    return out;
}

constexpr std::array<uint32_t, 64> kPackedRoutines = MakePackedRoutines();

inline int Sign(int v)
{
    return (v > 0) - (v < 0);
}

inline int Flat(int v)
{
    return static_cast<unsigned>(v + 4) <= 8u;
}

// Per bin, what the pixels of one table have added, in 16-bit fields: the
// pixels, their flat pairs, their separated-pair signs + 4 and their Euler
// coefficients + 4 (a pixel adds at most 16 to a field, so 4095 pixels fit);
// and their contrast weights, whose sum (at most 252 per pixel either way)
// is the low 32 bits of the second word.
struct alignas(16) CBinSums {
    uint64_t fields = 0;
    int64_t contrast = 0;
};
constexpr int kPixelsPerFlush = 4095;

// One strip's pass, row by row. A pixel adds to the difference arrays at its
// bin: for each neighbour pair it belongs to, the sign of the partner's
// difference (the pair count), the difference itself (the contrast), 1 when
// the pair is flat; and its coefficients in the quads it belongs to (Euler).
class CQuadScan {
public:
    CQuadScan(const CStripMeasures& strip, int w) : m_strip(strip), m_w(w)
    {
        for (std::vector<int8_t>* role : {&m_a, &m_b, &m_c, &m_d, &m_nextA, &m_nextB})
            role->assign(w, 0);
        m_records.assign(w, CBinSums{});
    }

    // The Euler coefficients of the quads of rows upper and lower: roles c
    // and d for the upper row's pixels, a and b for the lower row's (next).
    void Quads(const uint8_t* __restrict upper, const uint8_t* __restrict lower)
    {
        int8_t* __restrict na = m_nextA.data();
        int8_t* __restrict nb = m_nextB.data();
        int8_t* __restrict nc = m_c.data();
        int8_t* __restrict nd = m_d.data();
        const int w = m_w;
#if defined(__SSE2__)
        // Sixteen quads at a time, the routine of each ordering worked out
        // from the six comparisons instead of looked up: the highest and the
        // lowest pixel -1, the two between +1 each, or -1 and +3 when the two
        // highest are a diagonal pair.
        if (ForBlocks(1, w - 1, [&](int x) {
                const __m128i a = Load(lower + x), b = Load(lower + x - 1), c = Load(upper + x),
                              d = Load(upper + x - 1);
                // -1 where true; equal bins order the pixels as c > a > b > d.
                const __m128i m5 = _mm_cmplt_epi8(a, b), m4 = _mm_cmplt_epi8(c, d), m3 = _mm_cmplt_epi8(c, b),
                              m2 = _mm_cmplt_epi8(a, d), m1 = _mm_cmplt_epi8(b, d), m0 = _mm_cmplt_epi8(c, a);
                // Ranks from the top: how many of the others lie above each pixel.
                const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2), three = _mm_set1_epi8(3);
                const __m128i ra = _mm_sub_epi8(_mm_add_epi8(_mm_sub_epi8(one, m5), m0), m2);
                const __m128i rb = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(two, m5), m3), m1);
                const __m128i rc = _mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(_mm_setzero_si128(), m0), m3), m4);
                const __m128i rd = _mm_add_epi8(_mm_add_epi8(_mm_add_epi8(three, m2), m1), m4);
                const __m128i diagonal = _mm_or_si128(_mm_cmpeq_epi8(_mm_add_epi8(ra, rd), one),
                                                      _mm_cmpeq_epi8(_mm_add_epi8(rb, rc), one));
                const auto coefficient = [&](__m128i rank) {
                    const __m128i second = _mm_cmpeq_epi8(rank, one), third = _mm_cmpeq_epi8(rank, two);
                    const __m128i k = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(second, third), _mm_and_si128(diagonal, third)),
                                                   _mm_and_si128(diagonal, second));
                    return _mm_sub_epi8(_mm_set1_epi8(-1), _mm_add_epi8(k, k));
                };
                Store(na + x, coefficient(ra));
                Store(nb + x - 1, coefficient(rb));
                Store(nc + x, coefficient(rc));
                Store(nd + x - 1, coefficient(rd));
            }))
            return;
#endif
        // The routines of the table, by the code of each quad.
        uint32_t none = 0;
        for (int x = 1; x < w; ++x) {
            const uint32_t r = kPackedRoutines[QuadCode(lower[x], lower[x - 1], upper[x], upper[x - 1])];
            none |= r == 0;
            na[x] = static_cast<int8_t>(r);
            nb[x - 1] = static_cast<int8_t>(r >> 8);
            nc[x] = static_cast<int8_t>(r >> 16);
            nd[x - 1] = static_cast<int8_t>(r >> 24);
        }
        if (none)
            NOBJ_ASSERT(!"quad code of no ordering");
    }

    // Row own with the rows above and below where they take part; the
    // coefficients of the quads above (a, b) and below (c, d) are in place.
    void Row(const uint8_t* above, const uint8_t* own, const uint8_t* below, bool hasUp, bool hasDown)
    {
        if (!hasDown) {
            std::fill(m_c.begin(), m_c.end(), 0);
            std::fill(m_d.begin(), m_d.end(), 0);
        }
        // The first row and the first and last columns lack some pairs; the
        // pixels between go through the tables when the row has its row above.
        if (hasUp && Interior(above, own, below, hasDown)) {
            Tabulate(own, m_w - 1);
            AddDirect(0, above, own, below, hasUp, hasDown);
            AddDirect(m_w - 1, above, own, below, hasUp, hasDown);
        } else {
            for (int x = 0; x < m_w; ++x)
                AddDirect(x, above, own, below, hasUp, hasDown);
        }
        std::swap(m_a, m_nextA);
        std::swap(m_b, m_nextB);
    }

    // The tables emptied into the strip's arrays, the curves made.
    void Finish()
    {
        Flush();
        const auto curve = [](const int64_t* diff, TCurve out) {
            int64_t sum = 0;
            out[0] = 0;
            for (int t = 1; t < kThresholdBins; ++t)
                out[t] = static_cast<int>(sum += diff[t - 1]);
        };
        curve(m_count, m_strip.SplitCount);
        curve(m_contrast, m_strip.SplitContrast);
        curve(m_euler, m_strip.EulerCurve);
    }

private:
#if defined(__SSE2__)
    static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
#endif

    // Calls block(x) for blocks of sixteen from first on, the last one ending
    // at last and overlapping the one before; false when first .. last is
    // shorter than a block.
    template <class F>
    static bool ForBlocks(int first, int last, F&& block)
    {
        if (last - first + 1 < 16)
            return false;
        for (int x = first;; x += 16) {
            x = std::min(x, last - 15);
            block(x);
            if (x == last - 15)
                return true;
        }
    }

    // The fields of the pixels 1 .. w - 2 of a row with its row above, which
    // have all their pairs but (without a row below) the one below; false
    // when the row is too short for blocks.
    bool Interior(const uint8_t* __restrict above, const uint8_t* __restrict own, const uint8_t* __restrict below,
                 bool hasDown)
    {
        const int partners = hasDown ? 4 : 3;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i down = hasDown ? _mm_set1_epi8(-1) : zero;
        const __m128i four = _mm_set1_epi8(4), eight = _mm_set1_epi8(8);
        const __m128i one16 = _mm_set1_epi16(1);
        return ForBlocks(1, m_w - 2, [&](int x) {
            const __m128i p = Load(own + x);
            __m128i sign = zero, flat = zero, sum = zero;
            const auto pair = [&](__m128i q, __m128i valid) {
                q = _mm_and_si128(q, valid);
                const __m128i diff = _mm_sub_epi8(q, p);
                const __m128i s = _mm_sub_epi8(_mm_cmplt_epi8(diff, zero), _mm_cmpgt_epi8(diff, zero));
                const __m128i t = _mm_add_epi8(diff, four);
                const __m128i f = _mm_cmpeq_epi8(_mm_min_epu8(t, eight), t);
                sign = _mm_add_epi8(sign, _mm_and_si128(s, valid));
                flat = _mm_sub_epi8(flat, _mm_and_si128(f, valid));
                sum = _mm_add_epi8(sum, q);
            };
            const __m128i all = _mm_set1_epi8(-1);
            pair(Load(own + x - 1), all);
            pair(Load(own + x + 1), all);
            pair(Load(above + x), all);
            pair(Load(below + x), down);
            const __m128i euler = _mm_add_epi8(_mm_add_epi8(Load(m_a.data() + x), Load(m_b.data() + x)),
                                               _mm_add_epi8(Load(m_c.data() + x), Load(m_d.data() + x)));
            const __m128i kc = _mm_add_epi8(sign, four);
            const __m128i ke = _mm_add_epi8(euler, four);
            // 16-bit fields: 1, flat pairs, signs + 4, coefficients + 4.
            for (int half = 0; half < 2; ++half) {
                const __m128i f16 = half ? _mm_unpackhi_epi8(flat, zero) : _mm_unpacklo_epi8(flat, zero);
                const __m128i c16 = half ? _mm_unpackhi_epi8(kc, zero) : _mm_unpacklo_epi8(kc, zero);
                const __m128i e16 = half ? _mm_unpackhi_epi8(ke, zero) : _mm_unpacklo_epi8(ke, zero);
                const __m128i lo = _mm_unpacklo_epi16(one16, f16), hi = _mm_unpackhi_epi16(one16, f16);
                const __m128i lo2 = _mm_unpacklo_epi16(c16, e16), hi2 = _mm_unpackhi_epi16(c16, e16);
                const __m128i fields[4] = {_mm_unpacklo_epi32(lo, lo2), _mm_unpackhi_epi32(lo, lo2),
                                           _mm_unpacklo_epi32(hi, hi2), _mm_unpackhi_epi32(hi, hi2)};
                // The contrast weight, the partners' bins less the pixel's
                // each, in the low half of the record's second word: its sum
                // is read back as 32 bits, which hold it.
                const __m128i s16 = half ? _mm_unpackhi_epi8(sum, zero) : _mm_unpacklo_epi8(sum, zero);
                const __m128i p16 = half ? _mm_unpackhi_epi8(p, zero) : _mm_unpacklo_epi8(p, zero);
                const __m128i weight = _mm_sub_epi16(s16, _mm_mullo_epi16(p16, _mm_set1_epi16(static_cast<short>(partners))));
                const __m128i sign16 = _mm_srai_epi16(weight, 15);
                const __m128i w32[2] = {_mm_unpacklo_epi16(weight, sign16), _mm_unpackhi_epi16(weight, sign16)};
                __m128i* out = reinterpret_cast<__m128i*>(m_records.data() + x + 8 * half);
                for (int k = 0; k < 4; ++k) {
                    const __m128i w = w32[k / 2];
                    const __m128i w64 = k % 2 ? _mm_unpackhi_epi32(w, zero) : _mm_unpacklo_epi32(w, zero);
                    Store(out + 2 * k, _mm_unpacklo_epi64(fields[k], w64));
                    Store(out + 2 * k + 1, _mm_unpackhi_epi64(fields[k], w64));
                }
            }
        });
#else
        (void)above, (void)own, (void)below, (void)hasDown, (void)partners;
        return false;
#endif
    }

    // Adds the fields of pixels 1 .. end - 1 to the tables at their bins.
    void Tabulate(const uint8_t* __restrict own, int end)
    {
        if (end <= 1)
            return;
        if (m_pending + end > kPixelsPerFlush)
            Flush();
        m_pending += end;
        // Tables by column modulo kTables, so that near pixels of one bin do
        // not wait for each other's sums.
        const CBinSums* __restrict records = m_records.data();
        const auto add = [](CBinSums& sums, const CBinSums& record) {
#if defined(__SSE2__)
            auto* p = reinterpret_cast<__m128i*>(&sums);
            _mm_store_si128(p, _mm_add_epi64(_mm_load_si128(p), _mm_load_si128(reinterpret_cast<const __m128i*>(&record))));
#else
            sums.fields += record.fields;
            sums.contrast += record.contrast;
#endif
        };
        int x = 1;
        for (; x + kTables <= end; x += kTables)
            for (int k = 0; k < kTables; ++k)
                add(m_table[k][own[x + k]], records[x + k]);
        for (int k = 0; x < end; ++x, ++k)
            add(m_table[k][own[x]], records[x]);
    }

    // Pixel x straight into the strip's arrays: every pair it has, by rule.
    void AddDirect(int x, const uint8_t* above, const uint8_t* own, const uint8_t* below, bool hasUp, bool hasDown)
    {
        const int p = own[x];
        int kc = 0, kf = 0, contrast = 0;
        const auto pair = [&](int q) {
            kc += Sign(q - p);
            kf += Flat(q - p);
            contrast += q - p;
        };
        if (hasUp && x >= 1)
            pair(own[x - 1]);
        if (hasUp && x + 1 < m_w)
            pair(own[x + 1]);
        if (hasUp && x >= 1)
            pair(above[x]);
        if (hasDown && x >= 1)
            pair(below[x]);
        m_strip.PlainHistogram[p] += hasUp && x >= 1;
        m_strip.FlatHistogram[p] += kf;
        m_count[p] += kc;
        m_contrast[p] += contrast;
        m_euler[p] += m_a[x] + m_b[x] + m_c[x] + m_d[x];
    }

    void Flush()
    {
        for (auto& table : m_table)
            for (int b = 0; b < kBins; ++b) {
                const uint64_t f = table[b].fields;
                if (f == 0)
                    continue; // no pixel of this bin
                const int64_t pixels = f & 0xFFFF;
                m_strip.PlainHistogram[b] += static_cast<int>(pixels);
                m_strip.FlatHistogram[b] += static_cast<int>(f >> 16 & 0xFFFF);
                m_count[b] += static_cast<int64_t>(f >> 32 & 0xFFFF) - 4 * pixels;
                m_euler[b] += static_cast<int64_t>(f >> 48) - 4 * pixels;
                m_contrast[b] += static_cast<int32_t>(static_cast<uint64_t>(table[b].contrast));
                table[b] = {};
            }
        m_pending = 0;
    }

    const CStripMeasures& m_strip;
    int m_w;
    // Euler coefficients by pixel column: roles a and b from the quads above
    // the row, c and d from those below; the next row's a and b.
    std::vector<int8_t> m_a, m_b, m_c, m_d, m_nextA, m_nextB;
    // What each pixel of the row adds at its bin.
    std::vector<CBinSums> m_records;
    static constexpr int kTables = 4;
    CBinSums m_table[kTables][kBins];
    int m_pending = 0;
    int64_t m_count[kBins] = {}, m_contrast[kBins] = {}, m_euler[kBins] = {};
};

} // namespace

const CEulerRoutine& EulerRoutine(int code)
{
    static const CEulerRoutine invalid{};
    return code >= 0 && code < 64 ? kEulerTable[code] : invalid;
}

void ScanQuads(const CStripMeasures& strip, const uint8_t* first, int w, int rowCount, int stride)
{
    if (w < 2 || rowCount < 2)
        return;
    // Bins of three rows, rotating: above, own, below.
    std::vector<uint8_t> bins(3 * static_cast<std::size_t>(w));
    uint8_t* above = bins.data();
    uint8_t* own = above + w;
    uint8_t* below = own + w;
    const auto binsOf = [&](int y, uint8_t* __restrict out) {
        const uint8_t* __restrict grey = first + static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= w; x += 16) {
            const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(_mm_srli_epi16(g, 2), _mm_set1_epi8(0x3F)));
        }
#endif
        for (; x < w; ++x)
            out[x] = grey[x] >> 2;
    };
    CQuadScan scan(strip, w);
    binsOf(0, own);
    for (int y = 0; y < rowCount; ++y) {
        const bool hasUp = y > 0;
        const bool hasDown = y + 1 < rowCount;
        if (hasDown) {
            binsOf(y + 1, below);
            scan.Quads(own, below);
        }
        scan.Row(hasUp ? above : own, own, hasDown ? below : own, hasUp, hasDown);
        std::swap(above, own);
        std::swap(own, below);
    }
    scan.Finish();
}

} // namespace NBinar
