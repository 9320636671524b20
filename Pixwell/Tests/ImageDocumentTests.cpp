// Image documents: prepared files opened with their records and properties,
// the state queries, the read-only rule, the notifications in their order,
// the coordinate bounds of a skewed page, and images that outlive their
// document.

#include "DocumentTestSupport.h"

#include "DebugOptions.h"
#include "DocumentCoordinates.h"

#include "ImageToolsMessages.h"
#include "PrivateTags.h"
#include "SystemImageCreator.h"

#include "Archive.h"
#include "BitmapTools.h"

#include <sys/stat.h>

#include <functional>
#include <random>

using namespace DocumentTesting;
using NObj::CPtr;
using NObj::CRect;
using NObj::CUnicodeString;
using NObj::rational;

namespace {


// A property that also listens.
class CListeningProperty : public NObj::IObject, public CListener {
public:
    using CListener::CListener;
};

class Documents : public CDocumentTest {
protected:
    // A colour page prepared with a thumbnail, its records and a property.
    CPtr<CFileObject> PreparedColourFile(const std::string& name, CSystemImageReport& report)
    {
        CSourceImageRecord record;
        record.fileType = 24;
        record.number = 4;
        CPtr<CPageProperties> properties(new CPageProperties);
        CPtr<CPageNote> note(new CPageNote);
        note->number = 61;
        properties->SetProperty(u"Note", note);
        CPtr<CFileObject> output = CreateDiskFileObject(UPath(name));
        report = PrepareColourPage(output, &record, properties);
        return output;
    }

    // A black-and-white page with the parameters' skew.
    CPtr<CImageDocument> SkewedPage(const std::string& name, int num, int den)
    {
        CPtr<CFileObject> file = DiskPage(name, Strokes(1000, 800, 3), 1, IC_CCITTFax4, k300);
        CNimboImageParams params;
        params.skew = CSkewFraction{num, den};
        WritePrivateTags(file, params, nullptr, nullptr);
        return DocumentOver(file, 0, 0, -1, UPath(name));
    }
};

} // namespace

TEST_F(Documents, APreparedColourFileOpensWithItsThreeImagesAndRecords)
{
    CSystemImageReport report;
    CPtr<CFileObject> file = PreparedColourFile("prepared.tif", report);
    int first = 0, second = 0, reduced = 0;
    FindMainPages(file, first, second, reduced);
    ASSERT_EQ(reduced, 2);
    CPtr<CImageDocument> document = DocumentOver(file, first, second, reduced, UPath("prepared.tif"));

    EXPECT_TRUE(document->IsBoundToFile());
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetCompressionMode(), 1);
    const CPtr<IImage> images[3] = {document->GetImage(), document->GetPrimaryImage(), document->GetReducedImage()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<CImageFile> page(OpenImagePage(file, i, 0, false));
        ASSERT_NE(images[i], nullptr);
        EXPECT_EQ(images[i]->GetWidth(), page->width);
        EXPECT_EQ(images[i]->GetHeight(), page->height);
        EXPECT_EQ(images[i]->GetColorClass(), GetImageColorClass(*page));
        EXPECT_EQ(ImageOf(images[i])->GetIndex(), i);
    }
    EXPECT_EQ(images[0]->GetResolution(), 300);
    EXPECT_EQ(images[1]->GetResolution(), 300);
    EXPECT_EQ(images[0]->GetColorClass(), 0);
    EXPECT_NE(images[1]->GetColorClass(), 0);
    EXPECT_EQ(images[1]->GetWidth(), images[0]->GetWidth());
    EXPECT_LT(images[2]->GetWidth(), images[0]->GetWidth());

    EXPECT_EQ(document->GetParams().operations, report.params.operations);
    EXPECT_EQ(document->GetParams().skew, report.params.skew);
    EXPECT_EQ(document->IsSkewReliable(), report.params.reliable == 1);
    ASSERT_NE(document->GetSourceImageInfo(), nullptr);
    EXPECT_EQ(document->GetSourceImageInfo()->GetSourceFileType(), 24);
    EXPECT_EQ(document->GetSourceImageInfo()->GetSourceNumber(), 4);
    const auto* note = dynamic_cast<const CPageNote*>(static_cast<const IPropertySet&>(*document).GetProperty(u"Note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->number, 61);
}

TEST_F(Documents, AOnePageFileWithoutParametersIsNotBound)
{
    CPtr<CFileObject> file = DiskPage("g4.tif", Strokes(64, 48, 1), 1, IC_CCITTFax4, k300);
    CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("g4.tif"));
    EXPECT_FALSE(document->IsBoundToFile());
    EXPECT_EQ(document->GetSourceImageInfo(), nullptr);
    EXPECT_EQ(document->GetPath(), UPath("g4.tif"));
    EXPECT_EQ(document->GetCompressionMode(), 1);
    EXPECT_EQ(document->GetReducedImage(), nullptr);
    // The primary image is another object over the same page.
    EXPECT_NE(document->GetImage(), document->GetPrimaryImage());
    EXPECT_TRUE(ImageOf(document->GetImage())->IsSameImage(ImageOf(document->GetPrimaryImage())));
}

