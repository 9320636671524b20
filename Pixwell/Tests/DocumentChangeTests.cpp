// Saving image documents and copies of them, the changes of their picture
// with their undo events, part documents and the export of a region.

#include "DocumentTestSupport.h"

#include "DocumentSaving.h"
#include "ImageModification.h"
#include "ImageRegion.h"
#include "ImageUndoEvents.h"
#include "PrepareImageMode.h"

#include "PrivateTags.h"
#include "SyntheticPage.h"

#include "Archive.h"
#include "FileSystem.h"

#include <tiffio.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace DocumentTesting;
using NObj::CPoint;
using NObj::CPtr;
using NObj::CRect;
using NObj::CUnicodeString;

namespace {

// A property of a class without a name: it is never stored.
class CLooseNote : public NObj::IObject {
public:
    // The empty body satisfies the interface; there is no state to write or read.
    void Serialize(NObj::CArchive&) override {}
};

TBytes FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes exact for comparison. A file that cannot be opened yields an
    // empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Pages, and whether the first carries the copy marker.
struct CTiffLayout {
    // The defaults also stand for a file that cannot be opened, so a missing file shows up as 0
    // pages.
    int pages = 0;
    bool marker = false;
};

CTiffLayout LayoutOf(const std::string& path)
{
    CTiffLayout layout;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return layout;
    // These only receive the value of the tag; the test needs no more than whether TIFFGetField
    // finds it. The data belongs to the TIFF handle and is not freed here.
    uint32_t count = 0;
    void* data = nullptr;
    // TIFFOpen leaves the first directory current, so this looks at the first page, before the
    // directories are counted.
    layout.marker = TIFFGetField(tiff, 32938, &count, &data) != 0;
    layout.pages = TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);
    return layout;
}

CPicture WorkingPixels(IImageDocument& document)
{
    // Reads the whole working image as run lengths and unpacks it, so that tests can compare and
    // address single pixels whatever way the image is stored.
    CImage& image = *ImageOf(document.GetImage());
    const CRect whole(0, 0, image.GetWidth(), image.GetHeight());
    return Pixels(ReadRect(image, whole, PF_RLE), image.GetWidth(), image.GetHeight());
}

TBytes ImageBytes(const CPtr<IImage>& image)
{
    // No format is asked for, unlike in WorkingPixels. The bytes serve to compare primary or
    // reduced images of the same size and kind.
    return ReadRect(*ImageOf(image), CRect(0, 0, image->GetWidth(), image->GetHeight()));
}

CPtr<IRegion> RectRegion(const CRect& rect)
{
    // The result takes its own hold on the region before the local pointer lets go, so the region
    // outlives this function.
    CPtr<CImageRegion> region(new CImageRegion);
    region->SetRect(rect);
    return region.Get();
}

class DocumentChanges : public CDocumentTest {
protected:
    void TearDown() override
    {
        // The fault is removed first, so that a test that set one cannot make a later test fail.
        SetFileReplacementFault(nullptr);
        // Events hold their document, which holds the stack.
        for (const CPtr<CRecordingStack>& stack : m_stacks)
            stack->Clear();
        m_stacks.clear();
        // Checked only after the stacks are empty: a document still held by an undo event could
        // keep its images, and these counts would then blame the wrong test.
        EXPECT_FALSE(HasFileImageList());
        EXPECT_EQ(GetImageHeapUseCount(), 0);
        CDocumentTest::TearDown();
    }

    // A prepared black-and-white page, with a reduced grey page on request.
    CPtr<CImageDocument> BlackWhite(const std::string& name, const CPicture& p, int dpi = 300, bool reduced = false)
    {
        // Working and primary image are both page 0. The reduced page, if asked for, is page 1;
        // otherwise its index is -1.
        const CImageResolution resolution(dpi, dpi);
        CPtr<CFileObject> file = DiskPage(name, p, 1, IC_CCITTFax4, resolution);
        if (reduced) {
            // The reduced page has half the width, height and resolution: a picture of 64 by 48 at
            // 300 dpi gets a uniform grey page of 32 by 24 at 150 dpi. It has to be marked
            // straight after it is written, while it is still the last page.
            CPicture grey{p.width / 2, p.height / 2, 1, TBytes(std::size_t(p.width / 2) * (p.height / 2), 0x40)};
            PreparedPageTesting::WritePage(file, grey, PF_Gray8, IC_None, CImageResolution(dpi / 2, dpi / 2), true);
            MarkLastPageAsReducedImage(file);
        }
        WritePrivateTags(file, CNimboImageParams(), nullptr, nullptr);
        return DocumentOver(file, 0, 0, reduced ? 1 : -1, UPath(name));
    }

