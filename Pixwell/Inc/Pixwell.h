#pragma once
// The image library's interfaces as its clients see them: the facade, image
// documents, their images and the objects that steer opening and changing
// them. The library registers "Pixwell", "PrepareImageMode" and
// "ImageModification" with the object factory; clients create them by name.

#include "BinaryAttributes.h"
#include "Geometry.h"
#include "ImageFileTypes.h"
#include "Object.h"
#include "PointerArray.h"
#include "UnicodeString.h"
#include "Undo.h"
#include "rational.h"

#include <cstdint>

// Types whose own Parts come with the library; clients pass them through.
class IRegion;
class ISourceImageInfo;
class IMultipageImageWriter;
class IPrepareImageCallback;
class IImageCallback;
class IJpegExtendedParams;
class IBitmapInMemory;
class IRegionReadCallback;
struct CPdfOpenArgument;
struct CMemoryImageRecord;
struct CBitmapHandle;
struct CDibHandle;

// One output of an image save: the file and its save type.
struct CImageSaveRequest {
    NObj::CUnicodeString path;
    TImageFileType type = iftNone;
    IJpegExtendedParams* jpegParams = nullptr;
};
using CImageSaveRequests = NObj::CArray<CImageSaveRequest>;

// What opening or preparing an image file does: its attribute word, set
// through a mask as (old AND NOT mask) OR bits.
class IPrepareImageMode : public IBinaryAttributes {
public:
    using IBinaryAttributes::IBinaryAttributes;
};

// A change of the picture: crop, scale, region edits.
class IImageModification : public virtual NObj::IObject {
public:
    virtual void SetScale(const NObj::rational& scale) = 0;
    virtual NObj::rational GetScale() const = 0;
    virtual void SetCrop(const NObj::CRect& crop) = 0;
    virtual bool GetCrop(NObj::CRect& crop) const = 0;
};

class IImage : public virtual NObj::IObject {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetResolution() const = 0;
    virtual TColorClass GetColorClass() const = 0;
    // The save type of the file the page comes from; 0 when not read from a file.
    virtual TImageFileType GetFileType() const = 0;
    virtual void Save(const CImageSaveRequests& requests) = 0;
    virtual int64_t GetBitmapSize(IImageModification* modification, int flags) const = 0;
    virtual void CreateBitmaps(const CImageSaveRequests& requests, NObj::CArray<CBitmapHandle*>& bitmaps) = 0;
    virtual void CreateBitmapsInMemory(const CImageSaveRequests& requests,
                                       NObj::CArray<NObj::CPtr<IBitmapInMemory>>& bitmaps) = 0;
    virtual void ReadRegion(IRegion* region, IRegionReadCallback* callback, int flags, int dustLevel,
                            uint32_t backgroundColor) = 0;
};

class IImageDocument : public virtual IUndoable {
public:
    virtual bool IsBoundToFile() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsModified() const = 0;
    virtual void GetTransformation(int* flags, int* rotation) const = 0;
    virtual bool IsSkewReliable() const = 0;
    virtual NObj::rational GetSkew() const = 0;
    // The working image: always black-and-white.
    virtual NObj::CPtr<IImage> GetImage() const = 0;
    // The picture in its own colour class.
    virtual NObj::CPtr<IImage> GetPrimaryImage() const = 0;
    virtual NObj::CPtr<IImage> GetReducedImage() const = 0;
    virtual void SetResolution(int dpi) = 0;
    virtual void Transform(int rotation, int flags) = 0;
    virtual void Modify(IImageModification* modification) = 0;
    virtual void Save() = 0;
    virtual void SaveAs(const NObj::CUnicodeString& path) = 0;
    virtual void SaveCopyAs(const NObj::CUnicodeString& path) = 0;
    virtual NObj::CPtr<IImageDocument> CreateCopy(int flags) = 0;
    virtual int MeasureGarbage(IRegion* region, bool invert) = 0;
    virtual NObj::CPtr<IImageDocument> CreatePartDocument(IRegion* region, int rotation, int flags) = 0;
    virtual void ExportPreparedImage(const NObj::CUnicodeString& path, IRegion* region, IPrepareImageMode* mode) = 0;
    virtual void ConvertRegion(int from, int to, NObj::CPtr<IRegion>& region) = 0;
    virtual void ConvertRect(int from, int to, NObj::CRect& rect) = 0;
    virtual void ConvertPoint(int from, int to, NObj::CPoint& point) = 0;
    virtual void ConvertRegionToParent(int from, int to, NObj::CPtr<IRegion>& region) = 0;
    virtual void ConvertRectToParent(int from, int to, NObj::CRect& rect, bool clip) = 0;
    virtual void ConvertPointToParent(int from, int to, NObj::CPoint& point) = 0;
    virtual void ConvertRegionFromParent(int from, int to, NObj::CPtr<IRegion>& region) = 0;
    virtual void ConvertRectFromParent(int from, int to, NObj::CRect& rect, bool clip) = 0;
    virtual void ConvertPointFromParent(int from, int to, NObj::CPoint& point) = 0;
    virtual void GetTextAndBackgroundColors(const NObj::CArray<NObj::CPtr<IRegion>>& regions,
                                            NObj::CArray<uint32_t>& textColors,
                                            NObj::CArray<uint32_t>& backgroundColors) = 0;
    virtual ISourceImageInfo* GetSourceImageInfo() const = 0;
    virtual bool GetVerticalSkewShifts(NObj::CArray<int>& shifts) = 0;
    virtual bool GetHorizontalSkewShifts(NObj::CArray<int>& shifts) = 0;
};