TEST_F(Documents, ImagesOfAReleasedDocumentRefuseEverySlotAfterItsArgumentChecks)
{
    CPtr<CFileObject> file = DiskPage("gone.tif", Strokes(32, 16, 2), 1, IC_CCITTFax4, k300);
    CPtr<IImage> image = DocumentOver(file, 0, 0, -1, UPath("gone.tif"))->GetImage();
    ASSERT_NE(image, nullptr);
    NObj::CArray<CImageSaveRequest> saves;
    saves.Add(CImageSaveRequest{});
    NObj::CArray<CImageBitmapRequest> bitmapRequests;
    bitmapRequests.Add(CImageBitmapRequest{});
    NObj::CArray<CImageMemoryBitmapRequest> memoryRequests;
    memoryRequests.Add(CImageMemoryBitmapRequest{});
    NObj::CArray<CDibBitmap*> bitmaps;
    NObj::CArray<CPtr<IBitmapInMemory>> inMemory;
    struct CTransfer : ITransferCallback {
        void Transfer(const void*, int) override {}
    } transfer;
    CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    region->SetRect(CRect(0, 0, 4, 4));
    CPtr<IRegion> empty = NObj::CreateObject<IRegion>(u"Region");
    const std::pair<const char*, std::function<void()>> slots[] = {
        {"GetWidth", [&] { image->GetWidth(); }},
        {"GetHeight", [&] { image->GetHeight(); }},
        {"GetResolution", [&] { image->GetResolution(); }},
        {"GetColorClass", [&] { image->GetColorClass(); }},
        {"GetFileType", [&] { image->GetFileType(); }},
        {"Save", [&] { image->Save(saves); }},
        {"GetBitmapSize", [&] { image->GetBitmapSize(nullptr, 0); }},
        {"CreateBitmaps", [&] { image->CreateBitmaps(bitmapRequests, bitmaps); }},
        {"CreateBitmapsInMemory", [&] { image->CreateBitmapsInMemory(memoryRequests, inMemory); }},
        {"ReadRegion", [&] { image->ReadRegion(region, &transfer, 0, 0, 0xFFFFFF); }},
    };
    for (const auto& [name, call] : slots) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED, call));
    }
    // The slot's own checks come first.
    EXPECT_TRUE(IsInternalError([&] { image->CreateBitmaps(NObj::CArray<CImageBitmapRequest>(), bitmaps); }));
    EXPECT_TRUE(IsInternalError([&] { image->Save(NObj::CArray<CImageSaveRequest>()); }));
    EXPECT_TRUE(IsInternalError([&] { image->ReadRegion(nullptr, &transfer, 0, 0, 0); }));
    EXPECT_TRUE(IsInternalError([&] { image->ReadRegion(empty, &transfer, 0, 0, 0); }));
    EXPECT_EQ(NObj::Testing::Text(ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED.UnicodeStr()),
              u"Cannot access the method because the image document was deleted or modified.");
}

