// Writing a document into its file layout, and the operations that bind a
// document to what was written. A file is always written beside its target
// and renamed over it, so a failure leaves the old file whole; file images
// that read the old file move to a backup copy first.

#include "DocumentSaving.h"

#include "FileImage.h"
#include "ImageDocument.h"
#include "TempImageFiles.h"

#include "PageAccess.h"
#include "PipeLineHelpers.h"
#include "PixelFormats.h"
#include "PrivateTags.h"

#include "ERRORS.h"
#include "FileSystem.h"

#include <functional>
#include <memory>

using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

// Called by ReplaceBoundFile just before the target is replaced; while empty it has no effect. A
// function that throws here acts like a failing replacement.
std::function<void()> g_replacementFault;

// Null for an image that does not read from a file; the callers use that to choose between copying
// a page and writing a new one.
CFileImage* FileImageOf(const CPtr<CImage>& image)
{
    return dynamic_cast<CFileImage*>(image.Get());
}

// The working page of a non-file image: its whole area in Group 4.
void WriteWorkingPage(CImage& image, CFileObject* file)
{
    if (!NOBJ_ASSERT(image.GetColorClass() == ccBlackWhite && image.GetPumpPixelFormat() == PF_RLE))
        return;
    const CImageResolution resolution(image.GetResolution(), image.GetResolution());
    std::unique_ptr<CImageFile> writer(CreateImageFileForWriting(file, PF_RLE, IFF_TIFF, IC_CCITTFax4,
                                                                 image.GetWidth(), image.GetHeight(), resolution, 1,
                                                                 1));
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);
    CPipe* pipe = AddPipe(*line);
    image.AttachReadPump(NObj::CRect(0, 0, image.GetWidth(), image.GetHeight()), pipe);
    pipe->Attach(writer->CreateWritePump());
    RunPipeLineToCompletion(*line);
}

} // namespace

// The file is created in the target's own folder so that it can later be renamed over the target.
// A bare file name has no folder part and gets the current directory.
CPtr<CFileObject> CreateTempFileBeside(const CUnicodeString& path)
{
    const CUnicodeString folder = NObj::FileSystem::GetPath(path);
    return CreateTempFileObjectInDir(folder.IsEmpty() ? CUnicodeString(u".") : folder, u"Img");
}

// Working and primary pages have to be found and have to form a pair. The reduced page is not
// insisted on, since a document may do without one.
CPreparedPages FindPreparedPages(CFileObject* file)
{
    CPreparedPages pages;
    FindMainPages(file, pages.working, pages.primary, pages.reduced);
    NOBJ_ASSERT(pages.working >= 0 && pages.primary >= 0);
    NOBJ_ASSERT(IsBinarCopyPagePair(file, pages.working, pages.primary));
    return pages;
}

void SetFileReplacementFault(std::function<void()> fault)
{
    g_replacementFault = std::move(fault);
}

// Writes the working page first, then the primary one, the private tags and the reduced page. A
// primary that is the same image as the working one is not written twice.
void CImageDocument::WriteToFile(CFileObject* file, bool omitPrimary, bool omitReduced)
{
    CImageHeapSwitcher scope;
    const CPtr<CImage> working = m_images[0], primary = m_images[1], reduced = m_images[2];
    if (!NOBJ_ASSERT(working != nullptr && primary != nullptr))
        return;
    const bool samePage = primary->IsSameImage(working);

    // Stays open beyond the copying, because the lossless colour page below needs it, and stays
    // null when the working image is not a file image.
    std::unique_ptr<CImageFile> workingPage;
    if (CFileImage* image = FileImageOf(working)) {
        workingPage = image->OpenPage();
        CopyPageToNewTiff(*workingPage, file);
    } else {
        WriteWorkingPage(*working, file);
    }

    if (!omitPrimary && !samePage) {
        CFileImage* image = FileImageOf(primary);
        if (!NOBJ_ASSERT(image != nullptr))
            return;
        const std::unique_ptr<CImageFile> page = image->OpenPage();
        if (page->compression == IC_Lossless) {
            // Its coder takes the black-and-white page, which only a file image has.
            if (!NOBJ_ASSERT(workingPage != nullptr))
                return;
            AppendLosslessColorPage(*workingPage, *page, file);
        } else {
            AppendPageCopy(*page, file);
        }
    }

    // Null when the document has no properties, so that the tags are written without them.
    CPtr<CPageProperties> properties;
    if (GetPropertyCount() > 0) {
        properties = new CPageProperties;
        properties->CopyProperties(*this);
    }
    WritePrivateTags(file, m_params, m_sourceInfo ? &m_sourceInfo->Record() : nullptr, properties.Get());

    if (!omitReduced && reduced) {
        CFileImage* image = FileImageOf(reduced);
        if (!NOBJ_ASSERT(image != nullptr))
            return;
        AppendPageCopy(*image->OpenPage(), file);
        // The mark goes to whichever page is last, so it has to follow the appending directly.
        MarkLastPageAsReducedImage(file);
    }
}

