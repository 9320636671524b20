#include "HistoRow.h"

#include "ERRORS.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

// A neighbour pair (p, q): the difference arrays of the separated pairs, and
// both pixels counted when the pair is flat. Equal bins cancel out.
inline void AddPair(int p, int q, int* count, int* contrast, int* flat)
{
    const int lo = std::min(p, q);
    const int hi = std::max(p, q);
    ++count[lo];
    --count[hi];
    contrast[lo] += hi - lo;
    contrast[hi] -= hi - lo;
    const int isFlat = hi - lo <= 4;
    flat[p] += isFlat;
    flat[q] += isFlat;
}

// curve[t] = the sum of diff[0 .. t - 1].
void PrefixSum(const int* diff, TCurve curve)
{
    curve[0] = 0;
    for (int t = 1; t < kThresholdBins; ++t)
        curve[t] = curve[t - 1] + diff[t - 1];
}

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
    int count[kBins] = {};
    int contrast[kBins] = {};
    int euler[kBins] = {};
    int* const plain = strip.PlainHistogram.data();
    int* const flat = strip.FlatHistogram.data();
    for (int r = 0; r + 1 < rowCount; ++r) {
        const uint8_t* upper = first + static_cast<std::ptrdiff_t>(r) * stride;
        const uint8_t* lower = upper + stride;
        int d = upper[0] >> 2;
        int b = lower[0] >> 2;
        for (int x = 1; x < w; ++x) {
            const int c = upper[x] >> 2;
            const int a = lower[x] >> 2;
            ++plain[a];
            AddPair(a, b, count, contrast, flat);
            AddPair(a, c, count, contrast, flat);
            const CEulerRoutine& e = kEulerTable[QuadCode(a, b, c, d)];
            if (!e.Valid)
                NOBJ_ASSERT(!"quad code of no ordering");
            euler[a] += e.A;
            euler[b] += e.B;
            euler[c] += e.C;
            euler[d] += e.D;
            d = c;
            b = a;
        }
    }
    PrefixSum(count, strip.SplitCount);
    PrefixSum(contrast, strip.SplitContrast);
    PrefixSum(euler, strip.EulerCurve);
}

void Smooth121(std::span<int> values, int from, int to)
{
    NOBJ_ASSERT(from >= 1 && to + 1 < static_cast<int>(values.size()));
    int previous = values[from - 1];
    for (int i = from; i <= to; ++i) {
        const int own = values[i];
        values[i] = static_cast<int>((static_cast<int64_t>(previous) + 2LL * own + values[i + 1]) / 4);
        previous = own;
    }
}

void BoxFilter(std::span<int> values, int from, int to, int radius)
{
    const int last = static_cast<int>(values.size()) - 1;
    NOBJ_ASSERT(from >= 0 && to <= last && radius >= 0 && last < kThresholdBins);
    int64_t prefix[kThresholdBins];
    int64_t sum = 0;
    for (int i = 0; i <= last; ++i)
        prefix[i] = sum += values[i];
    int out[kThresholdBins] = {};
    for (int a = from; a <= to; ++a) {
        const int64_t upper = prefix[std::min(a + radius, last)];
        const int64_t lower = a - radius - 1 >= 0 ? prefix[a - radius - 1] : 0;
        const int n = std::min(radius, a) + std::min(radius, last - a) + 1;
        out[a] = static_cast<int>((upper - lower) / n);
    }
    std::copy(out, out + last + 1, values.begin());
}

} // namespace NBinar

CHistoRow::CHistoRow(const CBinarGeometry& geometry) : m_geometry(geometry)
{
    NOBJ_ASSERT(geometry.StripWidth > 0 && geometry.StripWidth % 8 == 0);
    NOBJ_ASSERT(geometry.StripCount >= 0);
    const std::size_t n = std::max(geometry.StripCount, 0);
    m_plain.assign(n * kBins, 0);
    m_flat.assign(n * kBins, 0);
    m_contrast.assign(n * kThresholdBins, 0);
    m_count.assign(n * kThresholdBins, 0);
    m_euler.assign(n * kThresholdBins, 0);
    StripDescs.resize(n);
    ThresholdRow.assign(std::max(geometry.Width, 0), 0);
}

CStripMeasures CHistoRow::Strip(int i)
{
    NOBJ_ASSERT(i >= 0 && i < m_geometry.StripCount);
    return {THistogram(m_plain.data() + i * kBins, kBins), THistogram(m_flat.data() + i * kBins, kBins),
            TCurve(m_contrast.data() + i * kThresholdBins, kThresholdBins),
            TCurve(m_count.data() + i * kThresholdBins, kThresholdBins),
            TCurve(m_euler.data() + i * kThresholdBins, kThresholdBins)};
}

void CHistoRow::Collect(const uint8_t* rows, int rowCount)
{
    for (int i = 0; i < m_geometry.StripCount; ++i)
        NBinar::ScanQuads(Strip(i), rows + static_cast<std::ptrdiff_t>(i) * m_geometry.StripWidth,
                          m_geometry.StripWidthOf(i), rowCount, m_geometry.PaddedWidth);
}

void CHistoRow::Smooth()
{
    using NBinar::BoxFilter;
    using NBinar::Smooth121;
    for (int i = 0; i < m_geometry.StripCount; ++i) {
        const CStripMeasures s = Strip(i);
        Smooth121(s.FlatHistogram, 1, kBins - 2);
        BoxFilter(s.FlatHistogram, 0, kBins - 1, 2);
        for (TCurve curve : {s.SplitContrast, s.SplitCount, s.EulerCurve}) {
            Smooth121(curve, 1, kThresholdBins - 2);
            BoxFilter(curve, 1, kThresholdBins - 2, 2);
        }
        for (int& e : s.EulerCurve)
            e = std::abs(e);
    }
}

void CHistoRow::Reset()
{
    for (std::vector<int>* a : {&m_plain, &m_flat, &m_contrast, &m_count, &m_euler})
        std::fill(a->begin(), a->end(), 0);
    for (CStripDesc& d : StripDescs)
        d.Clear();
    IsReady = HasClusters = false;
    RowCount = RowsWritten = 0;
}
