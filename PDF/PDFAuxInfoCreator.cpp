/*
 * Collects a page's pictures, fonts and strings, then turns them into an auxiliary info object in
 * pixels of the page image. The Add methods only store what they are given; Build maps it through
 * the matrix from PageMatrix, computes clipped boxes, and finds for each string the pictures drawn
 * after its start that may touch it. markCovered then sets the coverage flags from those pictures.
 * Build writes its results into the stored strings before it makes the info objects, and empties
 * the three lists at the end, so the next page starts from nothing.
 */
#include "PDFAuxInfoCreator.h"

#include "PDFMessages.h"

#include <algorithm>
#include <climits>

using NObj::CArray;
using NObj::CPoint;
using NObj::CPtr;
using NObj::CRect;

namespace {

CPoint Map(const CPDFMatrix& m, double x, double y)
{
    return CPoint(RoundHalfAwayFromZero(m.X(x, y)), RoundHalfAwayFromZero(m.Y(x, y)));
}

// Compares by top first, which the sweep in Build depends on. Equal boxes give false both ways, as
// std::stable_sort requires.
bool BoxBefore(const CRect& a, const CRect& b)
{
    if (a.top != b.top)
        return a.top < b.top;
    if (a.left != b.left)
        return a.left < b.left;
    if (a.bottom != b.bottom)
        return a.bottom < b.bottom;
    return a.right < b.right;
}

// Shared edges count as inside, so a box is inside itself.
bool Inside(const CRect& inner, const CRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const CRect& a, const CRect& b)
{
    CRect common;
    return common.IntersectRect(a, b);
}

} // namespace

// The placement maps the unit square to the page in PDF coordinates. The order is compared with
// that of the characters to tell what was drawn later.
void CPDFAuxInfoCreator::AddPicture(int width, int height, const CPDFMatrix& placement, int attributes, int order)
{
    auto* picture = new CPicture;
    picture->width = width;
    picture->height = height;
    picture->placement = placement;
    picture->attributes = attributes;
    picture->order = order;
    m_pictures.Add(picture);
}

void CPDFAuxInfoCreator::AddFont(int objectNumber, int kind, int encoding, int flags)
{
    m_fonts.Add(CPtr<IPDFFont>(new CPDFFontImpl(objectNumber, kind, encoding, flags)));
}

// The list itself is kept, not a copy: Build changes its info, box, order range and attributes.
void CPDFAuxInfoCreator::AddString(CPDFCharList* list)
{
    m_strings.Add(list);
}

// Moves the box's corner to the origin, turns the page, flips the y axis to point down and scales
// points to pixels, in that order. The rotation is a code, not a count of quarter turns: 1 is a
// quarter clockwise, 2 a quarter anticlockwise, 3 a half turn. For a 612 by 792 box at 144 dpi
// with rotation 1, the point (100, 700) turns to (700, 512), flips to (700, 100) and scales to
// (1400, 200).
CPDFMatrix CPDFAuxInfoCreator::PageMatrix(double x0, double y0, double x1, double y1, double resolution,
                                          int rotation)
{
    const double w = x1 - x0;
    const double h = y1 - y0;
    CPDFMatrix turn;
    // The flip needs the height after the turn, which is the old width for both quarter turns.
    double turnedHeight = h;
    switch (rotation) {
    case 0:
        break;
    case 1:
        turn = {0, -1, 1, 0, 0, w};
        turnedHeight = w;
        break;
    case 2:
        turn = {0, 1, -1, 0, h, 0};
        turnedHeight = w;
        break;
    case 3:
        turn = {-1, 0, 0, -1, w, h};
        break;
    default:
        PDF_STRUCTURE_ERROR();
    }
    const CPDFMatrix flip{1, 0, 0, -1, 0, turnedHeight};
    return CPDFMatrix::Translation(-x0, -y0)
        .Then(turn)
        .Then(flip)
        .Then(CPDFMatrix::Scale(resolution / 72, resolution / 72));
}

