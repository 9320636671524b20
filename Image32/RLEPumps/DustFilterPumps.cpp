/*
 * Erases small black specks from run-length lines in one pass, holding back only as many lines as
 * a verdict needs. The point filter judges a line against its two neighbours straight from the
 * input buffer. The dust filter copies strokes into a queue, labels them against the line above so
 * that touching strokes share one area record, and writes a line once the sizes of its small areas
 * are final. A record lives until its last stroke is written or it joins another area; its memory
 * comes from a process-wide, locked allocator that exists as long as some dust filter does.
 */
#include "DustFilterPumps.h"

#include "ERRORS.h"
#include "alloc.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace {

const TRLEWord* Words(const uint8_t* p)
{
    return reinterpret_cast<const TRLEWord*>(p);
}

int Bytes(const void* from, const void* to)
{
    return static_cast<int>(static_cast<const uint8_t*>(to) - static_cast<const uint8_t*>(from));
}

// Some stroke of the line covers a column of [x0, x1).
bool Covers(const TRLEWord* line, int x0, int x1)
{
    for (; line && *line != kRLETerminator; ++line)
        if (StrokeStart(*line) < x1 && StrokeEnd(*line) > x0)
            return true;
    return false;
}

// The line without its single pixels that touch nothing above or below
// (either may be null: an empty line). Returns the end of the output.
TRLEWord* FilterPoints(const TRLEWord* line, const TRLEWord* above, const TRLEWord* below, TRLEWord* out)
{
    for (; *line != kRLETerminator; ++line) {
        const int s = StrokeStart(*line);
        // The window is one column wider on each side so that diagonal contact counts: a pixel at
        // column 3 is [3, 4) and stays if a neighbour line has black anywhere in [2, 5).
        if (StrokeEnd(*line) - s != 1 || Covers(above, s - 1, s + 2) || Covers(below, s - 1, s + 2))
            *out++ = *line;
    }
    *out++ = kRLETerminator;
    return out;
}

// ---- the area allocator ----------------------------------------------------

std::mutex g_areaLock;
NObj::CBlockManager* g_areaBlocks = nullptr;
int g_dustFilters = 0;

void AttachAreaBlocks()
{
    std::lock_guard<std::mutex> lock(g_areaLock);
    if (g_dustFilters++ == 0)
        g_areaBlocks = new NObj::CBlockManager(sizeof(CFilterDustCA), 64 * 1024);
}

// Call only after the filter has released its records: the last filter to leave deletes the
// allocator they came from.
void DetachAreaBlocks()
{
    std::lock_guard<std::mutex> lock(g_areaLock);
    if (--g_dustFilters == 0) {
        delete g_areaBlocks;
        g_areaBlocks = nullptr;
    }
}

} // namespace

// ---- CPointsFilterPump -----------------------------------------------------

namespace {
constexpr int kMaxLinesPerStep = 1001;
}

CPointsFilterPump::CPointsFilterPump(int width) : m_width(width)
{
    NOBJ_ASSERT(width > 0 && width <= kMaxRLEWidth);
    // A line is judged together with the lines above and below, so three longest lines must fit in
    // view at once.
    inputSize[0] = 3 * RLELineBytes(width);
    outputSize[0] = RLELineBytes(width);
    inputAlignment[0] = outputAlignment[0] = 4;
    m_lines.reserve(kMaxLinesPerStep + 1);
}

void CPointsFilterPump::Start()
{
    m_firstLine = true;
}

TPumpStepResult CPointsFilterPump::Step()
{
    const int n = GetInputSize(0, 0);
    if (n == 0)
        return PSR_Wait;
    const int m = GetOutputSpace(0, n, 0);
    if (m == 0)
        return PSR_Wait;

    const TRLEWord* src = Words(GetInputBuffer(0));
    // Filtering never lengthens a line, so looking at no more input than the output grant
    // guarantees that the result fits.
    const TRLEWord* limit = src + std::min(n, m) / 4;
    m_lines.clear();
    for (const TRLEWord* p = src; m_lines.size() < kMaxLinesPerStep;) {
        const TRLEWord* next = SkipRLELines(p, limit, 1);
        if (!next)
            break;
        m_lines.push_back(p);
        p = next;
    }
    const int count = static_cast<int>(m_lines.size());
    const CPump* writer = GetInputSourcePump(0);
    // The last line may be judged without a line below only when nothing can follow: the writer
    // has finished, the grant covered the whole input, and the line limit did not cut the scan
    // short.
    const bool atEnd = writer && writer->IsComplete() && m >= n && count < kMaxLinesPerStep - 1;

    TRLEWord* dst = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
    if (count <= 1) {
        if (!atEnd)
            return PSR_Wait;
        std::copy(src, src + n / 4, dst);
        ConsumeInput(0, n);
        CommitOutput(0, n);
        return PSR_Complete;
    }

    TRLEWord* out = dst;
    if (m_firstLine) {
        out = FilterPoints(m_lines[0], nullptr, m_lines[1], out);
        m_firstLine = false;
    }
    for (int i = 1; i <= count - 2; ++i)
        out = FilterPoints(m_lines[i], m_lines[i - 1], m_lines[i + 1], out);
    if (atEnd) {
        out = FilterPoints(m_lines[count - 1], m_lines[count - 2], nullptr, out);
        ConsumeInput(0, Bytes(src, SkipRLELines(m_lines[count - 1], limit, 1)));
    } else {
        // The last two lines stay as the context of the next step.
        ConsumeInput(0, Bytes(src, m_lines[count - 2]));
    }
    CommitOutput(0, Bytes(dst, out));
    return out != dst ? PSR_Continue : PSR_Wait;
}

