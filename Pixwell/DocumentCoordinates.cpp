// The four coordinate systems of a document (scan, intermediate, image,
// reduced), the conversions along their chain, and those between a part
// document and its parent.
//
// Points move by the shift of their own pixel centre (GetSkewShiftAt), while
// regions move by the shear's runs, whose steps fall half a pixel earlier: at
// an exact half the two differ by one pixel. Points serve the user's clicks,
// regions follow the pixels the deskew really moved, so both are kept.
#include "DocumentCoordinates.h"

#include "ImageDocument.h"
#include "ImageRegion.h"
#include "SkewGeometry.h"

#include "ERRORS.h"

#include <cstdint>

using NObj::CPoint;
using NObj::CRect;
using NObj::CSize;

namespace {

// The comparison relies on the four constants standing in chain order. Walk relies on it too,
// moving to a neighbour by adding or subtracting one.
bool ValidSystem(int system) { return system >= DC_Scan && system <= DC_Reduced; }

// Edges may coincide, so a rectangle equal to the bounds counts as inside.
bool Inside(const CRect& r, const CRect& bounds)
{
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

CRect Clip(const CRect& r, const CRect& bounds)
{
    CRect clipped;
    clipped.IntersectRect(r, bounds);
    return clipped;
}

// A missing reduced image has already been reported: 0 rather than a crash.
int Scaled(int value, int numerator, int denominator)
{
    // The product is formed in 64 bits: 50000 * 60000 is 3,000,000,000, beyond a 32-bit int. The
    // division drops the fraction, so a trip through the reduced image loses detail: with widths
    // 1000 and 250, x = 203 becomes 50 and returns as 200.
    return denominator == 0 ? 0 : static_cast<int>(int64_t(value) * numerator / denominator);
}

// The sizes the steps of the chain use.
struct CChain {
    // The default fraction 0/1 means no skew and keeps the denominator from being zero.
    int num = 0;
    int den = 1;
    int scanWidth = 0;
    int intermediateWidth = 0;
    int intermediateHeight = 0;
    int width = 0;
    int height = 0;
    int reducedWidth = 0;
    int reducedHeight = 0;

    // Of the vertical pass over n columns at column x.
    int columnShift(int n, int x) const
    {
        // For a positive skew the shift is counted from the far end, as the extent less the shift
        // at x, so n matters only then. An extent of 5 and a shift of 2 at x give 3.
        return num <= 0 ? GetSkewShiftAt(num, den, x) : GetVerticalSkewExtent(num, den, n) - GetSkewShiftAt(num, den, x);
    }
    // Of the horizontal pass over n lines at line y.
    int lineShift(int n, int y) const
    {
        // The sign test is the reverse of the one in columnShift: here it is the zero or negative
        // skew that is counted from the far end.
        return num <= 0 ? GetHorizontalSkewExtent(num, den, n) - GetSkewShiftAt(num, den, y)
                        : GetSkewShiftAt(num, den, y);
    }

    // Moves a point between neighbouring systems; other pairs match no case and leave it alone.
    // The vertical pass changes y and reads x, the horizontal one changes x and reads y. The
    // coordinate that selects the shift thus survives the pass, and the way back can look up the
    // same shift and subtract it.
    void step(int from, int to, CPoint& p) const
    {
        switch (from * 4 + to) {
        case DC_Scan * 4 + DC_Intermediate:
            p.y += columnShift(scanWidth, p.x);
            break;
        case DC_Intermediate * 4 + DC_Scan:
            p.y -= columnShift(intermediateWidth, p.x);
            break;
        case DC_Intermediate * 4 + DC_Image:
            p.x += lineShift(intermediateHeight, p.y);
            break;
        case DC_Image * 4 + DC_Intermediate:
            p.x -= lineShift(height, p.y);
            break;
        case DC_Image * 4 + DC_Reduced:
            p = CPoint(Scaled(p.x, reducedWidth, width), Scaled(p.y, reducedHeight, height));
            break;
        case DC_Reduced * 4 + DC_Image:
            p = CPoint(Scaled(p.x, width, reducedWidth), Scaled(p.y, height, reducedHeight));
            break;
        }
    }

    // Moves the four corners and takes the box around them. For (10, 20, 30, 40) going from
    // intermediate to image, with line shifts of 1 at y = 20 and 3 at y = 40, the left corners
    // land on 11 and 13 and the right ones on 31 and 33, giving (11, 20, 33, 40). The box can grow
    // with a step, so a round trip need not return the original.
    void step(int from, int to, CRect& r) const
    {
        CPoint lt(r.left, r.top), rt(r.right, r.top), lb(r.left, r.bottom), rb(r.right, r.bottom);
        for (CPoint* p : {&lt, &rt, &lb, &rb})
            step(from, to, *p);
        r = CRect(std::min(lt.x, lb.x), std::min(lt.y, rt.y), std::max(rt.x, rb.x), std::max(lb.y, rb.y));
    }

    // Unlike a rectangle, a region is not boxed after a skew step: its rows or columns move by
    // their own shifts, so its outline takes on the steps of the shear.
    void step(int from, int to, Rgn::CRegion& region) const
    {
        switch (from * 4 + to) {
        case DC_Scan * 4 + DC_Intermediate:
            shiftColumns(region, scanWidth, 1);
            break;
        case DC_Intermediate * 4 + DC_Scan:
            shiftColumns(region, intermediateWidth, -1);
            break;
        case DC_Intermediate * 4 + DC_Image:
            shiftLines(region, intermediateHeight, 1);
            break;
        case DC_Image * 4 + DC_Intermediate:
            shiftLines(region, height, -1);
            break;
        case DC_Image * 4 + DC_Reduced:
            region.Scale(reducedWidth, width, reducedHeight, height);
            break;
        case DC_Reduced * 4 + DC_Image:
            region.Scale(width, reducedWidth, height, reducedHeight);
            break;
        }
    }

    static std::vector<int> Signed(const NObj::CArray<int>& shifts, int sign)
    {
        std::vector<int> values(static_cast<std::size_t>(shifts.Size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = sign * shifts[int(i)];
        return values;
    }

    // ShiftRows moves rows sideways, while this pass moves columns up or down. Transposing turns
    // columns into rows for the shift, and the second transposition restores the orientation. A
    // count of zero means that nothing moves, and the region stays untouched.
    void shiftColumns(Rgn::CRegion& region, int n, int sign) const
    {
        NObj::CArray<int> shifts;
        if (FillVerticalSkewShifts(num, den, n, shifts) == 0)
            return;
        region.Transpose();
        region.ShiftRows(Signed(shifts, sign), 0);
        region.Transpose();
    }

    void shiftLines(Rgn::CRegion& region, int n, int sign) const
    {
        NObj::CArray<int> shifts;
        if (FillHorizontalSkewShifts(num, den, n, shifts) == 0)
            return;
        region.ShiftRows(Signed(shifts, sign), 0);
    }
};

// The steps from one system to the next, one at a time.
template <class F>
void Walk(int from, int to, F&& step)
{
    // Scan to reduced takes three steps through intermediate and image; equal systems take none.
    // Both ends have to be valid, or the loop would visit systems that do not exist.
    while (from != to) {
        const int next = from < to ? from + 1 : from - 1;
        step(from, next);
        from = next;
    }
}

CChain ChainOf(const CImageDocument& document, int from, int to)
{
    CChain c;
    c.num = document.GetParams().skew.num;
    c.den = document.GetParams().skew.den;
    c.scanWidth = document.GetScanRect().Width();
    c.intermediateWidth = document.GetIntermediateRect().Width();
    c.intermediateHeight = document.GetIntermediateRect().Height();
    const NObj::CPtr<CImage> working = document.GetWorkingImage();
    if (NOBJ_ASSERT(working != nullptr)) {
        c.width = working->GetWidth();
        c.height = working->GetHeight();
    }
    // The reduced system is the end of the chain, so a walk touches it only when it starts or
    // finishes there. Other conversions therefore work for a document without a reduced image.
    if (from == DC_Reduced || to == DC_Reduced) {
        const NObj::CPtr<IImage> reduced = document.GetReducedImage();
        if (NOBJ_ASSERT(reduced != nullptr)) {
            c.reducedWidth = reduced->GetWidth();
            c.reducedHeight = reduced->GetHeight();
        }
    }
    return c;
}

// A region for the caller, made under the caller's manager.
NObj::CPtr<IRegion> RegionForCaller(const Rgn::CRegion& geometry)
{
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    return NObj::CPtr<IRegion>(new CImageRegion(geometry));
}

// Appends to the caller's array, which grows under the caller's manager.
void AppendForCaller(const NObj::CArray<int>& values, NObj::CArray<int>& shifts)
{
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    for (int i = 0; i < values.Size(); ++i)
        shifts.Add(values[i]);
}

CRect Offset(CRect r, CPoint by)
{
    r.OffsetRect(by.x, by.y);
    return r;
}

} // namespace

// ------------------------------------------------------------ frame mapping

CPoint MapPointThrough(const CImageTransformation& t, CPoint p, CSize frame)
{
    const int w = frame.cx, h = frame.cy;
    int frameWidth = w;
    // The formulas have no "minus one": coordinates are taken as edges between pixels, in
    // agreement with MapRectThrough. In a 100 x 60 frame a right turn takes (10, 20) to (60 - 20,
    // 10) = (40, 10).
    switch (t.Rotation) {
    case irNone:
        break;
    case irRight:
        p = CPoint(h - p.y, p.x);
        frameWidth = h;
        break;
    case irLeft:
        p = CPoint(p.y, w - p.x);
        frameWidth = h;
        break;
    case irUpsideDown:
        p = CPoint(w - p.x, h - p.y);
        break;
    default:
        NOBJ_ASSERT(!"rotation of a transformation");
    }
    // The mirror works in the rotated frame, whose width is the old height after a quarter turn.
    // In the example above x = 40 becomes 60 - 40 = 20.
    if (t.IsMirrored)
        p.x = frameWidth - p.x;
    return p;
}

// Maps the edges and keeps left below right. In a 100 x 60 frame a right turn takes (10, 20, 30,
// 50) to (10, 10, 40, 30): the old bottom gives the new left edge, and the old height of 30 is now
// the width. A mirror then yields (20, 10, 50, 30).
CRect MapRectThrough(const CImageTransformation& t, const CRect& r, CSize frame)
{
    const int w = frame.cx, h = frame.cy;
    int frameWidth = w;
    CRect m = r;
    switch (t.Rotation) {
    case irNone:
        break;
    case irRight:
        m = CRect(h - r.bottom, r.left, h - r.top, r.right);
        frameWidth = h;
        break;
    case irLeft:
        m = CRect(r.top, w - r.right, r.bottom, w - r.left);
        frameWidth = h;
        break;
    case irUpsideDown:
        m = CRect(w - r.right, h - r.bottom, w - r.left, h - r.top);
        break;
    default:
        NOBJ_ASSERT(!"rotation of a transformation");
    }
    if (t.IsMirrored)
        m = CRect(frameWidth - m.right, m.top, frameWidth - m.left, m.bottom);
    return m;
}

Rgn::CRegion MapRegionThrough(const CImageTransformation& t, const Rgn::CRegion& region, CSize frame)
{
    std::vector<CRect> rects;
    region.GetRects(rects);
    // Quarter turns and mirrors take rectangles to rectangles, so nothing is boxed or lost here.
    for (CRect& r : rects)
        r = MapRectThrough(t, r, frame);
    Rgn::CRegion mapped;
    mapped.SetRects(rects);
    return mapped;
}

// ------------------------------------------------------------ the chain

CRect CImageDocument::systemBounds(int system) const
{
    // An image that is not there gives an empty rectangle, so nothing but an empty area fits into
    // its system.
    switch (system) {
    case DC_Scan:
        return m_scanRect;
    case DC_Intermediate:
        return m_intermediateRect;
    case DC_Image:
        return m_images[0] ? CRect(0, 0, m_images[0]->GetWidth(), m_images[0]->GetHeight()) : CRect();
    default:
        return m_images[2] ? CRect(0, 0, m_images[2]->GetWidth(), m_images[2]->GetHeight()) : CRect();
    }
}

// With check the rectangle has to lie within its starting system and is clipped after each step,
// so it can end up empty. Without check it may start and end outside the bounds.
void CImageDocument::convertRect(int from, int to, CRect& rect, bool check) const
{
    if (!NOBJ_ASSERT(ValidSystem(from) && ValidSystem(to)) || !NOBJ_ASSERT(!rect.IsRectEmpty()))
        return;
    const CChain chain = ChainOf(*this, from, to);
    if (check && !NOBJ_ASSERT(Inside(rect, systemBounds(from))))
        return;
    Walk(from, to, [&](int a, int b) {
        // Once the rectangle has been clipped away, the remaining steps have nothing to move.
        if (rect.IsRectEmpty())
            return;
        chain.step(a, b, rect);
        if (check)
            rect = Clip(rect, systemBounds(b));
    });
}

// Works on its own copy and always clips, step by step. An empty region, or one reaching outside
// its starting system, comes back unconverted.
Rgn::CRegion CImageDocument::convertRegion(int from, int to, Rgn::CRegion region) const
{
    if (!NOBJ_ASSERT(ValidSystem(from) && ValidSystem(to)) || region.IsEmpty())
        return region;
    const CChain chain = ChainOf(*this, from, to);
    if (!NOBJ_ASSERT(Inside(region.GetBoundingRect(), systemBounds(from))))
        return region;
    Walk(from, to, [&](int a, int b) {
        chain.step(a, b, region);
        Rgn::CRegion bounds;
        bounds.SetRect(systemBounds(b));
        region.Combine(bounds, Rgn::boIntersection);
    });
    return region;
}

void CImageDocument::ConvertRegion(int from, int to, NObj::CPtr<IRegion>& region)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(region != nullptr) || !NOBJ_ASSERT(ValidSystem(from) && ValidSystem(to)) || region->IsEmpty())
        return;
    // The caller's pointer is set to a new region; the object it referred to is not edited, so
    // other holders of it see no change.
    region = RegionForCaller(convertRegion(from, to, CImageRegion::GeometryOf(region)));
}

void CImageDocument::ConvertRect(int from, int to, CRect& rect)
{
    CImageHeapSwitcher scope;
    // An empty rectangle is ordinary input here and returns quietly, whereas convertRect reports
    // it.
    if (!NOBJ_ASSERT(ValidSystem(from) && ValidSystem(to)) || rect.IsRectEmpty())
        return;
    convertRect(from, to, rect, true);
}

// Points are neither checked against the bounds nor clipped, so one outside the page is carried
// through to a place outside it.
void CImageDocument::ConvertPoint(int from, int to, CPoint& point)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(ValidSystem(from) && ValidSystem(to)))
        return;
    const CChain chain = ChainOf(*this, from, to);
    Walk(from, to, [&](int a, int b) { chain.step(a, b, point); });
}

