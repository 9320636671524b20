#pragma once
// The image of one document page under its index (0 working, 1 primary,
// 2 reduced): the fields every kind shares, the link to the document and the
// reading stages the library builds its streams from. An image keeps no
// decoded pixels; every read builds its own pumps.

#include "ImageHeap.h"
#include "Pixwell.h"

#include "Geometry.h"

#include <cstdint>

class CImageDocument;
class CPipe;
class CPipeLine;
class CPump;

class CImage : public IImage, public CAllocatedOnImageHeap {
public:
    ~CImage() override;

    int GetWidth() const override;
    int GetHeight() const override;
    int GetResolution() const override;
    TColorClass GetColorClass() const override;
    TImageFileType GetFileType() const override;
    // Output requests and the region read-out, each with its own stages.
    void Save(const NObj::CArray<CImageSaveRequest>& requests) override;
    int64_t GetBitmapSize(IImageModification* modification, int flags) const override;
    void CreateBitmaps(const NObj::CArray<CImageBitmapRequest>& requests,
                       NObj::CArray<CDibBitmap*>& bitmaps) override;
    void CreateBitmapsInMemory(const NObj::CArray<CImageMemoryBitmapRequest>& requests,
                               NObj::CArray<NObj::CPtr<IBitmapInMemory>>& bitmaps) override;
    void ReadRegion(IRegion* region, ITransferCallback* callback, int flags, int dustLevel,
                    TColor backgroundColor) override;

    // The rectangle's lines from the top in GetPumpPixelFormat; the caller
    // owns the pump. Its lines must lie inside the image.
    virtual CPump* CreateReadPump(const NObj::CRect& rect) = 0;
    // CreateReadPump's pump as the pipe's next stage.
    virtual void AttachReadPump(const NObj::CRect& rect, CPipe* pipe);
    virtual int GetPumpPixelFormat() const = 0;
    virtual int64_t GetDataSize() const = 0;
    virtual bool IsSameImage(const CImage* other) const = 0;
    // The document's black-and-white image for the primary image.
    virtual NObj::CPtr<CImage> GetMaskImage() const = 0;
    virtual bool IsValid() const = 0;

    // Checks and stores the fields; every kind calls it once.
    void Init(CImageDocument* document, int index, int width, int height, int resolution, int colorClass,
              int fileType);
    // The reading stage and, where the pump's format is another, the conversion.
    void AttachConvertedReadPump(const NObj::CRect& rect, CPipe* pipe, int pixelFormat);
    // The stages of the modification for the stream of the rectangle, whose
    // bounding box its area must be; width and height follow the stages.
    void AppendDocumentModificationStages(const NObj::CRect& rect, IImageModification* modification,
                                          CPipeLine& line, CPipe* pipe, int pixelFormat, int& width, int& height);

    CImageDocument* GetDocument() const { return m_document; }
    // The document lets go of the image; from now on its operations fail.
    void ClearDocument() { m_document = nullptr; }
    int GetIndex() const { return m_index; }

protected:
    CImage() = default;
    // ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED once the link is gone.
    void CheckDocument() const;
    // Every kind but the file image reads only rectangles inside the image.
    bool IsInside(const NObj::CRect& rect) const;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_resolution = 0;
    int32_t m_colorClass = 0;
    int32_t m_fileType = 0;
    CImageDocument* m_document = nullptr;
    int32_t m_index = 0;
};