    CPtr<CImageDocument> Colour(const std::string& name)
    {
        CPtr<CFileObject> file = CreateDiskFileObject(UPath(name));
        PrepareColourPage(file, nullptr, nullptr);
        // The page numbers are looked up in the finished file instead of being assumed, so the
        // helper does not depend on the order in which the pages were written.
        const CPreparedPages pages = FindPreparedPages(file);
        return DocumentOver(file, pages.working, pages.primary, pages.reduced, UPath(name));
    }

    CPtr<CRecordingStack> StackOf(CImageDocument& document)
    {
        // A document gets its stack only through this helper, which also remembers it for
        // TearDown. A stack set directly would leave the cycle of document, stack and events
        // unbroken.
        CPtr<CRecordingStack> stack(new CRecordingStack);
        document.SetUndoStack(stack);
        m_stacks.push_back(stack);
        return stack;
    }

private:
    // Holds the stacks after the test body has ended, for the sole purpose of emptying them.
    std::vector<CPtr<CRecordingStack>> m_stacks;
};

} // namespace

// ------------------------------------------------------------ saving

TEST_F(DocumentChanges, ASaveWithNothingToSaveWritesNothingAndKeepsTheImages)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(64, 48, 1));
    const TBytes before = FileBytes(Path("page.tif"));
    const CPtr<IImage> image = document->GetImage();
    document->Save();
    EXPECT_EQ(FileBytes(Path("page.tif")), before);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(document->GetImage(), image);
}

TEST_F(DocumentChanges, ABlackAndWhitePictureWritesNoMarkerAndItsReducedPageLast)
{
    // Each round writes page.tif anew. The plain document has to give one page and the one with a
    // reduced image two, since its primary image is the working page and takes no page of its own.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(64, 48, 2), 300, reduced);
        document->SaveAs(UPath("saved.tif"));
        const CTiffLayout layout = LayoutOf(Path("saved.tif"));
        EXPECT_EQ(layout.pages, reduced ? 2 : 1);
        EXPECT_FALSE(layout.marker);
        EXPECT_TRUE(document->IsBoundToFile());
        EXPECT_EQ(document->GetReducedImage() != nullptr, reduced);
    }
}

TEST_F(DocumentChanges, CopiesOmitThePrimaryAndTheReducedPageByTheirFlags)
{
    CPtr<CImageDocument> document = Colour("colour.tif");
    // Bit 1 of the flags leaves out the primary image and bit 2 the reduced one, so 3 leaves out
    // both.
    const struct {
        int flags;
        bool ownPrimary;
        bool reduced;
        int pages;
    } cases[] = {{0, true, true, 3}, {1, false, true, 2}, {2, true, false, 2}, {3, false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CPtr<IImageDocument> copy = document->CreateCopy(c.flags);
        auto* own = dynamic_cast<CImageDocument*>(copy.Get());
        ASSERT_NE(own, nullptr);
        EXPECT_FALSE(copy->IsBoundToFile());
        EXPECT_FALSE(copy->IsModified());
        // A copy without a primary page still answers GetPrimaryImage, but with the same image as
        // its working one. That is why the test compares images here and does not look for null.
        EXPECT_EQ(!ImageOf(copy->GetPrimaryImage())->IsSameImage(ImageOf(copy->GetImage())), c.ownPrimary);
        EXPECT_EQ(copy->GetReducedImage() != nullptr, c.reduced);
        EXPECT_EQ(WorkingPixels(*copy).bytes, WorkingPixels(*document).bytes);
        if (c.ownPrimary) {
            EXPECT_EQ(ImageBytes(copy->GetPrimaryImage()), ImageBytes(document->GetPrimaryImage()));
        }
    }
    // Copying four times must not mark the source as changed.
    EXPECT_FALSE(document->IsModified());
}

// Two ways of storing are checked with the same loop: a file that was saved and opened again, and
// a copy made in memory. The note with a class name arrives with its number, and the one without a
// name is simply missing, with no error.
TEST_F(DocumentChanges, PropertiesOfNamedClassesSurviveSavingCopyingAndReopening)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(64, 48, 3));
    CPtr<CPageNote> stamp(new CPageNote);
    stamp->number = 17;
    document->SetProperty(u"Stamp", stamp);
    document->SetProperty(u"Loose", CPtr<CLooseNote>(new CLooseNote));
    document->SaveAs(UPath("saved.tif"));

    CPtr<CFileObject> file = CreateDiskFileObject(UPath("saved.tif"));
    const CPtr<CImageDocument> reopened = DocumentOver(file, 0, 0, -1, UPath("saved.tif"));
    const CPtr<IImageDocument> copy = document->CreateCopy(0);
    // The list mixes a document of its own with one reached through the interface, so the cast may
    // give null and is asserted first.
    for (const CImageDocument* d : {reopened.Get(), dynamic_cast<CImageDocument*>(copy.Get())}) {
        ASSERT_NE(d, nullptr);
        const auto& properties = static_cast<const IPropertySet&>(*d);
        const auto* kept = dynamic_cast<const CPageNote*>(properties.GetProperty(u"Stamp"));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->number, 17);
        EXPECT_EQ(properties.GetProperty(u"Loose"), nullptr);
    }
    EXPECT_FALSE(reopened->IsModified());
}