// Boxes the rectangle on the scan and brings that box back as a region. The result has the stepped
// edges of the deskew and leaves out the corners of the image that no scanned pixel reached. It
// can also reach beyond rect, because the box on the scan may be larger.
Rgn::CRegion CImageDocument::ScannedPartOfImage(const CRect& rect) const
{
    CImageHeapSwitcher scope;
    CRect scan = rect;
    convertRect(DC_Image, DC_Scan, scan, true);
    Rgn::CRegion region;
    region.SetRect(scan);
    return convertRegion(DC_Scan, DC_Image, region);
}

bool CImageDocument::GetVerticalSkewShifts(NObj::CArray<int>& shifts)
{
    CImageHeapSwitcher scope;
    NObj::CArray<int> values;
    const bool shifted = FillVerticalSkewShifts(m_params.skew.num, m_params.skew.den, m_scanRect.Width(), values) != 0;
    AppendForCaller(values, shifts);
    return shifted;
}

bool CImageDocument::GetHorizontalSkewShifts(NObj::CArray<int>& shifts)
{
    CImageHeapSwitcher scope;
    NObj::CArray<int> values;
    // This pass runs over the outcome of the vertical one, so its line count is the intermediate
    // height, where GetVerticalSkewShifts uses the scan width.
    const bool shifted =
        FillHorizontalSkewShifts(m_params.skew.num, m_params.skew.den, m_intermediateRect.Height(), values) != 0;
    AppendForCaller(values, shifts);
    return shifted;
}

