// The facade's operations on image and PDF files: opening a prepared file
// as a document and listing the pages of a file.

#include "PixwellFacade.h"

#include "DocumentSaving.h"
#include "FacadePreparation.h"
#include "FileImage.h"
#include "ImageDocument.h"
#include "PdfDocuments.h"
#include "PixwellMessages.h"
#include "TempImageFiles.h"

#include "ImageMessages.h"
#include "PageAccess.h"
#include "PixelFormats.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using NObj::CArray;
using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

constexpr char kPdfHeader[] = "%PDF-";

CFilePageInfo RecordOf(CImageFile& page)
{
    CFilePageInfo info;
    info.width = page.width;
    info.height = page.height;
    info.xResolution = RoundedUpResolution(page.resolution.x);
    info.yResolution = RoundedUpResolution(page.resolution.y);
    info.colorClass = GetImageColorClass(page);
    info.fileType = GetImageFileType(page);
    info.pdf = 0;
    return info;
}

int64_t EstimatedSize(const CImageFile& page)
{
    return EstimateImageSize(page.width, page.height, page.bitsPerSample, page.samplesPerPixel);
}

// A file that begins as a TIFF file does and names no PDF header where a
// reader looks for one: no PDF module need be loaded to learn it is none.
bool IsPlainTiffHead(const char* head, std::size_t size)
{
    const std::size_t looked = std::min<std::size_t>(size, 1024);
    if (looked < 4 || !(std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0))
        return false;
    return std::search(head, head + looked, kPdfHeader, kPdfHeader + 5) == head + looked;
}

// The whole file when it is small, as a page image of a form is: read once,
// it is listed without a call to the system for each field of its header.
constexpr int kHeldFileBytes = 1 << 20;
bool ReadSmallFile(const CUnicodeString& path, std::vector<uint8_t>& bytes)
{
    try {
        NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
        const int length = file.GetLength();
        if (length <= 0 || length > kHeldFileBytes)
            return false;
        bytes.resize(std::size_t(length));
        return file.Read(bytes.data(), length) == length;
    } catch (NObj::CException* e) {
        e->Delete();
        return false; // read as before, with its errors
    }
}

// held: the file's bytes when they were read.
std::unique_ptr<CPdfDocumentHolder> PdfDocumentOf(const CUnicodeString& path, const std::vector<uint8_t>* held = nullptr)
{
    if (IsPdfPathDisabled())
        return nullptr;
    // A reader missing is an internal error for any file, as the reader would be asked of any.
    if (NObj::IsRegisteredClassName(u"PDFExtractor")) {
        std::vector<uint8_t> head;
        if (!held) {
            head.resize(1024);
            try {
                NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
                head.resize(std::size_t(std::max(0, file.Read(head.data(), int(head.size())))));
            } catch (NObj::CException* e) {
                e->Delete(); // the PDF reader says what it says of such a file
                head.clear();
            }
            held = &head;
        }
        if (IsPlainTiffHead(reinterpret_cast<const char*>(held->data()), held->size()))
            return nullptr;
    }
    return OpenPdfDocument(path);
}

} // namespace

CPtr<IImageDocument> CPixwell::OpenDocument(const CUnicodeString& path)
{
    CImageHeapSwitcher scope;
    if (PdfDocumentOf(path))
        NObj::GenerateCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM, path.Ptr());
    CPtr<CFileObject> file = CreateDiskFileObject(path);
    int working = -1, primary = -1, reduced = -1;
    FindMainPages(file, working, primary, reduced);
    if (!IsBinarCopyPagePair(file, working, primary)) {
        // Used by its first page alone, which must be a plain black-and-white page.
        primary = working;
        reduced = -1;
        const std::unique_ptr<CImageFile> page = OpenImagePage(file, working, 0, false);
        CheckWorkableResolution(page->resolution, path);
        if (page->pixelFormat != PF_RLE || !(page->resolution.x == page->resolution.y))
            NObj::GenerateCheck(ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM, path.Ptr());
    }
    CPtr<CImageDocument> document = CreateImageDocument();
    document->AttachImages(file, working, file, primary, file, reduced);
    document->BindToFile(file, path, false);
    return document.Get();
}

void CPixwell::GetFilePages(const CUnicodeString& path, CArray<CFilePageInfo>& pages, int)
{
    CImageHeapSwitcher scope;
    std::vector<CFilePageInfo> found;
    std::vector<uint8_t> bytes;
    const bool held = ReadSmallFile(path, bytes);
    if (const std::unique_ptr<CPdfDocumentHolder> pdf = PdfDocumentOf(path, held ? &bytes : nullptr)) {
        const int count = pdf->GetPageCount();
        for (int i = 0; i < count; ++i) {
            IPDFPageInfo* info = pdf->GetPageInfo(i, false);
            if (!NOBJ_ASSERT(info != nullptr))
                return;
            const NObj::CSize size = info->GetSize();
            found.push_back({size.cx, size.cy, info->GetXResolution(), info->GetYResolution(), ccColor, 31, 1});
        }
    } else {
        CPtr<CFileObject> file = held ? CreateMemoryFileObjectFromData(bytes) : CreateDiskFileObject(path);
        int working = -1, primary = -1, reduced = -1;
        FindMainPages(file, working, primary, reduced);
        const std::unique_ptr<CImageFile> w = OpenImagePage(file, working, 0, false);
        const std::unique_ptr<CImageFile> p = OpenImagePage(file, primary, 0, false);
        found.push_back(RecordOf(*w));
        // A prepared image is one page for the caller.
        if (!IsBinarCopyPage(*w, *p)) {
            if (primary != working)
                found.push_back(RecordOf(*p));
            std::unique_ptr<CImageFile> next;
            for (CImageFile* current = p.get(); current->HasNextPage(); current = next.get()) {
                std::unique_ptr<CImageFile> following = OpenNextMainPage(*current, 0, false);
                if (!following)
                    break;
                found.push_back(RecordOf(*following));
                next = std::move(following);
            }
        }
    }
    NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
    pages.DeleteAll();
    for (const CFilePageInfo& info : found)
        pages.Add(info);
}

