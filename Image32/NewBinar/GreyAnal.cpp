/*
 * Turns grey rows into run-length lines, band by band, with a threshold for each column. AddBand
 * rotates three records and measures the incoming rows; BinarizeBand analyses the current band
 * when that is still to be done and writes its lines; BinarizePreviousTail writes the last
 * quarter, held back until the thresholds of the band below are known. A band becomes current one
 * AddBand after its rows came in, so the last band needs a further call with a count of 0.
 * RowsWritten in each record lets the writing calls stop when the output is full and resume later.
 */
#include "GreyAnal.h"

#include "Clusters.h"
#include "Consensus.h"
#include "StripThreshold.h"

#include "ERRORS.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <utility>

using namespace NBinar;

namespace {

// A width of 0 or less stops the construction before anything is made.
const CBinarGeometry& Checked(const CBinarGeometry& geometry)
{
    NOBJ_ASSERT(geometry.Width > 0);
    return geometry;
}

// The settings are an argument of the delegated constructor, so they are read before that
// constructor's own check; checking here as well stops a bad width ahead of the read.
CBinarSettings SettingsFor(const CBinarGeometry& geometry)
{
    Checked(geometry);
    return CBinarSettings::Read();
}

// Bit i set where pixel i of the 64 (or n, the rest clear) is at or above its threshold.
uint64_t BlackBits(const uint8_t* pixels, const uint8_t* thresholds, int n)
{
    uint64_t bits = 0;
#if defined(__SSE2__)
    // Only whole blocks of 64 take the vector path, so a shorter end of a row is not read past its
    // width. SSE2 has no unsigned byte comparison; p is at or above t exactly when the larger of
    // the two equals p.
    if (n == 64) {
        for (int k = 0; k < 4; ++k) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16 * k));
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + 16 * k));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(p, t), p));
            bits |= static_cast<uint64_t>(static_cast<uint16_t>(mask)) << (16 * k);
        }
        return bits;
    }
#endif
    for (int i = 0; i < n; ++i)
        bits |= static_cast<uint64_t>(pixels[i] >= thresholds[i]) << i;
    return bits;
}

} // namespace

// The row's black runs, 64 pixels at a time: a run starts at a set bit after
// a clear one and ends at the next clear bit, possibly in a later word.
TRLEWord* WriteLine(const uint8_t* pixels, const uint8_t* thresholds, int width, TRLEWord* out)
{
    // -1 means that no run is open. The value outlives a word: with pixels 60 to 69 black, the
    // first word leaves start at 60 and the second finds its first clear bit at 6, giving one
    // stroke from 60 to 70, the end exclusive.
    int start = -1;
    for (int base = 0; base < width; base += 64) {
        const int n = std::min(64, width - base);
        const uint64_t bits = BlackBits(pixels + base, thresholds + base, n);
        int pos = 0;
        for (;;) {
            if (start < 0) {
                const uint64_t black = pos < 64 ? bits & (~uint64_t{0} << pos) : 0;
                if (!black)
                    break;
                pos = std::countr_zero(black);
                start = base + pos;
            }
            // Bits beyond the width are clear and end a run at the width.
            const uint64_t white = pos < 64 ? ~bits & (~uint64_t{0} << pos) : 0;
            if (!white)
                break;
            pos = std::countr_zero(white);
            *out++ = MakeStroke(start, base + pos);
            start = -1;
        }
    }
    // A run is still open here only when the width is a multiple of 64 and the last pixel is
    // black.
    if (start >= 0)
        *out++ = MakeStroke(start, width);
    *out++ = kRLETerminator;
    return out;
}

CGreyAnalyzer::CGreyAnalyzer(const CBinarGeometry& geometry) : CGreyAnalyzer(geometry, SettingsFor(geometry))
{
}

// m_geometry is declared first and so initialised first, which puts the width check ahead of the
// records and of m_blendRow.
CGreyAnalyzer::CGreyAnalyzer(const CBinarGeometry& geometry, const CBinarSettings& settings)
    : m_geometry(Checked(geometry)),
      m_settings(settings),
      m_previous(std::make_unique<CHistoRow>(geometry)),
      m_current(std::make_unique<CHistoRow>(geometry)),
      m_next(std::make_unique<CHistoRow>(geometry)),
      m_blendRow(geometry.Width, 0)
{
    // Keeps the cast to a byte in BuildThresholdRow exact: 300 becomes 255 here, where the cast
    // alone would give 44.
    m_settings.PredefinedThreshold = std::clamp(m_settings.PredefinedThreshold, 0, 255);
}

void CGreyAnalyzer::Reset()
{
    m_previous->Reset();
    m_current->Reset();
    m_next->Reset();
}