// ------------------------------------------------------------ parent conversions

CImageDocument* CImageDocument::parent() const
{
    return NOBJ_ASSERT(m_parent != nullptr) ? m_parent.Get() : nullptr;
}

// The part's size before its transformation, as it lies in the parent. Applying the transformation
// forwards is enough for a size, since a quarter turn swaps the sides either way: a scan of 60 x
// 100 gives 100 x 60. This holds while the scan starts at (0, 0).
CRect CImageDocument::parentFrame() const
{
    const CRect frame = MapRectThrough(m_transformation, m_scanRect, m_scanRect.Size());
    NOBJ_ASSERT(m_scanRect.TopLeft() == CPoint(0, 0) && frame.TopLeft() == CPoint(0, 0));
    return frame;
}

void CImageDocument::ConvertPointToParent(int from, int to, CPoint& point)
{
    CImageHeapSwitcher scope;
    CImageDocument* up = parent();
    if (!up)
        return;
    ConvertPoint(from, DC_Scan, point);
    // m_transformation leads from the parent's orientation to this scan, so it is undone here, in
    // the frame of the scan. Only then does the offset of the part apply.
    point = MapPointThrough(m_transformation.Inverse(), point, m_scanRect.Size());
    point = CPoint(point.x + m_partRect.left, point.y + m_partRect.top);
    up->ConvertPoint(DC_Scan, to, point);
}

