// A modification as stages of an image's stream: the working copy cut to
// the area, points edits as paint on black-and-white streams and as grey on
// grey images, automatic dust levels measured once, and the stages in their
// order on a crafted page.

#include "DocumentTestSupport.h"

#include "ImageRegion.h"
#include "ModificationStages.h"

#include "BitmapTools.h"
#include "PumpBuilders.h"

using namespace DocumentTesting;
using NObj::CPtr;
using NObj::CRect;

namespace {

// Checks how a modification is turned into pipeline stages and what those stages do to a blank 40
// × 30 page. NormalizeModification makes a working copy cut to the area; points edits and
// automatic dust levels are then resolved on such copies, and the stages are appended between a
// source and a sink. The fixture's helper counts the added sections and can return the resulting
// lines. Most expectations are on the working copies, while the last two tests decode the stream
// into pixels.
CPtr<IRegion> Box(const CRect& rect)
{
    return CPtr<IRegion>(new CImageRegion(rect));
}

Rgn::CRegion Geometry(std::initializer_list<CRect> rects)
{
    // Builds the plain geometry that working copies hold, for comparison with their regions; Box
    // builds the IRegion objects that callers pass in.
    Rgn::CRegion r;
    r.SetRects(std::vector<CRect>(rects));
    return r;
}

// Records the bitmaps it is given and may draw black over one column.
class CDraw : public IBitmapModificationCallback {
public:
    void ModifyBitmap(const CRect*, CDibBitmap* bitmap) override
    {
        // One entry is made per call, so the list also tells how many bitmaps the picture was
        // handed over in.
        depths.push_back(bitmap->Header().biBitCount);
        // The height of a DIB may be negative to mark its row order, hence the absolute value. The
        // pixel's byte is column / 8 and its bit counts from the left: column 35 is byte 4, mask
        // 0x80 >> 3 = 0x10. This fits one-bit bitmaps only. A column of -1 draws nothing.
        if (column >= 0)
            for (int y = 0; y < std::abs(bitmap->Header().biHeight); ++y)
                bitmap->Bits()[static_cast<std::size_t>(y) * bitmap->Stride() + column / 8] |=
                    static_cast<uint8_t>(0x80 >> (column % 8));
    }
    std::vector<int> depths;
    int column = -1;
};

class ModificationStages : public CDocumentTest {
protected:
    void SetUp() override
    {
        CDocumentTest::SetUp();
        // The page is blank, so a pixel of 1 in a result has been put there by a stage.
        m_file = DiskPage("page.tif", CPicture{40, 30, 1, TBytes(40 * 30, 0)}, 1, IC_CCITTFax4, k300);
        m_document = DocumentOver(m_file, 0, 0, -1, UPath("page.tif"));
    }
    void TearDown() override
    {
        // The document is released before the file it was opened over, and both before the base
        // class cleans up.
        m_document = nullptr;
        m_file = nullptr;
        CDocumentTest::TearDown();
    }
    CImage& Image() { return *ImageOf(m_document->GetImage()); }

    // How many pump sections the stages add, and the stream of the whole
    // page in run-length lines.
    int Stages(IImageModification* modification, TBytes* output = nullptr)
    {
        CImageHeapSwitcher scope;
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        const CRect whole(0, 0, 40, 30);
        Image().AttachReadPump(whole, pipe);
        // Counted after the read pump is attached and again before the sink is, so the difference
        // is the modification's own sections.
        const int before = pipe->GetSectionCount();
        int width = 40, height = 30;
        Image().AppendDocumentModificationStages(whole, modification, *line, pipe, PF_RLE, width, height);
        const int added = pipe->GetSectionCount() - before;
        auto* sink = new PipeTesting::CSinkPump;
        pipe->Attach(sink);
        RunPipeLineToCompletion(*line);
        if (output) {
            // The result belongs to the caller and outlives the image heap's scope, so it is
            // copied with the caller's manager current.
            NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
            *output = sink->received;
        }
        return added;
    }

    CPtr<CFileObject> m_file;
    CPtr<CImageDocument> m_document;
};

} // namespace

TEST_F(ModificationStages, ANullModificationIsTheWholeImageAndAttachesNothing)
{
    const CPtr<CImageModification> copy = NormalizeModification(Image(), nullptr);
    EXPECT_EQ(copy->Area().GetBoundingRect(), CRect(0, 0, 40, 30));
    EXPECT_TRUE(copy->PaintList().empty() && copy->InvertRegion().IsEmpty());
    // An unmodified image must not pay for an extra stage.
    EXPECT_EQ(Stages(nullptr), 0);
}

