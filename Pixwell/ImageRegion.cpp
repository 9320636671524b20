#include "ImageRegion.h"

#include "Archive.h"
#include "ERRORS.h"

#include <algorithm>
#include <climits>

using NObj::CArray;
using NObj::CPtr;
using NObj::CRect;

namespace {

const NObj::CObjectClassRegistration<CImageRegion> g_registerRegion(u"Region");

std::vector<CRect> ToVector(const CArray<CRect>& rects)
{
    return std::vector<CRect>(rects.begin(), rects.end());
}

void AssignTo(CArray<CRect>& out, const std::vector<CRect>& rects)
{
    out.DeleteAll();
    for (const CRect& r : rects)
        out.Add(r);
}

Rgn::CRegion RegionOfRect(const CRect& rect)
{
    Rgn::CRegion region;
    region.SetRect(rect);
    return region;
}

void KeepBandRects(std::vector<CRect>&) {}

} // namespace

CImageRegion::CImageRegion(IRegion* other)
{
    NOBJ_ASSERT(other != nullptr);
    CArray<CRect> rects;
    other->GetRects(rects);
    m_region.SetRects(ToVector(rects));
}

CImageRegion::CImageRegion(const Rgn::CRegion& region) : m_region(region) {}

CImageRegion::CImageRegion(const CRect& rect)
{
    m_region.SetRect(rect);
}

CImageRegion::~CImageRegion()
{
    SendSourceDestroyed();
}

template <class F>
void CImageRegion::change(F&& f)
{
    // A sink may drop the last reference while it is told.
    const CPtr<NObj::IObject> keepAlive(RefCount() > 0 ? static_cast<NObj::IObject*>(this) : nullptr);
    SendGenericBeforeChangeNotify();
    f();
    m_rowEnd = m_rowTop;
    SendGenericAfterChangeNotify();
}

const Rgn::CRegion& CImageRegion::GeometryOf(IRegion* region)
{
    auto* own = dynamic_cast<CImageRegion*>(region);
    if (!NOBJ_ASSERT(own != nullptr))
        NObj::AbortProgram(); // not reached: the assertion throws
    return own->m_region;
}

void CImageRegion::Serialize(NObj::CArchive& archive)
{
    if (archive.IsStoring()) {
        m_region.Serialize(archive);
        return;
    }
    // Read aside first: a damaged archive leaves the region as it was.
    change([&] {
        Rgn::CRegion loaded;
        loaded.Serialize(archive);
        m_region = loaded;
    });
}

void CImageRegion::SetRects(const CArray<CRect>& rects)
{
    change([&] { m_region.SetRects(ToVector(rects)); });
}

void CImageRegion::SetRect(const CRect& rect)
{
    change([&] { m_region.SetRect(rect); });
}

CPtr<IRegion> CImageRegion::Clone() const
{
    return CPtr<IRegion>(new CImageRegion(m_region));
}

void CImageRegion::GetRects(CArray<CRect>& out) const
{
    std::vector<CRect> rects;
    m_region.GetRects(rects);
    AssignTo(out, rects);
}

void CImageRegion::GetLinkedBandRects(CArray<CRect>& out) const
{
    std::vector<CRect> rects;
    m_region.GetConnectedBandRects(rects);
    AssignTo(out, rects);
}

bool CImageRegion::IsLinkedChain() const
{
    std::vector<CRect> rects;
    m_region.GetRects(rects);
    return Rgn::CRegion::AreBandRectsChained(rects);
}

void CImageRegion::replaceByBandRects(void (*adjust)(std::vector<CRect>&))
{
    change([&] {
        std::vector<CRect> rects;
        m_region.GetBandRects(rects);
        adjust(rects);
        m_region.SetRects(rects);
    });
}

void CImageRegion::ReplaceByBandRects()
{
    replaceByBandRects(&KeepBandRects);
}

void CImageRegion::ReplaceByFilledBandRects()
{
    replaceByBandRects(&Rgn::CRegion::BridgeBandGaps);
}

void CImageRegion::ReplaceByJoinedBandRects()
{
    replaceByBandRects(&Rgn::CRegion::BridgeBandSides);
}

void CImageRegion::combine(const Rgn::CRegion& other, Rgn::TBandOperation operation)
{
    change([&] { m_region.Combine(other, operation); });
}

void CImageRegion::IntersectRect(const CRect& rect)
{
    combine(RegionOfRect(rect), Rgn::boIntersection);
}

void CImageRegion::Intersect(IRegion* other)
{
    combine(GeometryOf(other), Rgn::boIntersection);
}

void CImageRegion::AddRect(const CRect& rect)
{
    change([&] { m_region.AddRect(rect); });
}

