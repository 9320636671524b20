#include "ImageSource.h"

#include "Archive.h"
#include "ArchiveBytes.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "ImageServices.h"
#include "TempFile.h"
#include "rational.h"

using NObj::CPtr;
using NObj::CUnicodeString;

NObj::CError ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE(u"ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE", 0);
NObj::CError ERR_QW_CANT_SERIALIZE_METAFILE(u"ERR_QW_CANT_SERIALIZE_METAFILE", 0);
NObj::CMessage MSG_QW_LOADING_IMAGE(u"MSG_QW_LOADING_IMAGE", 0);
NObj::CMessage MSG_QW_CHANGING_RESOLUTION(u"MSG_QW_CHANGING_RESOLUTION", 0);

namespace {

constexpr int kImageSourceVersion = 1;
// Bit 0x01 of the prepare mode is cleared before a page image is opened.
constexpr int32_t kPrepareModeClearedBit = 0x01;

CImageBytes ReadWholeFile(const CUnicodeString& path)
{
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    CImageBytes bytes;
    bytes.SetSize(file.GetLength());
    if (bytes.Size() > 0)
        file.ReadRecord(bytes.Data(), bytes.Size());
    return bytes;
}

void WriteWholeFile(const CUnicodeString& path, const CImageBytes& bytes)
{
    NObj::CFile file(path, NObj::ofWrite | NObj::ofCreate);
    file.Write(bytes.Data(), bytes.Size());
    file.Close();
}

// The image saved to a temporary file, read back, and the file removed.
CImageBytes SavedImageBytes(IImage* image, TImageFileType type)
{
    const CUnicodeString temp = NObj::TempFile::New(u"img");
    try {
        SaveImageToFile(image, temp, type);
        CImageBytes bytes = ReadWholeFile(temp);
        NObj::TempFile::Delete(temp);
        return bytes;
    } catch (...) {
        NObj::TempFile::Delete(temp);
        throw;
    }
}

} // namespace

void SaveImageToFile(IImage* image, const CUnicodeString& path, TImageFileType type)
{
    NOBJ_ASSERT(image != nullptr);
    NObj::CArray<CImageSaveRequest> requests;
    CImageSaveRequest request;
    request.fileName = path;
    request.fileType = type;
    requests.Add(request);
    image->Save(requests);
}

void WriteEmbeddedFile(NObj::CArchive& archive, const CImageBytes& bytes)
{
    archive << int32_t(bytes.Size());
    archive.Write(bytes.Data(), bytes.Size());
}

CUnicodeString ReadEmbeddedFile(NObj::CArchive& archive)
{
    int32_t length = 0;
    archive >> length;
    const CImageBytes bytes = ReadBytes(archive, length);
    const CUnicodeString path = NObj::TempFile::New(u"img");
    try {
        WriteWholeFile(path, bytes);
    } catch (...) {
        NObj::TempFile::Delete(path);
        throw;
    }
    return path;
}

CImageSource::CImageSource() { Clear(); }

CImageSource::~CImageSource() { Clear(); }

void CImageSource::Clear()
{
    bool deleteFile = !m_path.IsEmpty() && NObj::TempFile::IsTempFile(m_path);
    switch (m_kind) {
    case kindMetafile:
        m_metafile.reset();
        break;
    case kindImageDocument:
        if (m_document) {
            if (m_document->RefCount() < 2)
                m_document->SetUndoStack(nullptr);
            else
                deleteFile = false; // the document still reads it
        }
        break;
    case kindNone:
        break;
    default:
        NOBJ_ASSERT(!"unknown image source kind");
    }
    m_metafile.reset();
    m_document = nullptr;
    m_pending = false;
    m_undoStack = nullptr;
    if (deleteFile)
        NObj::TempFile::Delete(m_path);
    m_path = CUnicodeString();
}