// The facade: one shared object per process.
class IPixwell : public virtual NObj::IObject {
public:
    virtual int GetImageToolsMode() const = 0;
    virtual void SetMaxMemoryTempFileSize(int bytes) = 0;
    virtual int GetMaxMemoryTempFileSize() const = 0;
    virtual void SetPdfDisabled(int disabled) = 0;
    virtual NObj::CUnicodeString GetImageTypeDescription(TImageFileType type) const = 0;
    virtual TColorClass GetColorClass(TImageFileType type) const = 0;
    virtual bool IsMultipageType(TImageFileType type) const = 0;
    virtual int GetOpenFormatCount() const = 0;
    virtual void GetOpenFormat(int index, NObj::CUnicodeString& description, NObj::CUnicodeString& extensions) const = 0;
    virtual int GetSaveFormatCount() const = 0;
    virtual void GetSaveFormat(int index, NObj::CUnicodeString& description, NObj::CUnicodeString& extension,
                               TImageFileType& type) const = 0;
    virtual NObj::CPtr<IImageDocument> OpenDocument(const NObj::CUnicodeString& path) = 0;
    virtual void PrepareImageFiles(const NObj::CUnicodeString& path, int page, const NObj::CUnicodeString& folder,
                                   IPrepareImageMode* mode, IPrepareImageCallback* callback,
                                   const CPdfOpenArgument* pdf) = 0;
    virtual NObj::CPtr<IImageDocument> OpenDocumentEx(const NObj::CUnicodeString& path, IPrepareImageMode* mode,
                                                      const CPdfOpenArgument* pdf) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromBitmap(CBitmapHandle* bitmap, int resolution) = 0;
    virtual void SaveBitmap(CBitmapHandle* bitmap, const NObj::CUnicodeString& path, int xResolution,
                            int yResolution, IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertBitmapToDocument(CBitmapHandle* bitmap, int xResolution,
                                                               int yResolution, IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromDib(CDibHandle* dib, int resolution) = 0;
    virtual void SaveDib(CDibHandle* dib, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                         IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertDibToDocument(CDibHandle* dib, int xResolution, int yResolution,
                                                            IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromMemoryImage(const CMemoryImageRecord& record,
                                                                     const void* data) = 0;
    virtual void SaveMemoryImage(const CMemoryImageRecord& record, const NObj::CUnicodeString& path,
                                 IPrepareImageMode* mode, const void* data) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertMemoryImageToDocument(const CMemoryImageRecord& record,
                                                                    IPrepareImageMode* mode, const void* data) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromImageCallback(const CMemoryImageRecord& record,
                                                                       IImageCallback* callback) = 0;
    virtual void SaveCallbackImage(const CMemoryImageRecord& record, const NObj::CUnicodeString& path,
                                   IPrepareImageMode* mode, IImageCallback* callback) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertCallbackImageToDocument(const CMemoryImageRecord& record,
                                                                      IPrepareImageMode* mode,
                                                                      IImageCallback* callback) = 0;
    virtual int GetFilePages(const NObj::CUnicodeString& path, NObj::CArray<int>& pages,
                             const CPdfOpenArgument* pdf) = 0;
    virtual NObj::CPtr<IMultipageImageWriter> CreateMultipageWriter(const NObj::CUnicodeString& path,
                                                                    TImageFileType type) = 0;
    virtual void ExportBitmap(CBitmapHandle* bitmap, const NObj::CUnicodeString& path, int xResolution,
                              int yResolution, TImageFileType type, IJpegExtendedParams* jpeg) = 0;
    virtual void ExportDib(CDibHandle* dib, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                           TImageFileType type, IJpegExtendedParams* jpeg) = 0;
};