// ---- CFilterDustCA ---------------------------------------------------------

CFilterDustCA* CFilterDustCA::Create(int left, int top, int right, int bottom)
{
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_areaLock);
        block = g_areaBlocks->Alloc(sizeof(CFilterDustCA));
    }
    return new (block) CFilterDustCA{left, top, right, bottom, nullptr, 0, 0, 0, 0};
}

void CFilterDustCA::Release(CFilterDustCA* area)
{
    std::lock_guard<std::mutex> lock(g_areaLock);
    g_areaBlocks->Free(area);
}

// Joined areas form chains ending at the one with a null joinedInto. Chains last only for one
// label() call, which redirects the stored strokes and releases the joined records before it
// returns.
CFilterDustCA* CFilterDustCA::Representative()
{
    CFilterDustCA* a = this;
    while (a->joinedInto)
        a = a->joinedInto;
    return a;
}

// ---- CFilterDustPump -------------------------------------------------------

CFilterDustPump::CFilterDustPump(int width, const Rgn::CRegion& region, int level)
    : m_width(width), m_region(region), m_level(level)
{
    NOBJ_ASSERT(width > 0 && width <= kMaxRLEWidth);
    NOBJ_ASSERT(level > 1);
    inputSize[0] = outputSize[0] = RLELineBytes(width);
    inputAlignment[0] = outputAlignment[0] = 4;
    AttachAreaBlocks();
}

CFilterDustPump::~CFilterDustPump()
{
    // The records go first, since releasing them needs the allocator that the detach may delete.
    releaseAll();
    DetachAreaBlocks();
}

void CFilterDustPump::releaseAll()
{
    for (CFilterDustCA* a : m_areas)
        CFilterDustCA::Release(a);
    m_areas.clear();
    m_lines.clear();
    m_above.clear();
}

void CFilterDustPump::Start()
{
    releaseAll();
    m_linesRead = m_linesWritten = 0;
    m_endOfInput = false;
    // Rows count from 0 again, so the region row cached by an earlier run must not be reused.
    m_regionLine = nullptr;
}

void CFilterDustPump::Close()
{
    releaseAll();
}

TPumpStepResult CFilterDustPump::Step()
{
    const bool readSome = read();
    const bool wroteSome = write();
    return readSome || wroteSome ? PSR_Continue : PSR_Wait;
}

bool CFilterDustPump::read()
{
    const int n = GetInputSize(0, 0);
    const TRLEWord* src = Words(GetInputBuffer(0));
    const TRLEWord* end = src + n / 4;
    const TRLEWord* p = src;
    // An area of at most level pixels spans at most level lines: no more
    // than level + 1 lines need to wait for their verdict.
    while (static_cast<int>(m_lines.size()) <= m_level) {
        const TRLEWord* next = SkipRLELines(p, end, 1);
        if (!next)
            break;
        TLine line;
        for (; *p != kRLETerminator; ++p)
            line.push_back({StrokeStart(*p), StrokeEnd(*p), nullptr});
        p = next;
        label(line);
        m_lines.push_back(std::move(line));
        ++m_linesRead;
    }
    if (p == src) {
        const CPump* writer = GetInputSourcePump(0);
        // Nothing was taken either because the queue is full or because no whole line is there.
        // Only the second case, with a finished writer, ends the input.
        if (SkipRLELines(src, end, 1) == nullptr)
            m_endOfInput = writer && writer->IsComplete();
        return false;
    }
    ConsumeInput(0, Bytes(src, p));
    return true;
}

