// The changes of a document's picture: a new resolution, a transformation
// and a modification. Nothing is edited in place: each representation is
// read, taken back to the scanned page's geometry with the old skew,
// changed, and deskewed with the skew measured afresh on the new working
// image, into new temporary files that become the document's images.

#include "ImageDocument.h"

#include "DocumentSaving.h"
#include "ImageModification.h"
#include "ImageUndoEvents.h"
#include "ModificationStages.h"
#include "PixwellMessages.h"
#include "TempImageFiles.h"

#include "FileImage.h"
#include "PageAccess.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"
#include "PumpBuilders.h"
#include "SkewBuilders.h"
#include "StandardPumps.h"
#include "TiffLossless.h"

#include "ERRORS.h"

#include <memory>

using NObj::CPtr;
using NObj::CRect;

namespace {

// Takes format, size and resolution from s as they stand at the call. Call it after the stages
// have been attached, because those stages are handed the same s and the page has to be declared
// in the shape in which the last one delivers it.
std::unique_ptr<CImageFile> WriterFor(CFileObject* file, const CDocumentStream& s, int compression)
{
    int bits = 0, samples = 0;
    GetPixelFormatSampleLayout(s.format, bits, samples);
    return std::unique_ptr<CImageFile>(CreateImageFileForWriting(file, s.format, IFF_TIFF, compression, s.width,
                                                                 s.height, s.resolution, bits, samples));
}

// The size estimate depends on s too, so the same order holds: stages first, then the file.
CPtr<CFileObject> NewFileFor(const CDocumentStream& s)
{
    return CreateTempImageFile(EstimateImageSizeOfFormat(s.width, s.height, s.format));
}

// The measuring stages of the params' operations: none, or with the black squares.
int SkewMode(int32_t operations)
{
    // Black squares count only together with measuring. Without kSkewMeasured the mode is 0,
    // whatever the other bits say.
    if (!(operations & CNimboImageParams::kSkewMeasured))
        return 0;
    return operations & CNimboImageParams::kBlackSquares ? csDispersion | csSeparators | csBlackSquares
                                                         : csDispersion | csSeparators;
}

// Mode 0 gives JPEG and 2 gives no compression; 1 and unknown values fall to the lossless coder,
// for which rewriteOther has to supply the black-and-white page.
int PrimaryCompression(int compressionMode)
{
    switch (compressionMode) {
    case 0:
        return IC_JPEG;
    case 2:
        return IC_None;
    default:
        return IC_Lossless;
    }
}

// The whole image back in the scanned page's geometry.
void ReadWholeInScanGeometry(CImage& image, CPipe* pipe, CDocumentStream& s, const CSkewFraction& skew)
{
    // The read pump has to be attached first, since the correction works on what it delivers. The
    // skew passed in is the one the image was deskewed with, not the one about to be measured.
    image.AttachReadPump(CRect(0, 0, image.GetWidth(), image.GetHeight()), pipe);
    pipe->Attach(CreateSkewCorrectionPumpCrop(s.format, skew.num, skew.den, s.width, s.height, true));
}

} // namespace

// An image reports a single resolution, so it is used for both axes.
CDocumentStream CDocumentStream::Of(CImage& image)
{
    return {image.GetPumpPixelFormat(), image.GetWidth(), image.GetHeight(),
            CImageResolution(image.GetResolution(), image.GetResolution())};
}

