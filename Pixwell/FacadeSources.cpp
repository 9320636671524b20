// The facade's operations on pictures the caller holds in memory: bitmaps,
// packed DIBs, memory images and callback images made into documents,
// prepared into files, and bitmaps and DIBs exported unchanged.

#include "PixwellFacade.h"

#include "DocumentSaving.h"
#include "FileFormats.h"
#include "FileImage.h"
#include "ImageDocument.h"
#include "JpegExtendedParams.h"
#include "MemoryImagePumps.h"
#include "MemoryImages.h"
#include "PixwellMessages.h"
#include "PrepareImageMode.h"
#include "TempImageFiles.h"

#include "BmpFile.h"
#include "ImageMessages.h"
#include "PageAccess.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"
#include "SystemImageCreator.h"

#include "BitmapTools.h"

#include "ERRORS.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>

using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

bool NotMinimal(int resolution)
{
    return NOBJ_ASSERT(resolution != INT_MIN);
}

// A source read by the system image creator: its pump, owned by the caller
// until it is handed on, and its shape.
struct CSourceStream {
    std::function<CPump*(const CImageResolution&)> pump;
    int format = 0;
    int width = 0;
    int height = 0;
    int xResolution = 0;
    int yResolution = 0;
};

void WritePrepared(const CSourceStream& s, const IPrepareImageMode& mode, CFileObject* output)
{
    const bool modeResolution = (mode.GetAttributes() & PIA_UseModeResolution) != 0;
    const int x = modeResolution ? mode.GetXResolution() : s.xResolution;
    const int y = modeResolution ? mode.GetYResolution() : s.yResolution;
    const CImageResolution target(x, y);
    CheckWorkableResolution(target);
    CSourceImageRecord record;
    const int32_t source[4] = {s.xResolution, 1, s.yResolution, 1};
    std::copy(source, source + 4, record.firstResolution);
    std::copy(source, source + 4, record.secondResolution);
    CPreparationParameters parameters = MakePreparationParameters(mode, 0);
    parameters.flags &= ~PPF_AdjustColors;
    CreateSystemImageFromPump(s.pump(target), s.format, s.width, s.height, target, output, parameters, &record,
                              nullptr, UseMemoryIntermediates());
}

CPtr<IImageDocument> ConvertToDocument(const CSourceStream& s, const IPrepareImageMode& mode, int64_t size)
{
    CPtr<CFileObject> output = CreateTempImageFile(size);
    WritePrepared(s, mode, output);
    const CPreparedPages pages = FindPreparedPages(output);
    CPtr<CImageDocument> document = CreateImageDocument();
    document->AttachImages(output, pages.working, output, pages.primary, output, pages.reduced);
    document->BindToFile(output, CUnicodeString(), true);
    return document.Get();
}

CPtr<IImageDocument> DocumentOver(const CImageSource& source)
{
    CPtr<CImageDocument> document = CreateImageDocument();
    document->SetSourceImages(source);
    return document.Get();
}

// ---- bitmaps and DIBs

CSourceStream BitmapStream(const CBitmapInfoHeader& header, int x, int y,
                           std::function<CPump*(int format, const CImageResolution&)> pump)
{
    CSourceStream s;
    s.format = GetBitmapPixelFormat(header);
    s.width = std::abs(header.biWidth);
    s.height = std::abs(header.biHeight);
    s.xResolution = x;
    s.yResolution = y;
    const int format = s.format;
    s.pump = [pump, format](const CImageResolution& r) { return pump(format, r); };
    return s;
}

CSourceStream StreamOf(const CDibBitmap* bitmap, int x, int y)
{
    NOBJ_ASSERT(bitmap != nullptr && NotMinimal(x) && NotMinimal(y));
    return BitmapStream(GetBitmapInfoHeader(*bitmap), x, y, [bitmap](int format, const CImageResolution& r) {
        return static_cast<CPump*>(new CReadBmp(static_cast<TPixelFormat>(format), *bitmap, r));
    });
}

CSourceStream StreamOf(const CPackedDib& dib, int x, int y)
{
    NOBJ_ASSERT(dib.data != nullptr && NotMinimal(x) && NotMinimal(y));
    return BitmapStream(GetDibInfoHeader(dib.data, dib.size), x, y, [dib](int format, const CImageResolution& r) {
        return static_cast<CPump*>(new CReadBmp(static_cast<TPixelFormat>(format), dib.data, dib.size, r));
    });
}

int64_t BitmapSize(const CBitmapInfoHeader& h)
{
    return (int64_t(std::abs(h.biWidth)) * std::abs(h.biHeight) * (h.biBitCount == 1 ? 1 : 24) + 7) / 8;
}

// ---- memory and callback images

CSourceStream MemoryStream(const CMemoryImageDescription& record, std::function<CPump*(int format)> pump)
{
    CSourceStream s;
    s.format = GetMemoryImagePixelFormat(record);
    s.width = record.width;
    s.height = record.height;
    s.xResolution = record.xResolution;
    s.yResolution = record.yResolution;
    NotMinimal(s.xResolution);
    NotMinimal(s.yResolution);
    const int format = s.format;
    s.pump = [pump, format](const CImageResolution&) { return pump(format); };
    return s;
}