CPtr<IPDFAuxInfo> CPDFAuxInfoCreator::Build(double x0, double y0, double x1, double y1, double resolution,
                                            int rotation, int width, int height)
{
    const CPDFMatrix page = PageMatrix(x0, y0, x1, y1, resolution, rotation);
    const CRect pageRect(0, 0, width, height);

    CArray<IPDFPicture*> pictures;
    // Holds a reference to each item while the plain pointers beside it wait to be passed to the
    // result.
    CArray<CPtr<IPDFPicture>> keepPictures;
    for (CPicture* picture : m_pictures) {
        const CPDFMatrix placed = picture->placement.Then(page);
        // The corners of the unit square in the order top left, top right, bottom left, bottom
        // right.
        const CPoint corners[4] = {Map(placed, 0, 1), Map(placed, 1, 1), Map(placed, 0, 0), Map(placed, 1, 0)};
        CRect around(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
        for (const CPoint& corner : corners) {
            around.left = std::min(around.left, corner.x);
            around.top = std::min(around.top, corner.y);
            around.right = std::max(around.right, corner.x);
            around.bottom = std::max(around.bottom, corner.y);
        }
        // The coverage tests use this upright box around the corners, cut to the page, even for a
        // turned or sheared picture.
        picture->box.IntersectRect(around, pageRect);
        CPtr<IPDFPicture> item = new CPDFPictureImpl(picture->width, picture->height, picture->attributes,
                                                     corners[0], corners[1], corners[2], corners[3]);
        keepPictures.Add(item);
        pictures.Add(item);
    }

    for (CPDFCharList* string : m_strings) {
        CRect box;
        int first = INT_MAX;
        int last = INT_MIN;
        bool allInvisible = true;
        string->info.DeleteAll();
        for (const TPDFCharRecord& record : string->characters) {
            // The value is rounded first and the integer division then drops the rest: at 300 dpi
            // a height of 240 gives 1000 and a size of 50, a height of 250 gives 1042 and a size
            // of 52.
            const int size = RoundHalfAwayFromZero(resolution * record.height / 72) / 20;
            const CPoint p = Map(page, record.x, record.y);
            // An order of -1 means none is known and must not lower the minimum; if no character
            // has one, both ends of the range become -1.
            if (record.order != -1) {
                first = std::min(first, record.order);
                last = std::max(last, record.order);
            }
            const CRect charBox(p.x, p.y - size, p.x + size, p.y + size);
            CRect united;
            united.UnionRect(box, charBox);
            box = united;
            if (!(record.flags & kCharInvisible))
                allInvisible = false;
            CPDFAuxCharInfo info;
            info.unit = static_cast<uint16_t>(record.code & 0xFFFF);
            info.flags = record.flags;
            info.size = size;
            info.font = record.font;
            info.x = p.x;
            info.y = p.y;
            string->info.Add(info);
        }
        string->box.IntersectRect(box, pageRect);
        string->firstOrder = first == INT_MAX ? -1 : first;
        string->lastOrder = last == INT_MIN ? -1 : last;
        // A string without characters also ends up here, since nothing has cleared the flag.
        if (allInvisible)
            string->attributes |= kStringInvisible;
        string->computed = true;
    }

    // Both lists sorted once by box; the picture index only moves forward
    // and each string stops at the first picture below it.
    CArray<CPDFCharList*> strings;
    // The sorting is done on separate lists, so the result keeps the strings in the order they
    // were added.
    for (CPDFCharList* string : m_strings)
        strings.Add(string);
    CArray<const CPicture*> sorted;
    for (const CPicture* picture : m_pictures)
        sorted.Add(picture);
    std::stable_sort(strings.begin(), strings.end(),
                     [](const CPDFCharList* a, const CPDFCharList* b) { return BoxBefore(a->box, b->box); });
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CPicture* a, const CPicture* b) { return BoxBefore(a->box, b->box); });
    int j = 0;
    for (CPDFCharList* string : strings) {
        const CRect& r = string->box;
        // The strings come by rising top, so a picture that ends above this one ends above all
        // later ones and can be passed for good.
        while (j < sorted.Size() && r.top >= sorted[j]->box.bottom)
            ++j;
        CArray<const CPicture*> covering;
        for (int k = j; k < sorted.Size(); ++k) {
            CRect inflated = sorted[k]->box;
            inflated.InflateRect(1, 1);
            // The pictures are sorted by top as well, so once one starts below the string the rest
            // do too.
            if (inflated.top >= r.bottom)
                break;
            // The box grown by a pixel on each side only selects candidates; markCovered tests the
            // original boxes. The picture's order must be above the string's first order: with
            // characters from 3 to 8, a picture of order 5 counts and one of order 2 does not.
            if (!r.IsRectEmpty() && !inflated.IsRectEmpty() && inflated.left < r.right && r.left < inflated.right &&
                r.top < inflated.bottom && string->firstOrder < sorted[k]->order)
                covering.Add(sorted[k]);
        }
        markCovered(*string, covering);
    }

    CArray<IPDFStringInfo*> stringsInfo;
    CArray<CPtr<IPDFStringInfo>> keepStrings;
    // Must come after the sweep, because markCovered still changes the characters' flags and the
    // string's attributes.
    for (CPDFCharList* string : m_strings) {
        CPtr<IPDFStringInfo> item = new CPDFStringInfoImpl(string->info, string->attributes);
        keepStrings.Add(item);
        stringsInfo.Add(item);
    }
    CArray<IPDFFont*> fonts;
    for (const CPtr<IPDFFont>& font : m_fonts)
        fonts.Add(font);
    CPtr<IPDFAuxInfo> result = new CPDFAuxInfoImpl(pictures, fonts, stringsInfo, width, height);
    // The lists are emptied only now, since m_fonts holds the font objects while the result is
    // built from plain pointers.
    m_pictures.DeleteAll();
    m_fonts.DeleteAll();
    m_strings.DeleteAll();
    return result;
}

