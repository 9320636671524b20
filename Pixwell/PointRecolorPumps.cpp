#include "PointRecolorPumps.h"

#include "ERRORS.h"

#include <algorithm>
#include <cstring>

namespace {

// Calls f(start, end) for the runs of the line within [0, width): the black
// strokes, or the white gaps between them.
template <class F>
void ForEachRun(const TRLEWord* line, int width, bool black, F f)
{
    int previous = 0;
    for (const TRLEWord* w = line; *w != kRLETerminator; ++w) {
        const int start = std::max(0, StrokeStart(*w)), end = std::min(width, StrokeEnd(*w));
        if (start >= end)
            continue;
        if (black)
            f(start, end);
        else if (start > previous)
            f(previous, start);
        previous = std::max(previous, end);
    }
    if (!black && previous < width)
        f(previous, width);
}

} // namespace

CPointEntry MakePointEntry(const Rgn::CRegion& region, int flag, TColor color, int radius)
{
    CPointEntry entry;
    entry.region = region;
    entry.bounds = region.GetBoundingRect();
    entry.flag = flag;
    entry.color = color;
    entry.radius = radius;
    return entry;
}

void PaintPixel(uint8_t* line, int x, int bytesPerPixel, TColor color)
{
    uint8_t* p = line + static_cast<std::size_t>(x) * bytesPerPixel;
    if (bytesPerPixel == 1) {
        p[0] = static_cast<uint8_t>(~color & 0xFF);
        return;
    }
    p[0] = static_cast<uint8_t>(color);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color >> 16);
}

// ------------------------------------------------------------ active entries

CPointEntryRows::CPointEntryRows(const std::vector<CPointEntry>& entries) : m_entries(entries)
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CPointEntry& a, const CPointEntry& b) { return a.bounds.top < b.bounds.top; });
}

void CPointEntryRows::Start()
{
    m_active.clear();
    m_next = 0;
}

const std::vector<int>& CPointEntryRows::Row(int y)
{
    for (; m_next < static_cast<int>(m_entries.size()) && m_entries[m_next].bounds.top <= y; ++m_next) {
        const int bottom = m_entries[m_next].bounds.bottom;
        if (bottom <= y)
            continue;
        auto at = std::upper_bound(m_active.begin(), m_active.end(), bottom, [this](int b, int other) {
            return b < m_entries[static_cast<std::size_t>(other)].bounds.bottom;
        });
        m_active.insert(at, m_next);
    }
    while (!m_active.empty() && m_entries[static_cast<std::size_t>(m_active.front())].bounds.bottom <= y)
        m_active.erase(m_active.begin());
    return m_active;
}

// ------------------------------------------------------------ line pumps

CPointLinesPump::CPointLinesPump(const std::vector<CPointEntry>& entries, int width, int bytesPerPixel)
    : m_rows(entries), m_width(width), m_bytes(bytesPerPixel)
{
    NOBJ_ASSERT(!entries.empty() && width > 0 && (bytesPerPixel == 1 || bytesPerPixel == 3));
    inputSize[0] = width * bytesPerPixel;
    inputAlignment[0] = width * bytesPerPixel;
    outputSize[0] = width * bytesPerPixel;
    outputAlignment[0] = width * bytesPerPixel;
}

TPumpStepResult CPointLinesPump::StepResult(bool progress)
{
    if (progress)
        return PSR_Continue;
    const CPump* image = GetInputSourcePump(0);
    if (image && image->IsComplete() && GetInputSize(0) < LineBytes())
        return PSR_Complete;
    return PSR_Wait;
}

// ------------------------------------------------------------ with the mask

CChangeColorPointPump::CChangeColorPointPump(const std::vector<CPointEntry>& entries, int width, int bytesPerPixel)
    : CPointLinesPump(entries, width, bytesPerPixel)
{
    for (const CPointEntry& e : entries)
        m_radius = std::max(m_radius, e.radius);
    for (const CPointEntry& e : entries)
        if (e.radius < 0)
            m_radius = -1;
    inputSize[1] = RLELineBytes(width);
    inputAlignment[1] = 4;
}

void CChangeColorPointPump::Start()
{
    NOBJ_ASSERT(m_radius >= 0);
    m_rows.Start();
    m_row = 0;
    m_mask.clear();
    m_firstMaskRow = 0;
    m_maskEnded = false;
    m_cover.assign(static_cast<std::size_t>(m_width) + 1, 0);
}