void CImageRegion::Unite(IRegion* other)
{
    combine(GeometryOf(other), Rgn::boUnion);
}

void CImageRegion::XorRect(const CRect& rect)
{
    combine(RegionOfRect(rect), Rgn::boXor);
}

void CImageRegion::Xor(IRegion* other)
{
    combine(GeometryOf(other), Rgn::boXor);
}

void CImageRegion::SubtractRect(const CRect& rect)
{
    combine(RegionOfRect(rect), Rgn::boDifference);
}

void CImageRegion::Subtract(IRegion* other)
{
    combine(GeometryOf(other), Rgn::boDifference);
}

void CImageRegion::DoubleSize()
{
    change([&] { m_region.Double(); });
}

void CImageRegion::HalveSize()
{
    change([&] { m_region.Scale(1, 2, 1, 2); });
}

void CImageRegion::HalveUnite()
{
    change([&] { m_region.HalveVertically(Rgn::boUnion, Rgn::shOuter); });
}

void CImageRegion::HalveIntersect()
{
    change([&] { m_region.HalveVertically(Rgn::boIntersection, Rgn::shInner); });
}

void CImageRegion::Scale(int xNumerator, int xDenominator, int yNumerator, int yDenominator)
{
    change([&] { m_region.Scale(xNumerator, xDenominator, yNumerator, yDenominator); });
}

void CImageRegion::Offset(int dx, int dy)
{
    change([&] { m_region.Offset(dx, dy); });
}

void CImageRegion::Inflate(int dx, int dy)
{
    change([&] { m_region.Inflate(dx, dy); });
}

void CImageRegion::InflateHorizontally(int n)
{
    change([&] { m_region.InflateX(n); });
}

void CImageRegion::InflateVertically(int n)
{
    change([&] { m_region.InflateY(n); });
}

bool CImageRegion::IsEmpty() const
{
    return m_region.IsEmpty();
}

bool CImageRegion::IsRect() const
{
    return m_region.IsRect();
}

CRect CImageRegion::GetBoundingRect() const
{
    return m_region.GetBoundingRect();
}

int CImageRegion::GetArea() const
{
    std::vector<CRect> rects;
    m_region.GetRects(rects);
    // A region read from a file may cover more pixels than an int counts:
    // one rectangle's sides are below 2^32, so its pixels are below 2^64.
    uint64_t area = 0;
    for (const CRect& r : rects)
        area = std::min<uint64_t>(area + uint64_t(r.right - int64_t(r.left)) * uint64_t(r.bottom - int64_t(r.top)),
                                  INT_MAX);
    return static_cast<int>(area);
}

bool CImageRegion::IntersectsRect(const CRect& rect) const
{
    return m_region.IntersectsRect(rect);
}

bool CImageRegion::Intersects(IRegion* other) const
{
    return m_region.IntersectsRegion(GeometryOf(other));
}

bool CImageRegion::Contains(IRegion* other) const
{
    return m_region.ContainsRegion(GeometryOf(other));
}

bool CImageRegion::ContainsRect(const CRect& rect) const
{
    return m_region.ContainsRect(rect);
}

bool CImageRegion::ContainsPoint(const NObj::CPoint& point) const
{
    return m_region.ContainsPoint(point.x, point.y);
}

const uint16_t* CImageRegion::GetRowRLE(int y)
{
    if (y >= m_rowTop && y < m_rowEnd)
        return m_row.data();
    int bandEnd = 0;
    const TRLEWord* line = m_region.GetRowRLE(y, &bandEnd);
    m_row.clear();
    for (;; ++line) {
        m_row.push_back(static_cast<uint16_t>(*line & 0xFFFF));
        m_row.push_back(static_cast<uint16_t>(*line >> 16));
        if (*line == kRLETerminator)
            break;
    }
    // The band that holds y: the last band starting at or above it.
    const auto& bands = m_region.Bands();
    const auto band = std::upper_bound(bands.begin(), bands.end(), y,
                                       [](int row, const Rgn::CRegion::CBand& b) { return row < b.y; });
    m_rowTop = band == bands.begin() ? y : std::prev(band)->y;
    m_rowEnd = bandEnd;
    return m_row.data();
}

void CImageRegion::Transpose()
{
    change([&] { m_region.Transpose(); });
}

void CImageRegion::GetConnectedComponents(CArray<CPtr<IRegion>>& out) const
{
    std::vector<Rgn::CRegion> components;
    m_region.GetConnectedComponents(components);
    for (const Rgn::CRegion& component : components)
        out.Add(CPtr<IRegion>(new CImageRegion(component)));
}