CPtr<CFileObject> CImageDocument::WriteBeside(const CUnicodeString& path, bool omitPrimary, bool omitReduced)
{
    CPtr<CFileObject> temp = CreateTempFileBeside(path);
    WriteToFile(temp, omitPrimary, omitReduced);
    return temp;
}

// Puts temp in the place of path. With swallowFileErrors a file exception turns into false; other
// exceptions pass through in either case. True means that temp now stands under path.
bool CImageDocument::ReplaceBoundFile(CFileObject* temp, const CUnicodeString& path, bool swallowFileErrors)
{
    CImageHeapSwitcher scope;
    try {
        // Images still reading the old file are first moved to a copy of it, since their pages
        // would otherwise change or disappear beneath them.
        if (AnyFileImageReads(path)) {
            CPtr<CFileObject> backup = CreateTempFileObject(u"Img");
            CreateDiskFileObject(path)->CopyTo(backup);
            backup->SetAttributes(0x20);
            MoveFileImagesOfPath(path, backup);
        }
        if (g_replacementFault)
            g_replacementFault();
        temp->SaveAs(path);
        return true;
    } catch (NObj::CFileException* e) {
        if (!swallowFileErrors)
            throw;
        e->Delete();
        return false;
    }
}

// Looks up the pages anew, because the layout of this file need not match that of the one just
// written.
void CImageDocument::rebindTo(CFileObject* file, const CUnicodeString& path, bool unsaved)
{
    const CPreparedPages pages = FindPreparedPages(file);
    AttachImages(file, pages.working, file, pages.primary, file, pages.reduced);
    BindToFile(file, path, unsaved);
}

// Writes the new file in full and finds its pages while the document still reads the old one, so
// trouble up to that point changes nothing. After that the images are detached, the file is
// replaced, and the document is attached to the result or back to the old file.
void CImageDocument::Save()
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(m_boundToFile) || !NOBJ_ASSERT(m_file != nullptr))
        return;
    if (!m_modified && !m_unsaved)
        return;
    const CPtr<CFileObject> temp = WriteBeside(m_path, false, false);
    const CPreparedPages pages = FindPreparedPages(temp);
    // Copies of the members, taken while the binding is still intact; the way back after a failure
    // is built from them.
    const CPtr<CFileObject> previous = m_file;
    const CUnicodeString path = m_path;
    const bool unsaved = m_unsaved;
    DetachImages();
    bool ok = false;
    try {
        // File errors are swallowed only when there are no modifications and the save was merely
        // outstanding. With modifications the caller gets the exception.
        ok = ReplaceBoundFile(temp, path, !m_modified);
    } catch (...) {
        // The old file is as it was: the document reads it again.
        rebindTo(previous, path, unsaved);
        throw;
    }
    AttachImages(temp, pages.working, temp, pages.primary, temp, pages.reduced);
    // After a swallowed error the images read from temp, while the document stays bound to the
    // previous file and marked unsaved. The test at the top then lets a later Save try again.
    BindToFile(ok ? temp : previous, path, !ok);
    m_modified = false;
    m_transformation = CImageTransformation();
}

void CImageDocument::SaveAs(const CUnicodeString& path)
{
    CImageHeapSwitcher scope;
    const CPtr<CFileObject> temp = WriteBeside(path, false, false);
    const CPreparedPages pages = FindPreparedPages(temp);
    // Done before the document is detached and with errors passed on, so a failure leaves the
    // document bound as it was and needs no way back as in Save.
    ReplaceBoundFile(temp, path, false);
    DetachImages();
    AttachImages(temp, pages.working, temp, pages.primary, temp, pages.reduced);
    BindToFile(temp, path, false);
    m_modified = false;
    m_transformation = CImageTransformation();
}

// Leaves the binding, the modified state and the accumulated transformation alone: the document
// goes on with its own file.
void CImageDocument::SaveCopyAs(const CUnicodeString& path)
{
    CImageHeapSwitcher scope;
    const CPtr<CFileObject> temp = WriteBeside(path, false, false);
    ReplaceBoundFile(temp, path, false);
}

CPtr<IImageDocument> CImageDocument::CreateCopy(int flags)
{
    CImageHeapSwitcher scope;
    const CPtr<CFileObject> temp = CreateTempFileObject(u"Img");
    // Bit 1 omits the primary page and bit 2 the reduced one, so flags of 3 write just the working
    // page with its tags.
    WriteToFile(temp, (flags & 1) != 0, (flags & 2) != 0);
    const CPreparedPages pages = FindPreparedPages(temp);
    CPtr<CImageDocument> copy = CreateImageDocument();
    copy->AttachImages(temp, pages.working, temp, pages.primary, temp, pages.reduced);
    // The copy reads from the temporary file but is bound to no file and no path.
    copy->BindToFile(nullptr, CUnicodeString(), false);
    return copy.Get();
}