CSourceStream StreamOf(const CMemoryImageDescription& record, const void* data)
{
    NOBJ_ASSERT(data != nullptr);
    return MemoryStream(record, [&record, data](int format) {
        return static_cast<CPump*>(
            new CReadMemoryImageBufferPump(data, format, record.width, record.height, record.lineStride));
    });
}

CSourceStream StreamOf(const CMemoryImageDescription& record, IMemoryImageCallback* callback)
{
    NOBJ_ASSERT(callback != nullptr);
    return MemoryStream(record, [&record, callback](int format) {
        return static_cast<CPump*>(
            new CReadMemoryImageCallbackPump(callback, format, record.width, record.height, record.lineStride));
    });
}

int64_t MemorySize(const CMemoryImageDescription& r)
{
    return EstimateImageSize(r.width, r.height, r.bitsPerSample, r.samplesPerPixel);
}

// A memory image for a document is black and white with one resolution.
void CheckMemorySource(const CMemoryImageDescription& r)
{
    const bool blackWhite = r.format == 0 || (r.format == 1 && r.samplesPerPixel == 1 && r.bitsPerSample == 1);
    if (!blackWhite || r.xResolution != r.yResolution)
        NObj::GenerateCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM);
}

const IPrepareImageMode& ModeOf(IPrepareImageMode* mode)
{
    NOBJ_ASSERT(mode != nullptr);
    return *mode;
}

void SaveTo(const CUnicodeString& path, const std::function<void(CFileObject*)> write)
{
    // Prepared beside the target and renamed over it.
    CPtr<CFileObject> output = CreateTempFileBeside(path);
    write(output);
    output->SaveAs(path);
}

// ---- export

void Export(const CBitmapInfoHeader& header, const std::function<CPump*(int, const CImageResolution&)>& pump,
            const CUnicodeString& path, int x, int y, int type, IJpegExtendedParams* jpeg)
{
    if (!NotMinimal(x) || !NotMinimal(y))
        return;
    const CImageResolution resolution(x, y);
    CheckWorkableResolution(resolution);
    CheckWrittenFileType(type);
    TImageFileFormat format = IFF_TIFF;
    TImageCompression compression = IC_Default;
    int bits = 0, samples = 0;
    GetFileTypeParameters(type, format, compression, bits, samples);
    const int pixelFormat = GetBitmapPixelFormat(header);
    CPtr<CFileObject> output = CreateTempFileBeside(path);
    {
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        pipe->Attach(pump(pixelFormat, resolution));
        std::unique_ptr<CImageFile> writer(CreateImageFileForWriting(output, pixelFormat, format, compression,
                                                                     std::abs(header.biWidth),
                                                                     std::abs(header.biHeight), resolution, bits,
                                                                     samples));
        ApplyJpegExtendedParams(*writer, jpeg);
        pipe->Attach(writer->CreateWritePump());
        RunPipeLineToCompletion(*line);
        line.reset();
    }
    output->SaveAs(path);
}

} // namespace

int GetMemoryImagePixelFormat(const CMemoryImageDescription& record)
{
    if (record.format == 0)
        return PF_RLE;
    if (record.format == 1 && record.samplesPerPixel == 1 && record.bitsPerSample == 1)
        return PF_BlackWhite;
    if (record.format == 1 && record.samplesPerPixel == 1 && record.bitsPerSample == 8)
        return PF_Gray8;
    if (record.format == 1 && record.samplesPerPixel == 3 && record.bitsPerSample == 8)
        return PF_RGB;
    NOBJ_ASSERT(!"pixel layout of a memory image");
    return 0;
}

int GetBitmapPixelFormat(const CBitmapInfoHeader& header)
{
    switch (header.biBitCount) {
    case 1:
        return PF_RLE;
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        // R, G, B as the bitmap holds them: a writer of RGB takes them unchanged.
        return PF_RGB;
    default:
        NOBJ_ASSERT(!"bit count of a bitmap");
        return 0;
    }
}

CPtr<IImageDocument> CPixwell::CreateDocumentFromBitmap(CDibBitmap* bitmap, int resolution)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(bitmap != nullptr) || !NOBJ_ASSERT(resolution > 0))
        return nullptr;
    if (GetBitmapInfoHeader(*bitmap).biBitCount != 1)
        NObj::GenerateCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM);
    CImageSource source;
    source.kind = CImageSource::Bitmap;
    source.bitmap = bitmap;
    source.resolution = resolution;
    return DocumentOver(source);
}

void CPixwell::SaveBitmap(CDibBitmap* bitmap, const CUnicodeString& path, int x, int y, IPrepareImageMode* mode)
{
    CImageHeapSwitcher scope;
    const CSourceStream s = StreamOf(bitmap, x, y);
    SaveTo(path, [&](CFileObject* output) { WritePrepared(s, ModeOf(mode), output); });
}

