#pragma once
// Labelling the 8-connected black areas of a run-length page in one pass,
// one line at a time. Every stroke joins the area of the first stroke of the
// line above that it touches, and areas that a stroke connects are joined:
// the later root gets the earlier one as parent, and after the line the
// joined areas are folded into their roots. Pumps that finish areas hand
// every area that no stroke of the current line continues to a hook and
// free it; areas that still reach the last line are never finished.
//
// The library is entered from one thread at a time, so the block
// allocators of the area records are plain process-wide state.

#include "RLEPumps.h"

#include "PointerArray.h"
#include "alloc.h"

#include <algorithm>
#include <climits>
#include <new>
#include <cstdint>
#include <vector>

// One connected black area. Right and bottom are exclusive; an area without
// strokes has the rectangle (INT_MAX, INT_MAX, INT_MIN, INT_MIN).
struct CConnectedArea {
    // The pump's list of live areas.
    CConnectedArea* next = nullptr;
    CConnectedArea* previous = nullptr;
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;
    // Null for a root.
    CConnectedArea* parent = nullptr;
    int32_t strokes = 0;
    int32_t pixels = 0;
    // The sum over the strokes of their overlap with strokes of the line above.
    int32_t overlap = 0;
    // The last line with a stroke of the area; scheduled to be finished.
    int32_t lastLine = -1;
    bool folded = false;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CConnectedArea* Root()
    {
        CConnectedArea* a = this;
        while (a->parent)
            a = a->parent;
        return a;
    }
    void AddStroke(int start, int end, int y, int overlapAbove)
    {
        left = std::min(left, start);
        right = std::max(right, end);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
        ++strokes;
        pixels += end - start;
        overlap += overlapAbove;
    }
    void Absorb(const CConnectedArea& other)
    {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
        strokes += other.strokes;
        pixels += other.pixels;
        overlap += other.overlap;
    }
};

// Fixed-size records from a block manager of the foundation, shared by every
// pump of the record's class: made by the first user, destroyed with the last.
template <class T>
class CAreaBlockAllocator {
public:
    static void Attach()
    {
        if (s_users++ == 0)
            s_blocks = new NObj::CBlockManager(sizeof(T), 64 * 1024);
    }
    static void Detach()
    {
        if (--s_users == 0) {
            delete s_blocks;
            s_blocks = nullptr;
        }
    }
    static T* Create()
    {
        NOBJ_ASSERT(s_blocks != nullptr);
        return new (s_blocks->Alloc(sizeof(T))) T;
    }
    static void Release(T* area)
    {
        area->~T();
        s_blocks->Free(area);
    }
    static int Users() { return s_users; }

private:
    static inline NObj::CBlockManager* s_blocks = nullptr;
    static inline int s_users = 0;
};

struct CBlackSquareCA : CConnectedArea {
    static CBlackSquareCA* Create();
    static void Release(CBlackSquareCA* area);
};
using BlackSquareCABlockAllocator = CAreaBlockAllocator<CBlackSquareCA>;
inline CBlackSquareCA* CBlackSquareCA::Create()
{
    return BlackSquareCABlockAllocator::Create();
}
inline void CBlackSquareCA::Release(CBlackSquareCA* area)
{
    BlackSquareCABlockAllocator::Release(area);
}

struct CCalcDustCA : CConnectedArea {
    static CCalcDustCA* Create();
    static void Release(CCalcDustCA* area);
};
using CalcDustCABlockAllocator = CAreaBlockAllocator<CCalcDustCA>;
inline CCalcDustCA* CCalcDustCA::Create()
{
    return CalcDustCABlockAllocator::Create();
}
inline void CCalcDustCA::Release(CCalcDustCA* area)
{
    CalcDustCABlockAllocator::Release(area);
}

// An area that also knows, for each of up to 20 vertical stripes, the sums of
// the columns and the lines of its black pixels there, and their number.
// The sums are 64-bit: a large black area overflows 32 bits.
struct CConnectedAreaWithMassInfo : CConnectedArea {
    static constexpr int kMaxStripes = 20;
    int64_t sumX[kMaxStripes] = {};
    int64_t sumY[kMaxStripes] = {};
    int32_t count[kMaxStripes] = {};

