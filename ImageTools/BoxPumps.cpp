/*
 * Rewrites the lines of an image inside or outside given regions, in two families of pumps. The
 * run-length family combines each line with the region's strokes through set operations; the byte
 * family copies a line and then lets ChangeLine alter spans of the copy. The constructors do the
 * work on whole regions, such as clipping, complementing, sorting and the output allowance, so
 * that a line needs only the region row for the current row number. That number advances with each
 * line and nothing else ties a line to its place, so lines must arrive in order.
 */
#include "BoxPumps.h"

#include "RLELineEnd.h"

#include "ERRORS.h"

#include <algorithm>
#include <climits>
#include <cstring>

using Rgn::CRegion;

namespace {

bool ValidWidth(int width)
{
    // The assertion's value is passed on, so a caller can make its set-up depend on it, as
    // CColorBoxesPump does with the line size.
    return NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);
}

CRegion ImageRect(int width, int height)
{
    CRegion r;
    r.SetRect(NObj::CRect(0, 0, width, height));
    return r;
}

// The region's part inside the image: strokes beyond the width would make
// lines that the width cannot hold.
CRegion WithinImage(const CRegion& region, int width, int height)
{
    CRegion r = ImageRect(width, height);
    r.Combine(region, Rgn::boIntersection);
    return r;
}

// The cut pumps take regions whose bounding rectangle is the image.
bool CoversImage(const CRegion& region, int width, int height)
{
    // Only the outer bounds are compared, so holes are allowed: in a 100 x 50 image the two
    // rectangles (0, 0, 10, 10) and (90, 40, 100, 50) pass together. The bounds are asked for only
    // once the region is known not to be empty.
    return NOBJ_ASSERT(!region.IsEmpty()) && NOBJ_ASSERT(region.GetBoundingRect() == NObj::CRect(0, 0, width, height));
}

template <class F>
void ForEachStroke(const TRLEWord* row, F f)
{
    // Rows carry no length, so the terminator alone ends the loop; a row without strokes begins
    // with it and f is not called.
    for (; *row != kRLETerminator; ++row)
        f(StrokeStart(*row), StrokeEnd(*row));
}

// A colour as the pixel a byte pump writes.
void ColourPixel(uint32_t colour, int bytesPerPixel, uint8_t* pixel)
{
    // One byte holds darkness, so white 0xFFFFFF becomes 0 and black 0 becomes 255. With three
    // bytes the lowest comes first: 0x112233 is written as 0x33, 0x22, 0x11.
    if (bytesPerPixel == 1) {
        pixel[0] = static_cast<uint8_t>(255 - (colour & 0xFF));
        return;
    }
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t>(colour >> (8 * i));
}

} // namespace

// ---- CRegionRows -----------------------------------------------------------

const TRLEWord* CRegionRows::Row(int y)
{
    // A row is fetched again only when y leaves the known part of the band. If row 0 sets
    // m_bandEnd to 40, rows 1 to 39 reuse its strokes and row 40 fetches anew. m_bandStart is the
    // row asked for, not the band's top, so a step back above it also fetches. Rewind works by
    // making every y lie past the end.
    if (y < m_bandStart || y >= m_bandEnd || !m_row) {
        m_row = m_region.GetRowRLE(y, &m_bandEnd);
        m_bandStart = y;
    }
    return m_row;
}

// ---- run-length pumps ------------------------------------------------------

CRLEBoxesPump::CRLEBoxesPump(int width, int height) : CRLELinePump(width), m_height(height)
{
    ValidWidth(width);
    NOBJ_ASSERT(height >= 1);
}

void CRLEBoxesPump::AllowFor(const CRegion& region)
{
    // Combining a line with one region stroke adds at most one stroke to it, hence one word for
    // each row of each rectangle: a rectangle 50 rows high adds 200 bytes. Calls add up, so a pump
    // with two regions calls this for both.
    std::vector<NObj::CRect> rects;
    region.GetRects(rects);
    for (const NObj::CRect& r : rects)
        m_allowance += 4LL * r.Height();
}