void CImageDocument::ConvertRectToParent(int from, int to, CRect& rect, bool clip)
{
    CImageHeapSwitcher scope;
    CImageDocument* up = parent();
    if (!up)
        return;
    if (rect.IsRectEmpty())
        return;
    convertRect(from, DC_Scan, rect, clip);
    // Clipped to the part's own rectangle even without clip, as the box may have grown on its way
    // to the scan. The parent's scan limits it only with clip.
    rect = Clip(Offset(MapRectThrough(m_transformation.Inverse(), rect, m_scanRect.Size()), m_partRect.TopLeft()),
                m_partRect);
    if (clip)
        rect = Clip(rect, up->m_scanRect);
    // A rectangle that has been clipped away is handed back empty, because convertRect does not
    // accept one.
    if (!rect.IsRectEmpty())
        up->convertRect(DC_Scan, to, rect, clip);
}

void CImageDocument::ConvertRegionToParent(int from, int to, NObj::CPtr<IRegion>& region)
{
    CImageHeapSwitcher scope;
    CImageDocument* up = parent();
    if (!up)
        return;
    if (!NOBJ_ASSERT(region != nullptr) || region->IsEmpty())
        return;
    Rgn::CRegion geometry = convertRegion(from, DC_Scan, CImageRegion::GeometryOf(region));
    geometry = MapRegionThrough(m_transformation.Inverse(), geometry, m_scanRect.Size());
    geometry.Offset(m_partRect.left, m_partRect.top);
    Rgn::CRegion bounds;
    // Regions have no clip flag, and convertRegion insists on a start inside its system. The cut
    // to both the part and the parent's scan therefore comes before the parent's conversion.
    bounds.SetRect(Clip(m_partRect, up->m_scanRect));
    geometry.Combine(bounds, Rgn::boIntersection);
    region = RegionForCaller(up->convertRegion(DC_Scan, to, geometry));
}

