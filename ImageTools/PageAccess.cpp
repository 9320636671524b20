/*
 * Reaches a page by walking from the first one, since a page is opened only from the page before
 * it, and copies a page by running its read pump into a write pump. The pair test compares size,
 * resolution and marker, then looks at what follows the pair and at the image parameters. Page
 * indexes count subsidiary pages too, so those that FindMainPages returns suit OpenImagePage. No
 * state is kept between calls.
 */
#include "PageAccess.h"

#include "ImageTools.h"
#include "PrivateTags.h"
#include "PumpBuilders.h"

#include "PipeLineHelpers.h"
#include "TiffFile.h"
#include "TiffLossless.h"

#include "ERRORS.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kOrientationTag = 274;

bool SameRational(const NObj::rational& a, const NObj::rational& b)
{
    // Cross products make 300/1 equal to 600/2 (300 * 2 = 600 * 1) without rounding. The widening
    // comes before the multiplication, so 64-bit parts cannot overflow.
    return static_cast<__int128>(a.Numerator()) * b.Denominator() ==
           static_cast<__int128>(b.Numerator()) * a.Denominator();
}

bool SameResolution(const CImageResolution& a, const CImageResolution& b)
{
    return SameRational(a.x, b.x) && SameRational(a.y, b.y);
}

// The marker as one of the tags holds it: raw bytes, or text with its zero.
bool HoldsMarker(const CTiffFile& page, uint16_t tag, const NObj::CString& marker, bool& present)
{
    const int length = marker.Length();
    std::vector<char> bytes(static_cast<std::size_t>(length));
    int type = 0;
    const int count = page.GetTag(tag, type, bytes.data(), length);
    present = count > 0;
    // Raw bytes must count exactly the marker's length, text one more: 22 or 23 for a marker of 22
    // characters. Only the characters are compared, without the zero.
    const bool sized = (type == TT_Opaque && count == length) || (type == TT_Ascii && count == length + 1);
    return sized && std::memcmp(bytes.data(), static_cast<const char*>(marker), static_cast<std::size_t>(length)) == 0;
}

// The page in a new TIFF page of the file: a new file, or one more page.
void WritePage(CImageFile& page, CFileObject* file, bool append)
{
    std::unique_ptr<CImageFile> writer(
        (append ? CreateImageFileForAppend : CreateImageFileForWriting)(file, page.pixelFormat, IFF_TIFF, page.compression,
                                                                         page.width, page.height, page.resolution,
                                                                         page.bitsPerSample, page.samplesPerPixel));
    // Declared after the writer, the pipeline is destroyed before it, so the writer outlives the
    // run.
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    AddPipe(*line)->Attach(page.CreateReadPump(0, 0))->Attach(writer->CreateWritePump());
    RunPipeLineToCompletion(*line);
}

} // namespace

bool IsBinarCopyPage(const CImageFile& first, const CImageFile& second)
{
    const auto* tiff = dynamic_cast<const CTiffFile*>(&first);
    if (!tiff || !dynamic_cast<const CTiffFile*>(&second))
        return false;
    // Tested before a tag is read, so an unmarked TIFF page still counts as its own copy.
    if (&first == &second)
        return true;
    const NObj::CString& marker = GetCopyPageMarker();
    const uint16_t tags[] = {GetImageToolsTags().copyPageMarker, 32939, 32940};
    for (const uint16_t tag : tags) {
        bool present = false;
        const bool holds = HoldsMarker(*tiff, tag, marker, present);
        // The first tag with content decides, even when it holds something else; the later tags
        // are then not asked.
        if (present)
            return holds;
    }
    return false;
}

bool IsBinarCopyPair(CImageFile& first, CImageFile& second)
{
    if (first.width != second.width || first.height != second.height)
        return false;
    if (!SameResolution(first.resolution, second.resolution) || !SameRational(first.resolution.x, first.resolution.y) ||
        !SameRational(second.resolution.x, second.resolution.y))
        return false;
    if (!IsBinarCopyPage(first, second))
        return false;
    // Only a last reduced page may follow the pair.
    if (second.HasNextPage()) {
        std::unique_ptr<CImageFile> after(second.OpenNextPage(0, false));
        // The follower must be subsidiary and also the last page: one reduced page after the pair
        // is accepted, a reduced page with another behind it is not.
        if (after && (!after->IsSubsidiaryPage() || after->HasNextPage()))
            return false;
    }
    return HasImageParams(first);
}

bool IsBinarCopyPagePair(CFileObject* file, int first, int second)
{
    if (!NOBJ_ASSERT(first != -1 && second != -1))
        return false;
    std::unique_ptr<CImageFile> a = OpenImagePage(file, first, 0, false);
    // One opened page is passed twice, because IsBinarCopyPage knows a page compared with itself
    // by its address; two openings would need the marker.
    if (first == second)
        return IsBinarCopyPair(*a, *a);
    std::unique_ptr<CImageFile> b = OpenImagePage(file, second, 0, false);
    return IsBinarCopyPair(*a, *b);
}