TEST_F(ModificationStages, EditsAreCutToTheArea)
{
    CPtr<CImageModification> m(new CImageModification);
    m->SetRegion(Box(CRect(10, 10, 30, 30)));
    // This box misses the area from (10, 10) to (30, 30) entirely, so its entry disappears from
    // the copy instead of staying as an empty one. The next box keeps only its overlap, (25, 10)
    // to (30, 15).
    m->AddPaintRegion(Box(CRect(0, 0, 5, 5)), 0x112233);
    m->AddPaintRegion(Box(CRect(25, 5, 35, 15)), 0x445566);
    m->AddInvertRegion(Box(CRect(0, 0, 11, 11)));
    const CPtr<CImageModification> copy = NormalizeModification(Image(), m);
    ASSERT_EQ(copy->PaintList().size(), 1u);
    EXPECT_EQ(copy->PaintList()[0].region, Geometry({CRect(25, 10, 30, 15)}));
    EXPECT_EQ(copy->InvertRegion(), Geometry({CRect(10, 10, 11, 11)}));
    // The caller's modification is as it was.
    EXPECT_EQ(m->PaintList().size(), 2u);

    CPtr<CImageModification> disjoint(new CImageModification);
    disjoint->SetRegion(Box(CRect(10, 10, 30, 30)));
    // The new modification takes over the area of the first. Had it not, the invert region would
    // lie inside the whole page and would not come out empty.
    CPtr<CImageModification> withInvert(new CImageModification(disjoint.Get()));
    withInvert->AddInvertRegion(Box(CRect(0, 0, 5, 5)));
    EXPECT_TRUE(NormalizeModification(Image(), withInvert)->InvertRegion().IsEmpty());
    // Regions outside the page are the caller's fault.
    CPtr<CImageModification> outside(new CImageModification);
    // The box reaches from 35 to 45 on a page 40 wide. It overlaps the page, yet it is refused and
    // not cut, unlike edits that merely leave the area.
    outside->AddPaintRegion(Box(CRect(35, 0, 45, 5)), 0);
    EXPECT_TRUE(IsInternalError([&] { NormalizeModification(Image(), outside); }));
}

TEST_F(ModificationStages, PointsEditsBecomePaintOnBlackAndWhiteAndGreyOnGrey)
{
    CPtr<CImageModification> m(new CImageModification);
    m->AddTextPointsRegion(Box(CRect(0, 0, 5, 5)), 0x0000FF, 2);
    m->AddBackgroundPointsRegion(Box(CRect(5, 5, 9, 9)), 0x00FFFF, 1);
    CPtr<CImageModification> copy = NormalizeModification(Image(), m);
    // Grey images record the luminance.
    const std::vector<CPointEntry> grey = BuildChangePointList(1, *copy);
    ASSERT_EQ(grey.size(), 2u);
    EXPECT_EQ(grey[0].color, 0x4C4C4Cu);
    // Text points carry flag 1 and background points flag 0, with text listed first.
    EXPECT_EQ(grey[0].flag, 1);
    EXPECT_EQ(grey[0].radius, 2);
    EXPECT_EQ(grey[1].flag, 0);
    EXPECT_EQ(BuildChangePointList(2, *copy)[0].color, 0x0000FFu);
    EXPECT_EQ(BuildChangePointList(0, *copy)[0].color, 0u);

    // This empties both points lists, so the lists above have to be built before it. Text comes
    // before background in the paint list, and the dark red becomes black while the bright yellow
    // becomes white.
    ConvertChangePointsToPaint(0, *copy);
    EXPECT_TRUE(copy->TextPointsList().empty() && copy->BackgroundPointsList().empty());
    ASSERT_EQ(copy->PaintList().size(), 2u);
    EXPECT_EQ(copy->PaintList()[0].color, 0u);        // red: Y 76
    EXPECT_EQ(copy->PaintList()[1].color, 0xFFFFFFu); // yellow: Y 226
    EXPECT_EQ(ColorLuminance(0x0000FF), 76);
    EXPECT_EQ(ColorLuminance(0x00FFFF), 226);
}