int CRLEBoxesPump::GetOutputLimit(int inputBytes) const
{
    // Every line holds at least its terminator and gives at most a longest line.
    const long long byLines = static_cast<long long>(inputBytes / 4) * RLELineBytes(width);
    // The smallest of three bounds holds. 400 input bytes can be at most 100 lines, which caps the
    // result however large the allowance is. The last bound keeps the value a whole number of
    // words within an int; the sums are made in 64 bits before the narrowing.
    return static_cast<int>(std::min({inputBytes + m_allowance, byLines, static_cast<long long>(INT_MAX / 4 * 4)}));
}

CRLECutBoxesPump::CRLECutBoxesPump(int width, int height, const CRegion& region)
    : CRLEBoxesPump(width, height), m_rows(region)
{
    CoversImage(region, width, height);
    AllowFor(region);
}

TRLEWord* CRLECutBoxesPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    for (int i = 0; i < count; ++i, ++m_row) {
        // The combining call returns only where the output goes on, so the input has to be stepped
        // over separately. Both must move by one line for each row, or later lines would meet the
        // wrong strokes.
        dst = IntersectRLELines(src, m_rows.Row(m_row), dst);
        src = AfterRLELine(src);
    }
    return dst;
}

CRLEInvertBoxesPump::CRLEInvertBoxesPump(int width, int height, const CRegion& region)
    : CRLEBoxesPump(width, height), m_rows(WithinImage(region, width, height))
{
    // Counted from the clipped region, since only its strokes are ever combined with a line.
    AllowFor(m_rows.Region());
}

TRLEWord* CRLEInvertBoxesPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    for (int i = 0; i < count; ++i, ++m_row) {
        // A pixel ends black when exactly one of line and region has it: black 10 to 20 with a
        // region stroke 15 to 30 gives 10 to 15 and 20 to 30.
        dst = XorRLELines(src, m_rows.Row(m_row), dst);
        src = AfterRLELine(src);
    }
    return dst;
}

namespace {

// The union of the regions painted in the colour.
CRegion UnionOf(const std::vector<CRegion>& regions, const NObj::CArray<uint32_t>& colours, uint32_t colour)
{
    CRegion u;
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (colours[static_cast<int>(i)] == colour)
            u.Combine(regions[i], Rgn::boUnion);
    return u;
}

bool ValidPaint(const std::vector<CRegion>& regions, const NObj::CArray<uint32_t>& colours)
{
    // The sizes come first because colours are matched to regions by index. Only two colours are
    // possible, as a run-length line knows just black and white.
    if (!NOBJ_ASSERT(static_cast<int>(regions.size()) == colours.Size()))
        return false;
    for (uint32_t c : colours)
        if (!NOBJ_ASSERT(c == 0 || c == 0xFFFFFF))
            return false;
    return true;
}

CRegion KeepRegion(const std::vector<CRegion>& regions, const NObj::CArray<uint32_t>& colours, int width,
                   int height)
{
    CRegion keep = ImageRect(width, height);
    // With invalid paint the whole image is kept, so no pixel is turned white.
    if (ValidPaint(regions, colours))
        keep.Combine(UnionOf(regions, colours, 0xFFFFFF), Rgn::boDifference);
    return keep;
}

} // namespace

CRLEPaintBoxesPump::CRLEPaintBoxesPump(int width, int height, const std::vector<CRegion>& regions,
                                       const NObj::CArray<uint32_t>& colours)
    : CRLEBoxesPump(width, height), m_keep(KeepRegion(regions, colours, width, height)),
      m_black(WithinImage(UnionOf(regions, colours, 0), width, height))
{
    AllowFor(m_keep.Region());
    AllowFor(m_black.Region());
    // Room for the longest line of this width, made once so that no line has to allocate.
    m_scratch.resize(RLELineBytes(width) / 4);
}