// Applies the change to the working image and measures the result in the same pass. The changed
// stream is split by a branch pump: one side goes to a Group 4 file, the other to the skew pump.
// The returned page is not deskewed yet; params receives the fresh measurement, which the caller
// needs for DeskewWorkingPage and for the other representations.
CPtr<CFileObject> CImageDocument::measureWorking(const TDocumentChange& change, CNimboImageParams& params)
{
    CImage& image = *m_images[0];
    if (!NOBJ_ASSERT(image.GetColorClass() == ccBlackWhite && image.GetPumpPixelFormat() == PF_RLE))
        return nullptr;
    CDocumentStream s = CDocumentStream::Of(image);
    CPtr<CFileObject> intermediate;
    {
        // Declared before the pipeline, so that it is destroyed after it, also when an exception
        // leaves the block: the pipeline holds a pump made by this writer.
        std::unique_ptr<CImageFile> writer;
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        // Index 0 tells the change that this is the working image. It attaches the reading and
        // changing stages and leaves the resulting shape in s, on which the lines below depend.
        change(0, image, *line, pipe, s);
        intermediate = NewFileFor(s);
        writer = WriterFor(intermediate, s, IC_CCITTFax4);
        auto* branch = new CBranchPump;
        pipe->Attach(branch)->Attach(writer->CreateWritePump());
        CCalculateSkewPump* skew =
            CreateCalculateSkewPump(PF_RLE, s.width, s.height, s.resolution, SkewMode(m_params.operations));
        // The skew pump ends a second pipe fed from output 1 of the branch, so both sides are
        // served by one run of the pipeline.
        AddPipe(*line)->Attach(branch, 1)->Attach(skew);
        RunPipeLineToCompletion(*line);
        // The pump has its result only after the run, and it belongs to the pipeline, so it is
        // read before the pipeline is reset.
        const std::unique_ptr<CNimboImageParams> measured = CreateImageParamsFromSkew(*skew, m_params.operations);
        if (!NOBJ_ASSERT(measured != nullptr))
            return nullptr;
        params = *measured;
        line.reset();
    }
    return intermediate;
}

// Straightens the measured page by the new skew. With a zero numerator the intermediate file is
// itself the result and no second pass is made.
CPtr<CFileObject> DeskewWorkingPage(CFileObject* intermediate, const CSkewFraction& skew)
{
    if (skew.num == 0)
        return intermediate;
    const std::unique_ptr<CImageFile> page = OpenImagePage(intermediate, 0, 0, false);
    CDocumentStream d{page->pixelFormat, page->width, page->height, page->resolution};
    CPtr<CFileObject> final;
    {
        std::unique_ptr<CImageFile> writer;
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        pipe->Attach(page->CreateReadPump(0, 0));
        // The correction is created before the output file, because it is handed the sizes in d
        // from which the file and its writer are then made. Format code and compression are
        // carried over from the intermediate page.
        pipe->Attach(CreateSkewCorrectionPump(d.format, skew.num, skew.den, d.width, d.height, true));
        final = NewFileFor(d);
        int bits = page->bitsPerSample, samples = page->samplesPerPixel;
        writer.reset(CreateImageFileForWriting(final, d.format, page->formatCode, page->compression, d.width,
                                               d.height, d.resolution, bits, samples));
        pipe->Attach(writer->CreateWritePump());
        RunPipeLineToCompletion(*line);
        line.reset();
    }
    return final;
}

// Applies the same change to the primary (1) or reduced (2) image. The skew is known by now, so
// changing and deskewing fit into one pass without an intermediate file. Call it after the working
// page is finished: its skew is used here, and the lossless coder reads the page itself.
CPtr<CFileObject> CImageDocument::rewriteOther(int index, const TDocumentChange& change, const CSkewFraction& skew,
                                               int compression, CFileObject* newWorking)
{
    CImage& image = *m_images[index];
    CDocumentStream s = CDocumentStream::Of(image);
    CPtr<CFileObject> file;
    // Declared ahead of the writer and the pipeline and so destroyed after them, because the
    // encoder is given a pointer into its data.
    CRLEImage side;
    std::unique_ptr<CImageFile> writer;
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line);
    change(index, image, *line, pipe, s);
    pipe->Attach(CreateSkewCorrectionPump(s.format, skew.num, skew.den, s.width, s.height, true));
    file = NewFileFor(s);
    writer = WriterFor(file, s, compression);
    CPump* writing = writer->CreateWritePump();
    if (compression == IC_Lossless) {
        // The coder of the colour page takes the black-and-white page beside it.
        const std::unique_ptr<CImageFile> page = OpenImagePage(newWorking, 0, PF_RLE, false);
        side = ReadRLEImage(*page);
        auto* encoder = FindPump<CTiffColorLosslessWritePump>(writing);
        // The coder pairs the two pages, so they must have equal sizes. The pump has not been
        // attached to a pipe yet, which is why it is deleted by hand on this way out.
        if (!NOBJ_ASSERT(page->width == s.width && page->height == s.height) || !NOBJ_ASSERT(encoder != nullptr)) {
            delete writing;
            return nullptr;
        }
        encoder->SetRLEInputBuffer(side->Data(), side.GetDataLength());
    }
    pipe->Attach(writing);
    RunPipeLineToCompletion(*line);
    // The pipeline goes first, then the writer whose pump it held. Both are gone before the file
    // is returned, as the caller goes on to work on it.
    line.reset();
    writer.reset();
    return file;
}