TEST_F(Documents, ListenersHearByPriorityThenThePropertiesThatListen)
{
    std::vector<std::string> calls;
    CPtr<CImageDocument> document = CreateImageDocument();
    CListener a(calls, "a"), b(calls, "b"), c(calls, "c"), d(calls, "d");
    document->Advise(&a, 1);
    document->Advise(&b, 5);
    document->Advise(&c, 1);
    document->Advise(&d, 5);
    CPtr<CListeningProperty> property(new CListeningProperty(calls, "property"));
    document->SetProperty(u"Listener", property);
    document->SetProperty(u"Plain", CPtr<CPageNote>(new CPageNote));

    document->SendBeforeTransform(2, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"b: before transform 23", "d: before transform 23",
                                               "a: before transform 23", "c: before transform 23",
                                               "property: before transform 23"}));
    EXPECT_EQ(a.manager, nullptr);
    calls.clear();
    const std::pair<void (CImageDocument::*)(), std::string> senders[] = {
        {&CImageDocument::SendBeforeResolutionChange, "before resolution"},
        {&CImageDocument::SendResolutionChanged, "resolution"},
        {&CImageDocument::SendBeforeModify, "before modify"},
        {&CImageDocument::SendModified, "modified"},
    };
    for (const auto& [send, what] : senders) {
        calls.clear();
        (document.Get()->*send)();
        EXPECT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls.back(), "property: " + what);
    }
    calls.clear();
    document->SendTransformed(1, 0);
    EXPECT_EQ(calls.front(), "b: transformed 10");
    EXPECT_EQ(b.seen, static_cast<IImageDocument*>(document.Get()));

    // A listener's error leaves the sender.
    calls.clear();
    d.fail = true;
    EXPECT_TRUE(IsCheck(ERR_IMG_INVALID_MEMORY_IMAGE, [&] { document->SendModified(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"b: modified", "d: modified"}));
    document->Unadvise(&a);
    document->Unadvise(&b);
    document->Unadvise(&c);
    document->Unadvise(&d);
}