    static CConnectedAreaWithMassInfo* Create() { return new CConnectedAreaWithMassInfo; }
    static void Release(CConnectedAreaWithMassInfo* area) { delete area; }
    void Absorb(const CConnectedAreaWithMassInfo& other)
    {
        CConnectedArea::Absorb(other);
        for (int k = 0; k < kMaxStripes; ++k) {
            sumX[k] += other.sumX[k];
            sumY[k] += other.sumY[k];
            count[k] += other.count[k];
        }
    }
};

// 8-connectivity: strokes of neighbouring lines join when they overlap or
// touch at a corner.
struct CStandardConnectivityChecker {
    // The upper stroke lies wholly left of the lower one.
    static bool IsBefore(int upperEnd, int lowerStart) { return upperEnd < lowerStart; }
    // The upper stroke lies wholly right of the lower one.
    static bool IsAfter(int upperStart, int lowerEnd) { return upperStart > lowerEnd; }
};

template <class TArea, class TChecker = CStandardConnectivityChecker>
class CConnectedAreasCalcPump : public CRLELinePump {
public:
    ~CConnectedAreasCalcPump() override { ReleaseAreas(); }
    CConnectedAreasCalcPump(const CConnectedAreasCalcPump&) = delete;
    CConnectedAreasCalcPump& operator=(const CConnectedAreasCalcPump&) = delete;

    void Start() override
    {
        ReleaseAreas();
        m_tables[m_above][0] = {kRLETerminator, nullptr};
        m_areaCount = 0;
        m_line = 0;
    }

    // A measuring pump may end its pipe: without a reader it consumes the lines.
    TPumpStepResult Step() override
    {
        if (IsConnected(0, dirOutput))
            return CRLELinePump::Step();
        const int n = GetInputSize(0);
        const auto* first = reinterpret_cast<const TRLEWord*>(GetInputBuffer(0));
        int lines = 0;
        const TRLEWord* end = CountRLELines(first, first + n / 4, lines);
        for (const TRLEWord* p = first; p != end;)
            p = ProcessLine(p);
        ConsumeInput(0, static_cast<int>(4 * (end - first)));
        return PSR_Wait;
    }

    // Areas made less areas joined into others.
    int GetAreaCount() const { return m_areaCount; }
    int GetLineCount() const { return m_line; }

protected:
    CConnectedAreasCalcPump(int width, bool finishAreas) : CRLELinePump(width), m_finish(finishAreas)
    {
        inPlace = true;
        const int entries = RLELineBytes(std::clamp(width, 1, kMaxRLEWidth)) / 4;
        for (auto& table : m_tables)
            table.SetSize(entries);
        m_tables[m_above][0] = {kRLETerminator, nullptr};
    }

    // A stroke added to an area, for the sums of derived areas.
    virtual void OnStroke(TArea&, int /*start*/, int /*end*/, int /*y*/) {}
    // A finished root area; true when the hook keeps it, which then
    // belongs to the hook and leaves the live list.
    virtual bool OnAreaFinished(TArea&) { return false; }

    // Frees every area the pump holds; derived pumps call it before their
    // allocator goes.
    void ReleaseAreas()
    {
        for (TArea* a : m_discarded)
            TArea::Release(a);
        m_discarded.clear();
        while (m_live) {
            auto* a = static_cast<TArea*>(m_live);
            Unlink(a);
            TArea::Release(a);
        }
    }

    // The live root areas, in no particular order.
    template <class F>
    void ForEachArea(F f)
    {
        for (CConnectedArea* a = m_live; a; a = a->next)
            f(*static_cast<TArea*>(a));
    }

    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override
    {
        const TRLEWord* p = src;
        for (int i = 0; i < count; ++i)
            p = ProcessLine(p);
        // The lines pass on unchanged.
        return CopyRLELines(src, dst, count);
    }

private:
    struct CEntry {
        TRLEWord stroke;
        TArea* area;
    };