TEST_F(ModificationStages, AutomaticDustLevelsAreMeasuredOnceOverTheUnion)
{
    CPtr<CImageModification> a(new CImageModification);
    a->AddDustRegion(Box(CRect(0, 0, 10, 10)), 3, 0);
    // Level -1 asks for an automatic level. The entry before it covers the same box with a fixed
    // level 3, which measuring must leave alone.
    a->AddDustRegion(Box(CRect(0, 0, 10, 10)), -1, 1);
    CPtr<CImageModification> b(new CImageModification);
    b->AddDustRegion(Box(CRect(20, 20, 30, 30)), -1, 1);
    const std::vector<CPtr<CImageModification>> copies = PrepareRequestModifications(Image(), {a, b});
    ResolveAutomaticDustLevels(Image(), copies);
    // The expected level is measured here over both automatic boxes together, and both copies must
    // receive that one value although their boxes lie apart.
    CPtr<IRegion> united(new CImageRegion(Geometry({CRect(0, 0, 10, 10), CRect(20, 20, 30, 30)})));
    const int measured = m_document->MeasureGarbage(united, true);
    ASSERT_EQ(copies[0]->DustList().size(), 2u);
    EXPECT_EQ(copies[0]->DustList()[0].level, 3);
    EXPECT_EQ(copies[0]->DustList()[1].level, measured);
    EXPECT_EQ(copies[1]->DustList()[0].level, measured);
    EXPECT_EQ(copies[1]->DustList()[0].flags, 1);
}

TEST_F(ModificationStages, AStreamShowsTheStagesInTheirOrder)
{
    // Paint black, then invert part of it back to white, then the caller
    // draws on a 1-bit bitmap that the run-length lines were converted to.
    CPtr<CImageModification> m(new CImageModification);
    m->AddPaintRegion(Box(CRect(0, 0, 20, 30)), 0x000000);
    m->AddInvertRegion(Box(CRect(10, 0, 30, 30)));
    CDraw draw;
    draw.column = 35;
    m->SetBitmapModificationCallback(&draw);
    TBytes lines;
    Stages(m, &lines);
    const CPicture out = Pixels(lines, 40, 30);
    // Paint blackens 0 to 19. Inverting 10 to 29 turns 10 to 19 white again and 20 to 29 black.
    // The callback adds 35. In the opposite order the paint would leave 0 to 29 black.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(*out.At(x, 12), (x < 10 || (x >= 20 && x < 30) || x == 35) ? 1 : 0) << x;
    // The page arrives in two bitmaps, both of one bit, so a callback cannot count on seeing the
    // whole page at once.
    EXPECT_EQ(draw.depths, (std::vector<int>{1, 1}));

    // Without drawing, the callback leaves the stream as it was.
    CPtr<CImageModification> quiet(new CImageModification);
    // The column stays at -1, so this object only looks. The lines are still converted to a bitmap
    // and back, and that must not alter a pixel.
    CDraw none;
    quiet->SetBitmapModificationCallback(&none);
    TBytes unchanged;
    Stages(quiet, &unchanged);
    EXPECT_EQ(Pixels(unchanged, 40, 30).bytes, TBytes(40 * 30, 0));
}

TEST_F(ModificationStages, DustIsFilteredAtTheSmallestGivenLevel)
{
    // An isolated point and a speck of four pixels.
    CPicture page{40, 30, 1, TBytes(40 * 30, 0)};
    page.bytes[5 * 40 + 5] = 1;
    for (int y = 20; y < 22; ++y)
        for (int x = 20; x < 22; ++x)
            page.bytes[static_cast<std::size_t>(y) * 40 + x] = 1;
    CPtr<CImageModification> m(new CImageModification);
    m->AddDustRegion(Box(CRect(0, 0, 40, 15)), 5, 0);
    m->AddDustRegion(Box(CRect(0, 15, 40, 30)), 3, 0);
    // The -1 is a request for measuring and not a given level, so the smallest given level is 3.
    m->AddDustRegion(Box(CRect(30, 0, 40, 30)), -1, 0);
    const CPtr<CImageModification> copy = NormalizeModification(Image(), m);
    // Declared outside the block because it outlives the pipeline and the image heap's scope.
    TBytes out;
    {
        CImageHeapSwitcher scope;
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        // The crafted page takes the place of the document's own pixels as the source; the
        // document's image is still passed to the stages.
        CPipe* pipe = AddPipe(*line)->Attach(new PipeTesting::CSourcePump(PreparedPageTesting::RunLengthLines(page)));
        int width = 40, height = 30;
        AppendModificationStages(Image(), CRect(0, 0, 40, 30), *copy, {}, *line, pipe, PF_RLE, width, height);
        auto* sink = new PipeTesting::CSinkPump;
        pipe->Attach(sink);
        RunPipeLineToCompletion(*line);
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        out = sink->received;
    }
    const CPicture filtered = Pixels(out, 40, 30);
    // The isolated point is below the level and is removed.
    EXPECT_EQ(*filtered.At(5, 5), 0);
    // Level 3, not 5: the speck of four stays.
    EXPECT_EQ(*filtered.At(20, 20), 1);
    EXPECT_EQ(*filtered.At(21, 21), 1);
}