CPtr<IImageDocument> CPixwell::ConvertBitmapToDocument(CDibBitmap* bitmap, int x, int y, IPrepareImageMode* mode)
{
    CImageHeapSwitcher scope;
    const CSourceStream s = StreamOf(bitmap, x, y);
    return ConvertToDocument(s, ModeOf(mode), BitmapSize(GetBitmapInfoHeader(*bitmap)));
}

CPtr<IImageDocument> CPixwell::CreateDocumentFromDib(const CPackedDib& dib, int resolution)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(dib.data != nullptr) || !NOBJ_ASSERT(resolution > 0))
        return nullptr;
    if (GetDibInfoHeader(dib.data, dib.size).biBitCount != 1)
        NObj::GenerateCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM);
    CImageSource source;
    source.kind = CImageSource::Dib;
    source.dib = dib;
    source.resolution = resolution;
    return DocumentOver(source);
}

void CPixwell::SaveDib(const CPackedDib& dib, const CUnicodeString& path, int x, int y, IPrepareImageMode* mode)
{
    CImageHeapSwitcher scope;
    const CSourceStream s = StreamOf(dib, x, y);
    SaveTo(path, [&](CFileObject* output) { WritePrepared(s, ModeOf(mode), output); });
}

CPtr<IImageDocument> CPixwell::ConvertDibToDocument(const CPackedDib& dib, int x, int y, IPrepareImageMode* mode)
{
    CImageHeapSwitcher scope;
    const CSourceStream s = StreamOf(dib, x, y);
    return ConvertToDocument(s, ModeOf(mode), BitmapSize(GetDibInfoHeader(dib.data, dib.size)));
}

CPtr<IImageDocument> CPixwell::CreateDocumentFromMemoryImage(const CMemoryImageDescription& image, const void* data)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(data != nullptr))
        return nullptr;
    CheckMemorySource(image);
    CImageSource source;
    source.kind = CImageSource::Memory;
    source.record = image;
    source.data = data;
    return DocumentOver(source);
}

void CPixwell::SaveMemoryImage(const CMemoryImageDescription& image, const CUnicodeString& path,
                               IPrepareImageMode* mode, const void* data)
{
    CImageHeapSwitcher scope;
    const CSourceStream s = StreamOf(image, data);
    SaveTo(path, [&](CFileObject* output) { WritePrepared(s, ModeOf(mode), output); });
}

CPtr<IImageDocument> CPixwell::ConvertMemoryImageToDocument(const CMemoryImageDescription& image,
                                                            IPrepareImageMode* mode, const void* data)
{
    CImageHeapSwitcher scope;
    return ConvertToDocument(StreamOf(image, data), ModeOf(mode), MemorySize(image));
}

CPtr<IImageDocument> CPixwell::CreateDocumentFromImageCallback(const CMemoryImageDescription& image,
                                                               IMemoryImageCallback* callback)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(callback != nullptr))
        return nullptr;
    CheckMemorySource(image);
    CImageSource source;
    source.kind = CImageSource::MemoryCallback;
    source.record = image;
    source.callback = callback;
    return DocumentOver(source);
}

void CPixwell::SaveCallbackImage(const CMemoryImageDescription& image, const CUnicodeString& path,
                                 IPrepareImageMode* mode, IMemoryImageCallback* callback)
{
    CImageHeapSwitcher scope;
    const CSourceStream s = StreamOf(image, callback);
    SaveTo(path, [&](CFileObject* output) { WritePrepared(s, ModeOf(mode), output); });
}

CPtr<IImageDocument> CPixwell::ConvertCallbackImageToDocument(const CMemoryImageDescription& image,
                                                              IPrepareImageMode* mode,
                                                              IMemoryImageCallback* callback)
{
    CImageHeapSwitcher scope;
    return ConvertToDocument(StreamOf(image, callback), ModeOf(mode), MemorySize(image));
}

void CPixwell::ExportBitmap(CDibBitmap* bitmap, const CUnicodeString& path, int x, int y, int type,
                            IJpegExtendedParams* jpeg)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(bitmap != nullptr))
        return;
    Export(GetBitmapInfoHeader(*bitmap),
           [bitmap](int format, const CImageResolution& r) {
               return static_cast<CPump*>(new CReadBmp(static_cast<TPixelFormat>(format), *bitmap, r));
           },
           path, x, y, type, jpeg);
}

void CPixwell::ExportDib(const CPackedDib& dib, const CUnicodeString& path, int x, int y, int type,
                         IJpegExtendedParams* jpeg)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(dib.data != nullptr))
        return;
    Export(GetDibInfoHeader(dib.data, dib.size),
           [dib](int format, const CImageResolution& r) {
               return static_cast<CPump*>(new CReadBmp(static_cast<TPixelFormat>(format), dib.data, dib.size, r));
           },
           path, x, y, type, jpeg);
}
