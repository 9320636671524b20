#include "FacadePreparation.h"

#include "DebugOptions.h"
#include "ImageHeap.h"
#include "MemoryImagePumps.h"
#include "PdfDocuments.h"
#include "FileImage.h"
#include "ImageDocument.h"
#include "PixwellMessages.h"
#include "PixwellFacade.h"
#include "PrepareImageMode.h"
#include "TempImageFiles.h"

#include "ImageMessages.h"
#include "PageAccess.h"
#include "PixelFormats.h"
#include "PrivateTags.h"
#include "SystemImageCreator.h"

#include "BitmapTools.h"
#include "BmpFile.h"
#include "MemoryImage.h"
#include "PDFAuxInfo.h"
#include "PDFText.h"

#include "ERRORS.h"
#include "TempFile.h"

#include <functional>
#include <memory>
#include <vector>

using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

bool Positive(const NObj::rational& r)
{
    return r.Numerator() > 0 && r.Denominator() > 0;
}

using TBytes = std::vector<uint8_t>;

bool PositiveResolution(const CImageFile& page)
{
    return Positive(page.resolution.x) && Positive(page.resolution.y);
}

CImageResolution TargetResolution(const IPrepareImageMode& mode, const CImageFile& page, const CUnicodeString& path)
{
    const CImageResolution target = mode.GetAttributes() & PIA_UseModeResolution
                                        ? CImageResolution(mode.GetXResolution(), mode.GetYResolution())
                                        : page.resolution;
    CheckWorkableResolution(target, path);
    return target;
}

void PutResolution(int32_t (&to)[4], const CImageResolution& r)
{
    to[0] = static_cast<int32_t>(r.x.Numerator());
    to[1] = static_cast<int32_t>(r.x.Denominator());
    to[2] = static_cast<int32_t>(r.y.Numerator());
    to[3] = static_cast<int32_t>(r.y.Denominator());
}

bool IsJpegType(int type)
{
    return type == 7 || type == 8 || type == 22 || type == 26;
}

// The record of where the page came from, its flags started from an
// existing record's.
CSourceImageRecord SourceRecord(const CImageFile& first, const CImageFile& second, int type)
{
    CSourceImageRecord record;
    PutResolution(record.firstResolution, first.resolution);
    PutResolution(record.secondResolution, second.resolution);
    record.fileType = type;
    CSourceImageRecord existing;
    if (ReadSourceImageInfoRecord(first, existing))
        record.flags = existing.flags & 3;
    if (second.resolution.x < first.resolution.x || second.resolution.y < first.resolution.y || IsJpegType(type))
        record.flags |= 0x1;
    if (type == iftPdfPage)
        record.flags |= 0x2;
    return record;
}

// A copy of the caller's properties with those stored with the page that
// the caller's do not name; either alone, or none.
CPtr<NObj::IObject> PropertiesToStore(const CImageFile& page, NObj::IObject* properties)
{
    CPtr<CPageProperties> saved(new CPageProperties);
    const bool hasSaved = ReadSerializedTag(page, saved);
    if (!properties)
        return hasSaved ? CPtr<NObj::IObject>(saved.Get()) : nullptr;
    CPtr<CPageProperties> stored(new CPageProperties);
    NObj::CopyObject(properties, stored);
    if (hasSaved)
        stored->AddPropertiesNotSet(*saved);
    return CPtr<NObj::IObject>(stored.Get());
}

// Runs a preparation; with a callback its failure is reported instead.
bool Reported(IPrepareImageCallback* callback, int pageIndex, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (NObj::CException* e) {
        if (!callback)
            throw;
        ReportPageError(callback, pageIndex, e);
        e->Delete();
        return false;
    }
}

bool SameResolution(const CImageResolution& a, const CImageResolution& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

bool PreparePage(CImageFile& page, const CUnicodeString& path, int pageIndex, const IPrepareImageMode& mode,
                 IPrepareImageCallback* callback, CFileObject* output)
{
    return Reported(callback, pageIndex, [&] {
        const CImageResolution target = TargetResolution(mode, page, path);
        if (page.compression == IC_Lossless)
            NObj::GenerateCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM, path.Ptr());
        WritePreparedFromPage(page, GetImageFileType(page), target, nullptr, mode, output);
    });
}

void WritePreparedFromPage(CImageFile& page, int type, const CImageResolution& target, NObj::IObject* properties,
                           const IPrepareImageMode& mode, CFileObject* output)
{
    const CSourceImageRecord record = SourceRecord(page, page, type);
    const CPtr<NObj::IObject> stored = PropertiesToStore(page, properties);
    CreateSystemImageFromPage(page, target, output, MakePreparationParameters(mode, type), &record, stored,
                              UseMemoryIntermediates());
}