void FindMainPages(CFileObject* file, int& first, int& second, int& reduced)
{
    first = second = reduced = -1;
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));
    first = 0;
    second = 0;
    // The colour page: the first main page after the first page.
    std::unique_ptr<CImageFile> found;
    std::unique_ptr<CImageFile> next;
    for (int index = 1; (next ? next.get() : page.get())->HasNextPage(); ++index) {
        // The new page is opened before reset destroys the old one, so it can come from the page
        // it replaces. The first page stays open for the case that no colour page is found.
        next.reset((next ? next.get() : page.get())->OpenNextPage(0, false));
        if (!next)
            break;
        if (!next->IsSubsidiaryPage()) {
            second = index;
            found = std::move(next);
            break;
        }
    }
    // The reduced page must directly follow the colour page, or the first page when there is none.
    // Black-and-white, colour, reduced give 0, 1, 2; one main page and a reduced one give 0, 0, 1.
    CImageFile& last = found ? *found : *page;
    if (last.HasNextPage()) {
        std::unique_ptr<CImageFile> after(last.OpenNextPage(0, false));
        if (after && after->IsSubsidiaryPage())
            reduced = second + 1;
    }
}

std::unique_ptr<CImageFile> OpenImagePage(CFileObject* file, int index, int pixelFormat, bool invert)
{
    if (!NOBJ_ASSERT(file != nullptr) || !NOBJ_ASSERT(index >= 0))
        return nullptr;
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, pixelFormat, invert));
    if (!NOBJ_ASSERT(page != nullptr))
        return nullptr;
    // The pages passed on the way are opened with the same format and inversion as the wanted one.
    for (int i = 0; i < index; ++i) {
        page.reset(page->OpenNextPage(pixelFormat, invert));
        if (!NOBJ_ASSERT(page != nullptr))
            return nullptr;
    }
    return page;
}

std::unique_ptr<CImageFile> OpenNextMainPage(CImageFile& page, int pixelFormat, bool invert)
{
    std::unique_ptr<CImageFile> next(page.OpenNextPage(pixelFormat, invert));
    while (next && next->IsSubsidiaryPage())
        next.reset(next->OpenNextPage(pixelFormat, invert));
    return next;
}

void MarkLastPageAsReducedImage(CFileObject* file)
{
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(file, 0, false));
    while (page->HasNextPage())
        page.reset(page->OpenNextPage(0, false));
    auto* tiff = dynamic_cast<CTiffFile*>(page.get());
    if (!NOBJ_ASSERT(tiff))
        return;
    // Bit 0 of NewSubfileType is the TIFF mark of a reduced image. The tag is set after the
    // reopening for writing and before the directory is written, so that the directory contains
    // it.
    const uint32_t reduced = 1;
    tiff->ReopenForWriting();
    tiff->SetTag(TT_Long, TAG_NewSubfileType, &reduced, 1);
    tiff->WriteDirectory();
}

CImageTransformation GetTiffOrientationTransformation(const CImageFile& page)
{
    const auto* tiff = dynamic_cast<const CTiffFile*>(&page);
    if (!tiff)
        return CImageTransformation();
    uint16_t orientation = 0;
    int type = 0;
    // One SHORT of two bytes is required. Value 6, for example, gives irLeft: the stored page is
    // the upright one turned left.
    if (tiff->GetTag(kOrientationTag, type, &orientation, 2) != 2 || type != TT_Short)
        return CImageTransformation();
    return TiffOrientationTransformation(orientation);
}

void CopyPageToNewTiff(CImageFile& page, CFileObject* file)
{
    if (NOBJ_ASSERT(page.compression != IC_Lossless))
        WritePage(page, file, false);
}

void WritePageAsTiff(CImageFile& page, CFileObject* file)
{
    // The compression is not tested here as in CopyPageToNewTiff; the caller must pass a page that
    // can be read alone.
    WritePage(page, file, false);
}

void AppendPageCopy(CImageFile& page, CFileObject* file)
{
    if (NOBJ_ASSERT(page.compression != IC_Lossless))
        WritePage(page, file, true);
}

void AppendLosslessColorPage(CImageFile& blackWhitePage, CImageFile& colorPage, CFileObject* file)
{
    if (!NOBJ_ASSERT(blackWhitePage.pixelFormat == PF_RLE) || !NOBJ_ASSERT(colorPage.compression == IC_Lossless) ||
        !NOBJ_ASSERT(blackWhitePage.width == colorPage.width && blackWhitePage.height == colorPage.height) ||
        !NOBJ_ASSERT(SameResolution(blackWhitePage.resolution, colorPage.resolution)))
        return;
    // Declared first, the lines outlive the pipeline whose decoder and encoder both work with this
    // buffer.
    const CRLEImage lines = ReadRLEImage(blackWhitePage);
    std::unique_ptr<CImageFile> writer(CreateImageFileForAppend(file, colorPage.pixelFormat, IFF_TIFF, IC_Lossless,
                                                                colorPage.width, colorPage.height,
                                                                colorPage.resolution, colorPage.bitsPerSample,
                                                                colorPage.samplesPerPixel));
    CPump* reader = colorPage.CreateReadPump(0, 0);
    CPump* written = writer->CreateWritePump();
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    AddPipe(*line)->Attach(reader)->Attach(written);
    auto* decoder = FindPump<CTiffColorLosslessReadPump>(reader);
    auto* encoder = FindPump<CTiffColorLosslessWritePump>(written);
    if (!NOBJ_ASSERT(decoder && encoder))
        return;
    // Both ends get the black-and-white lines before the run, as the page is decoded and coded
    // again during it.
    decoder->SetRLEInputBuffer(lines->Data(), lines.GetDataLength());
    encoder->SetRLEInputBuffer(lines->Data(), lines.GetDataLength());
    RunPipeLineToCompletion(*line);
}