bool CChangeColorPointPump::readMask(int last)
{
    while (!m_maskEnded && m_firstMaskRow + static_cast<int>(m_mask.size()) <= last) {
        const int words = GetInputSize(1) / 4;
        const auto* mask = reinterpret_cast<const TRLEWord*>(GetInputBuffer(1));
        const TRLEWord* next = words > 0 ? SkipRLELines(mask, mask + words, 1) : nullptr;
        if (next) {
            m_mask.emplace_back(mask, next);
            ConsumeInput(1, static_cast<int>(next - mask) * 4);
            continue;
        }
        const CPump* writer = GetInputSourcePump(1);
        if (!writer || !writer->IsComplete())
            return false;
        m_maskEnded = true;
    }
    return true;
}

void CChangeColorPointPump::changeRow(uint8_t* line)
{
    const int y = m_row;
    const int lastMaskRow = m_firstMaskRow + static_cast<int>(m_mask.size()) - 1;
    for (int index : m_rows.Row(y)) {
        CPointEntry& entry = m_rows.Entry(index);
        const int r = entry.radius;
        std::fill(m_cover.begin(), m_cover.end(), 0);
        for (int row = std::max(y - r, m_firstMaskRow); row <= std::min(y + r, lastMaskRow); ++row)
            ForEachRun(m_mask[static_cast<std::size_t>(row - m_firstMaskRow)].data(), m_width, entry.flag == 1,
                       [&](int start, int end) {
                           ++m_cover[static_cast<std::size_t>(std::max(0, start - r))];
                           --m_cover[static_cast<std::size_t>(std::min(m_width, end + r))];
                       });
        for (int x = 1; x <= m_width; ++x)
            m_cover[static_cast<std::size_t>(x)] += m_cover[static_cast<std::size_t>(x - 1)];
        ForEachRun(entry.region.GetRowRLE(y), m_width, true, [&](int start, int end) {
            for (int x = start; x < end; ++x)
                if (m_cover[static_cast<std::size_t>(x)] > 0)
                    PaintPixel(line, x, m_bytes, entry.color);
        });
    }
}

TPumpStepResult CChangeColorPointPump::Step()
{
    const int lineBytes = LineBytes();
    bool progress = false;
    while (readMask(m_row + m_radius) && GetInputSize(0) >= lineBytes && GetOutputSpace(0, lineBytes) >= lineBytes) {
        uint8_t* out = GetOutputBuffer(0);
        std::memcpy(out, GetInputBuffer(0), static_cast<std::size_t>(lineBytes));
        changeRow(out);
        CommitOutput(0, lineBytes);
        ConsumeInput(0, lineBytes);
        ++m_row;
        while (!m_mask.empty() && m_firstMaskRow < m_row - m_radius) {
            m_mask.pop_front();
            ++m_firstMaskRow;
        }
        progress = true;
    }
    return StepResult(progress);
}

// ------------------------------------------------------------ without a mask

CChangeBWPointsPump::CChangeBWPointsPump(const std::vector<CPointEntry>& entries, int width, int bytesPerPixel)
    : CPointLinesPump(entries, width, bytesPerPixel)
{
    if (bytesPerPixel == 1)
        for (const CPointEntry& e : entries)
            NOBJ_ASSERT((e.color & 0xFF) == ((e.color >> 8) & 0xFF) && (e.color & 0xFF) == ((e.color >> 16) & 0xFF));
}

void CChangeBWPointsPump::Start()
{
    m_rows.Start();
    m_row = 0;
}

TPumpStepResult CChangeBWPointsPump::Step()
{
    const int lineBytes = LineBytes();
    bool progress = false;
    while (GetInputSize(0) >= lineBytes && GetOutputSpace(0, lineBytes) >= lineBytes) {
        const uint8_t* in = GetInputBuffer(0);
        uint8_t* out = GetOutputBuffer(0);
        std::memcpy(out, in, static_cast<std::size_t>(lineBytes));
        // Pixels are judged as they came, not as an earlier entry painted them.
        for (int index : m_rows.Row(m_row)) {
            CPointEntry& entry = m_rows.Entry(index);
            ForEachRun(entry.region.GetRowRLE(m_row), m_width, true, [&](int start, int end) {
                for (int x = start; x < end; ++x) {
                    const uint8_t* p = in + static_cast<std::size_t>(x) * m_bytes;
                    const bool bright = m_bytes == 1 ? p[0] < 127 : (p[0] & 0x80) != 0;
                    if ((entry.flag == 1) != bright)
                        PaintPixel(out, x, m_bytes, entry.color);
                }
            });
        }
        CommitOutput(0, lineBytes);
        ConsumeInput(0, lineBytes);
        ++m_row;
        progress = true;
    }
    return StepResult(progress);
}