TEST_F(DocumentChanges, AfterASaveOnlyTheImagesItReplacedFailAndOlderOnesReadTheBackup)
{
    const CPicture picture = Strokes(64, 48, 4);
    CPtr<CImageDocument> document = BlackWhite("page.tif", picture);
    // Taken before the turn, this image reads the file as it was opened. The one taken after the
    // turn is the image that the save replaces.
    const CPtr<IImage> older = document->GetImage();
    document->Transform(1, 0);
    const CPtr<IImage> current = document->GetImage();
    document->Save();

    // The replaced image object stays valid as an object, but any use of it has to end in this
    // check and not in pixels of the new file.
    EXPECT_TRUE(IsCheck(ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED, [&] { current->GetWidth(); }));
    EXPECT_EQ(Pixels(ReadRect(*ImageOf(older), CRect(0, 0, 64, 48), PF_RLE), 64, 48).bytes, picture.bytes);
    // The quarter turn has become part of the stored picture, so the width is now 48.
    EXPECT_EQ(WorkingPixels(*document).width, 48);
    EXPECT_FALSE(document->IsModified());
    // Both values start at -1 so that a call that writes nothing cannot pass. After the save the
    // transformation is counted afresh from the saved picture, hence rotation 0.
    int flags = -1, rotation = -1;
    document->GetTransformation(&flags, &rotation);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(LayoutOf(Path("page.tif")).pages, 1);
}

TEST_F(DocumentChanges, AFailedRenameLeavesTheOldFileAndTheDocumentBoundToIt)
{
    const CPicture picture = Strokes(64, 48, 5);
    CPtr<CImageDocument> document = BlackWhite("page.tif", picture);
    const TBytes before = FileBytes(Path("page.tif"));
    document->Transform(2, 0);
    // The fault throws in place of the replacement of the file. The exception is a pointer from
    // new, so the handler below has to call Delete on it.
    SetFileReplacementFault([] { throw new NObj::CFileException(NObj::CFileException::accessDenied, u"page.tif"); });
    bool failed = false;
    try {
        document->Save();
    } catch (NObj::CFileException* e) {
        failed = true;
        e->Delete();
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(FileBytes(Path("page.tif")), before);
    EXPECT_TRUE(document->IsBoundToFile());
    EXPECT_EQ(document->GetPath(), UPath("page.tif"));
    // The turn that could not be saved is gone: the document shows the picture of the old file
    // again, with its original bytes.
    EXPECT_EQ(WorkingPixels(*document).bytes, picture.bytes);
    const std::vector<std::string> left = PictureTesting::FilesIn(Path(""));
    // Calling rfind with position 0 tests for a prefix. No file beginning with Img may be left in
    // the folder after the failure.
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& f) { return f.rfind("Img", 0) == 0; }), 0);
}

// The target of the save is also the source of the images. An image taken earlier must keep
// reading the old content although a new file now stands under the same path.
TEST_F(DocumentChanges, SavingOntoTheFileItsImagesReadReplacesItWhole)
{
    const CPicture picture = Strokes(64, 48, 6);
    CPtr<CImageDocument> document = BlackWhite("page.tif", picture);
    const CPtr<IImage> older = document->GetImage();
    document->Transform(1, 0);
    document->SaveAs(UPath("page.tif"));
    EXPECT_EQ(Pixels(ReadRect(*ImageOf(older), CRect(0, 0, 64, 48), PF_RLE), 64, 48).bytes, picture.bytes);
    EXPECT_EQ(WorkingPixels(*document).width, 48);
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("page.tif"));
    // The same page is passed for both places, as the document has a single page serving as
    // working and primary image.
    EXPECT_TRUE(IsBinarCopyPagePair(file, 0, 0));

    // Rotation 2 is the inverse of rotation 1, not a half turn, so it takes the saved 48 by 64
    // picture back to 64 by 48 with the original pixels.
    document->Transform(2, 0);
    const CPtr<IImage> kept = document->GetImage();
    document->SaveCopyAs(UPath("page.tif"));
    EXPECT_EQ(kept->GetWidth(), 64);
    EXPECT_EQ(WorkingPixels(*document).bytes, picture.bytes);
    // Saving a copy leaves the document as it was, even when the copy goes onto the document's own
    // file: its images still answer and its change still counts as unsaved.
    EXPECT_TRUE(document->IsModified());
}