void CImageDocument::ConvertPointFromParent(int from, int to, CPoint& point)
{
    CImageHeapSwitcher scope;
    CImageDocument* up = parent();
    if (!up)
        return;
    const CRect frame = parentFrame();
    up->ConvertPoint(from, DC_Scan, point);
    // The steps of ConvertPointToParent in reverse: the offset comes off before the transformation
    // is applied, and the frame is the untransformed one.
    point = CPoint(point.x - m_partRect.left, point.y - m_partRect.top);
    point = MapPointThrough(m_transformation, point, frame.Size());
    ConvertPoint(DC_Scan, to, point);
}

void CImageDocument::ConvertRectFromParent(int from, int to, CRect& rect, bool clip)
{
    CImageHeapSwitcher scope;
    CImageDocument* up = parent();
    if (!up)
        return;
    if (rect.IsRectEmpty())
        return;
    const CRect frame = parentFrame();
    up->convertRect(from, DC_Scan, rect, clip);
    rect = Offset(rect, CPoint(-m_partRect.left, -m_partRect.top));
    // Clipped before the mapping, because frame is expressed in the untransformed orientation.
    if (clip)
        rect = Clip(rect, frame);
    if (!NOBJ_ASSERT(!rect.IsRectEmpty()))
        return;
    rect = MapRectThrough(m_transformation, rect, frame.Size());
    convertRect(DC_Scan, to, rect, clip);
}

void CImageDocument::ConvertRegionFromParent(int from, int to, NObj::CPtr<IRegion>& region)
{
    CImageHeapSwitcher scope;
    CImageDocument* up = parent();
    if (!up)
        return;
    if (!NOBJ_ASSERT(region != nullptr) || region->IsEmpty())
        return;
    const CRect frame = parentFrame();
    Rgn::CRegion geometry = up->convertRegion(from, DC_Scan, CImageRegion::GeometryOf(region));
    geometry.Offset(-m_partRect.left, -m_partRect.top);
    Rgn::CRegion bounds;
    bounds.SetRect(frame);
    // The region may cover parts of the parent beyond this document, so it is cut to the frame
    // while still in the parent's orientation. What remains lies inside the scan after the
    // mapping, as convertRegion requires.
    geometry.Combine(bounds, Rgn::boIntersection);
    geometry = MapRegionThrough(m_transformation, geometry, frame.Size());
    region = RegionForCaller(convertRegion(DC_Scan, to, geometry));
}
