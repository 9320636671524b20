#include "FileImage.h"

#include "ImageDocument.h"

#include "ImageMessages.h"
#include "PageAccess.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"
#include "PumpBuilders.h"
#include "RLELines.h"
#include "RLEPumps.h"
#include "StandardPumps.h"
#include "TiffLossless.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

NObj::CList<CFileImage>* g_fileImages = nullptr;

// Passes the decoded lines on and keeps the decoder's black-and-white
// layer alive for as long as the pipeline that holds it.
class CSideLayerHolderPump : public CTransferPump {
public:
    explicit CSideLayerHolderPump(std::vector<TRLEWord> words) : m_words(std::move(words)) {}
    const std::vector<TRLEWord>& Words() const { return m_words; }

private:
    std::vector<TRLEWord> m_words;
};

// The lines [first, first + count) of the image over its whole width, as the
// buffer the decoder reads from row 0: white lines stand above them.
std::vector<TRLEWord> ReadSideLayer(CImage& mask, int first, int count)
{
    CRLEImage lines;
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line);
    mask.AttachConvertedReadPump(NObj::CRect(0, first, mask.GetWidth(), first + count), pipe, PF_RLE);
    pipe->Attach(new CToRLEImage(&lines, mask.GetWidth(), 1000));
    RunPipeLineToCompletion(*line);
    std::vector<TRLEWord> words(static_cast<std::size_t>(first), kRLETerminator);
    words.insert(words.end(), lines->Data(), lines->Data() + lines.GetDataLength());
    return words;
}

NObj::CUnicodeString FileNameOf(const CImageFile& page, CFileObject* file)
{
    NObj::CUnicodeString name = page.GetFileName();
    if (name.IsEmpty())
        if (const auto* disk = dynamic_cast<const CDiskFileObject*>(file->GetImpl()))
            name = disk->GetName();
    return name;
}

} // namespace

int SquareResolution(const CImageResolution& resolution, const NObj::CUnicodeString& fileName)
{
    // A crafted or reduced page may state anything: no size is taken from a
    // resolution the library cannot use.
    CheckWorkableResolution(resolution, fileName);
    const NObj::rational& x = resolution.x;
    if (!(x == resolution.y))
        NObj::GenerateCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, fileName.Ptr());
    return RoundedUpResolution(x);
}

CFileImage::CFileImage()
{
    if (!g_fileImages)
        g_fileImages = new NObj::CList<CFileImage>;
    g_fileImages->AddLast(this);
}

CFileImage::~CFileImage()
{
    Detach();
    if (g_fileImages && !g_fileImages->First()) {
        delete g_fileImages;
        g_fileImages = nullptr;
    }
}

std::unique_ptr<CImageFile> CFileImage::OpenPage() const
{
    return OpenImagePage(m_file, m_page, 0, false);
}

void CFileImage::InitFromPage(CImageDocument* document, int index, CFileObject* file, int page)
{
    if (!NOBJ_ASSERT(document != nullptr) || !NOBJ_ASSERT(file != nullptr) || !NOBJ_ASSERT(page != -1))
        return;
    m_file = file;
    m_page = page;
    m_imageFile.reset();
    m_imageFile = OpenPage();
    if (!NOBJ_ASSERT(m_imageFile != nullptr))
        return;
    const int dpi = SquareResolution(m_imageFile->resolution, FileNameOf(*m_imageFile, m_file));
    Init(document, index, m_imageFile->width, m_imageFile->height, dpi, GetImageColorClass(*m_imageFile),
         GetImageFileType(*m_imageFile));
    NOBJ_ASSERT(IsValid());
}

CPump* CFileImage::CreateReadPump(const NObj::CRect& rect)
{
    if (!NOBJ_ASSERT(m_imageFile != nullptr) || !NOBJ_ASSERT(rect.left < rect.right) ||
        !NOBJ_ASSERT(rect.top >= 0 && rect.top < rect.bottom && rect.bottom <= m_imageFile->height))
        return nullptr;
    auto* pump = new CCompoundPump;
    pump->AddPump(m_imageFile->CreateReadPump(rect.top, rect.Height()));
    int width = m_imageFile->width;
    pump->AddPump(CreateColumnRangePump(m_imageFile->pixelFormat, rect.left, rect.right, width));
    return pump;
}

void CFileImage::AttachReadPump(const NObj::CRect& rect, CPipe* pipe)
{
    if (m_imageFile && m_imageFile->compression == IC_Lossless)
        attachLosslessColorReadPump(rect, pipe);
    else
        CImage::AttachReadPump(rect, pipe);
}