// ------------------------------------------------------------ changes

TEST_F(DocumentChanges, EveryChangeRewritesRecordsAndKeepsTheKindOfEachImage)
{
    // One modification object serves the third change only; the document it is applied to is new
    // in that round.
    CPtr<CImageModification> edit(new CImageModification);
    edit->AddInvertRegion(RectRegion(CRect(10, 10, 30, 20)));
    // The first two changes ask for what is already there, 300 dpi and no turn. They still have to
    // record an event, mark the document as modified and give a new image, just as a real change
    // does.
    const std::function<void(CImageDocument&)> changes[] = {
        [](CImageDocument& d) { d.SetResolution(300); },
        [](CImageDocument& d) { d.Transform(0, 0); },
        [&](CImageDocument& d) { d.Modify(edit); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        const CPicture picture = Strokes(64, 48, 7);
        CPtr<CImageDocument> document = BlackWhite("page.tif", picture);
        CPtr<CRecordingStack> stack = StackOf(*document);
        const CPtr<IImage> before = document->GetImage();
        changes[i](*document);
        // One call gives one event, so a single undo takes back the whole change.
        EXPECT_EQ(stack->events.Size(), 1);
        EXPECT_TRUE(document->IsModified());
        EXPECT_NE(document->GetImage(), before);
        EXPECT_EQ(document->GetReducedImage(), nullptr);
        // One file: the primary image reads the working page.
        auto* working = dynamic_cast<CFileImage*>(ImageOf(document->GetImage()));
        auto* primary = dynamic_cast<CFileImage*>(ImageOf(document->GetPrimaryImage()));
        ASSERT_TRUE(working && primary);
        EXPECT_EQ(working->GetFileObject(), primary->GetFileObject());
        EXPECT_TRUE(primary->IsSameImage(working));
        // Only the modification, at index 2, may alter pixels.
        if (i < 2) {
            EXPECT_EQ(WorkingPixels(*document).bytes, picture.bytes);
        }
    }
}

TEST_F(DocumentChanges, AModificationWithoutCropActsOnTheWholePicture)
{
    const CPicture picture = Strokes(64, 48, 8);
    CPtr<CImageDocument> document = BlackWhite("page.tif", picture);
    CPtr<CImageModification> edit(new CImageModification);
    edit->AddInvertRegion(RectRegion(CRect(10, 10, 30, 20)));
    document->Modify(edit);
    const CPicture after = WorkingPixels(*document);
    ASSERT_EQ(after.width, 64);
    ASSERT_EQ(after.height, 48);
    // The rectangle is half-open: columns 10 to 29 and rows 10 to 19 are inverted, 200 pixels in
    // all, and one minus the value turns 0 into 1 and back. ASSERT stops at the first wrong pixel
    // instead of reporting thousands.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
            ASSERT_EQ(*after.At(x, y), inside ? 1 - *picture.At(x, y) : *picture.At(x, y)) << x << "," << y;
        }
}

// Both kinds of refusal have to come before the listener hears of a change. Otherwise it would
// have been told of a change that never follows.
TEST_F(DocumentChanges, BrokenArgumentsAndReadOnlyFilesChangeNothingAndTellNobody)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(64, 48, 9));
    std::vector<std::string> calls;
    CListener listener(calls, "l");
    document->Advise(&listener, 0);
    // One broken argument for each call: a resolution of 0, a rotation outside 0 to 3 and no
    // modification at all.
    EXPECT_TRUE(IsInternalError([&] { document->SetResolution(0); }));
    EXPECT_TRUE(IsInternalError([&] { document->Transform(4, 0); }));
    EXPECT_TRUE(IsInternalError([&] { document->Modify(nullptr); }));
    EXPECT_TRUE(calls.empty());

    // The file becomes read-only after the document was opened, so the state at the time of the
    // change counts. Even the empty modification below is refused.
    ASSERT_EQ(chmod(Path("page.tif").c_str(), 0444), 0);
    CPtr<CImageModification> edit(new CImageModification);
    const std::function<void()> changes[] = {[&] { document->SetResolution(200); },
                                             [&] { document->Transform(1, 0); },
                                             [&] { document->Modify(edit); }};
    for (const auto& change : changes)
        EXPECT_TRUE(IsCheck(ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT, change));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(document->IsModified());
    // The listener is a local object, so it has to be taken off the document before it goes out of
    // scope.
    document->Unadvise(&listener);
}