void CGreyAnalyzer::AddBand(const uint8_t* rows, int rowCount)
{
    std::swap(m_previous, m_current); // previous <- current, current <- old previous
    std::swap(m_current, m_next);     // current <- next, next <- old previous
    // The record reused here held the old previous band, and Collect adds to its histograms, so it
    // must be emptied first.
    m_next->Reset();
    if (rowCount > 0) {
        m_next->Collect(rows, rowCount);
        m_next->Smooth();
        m_next->RowCount = rowCount;
    }
}

// A band clustered while it was the next one keeps HasClusters when it rotates to current, so its
// descriptors are not set up twice.
void CGreyAnalyzer::FindClusters(CHistoRow& band)
{
    for (int i = 0; i < m_geometry.StripCount; ++i) {
        const CStripMeasures s = band.Strip(i);
        CStripDesc& desc = band.StripDescs[i];
        FindStripClusters(s.FlatHistogram, m_geometry.CellArea, desc);
        FindStripEdgeIntervals(s.SplitCount, s.EulerCurve, m_geometry.CellSide, desc);
        SetInitialLabels(desc);
    }
    band.HasClusters = true;
}

void CGreyAnalyzer::ChooseStripThresholds()
{
    for (int i = 0; i < m_geometry.StripCount; ++i) {
        const CStripMeasures s = m_current->Strip(i);
        CStripDesc& desc = m_current->StripDescs[i];
        ComputeContrastCurve(s, m_geometry.CellSide, m_contrastCurve);
        ComputeThresholdWeights(s, m_contrastCurve, m_geometry.CellSide, m_weights);
        ChooseFirstThreshold(desc, s, m_weights);
        if (m_settings.FitToSingleCluster)
            FitSingleCluster(desc, s);
    }
    for (CStripDesc& desc : m_current->StripDescs)
        SettleStripThreshold(desc);
}

void CGreyAnalyzer::AnalyseCurrentBand()
{
    CHistoRow& prev = *m_previous;
    CHistoRow& cur = *m_current;
    CHistoRow& next = *m_next;
    if (!cur.HasClusters)
        FindClusters(cur);
    // An empty next record means that no band follows; it gets no clusters but still goes to
    // PropagateLabels.
    if (next.RowCount > 0 && !next.HasClusters)
        FindClusters(next);
    PropagateLabels(prev, cur, next, 0);
    ChooseStripThresholds();
    ClassifyByThreshold(cur, 2);
    PropagateLabels(prev, cur, next, 2);
    CombineLabels(cur);
    ResolveUndecided(cur, false);
    ClassifyByThreshold(cur, 4);
    PropagateLabels(prev, cur, next, 4);
    ResolveUndecided(cur, true);
    ClassifyByThreshold(cur, 4);
    ThresholdFromNeighbours(prev, cur);
    ClassifyByThreshold(cur, 4);
    // -1 marks a strip without a threshold; in BuildThresholdRow it would become grey -4 and wrap
    // to the byte 252.
    for (const CStripDesc& desc : cur.StripDescs)
        NOBJ_ASSERT(desc.Threshold != -1);
    SmoothThresholdsAcrossStrips(cur);
    BuildThresholdRow(cur);
    cur.IsReady = true;
}

void CGreyAnalyzer::BuildThresholdRow(CHistoRow& band) const
{
    uint8_t* row = band.ThresholdRow.data();
    const int width = m_geometry.Width;
    // The predefined value replaces the strips' thresholds and also bypasses ThresholdDelta.
    if (m_settings.UsePredefinedThreshold) {
        std::fill(row, row + width, static_cast<uint8_t>(m_settings.PredefinedThreshold));
        return;
    }
    const int n = m_geometry.StripCount;
    const int s = m_geometry.StripWidth;
    // Bin t begins at grey 4t, so 30 gives 120. Bin 64 would give 256, which does not fit a byte,
    // and is held at 255.
    const auto grey = [&](int strip) { return std::min(4 * band.StripDescs[strip].Threshold, 255); };
    if (n == 1) {
        std::fill(row, row + width, static_cast<uint8_t>(grey(0)));
    } else {
        // Each strip flat in its middle third (from the image's edge for the
        // outer strips), linear across the borders.
        const int c = s / 3;
        // The corner points of the curve, left to right. With strips of 24 columns c is 8: strip 0
        // is flat over columns 0 to 15, strip 1 over 32 to 39, and columns 16 to 31 form the slope
        // between them.
        std::vector<std::pair<int, int>> points{{0, grey(0)}, {s - c - 1, grey(0)}};
        for (int i = 1; i + 1 < n; ++i) {
            points.push_back({i * s + c, grey(i)});
            points.push_back({(i + 1) * s - c - 1, grey(i)});
        }
        const int last = n - 1;
        const int cLast = m_geometry.LastStripWidth / 3;
        if (cLast > 0)
            points.push_back({last * s + cLast, grey(last)});
        points.push_back({width - 1, grey(last)});
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const auto [x0, g0] = points[k];
            const auto [x1, g1] = points[k + 1];
            // Both ends are included, so a shared corner is written twice with the same value.
            // From 100 at column 15 to 134 at column 32 the grey rises by 2 a column. Equal x
            // would divide by zero, hence the test.
            for (int j = 0; j <= x1 - x0; ++j)
                row[x0 + j] = static_cast<uint8_t>(g0 + (x1 > x0 ? j * (g1 - g0) / (x1 - x0) : 0));
        }
    }
    // The sum is taken in 64 bits so that a large delta cannot overflow before the clamp.
    if (m_settings.ShouldCorrectThreshold)
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{row[x]} + m_settings.ThresholdDelta, 0, 255));
}