TRLEWord* CRLEPaintBoxesPump::TransformLines(const TRLEWord* src, TRLEWord* dst, int count)
{
    for (int i = 0; i < count; ++i, ++m_row) {
        // White is cut out before black is added, which is why black wins an overlap. A line black
        // from 0 to 100, with white 20 to 60 and black 50 to 70, becomes 0 to 20 and 60 to 100 in
        // the scratch line, then 0 to 20 and 50 to 100.
        IntersectRLELines(src, m_keep.Row(m_row), m_scratch.data());
        dst = UniteRLELines(m_scratch.data(), m_black.Row(m_row), dst);
        src = AfterRLELine(src);
    }
    return dst;
}

// ---- byte pumps ------------------------------------------------------------

CColorBoxesPump::CColorBoxesPump(int width, int height, int bytesPerPixel)
    : m_width(width), m_height(height), m_bytesPerPixel(bytesPerPixel), m_lineSize(0)
{
    if (ValidWidth(width) && NOBJ_ASSERT(height >= 1) && NOBJ_ASSERT(bytesPerPixel == 1 || bytesPerPixel == 3))
        m_lineSize = width * bytesPerPixel;
    inputSize[0] = outputSize[0] = std::max(m_lineSize, 1);
}

void CColorBoxesPump::Start()
{
    m_row = 0;
    BeginImage();
}

TPumpStepResult CColorBoxesPump::Step()
{
    const int available = GetInputSize(0);
    // The division rounds down to whole lines: with lines of 600 bytes, 1500 bytes of input and
    // room for 1300 give two lines. With none the step waits and consumes nothing, so a partial
    // line stays until the rest arrives.
    const int lines = std::min(available, GetAvailableOutputSpace(available)) / m_lineSize;
    if (lines == 0)
        return PSR_Wait;
    const uint8_t* in = GetInputBuffer(0);
    uint8_t* out = GetOutputBuffer(0);
    // Forward: in a chain the output lies at or below the input.
    for (int i = 0; i < lines; ++i, ++m_row) {
        uint8_t* line = out + static_cast<std::size_t>(i) * m_lineSize;
        // The ranges may overlap, so memcpy would not do. ChangeLine follows the copy because it
        // works on the output line.
        std::memmove(line, in + static_cast<std::size_t>(i) * m_lineSize, m_lineSize);
        ChangeLine(line, m_row);
    }
    ConsumeInput(0, lines * m_lineSize);
    CommitOutput(0, lines * m_lineSize);
    return PSR_Continue;
}

void CColorBoxesPump::FillSpan(uint8_t* line, int x1, int x2, const uint8_t* pixel) const
{
    // Rectangles may reach beyond the image, so the span is cut to the line: -5 to 8 fills 0 to 8.
    // A span wholly outside, such as 120 to 130 at width 100, becomes 120 to 100 and must return
    // here, because the three-byte loop below stops only on meeting its end exactly.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_width);
    if (x1 >= x2)
        return;
    if (m_bytesPerPixel == 1) {
        std::memset(line + x1, pixel[0], x2 - x1);
        return;
    }
    for (uint8_t* p = line + 3 * x1; p != line + 3 * x2; p += 3)
        std::memcpy(p, pixel, 3);
}

namespace {

CRegion FillRegion(const CRegion& region, int width, int height)
{
    // The complement of the region within the image, so that ChangeLine visits just the pixels to
    // overwrite; a row wholly inside the region has no strokes and is only copied.
    CRegion fill = ImageRect(width, height);
    fill.Combine(region, Rgn::boDifference);
    return fill;
}

} // namespace

CColorCutBoxesPump::CColorCutBoxesPump(int width, int height, int bytesPerPixel,
                                       const NObj::CArray<uint8_t>& fillPixel, const CRegion& region)
    : CColorBoxesPump(width, height, bytesPerPixel), m_fill(FillRegion(region, width, height))
{
    CoversImage(region, width, height);
    if (NOBJ_ASSERT(fillPixel.Size() == bytesPerPixel))
        std::copy(fillPixel.begin(), fillPixel.end(), m_pixel);
}