// The one stack and document go through all 16 pairs of rotation and flags. Each round starts from
// the untransformed state only because the round before was undone, so a failed undo would also
// disturb the rounds after it.
TEST_F(DocumentChanges, EveryTransformationIsUndoneBitForBitByItsInverse)
{
    CPtr<CImageDocument> document = Colour("colour.tif");
    CPtr<CRecordingStack> stack = StackOf(*document);
    std::vector<std::string> calls;
    CListener listener(calls, "l");
    document->Advise(&listener, 0);
    // The expected content is taken once, before the first turn, so small losses could not build
    // up unnoticed over the rounds.
    const CPicture working = WorkingPixels(*document);
    const TBytes primary = ImageBytes(document->GetPrimaryImage());
    const TBytes reduced = ImageBytes(document->GetReducedImage());
    for (int rotation = 0; rotation < 4; ++rotation)
        for (int flags = 0; flags < 4; ++flags) {
            SCOPED_TRACE(std::to_string(rotation) + "," + std::to_string(flags));
            // Without this the calls of earlier rounds would stay in the list and the comparison
            // with four expected entries would fail.
            calls.clear();
            document->Transform(rotation, flags);
            int gotFlags = -1, gotRotation = -1;
            document->GetTransformation(&gotFlags, &gotRotation);
            EXPECT_EQ(gotRotation, rotation);
            EXPECT_EQ(gotFlags, flags);
            stack->Undo();
            // Bit 2 of the flags means mirrored and bit 1 inverted; the same packing is used below
            // to write the inverse as text. Rotation 1 with flags 0 gives the inverse 20, that is
            // rotation 2 and flags 0.
            const CImageTransformation inverse = CImageTransformation(rotation, flags & 2, flags & 1).Inverse();
            const std::string args = std::to_string(inverse.Rotation) +
                                     std::to_string((inverse.IsMirrored ? 2 : 0) | (inverse.IsInverted ? 1 : 0));
            // The undo goes through the same notifications as the change itself, so a listener
            // sees two pairs of calls and cannot tell the second from an ordinary transformation.
            const std::vector<std::string> expected = {
                "l: before transform " + std::to_string(rotation) + std::to_string(flags),
                "l: transformed " + std::to_string(rotation) + std::to_string(flags), "l: before transform " + args,
                "l: transformed " + args};
            EXPECT_EQ(calls, expected);
            EXPECT_EQ(WorkingPixels(*document).bytes, working.bytes);
            EXPECT_EQ(ImageBytes(document->GetPrimaryImage()), primary);
            EXPECT_EQ(ImageBytes(document->GetReducedImage()), reduced);
            // The stored transformation is the sum of all turns, and a turn with its inverse has
            // to add up to none.
            document->GetTransformation(&gotFlags, &gotRotation);
            EXPECT_EQ(gotRotation, 0);
            EXPECT_EQ(gotFlags, 0);
        }
    document->Unadvise(&listener);
}

// A change of resolution or a transformation is undone by calling the document with the opposite
// values, which the listener hears in full. A modification is undone by putting the former images
// back.
TEST_F(DocumentChanges, UndoAndRedoCallTheDocumentAgain)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(64, 48, 10), 200);
    CPtr<CRecordingStack> stack = StackOf(*document);
    std::vector<std::string> calls;
    CListener listener(calls, "l");
    document->Advise(&listener, 0);

    document->SetResolution(300);
    EXPECT_EQ(document->GetImage()->GetResolution(), 300);
    stack->Undo();
    EXPECT_EQ(document->GetImage()->GetResolution(), 200);
    stack->Redo();
    EXPECT_EQ(document->GetImage()->GetResolution(), 300);

    // Drops what the resolution changes may have told the listener, so that the list below holds
    // the transformation calls alone.
    calls.clear();
    document->Transform(1, 0);
    stack->Undo();
    stack->Redo();
    EXPECT_EQ(calls, (std::vector<std::string>{"l: before transform 10", "l: transformed 10", "l: before transform 20",
                                               "l: transformed 20", "l: before transform 10", "l: transformed 10"}));

    // Held across the modification in order to compare objects and not pixels: the undo has to
    // return these very images.
    const CPtr<IImage> images[] = {document->GetImage(), document->GetPrimaryImage()};
    CPtr<CImageModification> edit(new CImageModification);
    edit->AddPaintRegion(RectRegion(CRect(0, 0, 8, 8)), 0);
    document->Modify(edit);
    calls.clear();
    stack->Undo();
    EXPECT_EQ(calls, std::vector<std::string>{"l: modified"});
    EXPECT_EQ(document->GetImage(), images[0]);
    EXPECT_EQ(document->GetPrimaryImage(), images[1]);
    // The document still counts as modified, because the earlier resolution change and turn have
    // not been saved or undone.
    EXPECT_TRUE(document->IsModified());
    // Redoing gives an image other than the old one and tells the listener by the same single call
    // as the undo.
    stack->Redo();
    EXPECT_NE(document->GetImage(), images[0]);
    EXPECT_EQ(calls.back(), "l: modified");
    document->Unadvise(&listener);
}