TEST_F(Documents, PropertiesMarkTheDocumentModifiedOnlyWhenChanged)
{
    const std::pair<const char*, std::function<void(CImageDocument&)>> cases[] = {
        {"a value set", [](CImageDocument& d) { d.SetProperty(u"Note", CPtr<CPageNote>(new CPageNote)); }},
        {"an absent name removed", [](CImageDocument& d) { d.SetProperty(u"Absent", nullptr); }},
        {"a property handed out for change",
         [](CImageDocument& d) {
             d.CPropertySetImpl::SetProperty(u"Note", CPtr<CPageNote>(new CPageNote));
             d.GetProperty(u"Note");
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        CPtr<CImageDocument> document = CreateImageDocument();
        change(*document);
        EXPECT_TRUE(document->IsModified());
    }
    CPtr<CImageDocument> document = CreateImageDocument();
    document->CPropertySetImpl::SetProperty(u"Note", CPtr<CPageNote>(new CPageNote));
    EXPECT_NE(static_cast<const IPropertySet&>(*document).GetProperty(u"Note"), nullptr);
    EXPECT_EQ(document->GetProperty(u"note"), nullptr);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Documents, ANewDocumentIsUnboundWritableAndUntransformed)
{
    CPtr<CImageDocument> document = CreateImageDocument();
    EXPECT_FALSE(document->IsReadOnly());
    EXPECT_FALSE(document->IsBoundToFile());
    EXPECT_FALSE(document->IsModified());
    int flags = -1, rotation = -1;
    document->GetTransformation(&flags, &rotation);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(rotation, 0);
    EXPECT_TRUE(document->IsSkewReliable());
    EXPECT_EQ(document->GetSkew(), rational(0));
    EXPECT_EQ(document->GetParams().version, 700);
    EXPECT_EQ(document->GetParams().size, 88);
    EXPECT_TRUE(IsInternalError([&] { NObj::CMemoryFile f; NObj::CArchive a(&f, NObj::CArchive::store); document->Serialize(a); }));
}

TEST_F(Documents, IsReadOnlyFollowsTheFilesWritePermission)
{
    CPtr<CFileObject> file = DiskPage("mode.tif", Strokes(40, 20, 4), 1, IC_CCITTFax4, k300);
    CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("mode.tif"));
    std::vector<std::string> calls;
    CListener listener(calls, "listener");
    document->Advise(&listener, 0);
    EXPECT_FALSE(document->IsReadOnly());
    ASSERT_EQ(chmod(Path("mode.tif").c_str(), 0444), 0);
    EXPECT_TRUE(document->IsReadOnly());
    // Refused before anybody is told.
    EXPECT_TRUE(IsCheck(ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT, [&] { document->SetResolution(200); }));
    EXPECT_TRUE(IsCheck(ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT, [&] { document->Transform(1, 0); }));
    EXPECT_TRUE(calls.empty());
    // Arguments are checked first.
    EXPECT_TRUE(IsInternalError([&] { document->Transform(4, 0); }));
    ASSERT_EQ(chmod(Path("mode.tif").c_str(), 0644), 0);
    EXPECT_FALSE(document->IsReadOnly());
    document->Unadvise(&listener);
}

TEST_F(Documents, CoordinateBoundsFollowTheSkewOfThePage)
{
    struct {
        const char* name;
        int num, den;
        CRect intermediate, scan;
    } cases[] = {
        {"no skew", 0, 1, CRect(0, 0, 1000, 800), CRect(0, 0, 1000, 800)},
        {"7/2000", 7, 2000, CRect(0, 0, 997, 800), CRect(0, 0, 997, 797)},
        {"-199/2000", -199, 2000, CRect(0, 0, 920, 800), CRect(0, 0, 920, 709)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPtr<CImageDocument> document = SkewedPage("skew.tif", c.num, c.den);
        EXPECT_EQ(document->GetSkew(), rational(c.num, c.den));
        EXPECT_EQ(document->GetIntermediateRect(), c.intermediate);
        EXPECT_EQ(document->GetScanRect(), c.scan);
    }
}

TEST_F(Documents, PointsConvertAlongTheChainAndBack)
{
    struct {
        const char* name;
        int num, den;
        NObj::CPoint scan; // of the image point (500, 799)
    } cases[] = {
        {"no skew", 0, 1, {500, 799}},
        {"7/2000", 7, 2000, {497, 798}},
        {"-199/2000", -199, 2000, {500, 749}},
    };
    const NObj::CPoint points[] = {{0, 0}, {500, 799}, {999, 0}, {123, 456}, {999, 799}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPtr<CImageDocument> document = SkewedPage("skew.tif", c.num, c.den);
        NObj::CPoint p(500, 799);
        document->ConvertPoint(DC_Image, DC_Scan, p);
        EXPECT_EQ(p, c.scan);
        for (const NObj::CPoint& start : points) {
            for (const int via : {DC_Scan, DC_Intermediate}) {
                NObj::CPoint q = start;
                document->ConvertPoint(DC_Image, via, q);
                document->ConvertPoint(via, DC_Image, q);
                EXPECT_EQ(q, start) << start.x << "," << start.y << " via " << via;
            }
        }
        // No reduced image, and systems outside the chain.
        EXPECT_TRUE(IsInternalError([&] { document->ConvertPoint(DC_Image, DC_Reduced, p); }));
        EXPECT_TRUE(IsInternalError([&] { document->ConvertPoint(DC_Image, 4, p); }));
        EXPECT_TRUE(IsInternalError([&] { document->ConvertPoint(-1, DC_Scan, p); }));
    }
}

TEST_F(Documents, RectanglesAreCheckedAgainstTheirSourceAndClippedToTheTarget)
{
    CPtr<CImageDocument> document = SkewedPage("skew.tif", -199, 2000);
    for (const CRect& empty : {CRect(5, 5, 5, 10), CRect(10, 10, 2, 20), CRect(0, 0, 0, 0)}) {
        CRect r = empty;
        document->ConvertRect(DC_Image, DC_Scan, r);
        EXPECT_EQ(r, empty);
    }
    for (const CRect& outside : {CRect(0, 0, 1001, 10), CRect(-1, 0, 10, 10), CRect(0, 790, 10, 801)}) {
        CRect r = outside;
        EXPECT_TRUE(IsInternalError([&] { document->ConvertRect(DC_Image, DC_Scan, r); }));
    }
    // The whole image reaches beyond the deskewed scan on both axes.
    CRect whole(0, 0, 1000, 800);
    document->ConvertRect(DC_Image, DC_Scan, whole);
    EXPECT_EQ(whole, document->GetScanRect());
    // Lines 100 and 300 move left by 80 - 10 and 80 - 30: the left edge takes
    // the corner that moved most, the right edge the one that moved least.
    CRect box(100, 100, 400, 300);
    document->ConvertRect(DC_Image, DC_Intermediate, box);
    EXPECT_EQ(box, CRect(30, 100, 350, 300));
}

TEST_F(Documents, RegionsWellInsideThePageComeBackExactly)
{
    for (const auto& [num, den] : {std::pair{0, 1}, std::pair{7, 2000}, std::pair{-199, 2000}}) {
        SCOPED_TRACE(num);
        CPtr<CImageDocument> document = SkewedPage("skew.tif", num, den);
        CPtr<IRegion> original = NObj::CreateObject<IRegion>(u"Region");
        original->SetRect(CRect(100, 100, 400, 300));
        original->AddRect(CRect(500, 200, 700, 600));
        CPtr<IRegion> region = original;
        for (const int via : {DC_Intermediate, DC_Scan}) {
            document->ConvertRegion(DC_Image, via, region);
            EXPECT_NE(region.Get(), original.Get());
            EXPECT_EQ(region->GetArea(), original->GetArea());
            EXPECT_TRUE(region->GetBoundingRect().right <= document->GetScanRect().right);
            document->ConvertRegion(via, DC_Image, region);
            CPtr<IRegion> difference = region->Clone();
            difference->Xor(original);
            EXPECT_TRUE(difference->IsEmpty()) << via;
        }
        // The caller's region stays as it was.
        EXPECT_EQ(original->GetBoundingRect(), CRect(100, 100, 700, 600));
        CPtr<IRegion> empty = NObj::CreateObject<IRegion>(u"Region");
        CPtr<IRegion> same = empty;
        document->ConvertRegion(DC_Image, DC_Scan, same);
        EXPECT_EQ(same.Get(), empty.Get());
        CPtr<IRegion> outside = NObj::CreateObject<IRegion>(u"Region");
        outside->SetRect(CRect(990, 0, 1010, 10));
        EXPECT_TRUE(IsInternalError([&] { document->ConvertRegion(DC_Image, DC_Scan, outside); }));
        CPtr<IRegion> none;
        EXPECT_TRUE(IsInternalError([&] { document->ConvertRegion(DC_Image, DC_Scan, none); }));
    }
}

TEST_F(Documents, SkewShiftsAreAppendedUnderTheCallersManager)
{
    for (const auto& [num, den, shifted] : {std::tuple{0, 1, false}, std::tuple{7, 2000, true}}) {
        SCOPED_TRACE(num);
        CPtr<CImageDocument> document = SkewedPage("skew.tif", num, den);
        PixwellTesting::CCountingManager caller;
        {
            NObj::CMemoryManagerSwitcher asCaller(&caller);
            NObj::CArray<int> columns, lines;
            columns.Add(42);
            lines.Add(-3);
            EXPECT_EQ(document->GetVerticalSkewShifts(columns), shifted);
            EXPECT_EQ(document->GetHorizontalSkewShifts(lines), shifted);
            ASSERT_EQ(columns.Size(), 1 + document->GetScanRect().Width());
            ASSERT_EQ(lines.Size(), 1 + document->GetIntermediateRect().Height());
            EXPECT_EQ(columns[0], 42);
            EXPECT_EQ(lines[0], -3);
            // A positive skew moves the first column down the most and the
            // first line right the least.
            EXPECT_EQ(columns[1], shifted ? 3 : 0);
            EXPECT_EQ(columns[columns.Size() - 1], 0);
            EXPECT_EQ(lines[1], 0);
            EXPECT_EQ(lines[lines.Size() - 1], shifted ? 3 : 0);
        }
        if (!NOBJ_TEST_SANITIZED) {
            EXPECT_GT(caller.allocations, 0);
        }
    }
}

TEST_F(Documents, ADocumentWithoutParentRefusesEveryParentConversion)
{
    CPtr<CImageDocument> document = SkewedPage("skew.tif", 7, 2000);
    NObj::CPoint p(5, 5);
    CRect r(1, 1, 10, 10);
    CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    region->SetRect(r);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"point to", [&] { document->ConvertPointToParent(DC_Image, DC_Image, p); }},
        {"rect to", [&] { document->ConvertRectToParent(DC_Image, DC_Image, r, true); }},
        {"region to", [&] { document->ConvertRegionToParent(DC_Image, DC_Image, region); }},
        {"point from", [&] { document->ConvertPointFromParent(DC_Image, DC_Image, p); }},
        {"rect from", [&] { document->ConvertRectFromParent(DC_Image, DC_Image, r, false); }},
        {"region from", [&] { document->ConvertRegionFromParent(DC_Image, DC_Image, region); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(IsInternalError(call)) << name;
    EXPECT_EQ(p, NObj::CPoint(5, 5));
    EXPECT_EQ(r, CRect(1, 1, 10, 10));
}

TEST(FrameMapping, RotationComesFirstThenTheMirrorInTheTurnedFrame)
{
    // A 10 x 4 frame; the rectangle (1, 0, 3, 2) and the point (1, 0).
    struct {
        int rotation;
        bool mirrored;
        CRect rect;
        NObj::CPoint point;
    } cases[] = {
        {irNone, false, CRect(1, 0, 3, 2), {1, 0}},      {irRight, false, CRect(2, 1, 4, 3), {4, 1}},
        {irLeft, false, CRect(0, 7, 2, 9), {0, 9}},      {irUpsideDown, false, CRect(7, 2, 9, 4), {9, 4}},
        {irNone, true, CRect(7, 0, 9, 2), {9, 0}},       {irRight, true, CRect(0, 1, 2, 3), {0, 1}},
        {irLeft, true, CRect(2, 7, 4, 9), {4, 9}},       {irUpsideDown, true, CRect(1, 2, 3, 4), {1, 4}},
    };
    const NObj::CSize frame(10, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation * 2 + c.mirrored);
        const CImageTransformation t(c.rotation, c.mirrored, false);
        EXPECT_EQ(MapRectThrough(t, CRect(1, 0, 3, 2), frame), c.rect);
        EXPECT_EQ(MapPointThrough(t, NObj::CPoint(1, 0), frame), c.point);
        // The inverse in the turned frame brings the rectangle back.
        const bool turned = c.rotation == irRight || c.rotation == irLeft;
        EXPECT_EQ(MapRectThrough(t.Inverse(), c.rect, turned ? NObj::CSize(4, 10) : frame), CRect(1, 0, 3, 2));
        Rgn::CRegion region;
        region.SetRects({CRect(1, 0, 3, 2), CRect(5, 3, 6, 4)});
        const Rgn::CRegion mapped = MapRegionThrough(t, region, frame);
        EXPECT_TRUE(mapped.ContainsRect(c.rect));
    }
    EXPECT_TRUE(IsInternalError([&] { MapRectThrough(CImageTransformation(4, false, false), CRect(1, 0, 3, 2), frame); }));
}

TEST_F(Documents, UndoEventsGoToTheStackWhenThereIsOne)
{
    class CEvent : public IUndoEvent {
    public:
        void Apply() override {}
        bool Merge(IUndoEvent*, bool, IUndoEvent*&) override { return false; }
    };
    CPtr<CImageDocument> document = CreateImageDocument();
    document->AddUndoEvent(new CEvent);
    CPtr<CRecordingStack> stack(new CRecordingStack);
    document->SetUndoStack(stack);
    EXPECT_EQ(document->GetUndoStack(), stack.Get());
    document->AddUndoEvent(new CEvent);
    EXPECT_EQ(stack->events.Size(), 1);
    // The bases come without the main program's class names.
    EXPECT_FALSE(NObj::IsRegisteredClassName(u"UndoStack"));
}

TEST_F(Documents, LeaveNoBlockOnTheImageHeap)
{
    {
        CSystemImageReport report;
        CPtr<CFileObject> file = PreparedColourFile("heap.tif", report);
        CPtr<IImage> kept;
        {
            CPtr<CImageDocument> document = DocumentOver(file, 0, 1, 2, UPath("heap.tif"));
            kept = document->GetPrimaryImage();
            ReadRect(*ImageOf(kept), CRect(0, 0, 10, 10));
        }
        EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED, [&] { kept->GetHeight(); }));
    }
    EXPECT_FALSE(HasFileImageList());
    EXPECT_EQ(GetImageHeapUseCount(), 0);
    EXPECT_EQ(GetImageHeap().BlockCount(), 0);
}

