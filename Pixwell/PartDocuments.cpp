// Part documents cut from a region of a document's picture, and the export
// of a region's prepared image. Both read the region from the stored images,
// blank what lies outside it and take the cut back to the geometry of the
// scanned page; a part is then deskewed again, an export prepared anew.

#include "ImageDocument.h"

#include "DocumentSaving.h"
#include "ImageModification.h"
#include "ImageRegion.h"
#include "PrepareImageMode.h"
#include "TempImageFiles.h"

#include "PageAccess.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"
#include "PumpBuilders.h"
#include "SkewBuilders.h"
#include "SkewGeometry.h"
#include "SystemImageCreator.h"

#include "ERRORS.h"

#include <algorithm>
#include <memory>

using NObj::CPtr;
using NObj::CRect;

namespace {

// Cuts to the region's bounding rectangle r and blanks what lies outside the region.
CPump* RegionCropPump(int format, const Rgn::CRegion& region, const CRect& r, int& width, int& height)
{
    Rgn::CRegion moved = region;
    moved.Offset(-r.left, -r.top);
    NObj::CArray<uint8_t> fill;
    GetBackgroundPixel(format, fill);
    return CreateRegionCropPump(format, moved, fill, width, height);
}

} // namespace

CPump* CreateScanGeometryPump(int format, const CSkewFraction& skew, const CRect& cut, int width, int height,
                              int& cutWidth, int& cutHeight)
{
    if (skew.num == 0)
        return nullptr;
    const int num = -skew.num, den = skew.den;
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(
        CreateHorizontalShearCorrectionPump(format, num, den, height, cut.top, cut.bottom, cutWidth, cutHeight));
    const int shift = std::max(GetHorizontalSkewShiftAtLine(num, den, height, cut.top),
                               GetHorizontalSkewShiftAtLine(num, den, height, cut.bottom - 1));
    const int m = std::max(cut.left - shift, 0);
    const int columns = width + GetHorizontalSkewExtent(skew.num, den, height);
    pump->AddPump(CreateVerticalShearCorrectionPump(format, num, den, columns, m, m + cutWidth, cutWidth, cutHeight));
    return pump.release();
}

void WriteRegionOfImage(CFileObject* file, CImage* image, const Rgn::CRegion& region)
{
    if (!NOBJ_ASSERT(image != nullptr))
        return;
    const CRect r = region.GetBoundingRect();
    if (!NOBJ_ASSERT(r.IsRectEmpty() || (r.left >= 0 && r.top >= 0 && r.right <= image->GetWidth() &&
                                         r.bottom <= image->GetHeight())))
        return;
    const int format = image->GetPumpPixelFormat();
    const bool blackWhite = image->GetColorClass() == ccBlackWhite;
    if (!NOBJ_ASSERT(blackWhite == (GetPixelFormatColorClass(format) == ccBlackWhite)))
        return;
    CImageDocument* document = image->GetDocument();
    if (!NOBJ_ASSERT(document != nullptr))
        return;
    CPtr<CImageModification> modification(new CImageModification);
    modification->Area() = region;

    CDocumentStream s{format, r.Width(), r.Height(), CImageResolution(image->GetResolution(), image->GetResolution())};
    std::unique_ptr<CImageFile> writer;
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line);
    image->AttachReadPump(r, pipe);
    image->AppendDocumentModificationStages(r, modification, *line, pipe, format, s.width, s.height);
    pipe->Attach(CreateScanGeometryPump(format, document->GetParams().skew, r, image->GetWidth(), image->GetHeight(),
                                        s.width, s.height));
    int bits = 0, samples = 0;
    GetPixelFormatSampleLayout(format, bits, samples);
    writer.reset(CreateImageFileForWriting(file, format, IFF_TIFF, blackWhite ? IC_CCITTFax4 : IC_None, s.width,
                                           s.height, s.resolution, bits, samples));
    pipe->Attach(writer->CreateWritePump());
    RunPipeLineToCompletion(*line);
    line.reset();
}