    void Link(TArea* a)
    {
        a->next = m_live;
        if (m_live)
            m_live->previous = a;
        m_live = a;
    }
    void Unlink(TArea* a)
    {
        if (a->previous)
            a->previous->next = a->next;
        else
            m_live = a->next;
        if (a->next)
            a->next->previous = a->previous;
        a->next = a->previous = nullptr;
    }
    static TArea* RootOf(TArea* a) { return static_cast<TArea*>(a->Root()); }

    // Labels the strokes of one line; returns the position after it.
    const TRLEWord* ProcessLine(const TRLEWord* line)
    {
        const int y = m_line;
        const CEntry* above = m_tables[m_above].Data();
        CEntry* current = m_tables[1 - m_above].Data();
        int cursor = 0;
        int n = 0;
        bool merged = false;
        for (; *line != kRLETerminator; ++line) {
            const int s = StrokeStart(*line), e = StrokeEnd(*line);
            while (above[cursor].stroke != kRLETerminator && TChecker::IsBefore(StrokeEnd(above[cursor].stroke), s))
                ++cursor;
            TArea* area;
            int overlap = 0;
            const TRLEWord first = above[cursor].stroke;
            if (first == kRLETerminator || TChecker::IsAfter(StrokeStart(first), e)) {
                area = TArea::Create();
                Link(area);
                ++m_areaCount;
            } else {
                area = above[cursor].area;
                overlap = std::min(e, StrokeEnd(first)) - std::max(s, StrokeStart(first));
                TArea* root = RootOf(area);
                for (int k = cursor + 1; above[k].stroke != kRLETerminator && StrokeStart(above[k].stroke) <= e; ++k) {
                    overlap += std::min(e, StrokeEnd(above[k].stroke)) - StrokeStart(above[k].stroke);
                    TArea* other = RootOf(above[k].area);
                    if (other != root) {
                        other->parent = root;
                        merged = true;
                    }
                }
            }
            area->AddStroke(s, e, y, overlap);
            area->lastLine = y;
            OnStroke(*area, s, e, y);
            current[n++] = {*line, area};
        }
        current[n] = {kRLETerminator, nullptr};

        if (merged) {
            for (int i = 0; i < n; ++i) {
                current[i].area = RootOf(current[i].area);
                current[i].area->lastLine = y;
            }
            for (const CEntry* a = above; a->stroke != kRLETerminator; ++a) {
                TArea* area = a->area;
                if (!area->parent || area->folded)
                    continue;
                RootOf(area)->Absorb(*area);
                area->folded = true;
                Unlink(area);
                m_discarded.push_back(area);
                --m_areaCount;
            }
        }
        if (m_finish)
            FinishAreas(above, y);
        for (TArea* a : m_discarded)
            TArea::Release(a);
        m_discarded.clear();

        m_above = 1 - m_above;
        ++m_line;
        return line + 1;
    }

    // The roots of the line above that no stroke of line y continues.
    void FinishAreas(const CEntry* above, int y)
    {
        constexpr int kScheduled = INT32_MIN;
        m_finished.clear();
        for (const CEntry* a = above; a->stroke != kRLETerminator; ++a) {
            TArea* root = RootOf(a->area);
            if (root->lastLine < y && root->lastLine != kScheduled) {
                root->lastLine = kScheduled;
                m_finished.push_back(root);
            }
        }
        for (TArea* root : m_finished) {
            Unlink(root);
            if (!OnAreaFinished(*root))
                TArea::Release(root);
        }
    }

    bool m_finish;
    // The strokes of the line above and of the current line with their
    // areas, each ended by the terminator; they change roles every line.
    NObj::CFastArray<CEntry, 2048> m_tables[2];
    int m_above = 0;
    CConnectedArea* m_live = nullptr;
    std::vector<TArea*> m_discarded;
    std::vector<TArea*> m_finished;
    int m_areaCount = 0;
    int m_line = 0;
};