// ------------------------------------------------------------ region services

namespace {

CPtr<IRegion> RegionOf(const CRect& rect)
{
    CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    region->SetRect(rect);
    return region;
}

NObj::CArray<CColorRegion> ColorRegions(std::initializer_list<std::pair<CRect, int>> regions)
{
    NObj::CArray<CColorRegion> out;
    for (const auto& [rect, flags] : regions)
        out.Add(CColorRegion{RegionOf(rect), flags});
    return out;
}

std::vector<TColor> Values(const NObj::CArray<TColor>& colors)
{
    return std::vector<TColor>(colors.begin(), colors.end());
}

bool Near(TColor color, int r, int g, int b, int tolerance)
{
    return std::abs(int(color & 0xFF) - r) <= tolerance && std::abs(int(color >> 8 & 0xFF) - g) <= tolerance &&
           std::abs(int(color >> 16 & 0xFF) - b) <= tolerance;
}

} // namespace

TEST_F(Documents, ColoursFollowTheFlagsWhenDetectionIsOffOrThePageIsBlackAndWhite)
{
    CSystemImageReport report;
    CPtr<CFileObject> colourFile = PreparedColourFile("colours.tif", report);
    CPtr<CFileObject> g4 = DiskPage("bw.tif", Strokes(64, 48, 1), 1, IC_CCITTFax4, k300);
    const NObj::CArray<CColorRegion> regions =
        ColorRegions({{CRect(0, 0, 10, 10), 0}, {CRect(5, 5, 30, 20), 1}, {CRect(20, 20, 40, 40), 0}});
    const std::vector<TColor> text = {0x000000, 0xFFFFFF, 0x000000}, background = {0xFFFFFF, 0x000000, 0xFFFFFF};
    struct {
        const char* name;
        CPtr<CImageDocument> document;
        bool switchOn;
    } cases[] = {
        {"the debug switch on", DocumentOver(colourFile, 0, 1, -1, UPath("colours.tif")), true},
        {"a black-and-white page", DocumentOver(g4, 0, 0, -1, UPath("bw.tif")), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DebugOptions::DontDetectTextBackgroundColors.Set(c.switchOn);
        NObj::CArray<TColor> texts, backgrounds;
        texts.Add(7);
        c.document->GetTextAndBackgroundColors(regions, texts, backgrounds);
        EXPECT_EQ(Values(texts), text);
        EXPECT_EQ(Values(backgrounds), background);
    }
    DebugOptions::DontDetectTextBackgroundColors.Set(false);
}

TEST_F(Documents, ColoursOfAYccPageAreRedGreenAndBlue)
{
    DebugOptions::DontDetectTextBackgroundColors.Set(false);
    CSystemImageReport report;
    CPtr<CFileObject> file = PreparedColourFile("ycc.tif", report);
    CPtr<CImageDocument> document = DocumentOver(file, 0, 1, -1, UPath("ycc.tif"));
    ASSERT_EQ(ImageOf(document->GetPrimaryImage())->GetPumpPixelFormat(), PF_YCC);
    // A background pixel that is white in the working image: no text there.
    const CPicture mask = Pixels(ReadRect(*document->GetWorkingImage(), CRect(0, 0, 120, 90)), 120, 90);
    const CPicture ink = Strokes(120, 90, 11);
    int x = 0, y = 0;
    for (int i = 0; i < 60 * 90 && (*mask.At(x, y) != 0 || *ink.At(x, y) != 0); ++i)
        x = i % 60, y = i / 60;
    const CRect lone(x, y, x + 1, y + 1);
    NObj::CArray<TColor> texts, backgrounds;
    document->GetTextAndBackgroundColors(ColorRegions({{CRect(0, 0, 60, 90), 0}, {lone, 0}, {CRect(60, 0, 120, 90), 0}}),
                                         texts, backgrounds);
    ASSERT_EQ(texts.Size(), 3);
    // Bins keep four bits of Y, Cb and Cr: near the painted colours.
    EXPECT_TRUE(Near(texts[0], 10, 10, 10, 40)) << std::hex << texts[0];
    EXPECT_TRUE(Near(backgrounds[0], 230, 40, 40, 40)) << std::hex << backgrounds[0];
    EXPECT_TRUE(Near(backgrounds[2], 230, 40, 220, 40)) << std::hex << backgrounds[2];
    EXPECT_EQ(texts[1], kNoDocumentColor);
    EXPECT_TRUE(Near(backgrounds[1], 230, 40, 40, 40)) << std::hex << backgrounds[1];

    const std::pair<TColor, TColor> conversions[] = {
        {0x0000FF, 0xFFFFFF}, // white: Y 255, no chroma
        {0x000000, 0x000000},
        // Green comes from red and blue before blue is clamped from -1.
        {0x7FD54C, 0x0000FD},
        {kNoDocumentColor, kNoDocumentColor},
    };
    for (const auto& [ycc, rgb] : conversions)
        EXPECT_EQ(YccToRgbColor(ycc), rgb) << std::hex << ycc;
}

TEST_F(Documents, GarbageIsMeasuredInsideTheWorkingImageOnly)
{
    CPicture clean{80, 60, 1, TBytes(80 * 60, 0)};
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 70; ++x)
            clean.bytes[static_cast<std::size_t>(y) * 80 + x] = 1;
    CPtr<CFileObject> file = DiskPage("clean.tif", clean, 1, IC_CCITTFax4, k300);
    CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("clean.tif"));
    EXPECT_EQ(document->MeasureGarbage(RegionOf(CRect(0, 0, 80, 60)), false), 0);
    EXPECT_EQ(document->MeasureGarbage(RegionOf(CRect(5, 5, 75, 55)), true), 0);
    EXPECT_TRUE(IsInternalError([&] { document->MeasureGarbage(RegionOf(CRect(70, 0, 81, 10)), false); }));
    EXPECT_TRUE(IsInternalError([&] { document->MeasureGarbage(NObj::CreateObject<IRegion>(u"Region"), false); }));
}