bool PreparePagePair(CImageFile& working, CImageFile& primary, const CUnicodeString& path, int pageIndex,
                     const IPrepareImageMode& mode, IPrepareImageCallback* callback, CFileObject* output)
{
    if (!NOBJ_ASSERT(&working != &primary))
        return false;
    return Reported(callback, pageIndex, [&] {
        const CImageResolution target = TargetResolution(mode, working, path);
        const int type = GetImageFileType(primary);
        const CSourceImageRecord record = SourceRecord(working, primary, type);
        const CPtr<NObj::IObject> properties = PropertiesToStore(working, nullptr);
        CreateSystemImageFromPagePair(working, primary, target, output, MakePreparationParameters(mode, type, false),
                                      &record, properties, UseMemoryIntermediates());
    });
}

bool CopyFileAsIs(const CUnicodeString& path, int pageIndex, IPrepareImageCallback* callback, CFileObject* output)
{
    // The archive attribute has no counterpart here: nothing is set.
    return Reported(callback, pageIndex, [&] { CreateDiskFileObject(path)->CopyTo(CPtr<CFileObject>(output)); });
}

bool NeedsPreparation(const IPrepareImageMode& mode, CImageFile& w, CImageFile& t, CImageFile* r)
{
    const int32_t a = mode.GetAttributes();
    if (a & PIA_UseModeResolution) {
        // Both must differ, as the rule has always been; prepared pages are square.
        if (!(w.resolution.x == NObj::rational(mode.GetXResolution())) &&
            !(w.resolution.y == NObj::rational(mode.GetYResolution())))
            return true;
    } else if (!PositiveResolution(w) || !PositiveResolution(t) || (r && !PositiveResolution(*r))) {
        return true;
    }
    if (w.width != t.width || w.height != t.height || !SameResolution(w.resolution, t.resolution) ||
        !(w.resolution.x == w.resolution.y) || !(t.resolution.x == t.resolution.y))
        return true;
    if (GetImageColorClass(t) != ccBlackWhite && t.compression != GetCompressionOfMode(mode.GetColorCompression()))
        return true;
    if ((a & PIA_DiscardColors) && &t != &w)
        return true;
    if (a & PIA_MakeThumbnail) {
        const NObj::CSize size = mode.GetThumbnailSize();
        if (!r || !((r->width == size.cx && r->height <= size.cy) || (r->height == size.cy && r->width <= size.cx)))
            return true;
    }
    CNimboImageParams params;
    if (!ReadImageParams(w, params))
        return true;
    if (((a & PIA_CorrectSkew) && !(params.operations & 0x1)) ||
        ((a & PIA_SkewByBlackSquares) && !(params.operations & 0x2)))
        return true;
    if (mode.GetRotation() != 0 || (a & (PIA_Invert | PIA_Mirror | PIA_RemoveGarbage)))
        return true;
    return DebugOptions::AlwaysRecalculateParameters.Get();
}

bool PrepareOrCopy(CImageFile& w, CImageFile& t, CImageFile* r, const CUnicodeString& path, int pageIndex,
                   const IPrepareImageMode& mode, IPrepareImageCallback* callback, CFileObject* output)
{
    if (!NeedsPreparation(mode, w, t, r))
        return CopyFileAsIs(path, pageIndex, callback, output);
    return &t == &w ? PreparePage(w, path, pageIndex, mode, callback, output)
                    : PreparePagePair(w, t, path, pageIndex, mode, callback, output);
}

void ReportPreparedFile(const CUnicodeString& folder, CFileObject* output, IPrepareImageCallback* callback,
                        int pageIndex)
{
    // A new name of the folder's, no longer a temporary file once saved.
    const CUnicodeString path = NObj::TempFile::NewInDir(folder, u"Img");
    NObj::TempFile::MakePermanent(path, path);
    output->SaveAs(path);
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    callback->OnFilePrepared(pageIndex, CUnicodeString(path.Ptr()));
}

void ReportPageError(IPrepareImageCallback* callback, int pageIndex, NObj::CException* e)
{
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    callback->OnPageError(pageIndex, e->GetMessageText());
}

// ------------------------------------------------------------ pages of PDF documents