// The areas in m_above are still alive here: before the end of input write() leaves at least
// m_level lines queued, so the last line read still has its strokes pending.
void CFilterDustPump::label(TLine& line)
{
    const int row = m_linesRead;
    std::vector<CFilterDustCA*> joined;
    std::size_t first = 0;
    for (CEntry& e : line) {
        // Strokes above that end left of this one's left neighbour column
        // cannot touch it or any later stroke.
        while (first < m_above.size() && m_above[first].end < e.start)
            ++first;
        CFilterDustCA* area = nullptr;
        // Equal bounds count as contact, which brings in the corners: [0, 3) above and [3, 4)
        // below touch with an overlap of 0. Each stroke scans again from first, because a wide
        // stroke above may touch several below.
        for (std::size_t u = first; u < m_above.size() && m_above[u].start <= e.end; ++u) {
            CFilterDustCA* a = m_above[u].area->Representative();
            const int overlap = std::min(e.end, m_above[u].end) - std::max(e.start, m_above[u].start);
            if (!area) {
                area = a;
            } else if (a != area) {
                a->joinedInto = area;
                joined.push_back(a);
            }
            area->overlapSum += std::max(overlap, 0);
        }
        if (!area) {
            area = CFilterDustCA::Create(e.start, row, e.end, row + 1);
            m_areas.push_back(area);
        }
        area->left = std::min(area->left, e.start);
        area->right = std::max(area->right, e.end);
        area->bottom = row + 1;
        area->strokes += 1;
        area->pixels += e.end - e.start;
        area->pending += 1;
        e.area = area;
    }

    if (!joined.empty()) {
        for (CFilterDustCA* a : joined) {
            // Each joined area adds only its own totals to the end of its chain, so nothing counts
            // twice. Two columns of 2 pixels closed by a stroke of 5 give the left area 7, and the
            // right one adds 2, making 9.
            CFilterDustCA* into = a->Representative();
            into->left = std::min(into->left, a->left);
            into->top = std::min(into->top, a->top);
            into->right = std::max(into->right, a->right);
            into->bottom = std::max(into->bottom, a->bottom);
            into->strokes += a->strokes;
            into->pixels += a->pixels;
            into->overlapSum += a->overlapSum;
            into->pending += a->pending;
        }
        // The stored strokes move to the representatives before the joined
        // areas go.
        auto move = [](TLine& l) {
            for (CEntry& e : l)
                e.area = e.area->Representative();
        };
        for (TLine& l : m_lines)
            move(l);
        move(line);
        for (CFilterDustCA* a : joined) {
            std::erase(m_areas, a);
            CFilterDustCA::Release(a);
        }
    }
    // Copied after the redirection, so the next line never meets a released record.
    m_above = line;
}

bool CFilterDustPump::keeps(const CEntry& e, int row)
{
    if (e.area->pixels > m_level)
        return true;
    if (!m_regionLine || row < m_regionRow || row >= m_regionBandEnd) {
        m_regionLine = m_region.GetRowRLE(row, &m_regionBandEnd);
        m_regionRow = row;
    }
    // The test is made per stroke, and one region stroke must hold it whole. A small area crossing
    // the region's border can therefore lose some rows and keep others.
    for (const TRLEWord* r = m_regionLine; *r != kRLETerminator; ++r)
        if (StrokeStart(*r) <= e.start && e.end <= StrokeEnd(*r))
            return false;
    return true;
}

bool CFilterDustPump::write()
{
    bool wrote = false;
    // With level 5 a line leaves once 6 are queued. An area reaching from the oldest to the newest
    // has a pixel in each of the 6 rows and is too large anyway; one that stops short of the
    // newest can grow no more.
    while (!m_lines.empty() && (m_endOfInput || m_linesRead - m_linesWritten > m_level)) {
        const TLine& line = m_lines.front();
        const int bytes = 4 * (static_cast<int>(line.size()) + 1);
        // Asks for the longest result, every stroke kept plus the terminator. On a refusal nothing
        // has changed yet, so the line can be tried again later.
        if (GetOutputSpace(0, bytes, 0) < bytes)
            break;
        TRLEWord* out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
        TRLEWord* p = out;
        for (const CEntry& e : line) {
            if (keeps(e, m_linesWritten))
                *p++ = MakeStroke(e.start, e.end);
            // This must follow keeps(), which reads the area: the last pending stroke frees the
            // record.
            if (--e.area->pending == 0) {
                std::erase(m_areas, e.area);
                CFilterDustCA::Release(e.area);
            }
        }
        *p++ = kRLETerminator;
        CommitOutput(0, Bytes(out, p));
        m_lines.pop_front();
        ++m_linesWritten;
        wrote = true;
    }
    return wrote;
}

// ---- the facade's choice ---------------------------------------------------

CPump* CreateDustFilterPump(int width, int /*height*/, const Rgn::CRegion& region, int level)
{
    if (level <= 0)
        return nullptr;
    if (level == 1)
        return new CPointsFilterPump(width);
    // The region reaches only the dust filter; the point filter ahead of it works on the whole
    // picture.
    auto* pump = new CCompoundPump;
    pump->AddPump(new CPointsFilterPump(width));
    pump->AddPump(new CFilterDustPump(width, region, level));
    return pump;
}