void CImageSource::SetImageDocument(IImageDocument* document, const CUnicodeString& path)
{
    NOBJ_ASSERT(document != nullptr);
    const CPtr<IImageDocument> keep(document); // Clear may drop the last other reference
    Clear();
    m_document = keep;
    m_path = path;
    m_kind = kindImageDocument;
}

void CImageSource::SetPendingImage(const CUnicodeString& path, const CFilePageInfo& page)
{
    NOBJ_ASSERT(!path.IsEmpty());
    Clear();
    m_path = path;
    m_page = page;
    m_pending = true;
    m_kind = kindImageDocument;
}

void CImageSource::SetUndoStack(IUndoStack* stack)
{
    m_undoStack = stack;
    if (m_document)
        m_document->SetUndoStack(stack);
}

void CImageSource::openPending() const
{
    if (!m_pending)
        return;
    m_pending = false;
    if (const CPtr<IImageDocument> document = LoadImageDocument(m_path)) {
        m_document = document;
        if (m_undoStack)
            m_document->SetUndoStack(m_undoStack);
        return;
    }
    // Saving writes the file back as it came.
    m_kind = kindNone;
}

void CImageSource::SetMetafile(std::unique_ptr<CMetafile> metafile, const CUnicodeString& path)
{
    NOBJ_ASSERT(metafile != nullptr);
    Clear();
    m_metafile = std::move(metafile);
    m_path = path;
    m_kind = kindMetafile;
}

void CImageSource::SetUnreadableImage(const CUnicodeString& path)
{
    NOBJ_ASSERT(!path.IsEmpty());
    Clear();
    m_path = path;
    m_kind = kindNone;
}

IImageDocument* CImageSource::GetImageDocument() const
{
    NOBJ_ASSERT(m_kind == kindImageDocument || IsUnreadable());
    openPending();
    return m_document;
}

const CMetafile* CImageSource::GetMetafile() const
{
    NOBJ_ASSERT(m_kind == kindMetafile);
    return m_metafile.get();
}

void CImageSource::GetSize(int& width, int& height) const
{
    if (m_kind == kindMetafile) {
        const NObj::CRect& bounds = m_metafile->GetBounds();
        width = bounds.right - bounds.left;
        height = bounds.bottom - bounds.top;
    } else if (m_kind == kindImageDocument && m_pending) {
        width = m_page.width;
        height = m_page.height;
    } else if (m_kind == kindImageDocument && m_document) {
        const CPtr<IImage> image = m_document->GetImage();
        width = image->GetWidth();
        height = image->GetHeight();
    }
}

int CImageSource::GetResolution() const
{
    if (m_kind == kindImageDocument && m_pending)
        return m_page.xResolution;
    if (m_kind == kindImageDocument && m_document)
        return m_document->GetImage()->GetResolution();
    if (m_kind == kindMetafile) {
        // Bounds in pixels over a frame in hundredths of a millimetre.
        const NObj::CRect& bounds = m_metafile->GetBounds();
        const NObj::CRect& frame = m_metafile->GetFrame();
        return NObj::rational(int64_t(bounds.right - bounds.left) * 2540, int64_t(frame.right) - frame.left)
            .Round();
    }
    NOBJ_ASSERT(!"image source without an image");
    return 300;
}