// Common path of the three changes. The working image goes first because its measurement gives the
// skew for the others. Nothing in the document is replaced until the new files exist, so an
// exception while they are written leaves the images and parameters as they were.
void CImageDocument::rewrite(const TDocumentChange& change, bool rewriteReduced, CPtr<IUndoEvent> event)
{
    CNimboImageParams params;
    const CPtr<CFileObject> working = DeskewWorkingPage(measureWorking(change, params), params.skew);
    // When primary and working are the same image, one new file serves for both and the second
    // rewriting is skipped.
    const bool samePage = m_images[1]->IsSameImage(m_images[0]);
    CPtr<CFileObject> primary = working;
    if (!samePage)
        primary = rewriteOther(1, change, params.skew, PrimaryCompression(m_compressionMode), working);
    CPtr<CFileObject> reduced;
    int reducedPage = -1;
    // Without rewriteReduced an existing reduced image is kept as it is: its file and page index
    // are handed back to AttachImages. A rewritten one sits alone in its new file, hence page 0.
    if (m_images[2] && rewriteReduced) {
        reduced = rewriteOther(2, change, params.skew, IC_None, working);
        MarkLastPageAsReducedImage(reduced);
        reducedPage = 0;
    } else if (m_images[2]) {
        auto* image = dynamic_cast<CFileImage*>(m_images[2].Get());
        if (!NOBJ_ASSERT(image != nullptr))
            return;
        reduced = image->GetFileObject();
        reducedPage = image->GetPageIndex();
    }
    const CNimboImageParams previous = m_params;
    m_params = params;
    // Forces a terminator into the last byte, so the text ends inside its array whatever the
    // measurement left there.
    m_params.sourceInformation[sizeof m_params.sourceInformation - 1] = 0;
    try {
        // The new parameters are already in place while the images are attached. If that throws,
        // the previous ones return before the exception travels on.
        AttachImages(working, 0, primary, 0, reduced, reducedPage);
    } catch (...) {
        m_params = previous;
        throw;
    }
    // Reached only when the images have been attached, so a failed change leaves no undo step
    // behind.
    AddUndoEvent(event);
    m_modified = true;
}

void CImageDocument::checkChangeAllowed() const
{
    NOBJ_ASSERT(m_childCount == 0);
    if (IsReadOnly())
        NObj::GenerateCheck(ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT);
}

// Resamples nothing: the picture goes back to the scan geometry, is labelled with dpi, and is
// measured and deskewed again. The reduced image is kept, which is the false passed to rewrite.
void CImageDocument::SetResolution(int dpi)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(dpi > 0))
        return;
    checkChangeAllowed();
    SendBeforeResolutionChange();
    const CSkewFraction old = m_params.skew;
    const CPtr<IUndoEvent> event = CreateResolutionUndoEvent(this, m_images[0]->GetResolution(), dpi);
    rewrite(
        [&](int, CImage& image, CPipeLine&, CPipe* pipe, CDocumentStream& s) {
            ReadWholeInScanGeometry(image, pipe, s, old);
            // Set inside the change because the skew pump and the writer take their resolution
            // from s afterwards.
            s.resolution = CImageResolution(dpi, dpi);
        },
        false, event);
    SendResolutionChanged();
}

void CImageDocument::Transform(int rotation, int flags)
{
    CImageHeapSwitcher scope;
    // Rotation runs from 0 to 3 and flags may hold bits 1 and 2 only: 3 passes, while 4 leaves 4 &
    // ~3 = 4 and is turned away.
    if (!NOBJ_ASSERT(rotation >= 0 && rotation <= 3 && (flags & ~3) == 0))
        return;
    checkChangeAllowed();
    NOBJ_ASSERT(m_images[0]->GetColorClass() == ccBlackWhite);
    SendBeforeTransform(rotation, flags);
    const CImageTransformation t(rotation, (flags & 2) != 0, (flags & 1) != 0);
    const CSkewFraction old = m_params.skew;
    const CPtr<IUndoEvent> event = CreateTransformationUndoEvent(this, t);
    rewrite(
        [&](int, CImage& image, CPipeLine&, CPipe* pipe, CDocumentStream& s) {
            ReadWholeInScanGeometry(image, pipe, s, old);
            // Rotation, then mirror, then inversion. MapPointThrough and MapRectThrough also
            // rotate before they mirror; with a different order here, coordinates would no longer
            // follow the pixels.
            pipe->Attach(CreateRotatePump(s.format, t.Rotation, s.width, s.height));
            if (t.IsMirrored)
                pipe->Attach(CreateFlipHorizontalPump(s.format, s.width, s.height));
            if (t.IsInverted)
                pipe->Attach(CreateInvertPump(s.format, s.width, s.height));
        },
        true, event);
    // Accumulates over successive calls until a save resets it. The conversions to and from a
    // parent document use it, so it is updated only once the pixels have really been changed.
    m_transformation.Append(t);
    SendTransformed(rotation, flags);
}

