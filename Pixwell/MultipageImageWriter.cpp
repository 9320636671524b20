#include "MultipageImageWriter.h"

#include "DocumentSaving.h"
#include "FileFormats.h"

#include "ImageFile.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"

#include "ERRORS.h"

#include <climits>
#include <memory>

namespace {

bool ValidType(int type)
{
    return NOBJ_ASSERT(IsValidFileType(type) && IsMultipageFileType(type));
}

} // namespace

CMultipageImageWriter::CMultipageImageWriter(const NObj::CUnicodeString& path, int type)
    : m_path(path), m_file(CreateDiskFileObject(path)), m_type(type)
{
    ValidType(type);
}

void CMultipageImageWriter::WritePage(IImage* page)
{
    CImageHeapSwitcher scope;
    auto* image = dynamic_cast<CImage*>(page);
    if (!NOBJ_ASSERT(image != nullptr))
        return;
    const int format = image->GetPumpPixelFormat();
    const int dpi = image->GetResolution();
    if (!NOBJ_ASSERT(dpi != INT_MIN))
        return;
    if (IsBlackWhiteFileType(m_type) && !NOBJ_ASSERT(IsBlackWhitePixelFormat(format)))
        return;
    TImageFileFormat fileFormat = IFF_TIFF;
    TImageCompression compression = IC_Default;
    int bits = 0, samples = 0;
    GetFileTypeParameters(m_type, fileFormat, compression, bits, samples);
    const CImageResolution resolution(dpi, dpi);
    const int width = image->GetWidth(), height = image->GetHeight();

    // The first page is made beside the target and renamed over it, so an
    // old file there stays whole when it fails.
    NObj::CPtr<CFileObject> target = m_firstPage ? CreateTempFileBeside(m_path) : m_file;
    {
        std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
        CPipe* pipe = AddPipe(*line);
        image->AttachReadPump(NObj::CRect(0, 0, width, height), pipe);
        std::unique_ptr<CImageFile> writer((m_firstPage ? CreateImageFileForWriting : CreateImageFileForAppend)(
            target, format, fileFormat, compression, width, height, resolution, bits, samples));
        pipe->Attach(writer->CreateWritePump());
        RunPipeLineToCompletion(*line);
        line.reset();
    }
    if (m_firstPage) {
        target->SaveAs(m_path);
        m_file = target;
    }
    m_firstPage = false;
}

NObj::CPtr<IMultipageImageWriter> CreateMultipageImageWriter(const NObj::CUnicodeString& path, int type)
{
    CImageHeapSwitcher scope;
    if (!ValidType(type))
        return nullptr;
    CheckWrittenFileType(type);
    return NObj::CPtr<IMultipageImageWriter>(new CMultipageImageWriter(path, type));
}