CPtr<IImageDocument> CPixwell::OpenDocumentEx(const CUnicodeString& path, IPrepareImageMode* mode, int)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(mode != nullptr))
        return nullptr;
    CPtr<CFileObject> file = CreateDiskFileObject(path);
    bool unsaved = false;
    if (const std::unique_ptr<CPdfDocumentHolder> pdf = PdfDocumentOf(path)) {
        // Only the first page of a PDF document is opened.
        file = CreateTempFileObject(u"Img");
        // Without a callback a failure is thrown, never answered.
        const bool prepared = PreparePdfPage(*pdf, 0, *mode, nullptr, file);
        if (!NOBJ_ASSERT(prepared) || !NOBJ_ASSERT(IsBinarCopyPagePair(file, 0, FindPreparedPages(file).primary)))
            return nullptr;
        unsaved = true;
    }
    CPreparedPages pages;
    FindMainPages(file, pages.working, pages.primary, pages.reduced);
    {
        const std::unique_ptr<CImageFile> w = OpenImagePage(file, pages.working, 0, false);
        const std::unique_ptr<CImageFile> p = OpenImagePage(file, pages.primary, 0, false);
        const std::unique_ptr<CImageFile> r =
            pages.reduced != -1 ? OpenImagePage(file, pages.reduced, 0, false) : nullptr;
        CImageFile& t = pages.primary != pages.working ? *p : *w;
        const bool positive = [&] {
            for (const CImageFile* page : {w.get(), p.get(), r.get()})
                if (page && !(page->resolution.x > NObj::rational(0) && page->resolution.y > NObj::rational(0)))
                    return false;
            return true;
        }();
        if (!IsBinarCopyPagePair(file, pages.working, pages.primary) || !positive) {
            CPtr<CFileObject> output = CreateTempImageFile(EstimatedSize(t));
            const bool prepared = &t != w.get() && IsBinarCopyPage(*w, t)
                                      ? PreparePagePair(*w, t, path, 0, *mode, nullptr, output)
                                      : PreparePage(*w, path, 0, *mode, nullptr, output);
            if (!NOBJ_ASSERT(prepared))
                return nullptr;
            file = output;
            pages = FindPreparedPages(file);
            unsaved = true;
        }
    }
    CPtr<CImageDocument> document = CreateImageDocument();
    document->AttachImages(file, pages.working, file, pages.primary, file, pages.reduced);
    document->BindToFile(file, path, unsaved);
    return document.Get();
}

void CPixwell::PrepareImageFiles(const CUnicodeString& path, int page, const CUnicodeString& folder,
                                 IPrepareImageMode* mode, IPrepareImageCallback* callback, int)
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(mode != nullptr && callback != nullptr))
        return;
    if (const std::unique_ptr<CPdfDocumentHolder> pdf = PdfDocumentOf(path)) {
        const int count = pdf->GetPageCount();
        if (!NOBJ_ASSERT(page == -1 || (page >= 0 && page < count)))
            return;
        for (int i = page == -1 ? 0 : page; i < (page == -1 ? count : page + 1); ++i) {
            CPtr<CFileObject> output = CreateTempFileObjectInDir(folder, u"Img");
            if (PreparePdfPage(*pdf, i, *mode, callback, output))
                ReportPreparedFile(folder, output, callback, i);
        }
        return;
    }
    CPtr<CFileObject> file = CreateDiskFileObject(path);
    CPreparedPages pages;
    FindMainPages(file, pages.working, pages.primary, pages.reduced);
    const std::unique_ptr<CImageFile> w = OpenImagePage(file, pages.working, 0, false);
    const std::unique_ptr<CImageFile> p = OpenImagePage(file, pages.primary, 0, false);
    CImageFile& t = pages.primary != pages.working ? *p : *w;
    if (IsBinarCopyPage(*w, t)) {
        // A prepared image is one page for the caller.
        if (!NOBJ_ASSERT(page == -1 || page == 0))
            return;
        const std::unique_ptr<CImageFile> r =
            pages.reduced != -1 ? OpenImagePage(file, pages.reduced, 0, false) : nullptr;
        CPtr<CFileObject> output = CreateTempImageFileInFolder(folder, EstimatedSize(t));
        if (PrepareOrCopy(*w, t, r.get(), path, 0, *mode, callback, output))
            ReportPreparedFile(folder, output, callback, 0);
        return;
    }
    const auto one = [&](CImageFile& current, int number) {
        if (page != -1 && page != number)
            return;
        CPtr<CFileObject> output = CreateTempImageFileInFolder(folder, EstimatedSize(current));
        if (PreparePage(current, path, number, *mode, callback, output))
            ReportPreparedFile(folder, output, callback, number);
    };
    one(*w, 0);
    int number = 1;
    if (&t != w.get()) {
        one(t, 1);
        number = 2;
    }
    std::unique_ptr<CImageFile> next;
    for (CImageFile* current = &t; (page == -1 || page >= number) && current->HasNextPage(); ++number) {
        std::unique_ptr<CImageFile> following = OpenNextMainPage(*current, 0, false);
        if (!following)
            break;
        one(*following, number);
        next = std::move(following);
        current = next.get();
    }
}