void CColorCutBoxesPump::ChangeLine(uint8_t* line, int y)
{
    ForEachStroke(m_fill.Row(y), [&](int x1, int x2) { FillSpan(line, x1, x2, m_pixel); });
}

CColorInvertBoxesPump::CColorInvertBoxesPump(int width, int height, int bytesPerPixel, const CRegion& region)
    : CColorBoxesPump(width, height, bytesPerPixel), m_rows(region)
{
}

void CColorInvertBoxesPump::ChangeLine(uint8_t* line, int y)
{
    ForEachStroke(m_rows.Row(y), [&](int x1, int x2) {
        // This region is not clipped beforehand, so the columns are clipped here. A span left
        // empty or reversed does nothing, since the loop compares with less-than.
        x1 = std::max(x1, 0);
        x2 = std::min(x2, m_width);
        for (uint8_t* p = line + x1 * m_bytesPerPixel; p < line + x2 * m_bytesPerPixel; ++p)
            *p = static_cast<uint8_t>(~*p);
    });
}

CColorPaintBoxesPump::CColorPaintBoxesPump(int width, int height, int bytesPerPixel,
                                           const std::vector<CRegion>& regions, const NObj::CArray<uint32_t>& colours)
    : CColorBoxesPump(width, height, bytesPerPixel)
{
    if (!NOBJ_ASSERT(static_cast<int>(regions.size()) == colours.Size()) || !NOBJ_ASSERT(!regions.empty()))
        return;
    std::vector<NObj::CRect> rects;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!NOBJ_ASSERT(!regions[i].IsEmpty()))
            return;
        rects.clear();
        regions[i].GetRects(rects);
        for (const NObj::CRect& r : rects) {
            CPaintedRect painted{r, {}};
            ColourPixel(colours[static_cast<int>(i)], m_bytesPerPixel, painted.pixel);
            m_rects.push_back(painted);
        }
    }
    // Stable: equal tops keep the order of the regions and of their rectangles.
    std::stable_sort(m_rects.begin(), m_rects.end(),
                     [](const CPaintedRect& a, const CPaintedRect& b) { return a.rect.top < b.rect.top; });
}

void CColorPaintBoxesPump::BeginImage()
{
    // m_rects is sorted by top, so one index moving forward finds every rectangle that begins. The
    // active list points into m_rects, which must therefore not change after the constructor.
    m_next = 0;
    m_active.clear();
}

void CColorPaintBoxesPump::ChangeLine(uint8_t* line, int y)
{
    // Rectangles that begin by this row join the active list after every
    // rectangle that ends no lower; those ended by now leave from its front.
    for (; m_next < m_rects.size() && m_rects[m_next].rect.top <= y; ++m_next) {
        // The place is after equal bottoms: with 30, 50, 50 in the list, a new 40 goes second and
        // a new 50 last. This order serves both the removal from the front and the painting order.
        const CPaintedRect* r = &m_rects[m_next];
        const auto at = std::upper_bound(m_active.begin(), m_active.end(), r->rect.bottom,
                                         [](int bottom, const CPaintedRect* a) { return bottom < a->rect.bottom; });
        m_active.insert(at, r);
    }
    // The bottom is exclusive: a rectangle from 10 to 20 is painted on rows 10 to 19 and leaves at
    // row 20. As the list is sorted by bottom, the first one still open marks the end of those to
    // drop.
    const auto ended = std::find_if(m_active.begin(), m_active.end(),
                                    [y](const CPaintedRect* a) { return a->rect.bottom > y; });
    m_active.erase(m_active.begin(), ended);
    // In the list's order, so a later rectangle paints over an earlier one.
    for (const CPaintedRect* r : m_active)
        FillSpan(line, r->rect.left, r->rect.right, r->pixel);
}