void CFileImage::attachLosslessColorReadPump(const NObj::CRect& rect, CPipe* pipe)
{
    NOBJ_ASSERT(pipe != nullptr);
    CPump* reading = CreateReadPump(rect);
    auto* decoder = reading ? FindPump<CTiffColorLosslessReadPump>(reading) : nullptr;
    if (!NOBJ_ASSERT(decoder != nullptr)) {
        delete reading;
        return;
    }
    int first = 0, count = 0;
    decoder->GetSideLayerRows(first, count);
    const NObj::CPtr<CImage> mask = GetMaskImage();
    std::vector<TRLEWord> words;
    try {
        NOBJ_ASSERT(mask != nullptr);
        words = ReadSideLayer(*mask, first, count);
    } catch (...) {
        delete reading;
        throw;
    }
    auto* holder = new CSideLayerHolderPump(std::move(words));
    decoder->SetRLEInputBuffer(holder->Words().data(), static_cast<int>(holder->Words().size()));
    pipe->Attach(reading)->Attach(holder);
}

int CFileImage::GetPumpPixelFormat() const
{
    return m_imageFile ? m_imageFile->pixelFormat : 0;
}

int64_t CFileImage::GetDataSize() const
{
    if (!NOBJ_ASSERT(m_imageFile != nullptr))
        return 0;
    const CImageFile& f = *m_imageFile;
    return (int64_t(f.width) * f.height * f.bitsPerSample * f.samplesPerPixel + 7) / 8;
}

bool CFileImage::IsSameImage(const CImage* other) const
{
    const auto* file = dynamic_cast<const CFileImage*>(other);
    return file && file->m_file == m_file && file->m_page == m_page;
}

NObj::CPtr<CImage> CFileImage::GetMaskImage() const
{
    if (!NOBJ_ASSERT(GetIndex() == 1) || !NOBJ_ASSERT(GetDocument() != nullptr))
        return nullptr;
    NObj::CPtr<CImage> mask = GetDocument()->GetWorkingImage();
    NOBJ_ASSERT(mask != nullptr);
    return mask;
}

bool CFileImage::IsValid() const
{
    return GetDocument() != nullptr && m_imageFile != nullptr;
}

void CFileImage::ReopenIn(CFileObject* file)
{
    m_imageFile.reset();
    m_file = file;
    m_imageFile = OpenPage();
}

NObj::CPtr<CFileImage> CreateFileImage(CImageDocument* document, int index, CFileObject* file, int page)
{
    CImageHeapSwitcher scope;
    NObj::CPtr<CFileImage> image(new CFileImage);
    image->InitFromPage(document, index, file, page);
    return image;
}

void MoveFileImages(CFileObject* from, CFileObject* to)
{
    CImageHeapSwitcher scope;
    if (!g_fileImages)
        return;
    for (CFileImage* image = g_fileImages->First(); image; image = NObj::CList<CFileImage>::Next(image))
        if (image->GetFileObject() == from)
            image->ReopenIn(to);
}

namespace {

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {}, y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::string Native(const NObj::CUnicodeString& path)
{
    return std::string(path.CreateString(65001).Ptr());
}

bool ReadsFile(const CFileImage& image, const std::string& path)
{
    const auto* disk = image.GetFileObject() ? dynamic_cast<const CDiskFileObject*>(image.GetFileObject()->GetImpl())
                                             : nullptr;
    return disk && SameFile(Native(disk->GetName()), path);
}

} // namespace

bool AnyFileImageReads(const NObj::CUnicodeString& path)
{
    CImageHeapSwitcher scope;
    const std::string native = Native(path);
    for (CFileImage* image = g_fileImages ? g_fileImages->First() : nullptr; image;
         image = NObj::CList<CFileImage>::Next(image))
        if (ReadsFile(*image, native))
            return true;
    return false;
}

void MoveFileImagesOfPath(const NObj::CUnicodeString& path, CFileObject* to)
{
    CImageHeapSwitcher scope;
    const std::string native = Native(path);
    for (CFileImage* image = g_fileImages ? g_fileImages->First() : nullptr; image;
         image = NObj::CList<CFileImage>::Next(image))
        if (ReadsFile(*image, native))
            image->ReopenIn(to);
}

bool HasFileImageList()
{
    return g_fileImages != nullptr;
}