void CGreyAnalyzer::BlendThresholdRows(uint8_t* destination, const uint8_t* own, const uint8_t* other) const
{
    // An own threshold of 100 beside another of 120 gives 420 / 4 = 105.
    for (int x = 0; x < m_geometry.Width; ++x)
        destination[x] = static_cast<uint8_t>((3 * own[x] + other[x]) / 4);
}

CBinarizeResult CGreyAnalyzer::BinarizeRows(const uint8_t* rows, TRLEWord* out, int roomWords, int count,
                                            const uint8_t* thresholds) const
{
    const int width = m_geometry.Width;
    const int longest = RLELineBytes(width) / 4;
    CBinarizeResult result;
    TRLEWord* p = out;
    // WriteLine does not check for room, so the longest possible line must fit before each call. A
    // count of 0 or less writes nothing.
    for (; result.Rows < count && roomWords - (p - out) >= longest; ++result.Rows)
        p = WriteLine(rows + static_cast<std::ptrdiff_t>(result.Rows) * m_geometry.PaddedWidth, thresholds, width, p);
    result.Words = static_cast<int>(p - out);
    return result;
}

// Resumable: each call continues at RowsWritten, and rows must point at that row. With 64 rows and
// a next band, rows 0 to 15 use the blended thresholds, 16 to 47 the band's own, and the last 16
// are left for BinarizePreviousTail.
CBinarizeResult CGreyAnalyzer::BinarizeBand(const uint8_t* rows, TRLEWord* out, int roomWords)
{
    CHistoRow& prev = *m_previous;
    CHistoRow& cur = *m_current;
    const bool nextExists = m_next->RowCount > 0;
    if (!cur.IsReady)
        AnalyseCurrentBand();
    const int q = cur.RowCount / 4;
    CBinarizeResult result;
    const auto write = [&](int count, const uint8_t* thresholds) {
        const CBinarizeResult part = BinarizeRows(
            rows + static_cast<std::ptrdiff_t>(result.Rows) * m_geometry.PaddedWidth, out + result.Words,
            roomWords - result.Words, count, thresholds);
        result.Rows += part.Rows;
        result.Words += part.Words;
        cur.RowsWritten += part.Rows;
    };
    // The head: three quarters of this band's thresholds and one of the band above.
    if (const int k = q - cur.RowsWritten; k > 0) {
        const uint8_t* thresholds = cur.ThresholdRow.data();
        if (prev.RowCount > 0) {
            // The blend is made once, at the band's first row; a call that resumes inside the head
            // relies on m_blendRow being untouched since.
            if (cur.RowsWritten == 0)
                BlendThresholdRows(m_blendRow.data(), cur.ThresholdRow.data(), prev.ThresholdRow.data());
            thresholds = m_blendRow.data();
        }
        write(k, thresholds);
    }
    // When the head stopped for lack of room, the middle must wait, or rows would be skipped.
    if (cur.RowsWritten >= q)
        write(cur.RowCount - cur.RowsWritten - (nextExists ? q : 0), cur.ThresholdRow.data());
    result.RowsKeptBack = nextExists ? q : 0;
    result.BandDone = nextExists ? cur.RowCount - cur.RowsWritten == q : cur.RowsWritten == cur.RowCount;
    return result;
}

// Call this after AddBand has made the band below current, and with the band after that already in
// the next record, since the analysis reads it too.
CBinarizeResult CGreyAnalyzer::BinarizePreviousTail(const uint8_t* rows, TRLEWord* out, int roomWords)
{
    CHistoRow& prev = *m_previous;
    if (!m_current->IsReady)
        AnalyseCurrentBand();
    // The tail: three quarters of this band's thresholds and one of the band below.
    if (prev.RowsWritten == prev.RowCount - prev.RowCount / 4)
        BlendThresholdRows(m_blendRow.data(), prev.ThresholdRow.data(), m_current->ThresholdRow.data());
    // The blend is made only when RowsWritten stands at the first row of the tail; later calls
    // reuse it. BinarizeBand writes its own blend to the same buffer, so the tail must be finished
    // before the current band is begun.
    CBinarizeResult result =
        BinarizeRows(rows, out, roomWords, prev.RowCount - prev.RowsWritten, m_blendRow.data());
    prev.RowsWritten += result.Rows;
    return result;
}
