#pragma once
// The image of one page of an image file, on disk or in memory. It keeps its
// page open with the header read; every file image is in one list of the
// library, so that a document that wrote its file anew can move them all to
// the new file object.

#include "Image.h"

#include "FileObject.h"
#include "ImageFile.h"

#include "List.h"

#include <memory>

class CFileImage : public CImage, public NObj::CListNodeBase {
public:
    CFileImage();
    ~CFileImage() override;

    // Takes the page of the file object and reads its fields; its
    // resolution must pass SquareResolution.
    void InitFromPage(CImageDocument* document, int index, CFileObject* file, int page);
    std::unique_ptr<CImageFile> OpenPage() const;

    // Columns may reach outside the page on either side: white there.
    CPump* CreateReadPump(const NObj::CRect& rect) override;
    // A page of the own lossless coding is decoded with the lines of the
    // document's black-and-white image.
    void AttachReadPump(const NObj::CRect& rect, CPipe* pipe) override;
    int GetPumpPixelFormat() const override;
    int64_t GetDataSize() const override;
    bool IsSameImage(const CImage* other) const override;
    NObj::CPtr<CImage> GetMaskImage() const override;
    bool IsValid() const override;
    CImageFile* GetImageFile() const { return m_imageFile.get(); }

    CFileObject* GetFileObject() const { return m_file; }
    int GetPageIndex() const { return m_page; }
    // The same page of another file object; the fields stay as they are.
    void ReopenIn(CFileObject* file);

private:
    void attachLosslessColorReadPump(const NObj::CRect& rect, CPipe* pipe);

    NObj::CPtr<CFileObject> m_file;
    int32_t m_page = -1;
    std::unique_ptr<CImageFile> m_imageFile;
};

// The one resolution of a page, rounded up: ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION
// with the file's name when the two differ or it lies outside 1..9600 dpi.
int SquareResolution(const CImageResolution& resolution, const NObj::CUnicodeString& fileName);

NObj::CPtr<CFileImage> CreateFileImage(CImageDocument* document, int index, CFileObject* file, int page);
// Every file image of the old file object, in list order, reopens its page
// in the new one.
void MoveFileImages(CFileObject* from, CFileObject* to);
// The same for every file image whose file object is the disk file at
// path, whatever object names it; returns whether there was any.
bool AnyFileImageReads(const NObj::CUnicodeString& path);
void MoveFileImagesOfPath(const NObj::CUnicodeString& path, CFileObject* to);
// Whether any file image exists, that is, whether the list does.
bool HasFileImageList();