// Undoing the modification only swaps images back and works although the file is read-only. The
// event of the turn calls the document to transform it again, which is refused.
TEST_F(DocumentChanges, OnAReadOnlyFileOnlyTheUndoOfAModificationSucceeds)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(64, 48, 11));
    CPtr<CRecordingStack> stack = StackOf(*document);
    document->Transform(1, 0);
    CPtr<CImageModification> edit(new CImageModification);
    edit->AddInvertRegion(RectRegion(CRect(0, 0, 8, 8)));
    document->Modify(edit);
    ASSERT_EQ(chmod(Path("page.tif").c_str(), 0444), 0);
    // Event 0 is the turn, recorded first, and the undo below takes the modification, recorded
    // last. Applying the event directly lets the check reach the test.
    const CPtr<IUndoEvent> transformation = stack->events[0];
    stack->Undo();
    EXPECT_TRUE(IsCheck(ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT, [&] { transformation->Apply(); }));
}

// Needs a page with a skew that can be measured, so a slanted page is made and prepared with skew
// correction, and the document is opened over the result.
TEST_F(DocumentChanges, ARemeasuredSkewEqualToTheStoredOneKeepsTheWorkingImage)
{
    CSyntheticPageOptions options;
    options.width = 1240;
    options.height = 1754;
    options.dpi = 150;
    options.angle = 1;
    const CSyntheticPage page(options);
    CPicture grey{options.width, options.height, 1, page.Grey()};
    CPtr<CFileObject> source = CreateMemoryFileObject();
    PreparedPageTesting::WritePage(source, grey, PF_Gray8, IC_None, CImageResolution(150, 150), false);
    std::unique_ptr<CImageFile> sourcePage(OpenImageFileForReading(source, 0, false));
    CPreparationParameters p;
    p.flags = PIA_CorrectSkew;
    CPtr<CFileObject> file = CreateDiskFileObject(UPath("skewed.tif"));
    CreateSystemImageFromPage(*sourcePage, CImageResolution(150, 150), file, p, nullptr, nullptr, true);
    const CPreparedPages pages = FindPreparedPages(file);
    CPtr<CImageDocument> document = DocumentOver(file, pages.working, pages.primary, pages.reduced, UPath("skewed.tif"));
    const CSkewFraction stored = document->GetParams().skew;
    // A stored skew of zero would let the rest pass without testing anything, so the test stops
    // here in that case.
    ASSERT_NE(stored.num, 0);
    const CPicture before = WorkingPixels(*document);

    // No turn and no flags, yet the call measures the skew anew; the measured value is read from
    // the parameters right after it.
    document->Transform(0, 0);
    const CSkewFraction measured = document->GetParams().skew;
    EXPECT_NEAR(double(measured.num) / measured.den, double(stored.num) / stored.den, 1.0 / 2000);
    // Two fractions are equal when their cross products are, for example 1/2 and 2/4 by 1 * 4 = 2
    // * 2. The products are formed in 64 bits to avoid overflow. The pixels have to match only in
    // this case; for a skew that merely lies near the stored one, nothing is claimed about them.
    if (int64_t(measured.num) * stored.den == int64_t(stored.num) * measured.den) {
        EXPECT_EQ(WorkingPixels(*document).bytes, before.bytes);
    }
}

// ------------------------------------------------------------ parts