namespace {

bool IsJpegFile(const CUnicodeString& path)
{
    NObj::CArray<CFilePageInfo> pages;
    try {
        ImageManager::CreateFacade()->GetFilePages(path, pages, 0);
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
    return pages.Size() == 1 && (pages[0].fileType == iftJpeg || pages[0].fileType == iftJpegColor);
}

} // namespace

void CImageSource::imageFileContent(CImageBytes& bytes) const
{
    const CPtr<IImage> primary = m_document->GetPrimaryImage();
    if (primary->GetColorClass() == ccBlackWhite) {
        bytes = SavedImageBytes(m_document->GetImage(), iftTiffCCITTFax4);
        return;
    }
    // Saving JPEG again would lose quality on every save: an unchanged JPEG
    // page keeps the bytes it came with. The document is of the prepared
    // file, so the type is the source file's.
    if (!m_document->IsModified() && !m_path.IsEmpty() && IsJpegFile(m_path)) {
        bytes = ReadWholeFile(m_path);
        return;
    }
    bytes = SavedImageBytes(primary, iftJpeg);
}

void CImageSource::GetFileContent(CImageBytes& bytes)
{
    openPending();
    switch (m_kind) {
    case kindImageDocument:
        imageFileContent(bytes);
        break;
    case kindMetafile: {
        const CImageBytes& bits = m_metafile->GetBits();
        if (uint32_t(bits.Size()) != m_metafile->GetReportedSize())
            NObj::GenerateCheck(ERR_QW_CANT_SERIALIZE_METAFILE);
        bytes = bits;
        break;
    }
    case kindNone:
        if (IsUnreadable())
            bytes = ReadWholeFile(m_path);
        break;
    default:
        NObj::GenerateCheck(ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE);
    }
}

void CImageSource::Serialize(NObj::CArchive& archive)
{
    if (archive.IsStoring()) {
        archive.SerializeVersion(kImageSourceVersion);
        // An image that could not be read goes back as the image it came as.
        archive.WriteSmallValue(IsUnreadable() ? int(kindImageDocument) : m_kind);
        if (m_kind == kindImageDocument || m_kind == kindMetafile || IsUnreadable()) {
            CImageBytes bytes;
            GetFileContent(bytes);
            WriteEmbeddedFile(archive, bytes);
        }
        return;
    }
    if (archive.SerializeVersion(kImageSourceVersion) > kImageSourceVersion)
        archive.ThrowBadVersion();
    Clear();
    const int kind = archive.ReadSmallValue();
    if (kind == kindNone) {
        m_kind = kindNone;
        return;
    }
    if (kind != kindImageDocument && kind != kindMetafile)
        NObj::GenerateCheck(ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE);
    const CUnicodeString path = ReadEmbeddedFile(archive);
    if (kind == kindImageDocument) {
        if (const CPtr<IImageDocument> document = LoadImageDocument(path))
            SetImageDocument(document, path);
        else
            SetUnreadableImage(path);
    } else {
        std::unique_ptr<CMetafile> metafile = CMetafile::Open(path);
        if (!metafile) {
            NObj::TempFile::Delete(path);
            NObj::GenerateCheck(ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE);
        }
        SetMetafile(std::move(metafile), path);
    }
}

CPtr<IImageDocument> LoadImageDocument(const CUnicodeString& path)
{
    try {
        CLongOperation operation(MSG_QW_LOADING_IMAGE.UnicodeStr(), true);
        const CUnicodeString prepared = ImageManager::PrepareImage(path, false, false);
        if (prepared.IsEmpty())
            return nullptr;
        const CPtr<IPixwell> pixwell = ImageManager::CreateFacade();
        const CPtr<IPrepareImageMode> mode = NObj::CreateObject<IPrepareImageMode>(u"PrepareImageMode");
        mode->SetAttributes(kPrepareModeClearedBit, 0);
        return pixwell->OpenDocumentEx(prepared, mode, 0);
    } catch (NObj::CException* e) {
        e->Delete();
        return nullptr;
    }
}

void ChangeImageResolution(IImageDocument* document, int resolution)
{
    NOBJ_ASSERT(document != nullptr);
    const int old = document->GetImage()->GetResolution();
    if (old == resolution)
        return;
    CLongOperation operation(MSG_QW_CHANGING_RESOLUTION.UnicodeStr(), true);
    const CPtr<IImageModification> modification = NObj::CreateObject<IImageModification>(u"ImageModification");
    modification->SetScale(NObj::rational(resolution, old));
    document->Modify(modification);
    document->SetResolution(resolution);
}
