/*
 * Holds the measures of one band and prepares them for the analysis. Collect fills five arrays
 * strip by strip through ScanQuads, Smooth then filters four of them in place, and Reset empties
 * the record for its next band. Strip hands out views into the arrays, so whatever is written
 * through them changes the record itself.
 */
#include "HistoRow.h"

#include "ERRORS.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace NBinar {

void Smooth121(std::span<int> values, int from, int to)
{
    NOBJ_ASSERT(from >= 1 && to + 1 < static_cast<int>(values.size()));
    // The left neighbour is already overwritten when its value is needed, so the unfiltered one is
    // carried along: 4, 8, 0, 0 over entries 1 to 2 gives 5 and then 8 / 4 = 2.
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
    // With running totals each window sum is one subtraction, whatever the radius; 64 bits keep
    // the totals from overflowing.
    int64_t prefix[kThresholdBins + 1];
    prefix[0] = 0;
    for (int i = 0; i <= last; ++i)
        prefix[i + 1] = prefix[i] + values[i];
    // The sum over the window of entry a, clamped to the array, by its size.
    const auto mean = [&](int a, int64_t n) {
        return static_cast<int>((prefix[std::min(a + radius, last) + 1] - prefix[std::max(a - radius, 0)]) / n);
    };
    int out[kThresholdBins] = {};
    int a = from;
    // Windows cut off at the left end divide by the entries they really hold: with radius 2, entry
    // 0 averages three and entry 1 four.
    for (; a <= to && a < radius; ++a)
        out[a] = mean(a, std::min(radius, a) + std::min(radius, last - a) + 1);
    // Whole windows: of the usual radius the compiler divides cheaply.
    for (; a <= to && a + radius <= last; ++a)
        out[a] = radius == 2 ? static_cast<int>((prefix[a + 3] - prefix[a - 2]) / 5) : mean(a, 2 * radius + 1);
    for (; a <= to; ++a)
        out[a] = mean(a, std::min(radius, a) + std::min(radius, last - a) + 1);
    std::copy(out, out + last + 1, values.begin());
}

} // namespace NBinar

CHistoRow::CHistoRow(const CBinarGeometry& geometry) : m_geometry(geometry)
{
    NOBJ_ASSERT(geometry.StripWidth > 0 && geometry.StripWidth % 8 == 0);
    NOBJ_ASSERT(geometry.StripCount >= 0);
    const std::size_t n = std::max(geometry.StripCount, 0);
    // The strips lie one after another in each array. The arrays keep this size, so views from
    // Strip stay valid as long as the record.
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
        // Smooth121 needs both neighbours and leaves bins 0 and 63 alone; the box filter after it
        // covers them too.
        Smooth121(s.FlatHistogram, 1, kBins - 2);
        BoxFilter(s.FlatHistogram, 0, kBins - 1, 2);
        // The filter runs over 1 to 63 only, which sets the entries 0 and 64 of each curve to 0.
        for (TCurve curve : {s.SplitContrast, s.SplitCount, s.EulerCurve}) {
            Smooth121(curve, 1, kThresholdBins - 2);
            BoxFilter(curve, 1, kThresholdBins - 2, 2);
        }
        // The sign is dropped only after filtering, so that neighbouring values of opposite sign
        // cancel first.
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
    // ThresholdRow keeps its old contents, so it may be read only once IsReady is set again.
    IsReady = HasClusters = false;
    RowCount = RowsWritten = 0;
}