TEST_F(DocumentChanges, APartTurnedRightHasItsRegionsShapeTurnedAndMapsBackToTheRegion)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(300, 200, 12));
    // The area is 100 wide and 40 high, so after a quarter turn the part has to measure 40 by 100.
    const CRect area(50, 60, 150, 100);
    CPtr<IImageDocument> part = document->CreatePartDocument(RectRegion(area), 1, 0);
    auto* own = dynamic_cast<CImageDocument*>(part.Get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetScanRect(), CRect(0, 0, 40, 100));
    EXPECT_FALSE(part->IsBoundToFile());
    EXPECT_FALSE(part->IsModified());
    // Turning right brings the lower left corner of the area to the upper left of the part. The
    // origin therefore maps to (50, 100) in the parent.
    CPoint p(0, 0);
    part->ConvertPointToParent(DC_Scan, DC_Scan, p);
    EXPECT_EQ(p, CPoint(area.left, area.bottom));

    // While a part hangs on the document, turning the document is refused. Dropping the last
    // pointer to the part removes it from the count, and the same call then succeeds.
    EXPECT_EQ(document->GetChildCount(), 1);
    EXPECT_TRUE(IsInternalError([&] { document->Transform(1, 0); }));
    part = nullptr;
    EXPECT_EQ(document->GetChildCount(), 0);
    document->Transform(1, 0);
}

TEST_F(DocumentChanges, ABlackAndWhitePartOfAColourPageHasNoPrimaryOfItsOwn)
{
    CPtr<CImageDocument> document = Colour("colour.tif");
    const CRect area(10, 10, 70, 50);
    // Flag 16 makes the working image serve as the primary one as well. Without it the part of a
    // colour page gets a separate primary image. Neither has a reduced image, and the working
    // pixels are the same cut in both cases.
    for (const int flags : {0, 16}) {
        SCOPED_TRACE(flags);
        CPtr<IImageDocument> part = document->CreatePartDocument(RectRegion(area), 0, flags);
        EXPECT_EQ(ImageOf(part->GetPrimaryImage())->IsSameImage(ImageOf(part->GetImage())), flags == 16);
        EXPECT_EQ(part->GetReducedImage(), nullptr);
        EXPECT_EQ(part->GetImage()->GetWidth(), 60);
        EXPECT_EQ(WorkingPixels(*part).bytes, Cut(WorkingPixels(*document), area).bytes);
    }
}

TEST_F(DocumentChanges, ConversionsToTheParentAndBackReturnForEveryTransformation)
{
    // One page lies straight and the other has a skew of 7/2000 = 0.0035, written into its
    // parameters by hand; the picture itself is not slanted.
    struct {
        int num;
        int den;
    } const skews[] = {{0, 1}, {7, 2000}};
    for (const auto& skew : skews) {
        CPtr<CFileObject> file = DiskPage("page.tif", Strokes(400, 300, 13), 1, IC_CCITTFax4, k300);
        CNimboImageParams params;
        params.skew = CSkewFraction{skew.num, skew.den};
        WritePrivateTags(file, params, nullptr, nullptr);
        CPtr<CImageDocument> document = DocumentOver(file, 0, 0, -1, UPath("page.tif"));
        const CRect area(100, 80, 260, 200);
        for (int rotation = 0; rotation < 4; ++rotation)
            for (int flags = 0; flags < 4; ++flags) {
                SCOPED_TRACE(std::to_string(skew.num) + ": " + std::to_string(rotation) + "," + std::to_string(flags));
                CPtr<IImageDocument> part = document->CreatePartDocument(RectRegion(area), rotation, flags | 4);
                auto* own = dynamic_cast<CImageDocument*>(part.Get());
                const CRect bounds = own->GetScanRect();
                // Without skew the way to the parent and back has to be exact. With skew,
                // coordinates are rounded on the way, so two pixels of difference are allowed.
                const int tolerance = skew.num == 0 ? 0 : 2;
                // The second point is derived from the size of the part, so it stays inside also
                // when a quarter turn has swapped width and height.
                for (const CPoint start : {CPoint(5, 7), CPoint(bounds.Width() / 2, bounds.Height() / 3)}) {
                    CPoint p = start;
                    // The way out ends in image coordinates of the parent and the way back starts
                    // from them, so the step between scan and image is tested along with the turn.
                    part->ConvertPointToParent(DC_Scan, DC_Image, p);
                    part->ConvertPointFromParent(DC_Image, DC_Scan, p);
                    EXPECT_LE(std::abs(p.x - start.x), tolerance);
                    EXPECT_LE(std::abs(p.y - start.y), tolerance);
                }
                const CRect inner(4, 4, bounds.Width() / 2, bounds.Height() / 2);
                CRect r = inner;
                part->ConvertRectToParent(DC_Scan, DC_Scan, r, true);
                part->ConvertRectFromParent(DC_Scan, DC_Scan, r, true);
                // Each sum adds the errors of two coordinates, hence twice the tolerance: 0
                // without skew and 4 with it.
                EXPECT_LE(std::abs(r.left - inner.left) + std::abs(r.top - inner.top), 2 * tolerance);
                EXPECT_LE(std::abs(r.right - inner.right) + std::abs(r.bottom - inner.bottom), 2 * tolerance);
                // Regions are compared exactly by their bounding rectangle, which is asked only
                // where no skew can round or slant them.
                if (skew.num == 0) {
                    CPtr<IRegion> region = RectRegion(inner);
                    part->ConvertRegionToParent(DC_Scan, DC_Scan, region);
                    part->ConvertRegionFromParent(DC_Scan, DC_Scan, region);
                    EXPECT_EQ(CImageRegion::GeometryOf(region).GetBoundingRect(), inner);
                }
            }
    }
}