namespace {

// The rendered picture as a BMP file in memory, rows top-down. Its data must
// be exactly what the header states.
CPtr<CFileObject> PictureAsBmp(IMemoryImageData& source, bool grey, int width, int height,
                               const CImageResolution& target)
{
    const int depth = grey ? 8 : 24;
    const int64_t bytes = int64_t(DibStride(width, depth)) * height;
    if (source.GetTotalSize() != bytes)
        NObj::GenerateCheck(ERR_IMG_INVALID_MEMORY_IMAGE);
    const std::vector<uint8_t> info =
        BuildBitmapInfo(NObj::CSize(width, height), depth, DpiToPelsPerMeter(RoundedUpResolution(target.x)),
                        DpiToPelsPerMeter(RoundedUpResolution(target.y)), false);
    constexpr std::size_t kFileHeader = CBmpHeader::kFileHeaderSize;
    TBytes file(kFileHeader + info.size() + std::size_t(bytes));
    CBmpHeader header;
    header.bfSize = uint32_t(file.size());
    header.bfOffBits = uint32_t(kFileHeader + info.size());
    header.StoreFileHeader(file.data());
    std::copy(info.begin(), info.end(), file.begin() + kFileHeader);
    source.ReadAll(file.data() + kFileHeader + info.size());
    return CreateMemoryFileObjectFromData(file);
}

void WritePreparedFromPdfPicture(IMemoryImageData& source, const IPrepareImageMode& mode, CFileObject* output,
                                 bool grey, int width, int height, const CImageResolution& target,
                                 NObj::IObject* properties)
{
    if (source.GetChunkSize() < source.GetTotalSize()) {
        CSourceImageRecord record;
        PutResolution(record.firstResolution, target);
        PutResolution(record.secondResolution, target);
        record.fileType = iftPdfPage;
        record.flags = 0x2;
        const int format = grey ? PF_Gray8 : PF_RGB;
        const int stride = (width * (grey ? 1 : 3) + 3) / 4 * 4;
        CreateSystemImageFromPump(new CReadMemoryImageCallbackPump(&source, format, width, height, stride), format,
                                  width, height, target, output, MakePreparationParameters(mode, iftPdfPage),
                                  &record, nullptr, UseMemoryIntermediates());
        return;
    }
    const CPtr<CFileObject> bmp = PictureAsBmp(source, grey, width, height, target);
    const std::unique_ptr<CImageFile> page(OpenImageFileForReading(bmp, 0, false));
    WritePreparedFromPage(*page, iftPdfPage, target, properties, mode, output);
}

} // namespace

int RoundPdfResolution(int dpi)
{
    return dpi >= 1 ? (dpi + 5) / 10 * 10 : (dpi - 5) / 10 * 10;
}

bool PreparePdfPage(CPdfDocumentHolder& holder, int pageIndex, const IPrepareImageMode& mode,
                    IPrepareImageCallback* callback, CFileObject* output)
{
    if (!NOBJ_ASSERT(!IsPdfPathDisabled()))
        return false;
    return Reported(callback, pageIndex, [&] {
        const bool grey = (mode.GetAttributes() & PIA_DiscardColors) != 0;
        IPDFPageInfo* info = holder.GetPageInfo(pageIndex, grey);
        const CPtr<IPDFImage> picture(holder.GetPageImage(pageIndex, grey));
        if (!NOBJ_ASSERT(info != nullptr && picture != nullptr))
            return;
        const bool modeResolution = (mode.GetAttributes() & PIA_UseModeResolution) != 0;
        const int x = modeResolution ? mode.GetXResolution() : RoundPdfResolution(info->GetXResolution());
        const int y = modeResolution ? mode.GetYResolution() : RoundPdfResolution(info->GetYResolution());
        const CImageResolution target(x, y);
        CheckWorkableResolution(target, holder.GetPath());

        CPtr<CPageProperties> properties;
        if (!DebugOptions::DontSavePdfText.Get()) {
            CPtr<IPDFAuxInfo> aux;
            const CPtr<IPDFPageText> text(
                holder.GetPageText(pageIndex, grey, (mode.GetAttributes() & PIA_PdfAuxInfo) ? &aux : nullptr));
            if (text) {
                properties = new CPageProperties;
                properties->SetProperty(u"PDFTextPropertyName", text);
                if (aux)
                    properties->SetProperty(u"PDFAuxInfoPropertyName", aux);
            }
        }
        const CUnicodeString file = picture->GetFileName();
        if (!file.IsEmpty()) {
            const CPtr<CFileObject> rendered = CreateDiskFileObject(file);
            const std::unique_ptr<CImageFile> page(OpenImageFileForReading(rendered, 0, false));
            WritePreparedFromPage(*page, iftPdfPage, target, properties, mode, output);
            return;
        }
        auto* source = dynamic_cast<IMemoryImageData*>(picture->GetMemoryImage());
        if (!NOBJ_ASSERT(source != nullptr))
            return;
        const NObj::CSize size = info->GetSize();
        WritePreparedFromPdfPicture(*source, mode, output, grey, size.cx, size.cy, target, properties);
    });
}
