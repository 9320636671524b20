#pragma once
// Black-and-white images over pictures the caller holds: a buffer, a
// callback that hands out blocks, a bitmap in memory and a packed DIB. None
// copies the pixels, and none frees or calls the caller's source when it
// goes: the source must outlive the image. All report colour class 0 and
// file type 0, and read only rectangles inside the image.

#include "Image.h"

class CDibBitmap;
struct CBitmapInfoHeader;

// The record and its data pointer, or its callback, shared by the two kinds.
class CMemoryDescribedImage : public CImage {
public:
    int GetPumpPixelFormat() const override { return kPumpFormat; }
    int64_t GetDataSize() const override;
    NObj::CPtr<CImage> GetMaskImage() const override;

protected:
    static constexpr int kPumpFormat = 1;
    // The record's checks, then CImage::Init.
    void InitFromRecord(CImageDocument* document, int index, const CMemoryImageDescription& record,
                        bool sourceGiven);
    // A 1-bit bitmap's header as the record, then InitFromRecord; false when refused.
    bool InitFromHeader(CImageDocument* document, int index, const CBitmapInfoHeader& header, int resolution);
    // The whole picture in pixel format 1 from the source stage, cut to the rectangle.
    CPump* CutToRect(CPump* source, const NObj::CRect& rect);
    const CMemoryImageDescription& Record() const { return m_record; }

private:
    CMemoryImageDescription m_record;
};

class CMemoryImage : public CMemoryDescribedImage {
public:
    void InitFromBuffer(CImageDocument* document, int index, const CMemoryImageDescription& record, const void* data);
    CPump* CreateReadPump(const NObj::CRect& rect) override;
    bool IsSameImage(const CImage* other) const override;
    bool IsValid() const override { return m_data != nullptr; }

private:
    const void* m_data = nullptr;
};

class CMemoryCallbackImage : public CMemoryDescribedImage {
public:
    void InitFromCallback(CImageDocument* document, int index, const CMemoryImageDescription& record,
                          IMemoryImageCallback* callback);
    CPump* CreateReadPump(const NObj::CRect& rect) override;
    bool IsSameImage(const CImage* other) const override;
    bool IsValid() const override { return m_callback != nullptr; }

private:
    IMemoryImageCallback* m_callback = nullptr;
};

// A bitmap in memory of 1 bit per pixel.
class CBitmapImage : public CMemoryDescribedImage {
public:
    void InitFromBitmap(CImageDocument* document, int index, const CDibBitmap* bitmap, int resolution);
    CPump* CreateReadPump(const NObj::CRect& rect) override;
    int64_t GetDataSize() const override;
    bool IsSameImage(const CImage* other) const override;
    bool IsValid() const override { return m_bitmap != nullptr; }

private:
    const CDibBitmap* m_bitmap = nullptr;
};

// A packed DIB of 1 bit per pixel in the caller's block.
class CDIBImage : public CMemoryDescribedImage {
public:
    void InitFromDib(CImageDocument* document, int index, const CPackedDib& dib, int resolution);
    CPump* CreateReadPump(const NObj::CRect& rect) override;
    int64_t GetDataSize() const override;
    bool IsSameImage(const CImage* other) const override;
    bool IsValid() const override { return m_dib.data != nullptr; }

private:
    CPackedDib m_dib;
};

NObj::CPtr<CMemoryImage> CreateMemoryImage(CImageDocument* document, int index, const CMemoryImageDescription& record,
                                           const void* data);
NObj::CPtr<CMemoryCallbackImage> CreateMemoryCallbackImage(CImageDocument* document, int index,
                                                           const CMemoryImageDescription& record,
                                                           IMemoryImageCallback* callback);
NObj::CPtr<CBitmapImage> CreateBitmapImage(CImageDocument* document, int index, const CDibBitmap* bitmap,
                                           int resolution);
NObj::CPtr<CDIBImage> CreateDibImage(CImageDocument* document, int index, const CPackedDib& dib, int resolution);

// The picture a document made from memory shows: one of the four sources.
struct CImageSource {
    enum TKind { Bitmap, Dib, Memory, MemoryCallback };
    TKind kind = Memory;
    const CDibBitmap* bitmap = nullptr;
    CPackedDib dib;
    // Of a bitmap or DIB.
    int resolution = 0;
    CMemoryImageDescription record;
    const void* data = nullptr;
    IMemoryImageCallback* callback = nullptr;
};

// The image of the source's kind under the index.
NObj::CPtr<CImage> CreateSourceImage(CImageDocument* document, int index, const CImageSource& source);
