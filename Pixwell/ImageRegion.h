#pragma once
// IRegion over the run-length region of the pipeline, which holds the
// geometry and does the set arithmetic. Every change is announced to the
// region's sinks before and after. Made by the class name "Region" and
// allocated with the caller's manager, never on the image heap.

#include "GenericNotifySource.h"
#include "Pixwell.h"
#include "Region.h"

#include <vector>

class CImageRegion : public IRegion, public CGenericNotifySourceImpl {
public:
    CImageRegion() = default;
    // From another region's rectangles; any IRegion will do.
    explicit CImageRegion(IRegion* other);
    explicit CImageRegion(const Rgn::CRegion& region);
    explicit CImageRegion(const NObj::CRect& rect);
    ~CImageRegion() override;

    // The rectangle count (int32), then left, top, right and bottom of each.
    void Serialize(NObj::CArchive& archive) override;

    void SetRects(const NObj::CArray<NObj::CRect>& rects) override;
    void SetRect(const NObj::CRect& rect) override;
    NObj::CPtr<IRegion> Clone() const override;
    void GetRects(NObj::CArray<NObj::CRect>& out) const override;
    void GetLinkedBandRects(NObj::CArray<NObj::CRect>& out) const override;
    bool IsLinkedChain() const override;
    void ReplaceByBandRects() override;
    void ReplaceByFilledBandRects() override;
    void ReplaceByJoinedBandRects() override;
    void IntersectRect(const NObj::CRect& rect) override;
    void Intersect(IRegion* other) override;
    void AddRect(const NObj::CRect& rect) override;
    void Unite(IRegion* other) override;
    void XorRect(const NObj::CRect& rect) override;
    void Xor(IRegion* other) override;
    void SubtractRect(const NObj::CRect& rect) override;
    void Subtract(IRegion* other) override;
    void DoubleSize() override;
    void HalveSize() override;
    void HalveUnite() override;
    void HalveIntersect() override;
    void Scale(int xNumerator, int xDenominator, int yNumerator, int yDenominator) override;
    void Offset(int dx, int dy) override;
    void Inflate(int dx, int dy) override;
    void InflateHorizontally(int n) override;
    void InflateVertically(int n) override;
    bool IsEmpty() const override;
    bool IsRect() const override;
    NObj::CRect GetBoundingRect() const override;
    int GetArea() const override;
    bool IntersectsRect(const NObj::CRect& rect) const override;
    bool Intersects(IRegion* other) const override;
    bool Contains(IRegion* other) const override;
    bool ContainsRect(const NObj::CRect& rect) const override;
    bool ContainsPoint(const NObj::CPoint& point) const override;
    const uint16_t* GetRowRLE(int y) override;
    void Transpose() override;
    void GetConnectedComponents(NObj::CArray<NObj::CPtr<IRegion>>& out) const override;

    const Rgn::CRegion& Geometry() const { return m_region; }
    // The library's region behind an IRegion; another kind is an internal error.
    static const Rgn::CRegion& GeometryOf(IRegion* region);

private:
    // Announces the change around f, holding the region alive meanwhile.
    template <class F>
    void change(F&& f);
    void combine(const Rgn::CRegion& other, Rgn::TBandOperation operation);
    void replaceByBandRects(void (*adjust)(std::vector<NObj::CRect>&));

    Rgn::CRegion m_region;
    // GetRowRLE's line as 16-bit pairs, for the rows [m_rowTop, m_rowEnd).
    std::vector<uint16_t> m_row;
    int m_rowTop = 0;
    int m_rowEnd = 0;
};
