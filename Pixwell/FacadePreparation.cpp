#include "FacadePreparation.h"

#include "DebugOptions.h"
#include "ImageHeap.h"
#include "ImageDocument.h"
#include "PixwellMessages.h"
#include "PrepareImageMode.h"
#include "TempImageFiles.h"

#include "ImageMessages.h"
#include "PageAccess.h"
#include "PixelFormats.h"
#include "PrivateTags.h"
#include "SystemImageCreator.h"

#include "ERRORS.h"
#include "TempFile.h"

#include <functional>

using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

bool Positive(const NObj::rational& r)
{
    return r.Numerator() > 0 && r.Denominator() > 0;
}

bool PositiveResolution(const CImageFile& page)
{
    return Positive(page.resolution.x) && Positive(page.resolution.y);
}

CImageResolution TargetResolution(const IPrepareImageMode& mode, const CImageFile& page, const CUnicodeString& path)
{
    const CImageResolution target = mode.GetAttributes() & PIA_UseModeResolution
                                        ? CImageResolution(mode.GetXResolution(), mode.GetYResolution())
                                        : page.resolution;
    if (!Positive(target.x) || !Positive(target.y))
        NObj::GenerateCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, path.Ptr());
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

// The properties stored with the page.
CPtr<NObj::IObject> SavedProperties(const CImageFile& page)
{
    CPtr<CPageProperties> saved(new CPageProperties);
    return ReadSerializedTag(page, saved) ? CPtr<NObj::IObject>(saved.Get()) : nullptr;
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
        const int type = GetImageFileType(page);
        const CSourceImageRecord record = SourceRecord(page, page, type);
        const CPtr<NObj::IObject> properties = SavedProperties(page);
        CreateSystemImageFromPage(page, target, output, MakePreparationParameters(mode, type), &record, properties,
                                  UseMemoryIntermediates());
    });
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
        const CPtr<NObj::IObject> properties = SavedProperties(working);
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