void CPDFAuxInfoCreator::markCovered(CPDFCharList& string, const CArray<const CPicture*>& covering) const
{
    // Coverage may be worked out once per string; a list that already carries either bit is an
    // error, even with no picture over it.
    PDF_REQUIRE(!(string.attributes & (kStringCoveredWhole | kStringCoveredPart)));
    if (covering.Size() == 0)
        return;
    CPtr<IRegion> region;
    // Several pictures can cover together what none covers alone. A string box from (10, 10) to
    // (50, 20) is inside neither (0, 0)-(30, 40) nor (30, 0)-(60, 40), but it is inside their
    // union, so the region is asked instead of each box.
    if (covering.Size() > 1) {
        const CPtr<NObj::IObject> object = NObj::DoCreateObject(u"Region");
        region = dynamic_cast<IRegion*>(object.Get());
        PDF_REQUIRE(region != nullptr);
        CArray<CRect> boxes;
        for (const CPicture* picture : covering)
            boxes.Add(picture->box);
        region->SetRects(boxes);
    }
    const CRect& single = covering[0]->box;
    // An empty rectangle counts as inside, so a character whose clipped box is empty is marked as
    // covered whole.
    auto inside = [&](const CRect& r) {
        return r.IsRectEmpty() || (region ? region->ContainsRect(r) : Inside(r, single));
    };
    auto overlaps = [&](const CRect& r) { return region ? region->IntersectsRect(r) : Overlap(r, single); };

    const CRect& r = string.box;
    if (inside(r))
        string.attributes |= kStringCoveredWhole;
    else if (overlaps(r))
        string.attributes |= kStringCoveredPart;
    for (CPDFAuxCharInfo& c : string.info) {
        CRect box;
        // The character's box is cut to the string's, which is already cut to the page, so a part
        // beyond the page edge does not stop it from counting as covered whole.
        box.IntersectRect(CRect(c.x, c.y - c.size, c.x + c.size, c.y + c.size), r);
        if (inside(box))
            c.flags |= kCharCoveredWhole;
        else if (overlaps(box))
            c.flags |= kCharCoveredPart;
    }
}
