// Page definitions made from a picture or a PTD definition, and the layout a
// picture can carry behind its image.

#include "FormFile.h"

#include "ImageServices.h"
#include "LayoutVersion.h"
#include "PTDParser.h"

#include "Archive.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "MessageHandlers.h"
#include "UserException.h"

#include <cstring>

using NObj::CPtr;
using NObj::CUnicodeString;

NObj::CError ERR_QW_INVALID_PTD_RESOLUTION(u"ERR_QW_INVALID_PTD_RESOLUTION", 0);
NObj::CMessage MSG_QW_RESOLUTION_WILL_BE_CHANGED(u"MSG_QW_RESOLUTION_WILL_BE_CHANGED", 2);

namespace {

constexpr int kTrailerSize = 20;
constexpr char kMagic[4] = {'6', 'Q', 'W', 'F'};

int32_t Get32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::optional<CNativeTrailer> TrailerOfFile(const CUnicodeString& path)
{
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    return CFormFile::ReadTrailer(file);
}

} // namespace

std::optional<CNativeTrailer> CFormFile::ReadTrailer(NObj::CFile& file)
{
    const int length = file.GetLength();
    if (length < kTrailerSize)
        return std::nullopt;
    uint8_t bytes[kTrailerSize];
    file.Seek(length - kTrailerSize, NObj::CBaseFile::begin);
    file.ReadRecord(bytes, kTrailerSize);
    CNativeTrailer trailer;
    trailer.length = Get32(bytes);
    trailer.archiveOffset = Get32(bytes + 4);
    trailer.reserved = Get32(bytes + 8);
    trailer.version = Get32(bytes + 12);
    if ((trailer.length != 0 && trailer.length != length) || std::memcmp(bytes + 16, kMagic, 4) != 0)
        return std::nullopt;
    return trailer;
}

void CFormFile::LoadEmbeddedLayout(ILayout* layout, const CUnicodeString& path, int& version)
{
    version = -1;
    NOBJ_ASSERT(layout != nullptr);
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    const std::optional<CNativeTrailer> trailer = ReadTrailer(file);
    if (!trailer)
        return;
    file.Seek(trailer->archiveOffset, NObj::CBaseFile::begin);
    NObj::CArchive archive(&file, NObj::CArchive::load, 4096);
    layout->Serialize(archive);
    version = trailer->version;
}

namespace {

// Pages are at most 32511 pixels in each direction, in every image format.
bool FitsLargestPage(int pixels, int resolution)
{
    return int64_t(pixels) * FORM_RESOLUTION <= int64_t(32511) * resolution;
}

} // namespace

bool CFormFile::LoadPictureAsPageDef(const CUnicodeString& path, CPageDef& pageDef, int& version)
{
    version = -1;
    NOBJ_ASSERT(!path.IsEmpty() && m_mode == modeNone);
    bool made = false;
    try {
        const CUnicodeString prepared = ImageManager::PrepareImage(path, false, true);
        if (prepared.IsEmpty())
            NObj::ThrowUserException();
        // A file the image library cannot open is simply no picture.
        if (const CPtr<IImageDocument> document = LoadImageDocument(prepared)) {
            const CPtr<IImage> image = document->GetImage();
            const NObj::CSize size(image->GetWidth(), image->GetHeight());
            const int resolution = image->GetResolution();
            // Scaled to the form's resolution, the page must still be one the
            // image library holds: a few pixels that claim 1 dpi would need
            // gigabytes.
            if (resolution <= 0 || !FitsLargestPage(size.cx, resolution) || !FitsLargestPage(size.cy, resolution))
                NObj::ThrowUserException();
            if (resolution != FORM_RESOLUTION) {
                NObj::MessageBoxW(MSG_QW_RESOLUTION_WILL_BE_CHANGED.SubstParam(NObj::UnicodeStr(resolution),
                                                                               NObj::UnicodeStr(FORM_RESOLUTION)),
                                  NObj::mbOk);
                ChangeImageResolution(document, FORM_RESOLUTION);
            }
            const CPtr<ILayout> layout = CreatePageLayout(size, resolution);
            LoadEmbeddedLayout(layout, path, version);
            layout->ChangeResolution(FORM_RESOLUTION);
            const CPtr<CImageSource> source(new CImageSource);
            source->SetImageDocument(document, prepared);
            pageDef.Attach(layout, source, prepared);
            pageDef.SetSourcePath(path);
            made = true;
        }
    } catch (NObj::CException* e) {
        e->Delete();
    }
    if (!made) {
        if (pageDef.HasLayout())
            pageDef.Release();
        try {
            if (const std::optional<CNativeTrailer> trailer = TrailerOfFile(path))
                version = trailer->version;
        } catch (NObj::CException* e) {
            e->Delete();
        }
    }
    return made;
}

bool CFormFile::LoadPtdAsPageDef(const CUnicodeString& path, CPageDef& pageDef)
{
    NOBJ_ASSERT(!path.IsEmpty() && m_mode == modeNone);
    try {
        PTDParser parser;
        parser.Load(path);
        if (parser.GetResolution() != FORM_RESOLUTION)
            NObj::GenerateCheck(ERR_QW_INVALID_PTD_RESOLUTION);
        CUnicodeString imagePath;
        int kind = -1;
        parser.GetPageImage(imagePath, kind);
        const CPtr<CImageSource> source = OpenPageImage(imagePath, kind);
        if (kind == PTD_IMAGE_TIFF && PageResolutionOf(*source) != FORM_RESOLUTION)
            NObj::GenerateCheck(ERR_QW_INVALID_PTD_RESOLUTION);
        const CPtr<ILayout> layout = CreatePageLayout(PageSizeOf(*source), FORM_RESOLUTION);
        parser.ReadBlocks(layout);
        pageDef.Attach(layout, source, imagePath);
        pageDef.BindToPtd(parser.GetXml());
        pageDef.SetSourcePath(path);
        return true;
    } catch (NObj::CException* e) {
        e->Delete();
        if (pageDef.HasLayout())
            pageDef.Release();
        return false;
    }
}