NObj::CPtr<IImageDocument> CImageDocument::CreatePartDocument(IRegion* region, int rotation, int flags)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(region != nullptr && !region->IsEmpty()) || !NOBJ_ASSERT(rotation >= 0 && rotation <= 3))
        return nullptr;
    const CImageTransformation t(rotation, (flags & 2) != 0, (flags & 1) != 0);
    const Rgn::CRegion area = CImageRegion::GeometryOf(region);
    const CRect r = area.GetBoundingRect();
    const bool withPrimary = !m_images[1]->IsSameImage(m_images[0]) && !(flags & 16);
    const CSkewFraction skew = m_params.skew;

    const TDocumentChange cut = [&](int, CImage& image, CPipeLine&, CPipe* pipe, CDocumentStream& s) {
        s.width = r.Width();
        s.height = r.Height();
        image.AttachReadPump(r, pipe);
        if (t.IsInverted)
            pipe->Attach(CreateInvertPump(s.format, s.width, s.height));
        pipe->Attach(RegionCropPump(s.format, area, r, s.width, s.height));
        pipe->Attach(
            CreateScanGeometryPump(s.format, skew, r, image.GetWidth(), image.GetHeight(), s.width, s.height));
        pipe->Attach(CreateRotatePump(s.format, t.Rotation, s.width, s.height));
        if (t.IsMirrored)
            pipe->Attach(CreateFlipHorizontalPump(s.format, s.width, s.height));
    };
    CNimboImageParams params;
    const CPtr<CFileObject> intermediate = measureWorking(cut, params);
    if (flags & 4) {
        params.reliable = m_params.reliable;
        params.skew = CSkewFraction{t.IsMirrored ? -skew.num : skew.num, skew.den};
    }
    const CPtr<CFileObject> working = DeskewWorkingPage(intermediate, params.skew);
    const CPtr<CFileObject> primary =
        withPrimary ? rewriteOther(1, cut, params.skew, IC_Lossless, working) : working;

    CPtr<CImageDocument> part = CreateImageDocument();
    part->m_params = params;
    part->m_params.sourceInformation[sizeof part->m_params.sourceInformation - 1] = 0;
    part->AttachImages(working, 0, primary, 0, nullptr, -1);
    part->BindToFile(nullptr, NObj::CUnicodeString(), false);
    part->m_sourceInfo = m_sourceInfo;
    part->m_transformation = t;
    if (!(flags & 8)) {
        CRect scan = r;
        convertRect(DC_Image, DC_Scan, scan, false);
        if (!NOBJ_ASSERT(!scan.IsRectEmpty()))
            return nullptr;
        part->m_parent = this;
        part->m_partRect = scan;
        ++m_childCount;
    }
    return part.Get();
}

void CImageDocument::ExportPreparedImage(const NObj::CUnicodeString& path, IRegion* region, IPrepareImageMode* mode)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(region != nullptr && !region->IsEmpty()) || !NOBJ_ASSERT(mode != nullptr) ||
        !NOBJ_ASSERT(mode->GetRotation() >= 0 && mode->GetRotation() <= 3))
        return;
    const bool same = m_images[1]->IsSameImage(m_images[0]);
    const Rgn::CRegion area = CImageRegion::GeometryOf(region);
    CImage& working = *m_images[0];
    const CPtr<CFileObject> workingPart =
        CreateTempImageFile(EstimateImageSizeOfFormat(working.GetWidth(), working.GetHeight(), PF_RLE));
    WriteRegionOfImage(workingPart, &working, area);
    CPtr<CFileObject> primaryPart;
    if (!same) {
        CImage& primary = *m_images[1];
        primaryPart = CreateTempImageFile(
            EstimateImageSizeOfFormat(primary.GetWidth(), primary.GetHeight(), primary.GetPumpPixelFormat()));
        WriteRegionOfImage(primaryPart, &primary, area);
    }
    const std::unique_ptr<CImageFile> workingPage = OpenImagePage(workingPart, 0, 0, false);
    const std::unique_ptr<CImageFile> primaryPage = same ? nullptr : OpenImagePage(primaryPart, 0, 0, false);

    CSourceImageRecord record;
    if (m_sourceInfo)
        record = m_sourceInfo->Record();
    const CImageResolution& res = workingPage->resolution;
    record.firstResolution[0] = static_cast<int32_t>(res.x.Numerator());
    record.firstResolution[1] = static_cast<int32_t>(res.x.Denominator());
    record.firstResolution[2] = static_cast<int32_t>(res.y.Numerator());
    record.firstResolution[3] = static_cast<int32_t>(res.y.Denominator());
    const CPreparationParameters parameters =
        MakePreparationParameters(*mode, 0, mode->GetColorCompression() == 1);

    // Prepared beside the target and renamed over it.
    const CPtr<CFileObject> output = CreateTempFileBeside(path);
    const CSourceImageRecord* source = m_sourceInfo ? &record : nullptr;
    if (same)
        CreateSystemImageFromPage(*workingPage, res, output, parameters, source, nullptr, UseMemoryIntermediates());
    else
        CreateSystemImageFromPagePair(*workingPage, *primaryPage, res, output, parameters, source, nullptr,
                                      UseMemoryIntermediates());
    ReplaceBoundFile(output, path, false);
}