// One copy for each representation, in the order of m_images, since Modify picks its copy by image
// index. All start from the modification normalized against the working image; the dust list stays
// with the working copy alone.
std::vector<CPtr<CImageModification>> CImageDocument::modificationCopies(IImageModification* modification)
{
    const CPtr<CImageModification> exact = NormalizeModification(*m_images[0], modification);
    CPtr<CImageModification> primary(new CImageModification(*exact));
    primary->DustList().clear();
    CPtr<CImageModification> reduced(new CImageModification(*exact));
    // The reduced image has its own pixel grid, so the regions are scaled to it. The point lists
    // are dropped instead of being converted.
    if (m_images[2]) {
        reduced->Area() = convertRegion(DC_Image, DC_Reduced, reduced->Area());
        reduced->InvertRegion() = convertRegion(DC_Image, DC_Reduced, reduced->InvertRegion());
        for (CImageModification::CPaintEntry& paint : reduced->PaintList())
            paint.region = convertRegion(DC_Image, DC_Reduced, paint.region);
        reduced->TextPointsList().clear();
        reduced->BackgroundPointsList().clear();
        reduced->DustList().clear();
        // A small area can vanish when scaled down. One pixel keeps the stream from having zero
        // width or height.
        if (reduced->Area().IsEmpty())
            reduced->Area().SetRect(CRect(0, 0, 1, 1));
    }
    return {exact, primary, reduced};
}

void CImageDocument::Modify(IImageModification* modification)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(modification != nullptr))
        return;
    checkChangeAllowed();
    SendBeforeModify();
    const std::vector<CPtr<CImageModification>> copies = modificationCopies(modification);
    const CSkewFraction old = m_params.skew;
    // The other two events are given just the values of their change. This one also gets the old
    // images and parameters, the same state that RestoreImages puts back.
    const CPtr<IUndoEvent> event = CreateModifyUndoEvent(this, modification, {m_images[0], m_images[1], m_images[2]},
                                                         m_params);
    rewrite(
        [&](int index, CImage& image, CPipeLine& line, CPipe* pipe, CDocumentStream& s) {
            CImageModification& copy = *copies[static_cast<std::size_t>(index)];
            const CRect r = copy.Area().GetBoundingRect();
            // s starts out with the size of the whole image and is narrowed to the area's bounding
            // box, because only that box is read.
            s.width = r.Width();
            s.height = r.Height();
            image.AttachReadPump(r, pipe);
            image.AppendDocumentModificationStages(r, &copy, line, pipe, s.format, s.width, s.height);
            // How far a pixel was sheared depends on its place on the whole page, not within the
            // box. The correction therefore gets the full image rectangle as well as r.
            pipe->Attach(CreateSkewCorrectionPumpCropEx(s.format, old.num, old.den,
                                                        CRect(0, 0, image.GetWidth(), image.GetHeight()), r, s.width,
                                                        s.height, true));
            // Scaling comes last, after the return to scan geometry, and is handed the resolution
            // together with the size.
            pipe->Attach(CreateScalePump(s.format, s.format, s.width, s.height, s.resolution, copy.Scale()));
        },
        true, event);
    SendModified();
}

// Puts back a complete earlier state without rewriting files, adding an undo event or sending a
// notification from here. The bounds are updated last, when parameters and images belong together
// again.
void CImageDocument::RestoreImages(const CNimboImageParams& params, const CDocumentImages& images)
{
    CImageHeapSwitcher scope;
    m_params = params;
    setImage(0, images.working);
    setImage(1, images.primary);
    setImage(2, images.reduced);
    UpdateCoordinateBounds();
}