// Flag 8 gives a part that the document does not count as a child. Every conversion to or from a
// parent then has to be refused as an internal error instead of returning unchanged coordinates.
TEST_F(DocumentChanges, ADetachedPartHasNoParent)
{
    CPtr<CImageDocument> document = BlackWhite("page.tif", Strokes(120, 90, 14));
    CPtr<IImageDocument> part = document->CreatePartDocument(RectRegion(CRect(10, 10, 50, 40)), 0, 8);
    EXPECT_EQ(document->GetChildCount(), 0);
    CPoint p(1, 1);
    CRect r(1, 1, 5, 5);
    CPtr<IRegion> region = RectRegion(r);
    EXPECT_TRUE(IsInternalError([&] { part->ConvertPointToParent(DC_Scan, DC_Scan, p); }));
    EXPECT_TRUE(IsInternalError([&] { part->ConvertRectFromParent(DC_Scan, DC_Scan, r, true); }));
    EXPECT_TRUE(IsInternalError([&] { part->ConvertRegionToParent(DC_Scan, DC_Scan, region); }));
    // The last two calls are refused for their arguments: an empty region and a rotation outside 0
    // to 3.
    EXPECT_TRUE(IsInternalError([&] { document->CreatePartDocument(RectRegion(CRect()), 0, 0); }));
    EXPECT_TRUE(IsInternalError([&] { document->CreatePartDocument(RectRegion(CRect(0, 0, 4, 4)), 4, 0); }));
}

TEST_F(DocumentChanges, AnExportedRegionIsAPreparedPairBlankOutsideTheRegion)
{
    CPtr<CImageDocument> document = Colour("colour.tif");
    CPtr<CPrepareImageMode> mode(new CPrepareImageMode);
    mode->SetAttributes(-1, 0);
    // The region is 50 by 30 with a strip of 40 by 10 joined to its right side. Its bounds run
    // from (10, 10) to (100, 40), so the export has to measure 90 by 30 and has corners that lie
    // outside the region.
    CPtr<CImageRegion> region(new CImageRegion);
    region->SetRect(CRect(10, 10, 60, 40));
    region->AddRect(CRect(60, 20, 100, 30));
    document->ExportPreparedImage(UPath("export.tif"), region, mode);

    CPtr<CFileObject> file = CreateDiskFileObject(UPath("export.tif"));
    const CPreparedPages pages = FindPreparedPages(file);
    // Different numbers show that the colour picture was exported with a page for the working
    // image and another for the primary one.
    EXPECT_NE(pages.working, pages.primary);
    std::unique_ptr<CImageFile> page = OpenImagePage(file, pages.working, 0, false);
    ASSERT_EQ(page->width, 90);
    ASSERT_EQ(page->height, 30);
    const CPicture exported = PreparedPageTesting::ReadPage(*page);
    const CPicture original = WorkingPixels(*document);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x) {
            // Coordinates here are those of the export, shifted by 10 both ways. Columns 0 to 49
            // come from the first rectangle, and the strip, rows 20 to 29 of the page, covers rows
            // 10 to 19. The rest of the right side has to be 0 whatever the page holds there.
            const bool inside = x < 50 || (y >= 10 && y < 20);
            ASSERT_EQ(*exported.At(x, y), inside ? *original.At(x + 10, y + 10) : 0) << x << "," << y;
        }
    // The mode is required; passing none is an internal error and does not fall back to defaults.
    EXPECT_TRUE(IsInternalError([&] { document->ExportPreparedImage(UPath("none.tif"), region, nullptr); }));
}
