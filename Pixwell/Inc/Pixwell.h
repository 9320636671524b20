#pragma once
// The image library's interfaces as its clients see them: the facade, image
// documents and their images, regions, modifications, prepare modes, the
// output requests and the callbacks a client implements. The library
// registers "Pixwell" (one shared facade), "PrepareImageMode",
// "ImageModification", "Region" and "JpegExtendedParams" with the object
// factory; clients create them by name. Virtual operations are declared in
// the order of the library's slots.
//
// There is no window system underneath: a bitmap is the library's bitmap in
// memory (CDibBitmap of Image32/Tools/BitmapTools.h) and a DIB a packed DIB
// in a block of the caller's memory.

#include "BinaryAttributes.h"
#include "Geometry.h"
#include "ImageFileTypes.h"
#include "MemoryImage.h"
#include "Object.h"
#include "PointerArray.h"
#include "UnicodeString.h"
#include "Undo.h"
#include "rational.h"

#include <cstddef>
#include <cstdint>

class CDibBitmap;
class IImage;
class IImageDocument;
class IImageModification;
class IRegion;

// A colour: red in the low byte, then green, then blue.
using TColor = uint32_t;

// A packed DIB (info header, colour table, rows) that the caller keeps valid
// while anything made from it lives.
struct CPackedDib {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

// ------------------------------------------------------------ callbacks

// Receives the files of a preparation; the files belong to the callback.
class IPrepareImageCallback {
public:
    virtual ~IPrepareImageCallback() = default;
    // Not called by the library.
    virtual int Reserved() { return 0; }
    virtual void OnFilePrepared(int page, const NObj::CUnicodeString& path) = 0;
    virtual void OnPageError(int page, const NObj::CUnicodeString& message) = 0;
};

// Receives a picture band by band; it owns each bitmap it is given. band is
// (0, first row, width, end row) in image rows.
class IGetPictureCallback {
public:
    virtual ~IGetPictureCallback() = default;
    virtual void OnPicture(const NObj::CRect* band, CDibBitmap* bitmap) = 0;
};

// May draw on the bitmap of one band; the bitmap stays the library's.
class IBitmapModificationCallback {
public:
    virtual ~IBitmapModificationCallback() = default;
    virtual void ModifyBitmap(const NObj::CRect* band, CDibBitmap* bitmap) = 0;
};

// Sees every piece of a pixel stream as it passes.
class ITransferCallback {
public:
    virtual ~ITransferCallback() = default;
    virtual void Transfer(const void* data, int count) = 0;
};

// ------------------------------------------------------------ records

// A picture the caller holds in memory: run-length lines (format 0) or
// packed rows of lineStride bytes (format 1).
struct CMemoryImageDescription {
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t lineStride = 0;
    int32_t xResolution = 0;
    int32_t yResolution = 0;
    int32_t samplesPerPixel = 1;
    int32_t bitsPerSample = 1;
};

// One page of a file as GetFilePages describes it; pdf is 1 for a PDF page.
struct CFilePageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t xResolution = 0;
    int32_t yResolution = 0;
    int32_t colorClass = 0;
    int32_t fileType = 0;
    int32_t pdf = 0;
};

// ------------------------------------------------------------ parameter objects

// Attribute bits of a prepare-image mode; the others are kept but do nothing.
enum TPrepareImageAttributes : int32_t {
    PIA_CorrectSkew = 0x1,
    PIA_SkewByBlackSquares = 0x2,
    PIA_Invert = 0x100,
    PIA_Mirror = 0x200,
    PIA_RemoveGarbage = 0x400,
    PIA_DiscardColors = 0x10000,
    PIA_UseModeResolution = 0x20000,
    PIA_MakeThumbnail = 0x40000,
    PIA_PdfAuxInfo = 0x80000,
};

// How a page image is to be prepared. Setters refuse values outside their
// range with an internal error and keep the old value.
class IPrepareImageMode : public IBinaryAttributes {
public:
    using IBinaryAttributes::IBinaryAttributes;
    // 0 none, 1 right, 2 left, 3 upside down.
    virtual int GetRotation() const = 0;
    virtual void SetRotation(int rotation) = 0;
    virtual int GetXResolution() const = 0;
    virtual int GetYResolution() const = 0;
    virtual void SetResolution(int x, int y) = 0;
    virtual NObj::CSize GetThumbnailSize() const = 0;
    virtual void SetThumbnailSize(const NObj::CSize& size) = 0;
    // 0 JPEG inside TIFF, 1 the library's lossless compression, 2 none.
    virtual int GetColorCompression() const = 0;
    virtual void SetColorCompression(int kind) = 0;
    // 1..100.
    virtual int GetGrayJpegQuality() const = 0;
    virtual void SetGrayJpegQuality(int quality) = 0;
    // 2..100.
    virtual int GetColorJpegQuality() const = 0;
    virtual void SetColorJpegQuality(int quality) = 0;
};

// Where a prepared page came from; attribute 0x1: its two resolutions
// differ, 0x2: it is a page of a PDF document.
class ISourceImageInfo : public IBinaryAttributes {
public:
    using IBinaryAttributes::IBinaryAttributes;
    virtual int GetFirstXResolution() const = 0;
    virtual int GetFirstYResolution() const = 0;
    virtual int GetSecondXResolution() const = 0;
    virtual int GetSecondYResolution() const = 0;
    virtual int GetSourceFileType() const = 0;
    virtual NObj::CUnicodeString GetSourceText() const = 0;
    virtual int GetSourceNumber() const = 0;
};

// Attribute 0x1: JPEG inside TIFF is written with TIFF compression 6.
class IJpegExtendedParams : public IBinaryAttributes {
public:
    using IBinaryAttributes::IBinaryAttributes;
    virtual int GetQuality() const = 0;
    // 1..100.
    virtual void SetQuality(int quality) = 0;
};

// ------------------------------------------------------------ regions

// Told before and after every change of a source, and when it goes away.
class IGenericNotifySink {
public:
    virtual ~IGenericNotifySink() = default;
    virtual void OnBeforeChange(NObj::IObject* source) = 0;
    virtual void OnAfterChange(NObj::IObject* source) = 0;
    virtual void OnSourceDestroyed(NObj::IObject* source) = 0;
};

// The sinks are not owned: a sink unadvises itself before it goes away.
class IGenericNotifySource : public virtual NObj::IObject {
public:
    // Higher priorities are told first, equal ones in the order of Advise.
    virtual void Advise(IGenericNotifySink* sink, int priority) = 0;
    virtual void Unadvise(IGenericNotifySink* sink) = 0;
};

// A set of pixels as a union of rectangles (right and bottom exclusive).
// Every change is announced to the region's sinks. Operations taking another
// IRegion need a region of this library.
class IRegion : public virtual NObj::IObject {
public:
    virtual void SetRects(const NObj::CArray<NObj::CRect>& rects) = 0;
    virtual void SetRect(const NObj::CRect& rect) = 0;
    virtual NObj::CPtr<IRegion> Clone() const = 0;
    // The output is emptied first: one rectangle per stroke per band.
    virtual void GetRects(NObj::CArray<NObj::CRect>& out) const = 0;
    virtual void GetLinkedBandRects(NObj::CArray<NObj::CRect>& out) const = 0;
    virtual bool IsLinkedChain() const = 0;
    virtual void ReplaceByBandRects() = 0;
    virtual void ReplaceByFilledBandRects() = 0;
    virtual void ReplaceByJoinedBandRects() = 0;
    virtual void IntersectRect(const NObj::CRect& rect) = 0;
    virtual void Intersect(IRegion* other) = 0;
    virtual void AddRect(const NObj::CRect& rect) = 0;
    virtual void Unite(IRegion* other) = 0;
    virtual void XorRect(const NObj::CRect& rect) = 0;
    virtual void Xor(IRegion* other) = 0;
    virtual void SubtractRect(const NObj::CRect& rect) = 0;
    virtual void Subtract(IRegion* other) = 0;
    virtual void DoubleSize() = 0;
    virtual void HalveSize() = 0;
    virtual void HalveUnite() = 0;
    virtual void HalveIntersect() = 0;
    virtual void Scale(int xNumerator, int xDenominator, int yNumerator, int yDenominator) = 0;
    virtual void Offset(int dx, int dy) = 0;
    virtual void Inflate(int dx, int dy) = 0;
    virtual void InflateHorizontally(int n) = 0;
    virtual void InflateVertically(int n) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsRect() const = 0;
    virtual NObj::CRect GetBoundingRect() const = 0;
    // The pixels in the region, INT_MAX for more.
    virtual int GetArea() const = 0;
    virtual bool IntersectsRect(const NObj::CRect& rect) const = 0;
    virtual bool Intersects(IRegion* other) const = 0;
    virtual bool Contains(IRegion* other) const = 0;
    virtual bool ContainsRect(const NObj::CRect& rect) const = 0;
    virtual bool ContainsPoint(const NObj::CPoint& point) const = 0;
    // Row y as 16-bit (start, end) pairs ended by 0x7FFF, 0xFFFF; valid
    // until the region changes or a row outside the cached band is asked for.
    virtual const uint16_t* GetRowRLE(int y) = 0;
    virtual void Transpose() = 0;
    // Appends one new region per connected component.
    virtual void GetConnectedComponents(NObj::CArray<NObj::CPtr<IRegion>>& out) const = 0;
};

// ------------------------------------------------------------ modifications

// Edits to one area of a page image, applied as one undoable step. Regions
// are copied when they are given.
class IImageModification : public virtual NObj::IObject {
public:
    // The area, not empty; its bounding box is what is rewritten.
    virtual void SetRegion(IRegion* region) = 0;
    // The numerator must be positive.
    virtual void SetScale(const NObj::rational& scale) = 0;
    virtual void AddInvertRegion(IRegion* region) = 0;
    virtual void AddPaintRegion(IRegion* region, TColor color) = 0;
    virtual void AddTextPointsRegion(IRegion* region, TColor color, int radius) = 0;
    virtual void AddBackgroundPointsRegion(IRegion* region, TColor color, int radius) = 0;
    // Level -1 asks the image to measure the level; such an entry is never merged.
    virtual void AddDustRegion(IRegion* region, int level, int flags) = 0;
    // Not owned; null removes it. A modification holding one cannot be stored.
    virtual void SetBitmapModificationCallback(IBitmapModificationCallback* callback) = 0;
};

// ------------------------------------------------------------ images and documents

// Output requests of an image. A null modification is the whole image unchanged.
struct CImageSaveRequest {
    NObj::CUnicodeString fileName;
    TImageFileType fileType = iftNone;
    NObj::CPtr<IImageModification> modification;
    // Extended parameters of the format (IJpegExtendedParams), or null.
    NObj::CPtr<NObj::IObject> formatParameters;
};

enum TBitmapFlags : int32_t {
    // A reduced black-and-white image is drawn as 4-bit grey.
    BF_SmoothReduced = 0x1,
    // A colour image is drawn with 16 bits per pixel.
    BF_ReducedColor = 0x2,
    // No pixel buffer is made; GetBitmapSize gives 0.
    BF_NoPixelBuffer = 0x4,
};

struct CImageBitmapRequest {
    NObj::CPtr<IImageModification> modification;
    int32_t flags = 0;
    IGetPictureCallback* pictureCallback = nullptr;
};

struct CImageMemoryBitmapRequest {
    NObj::CPtr<IImageModification> modification;
    int32_t flags = 0;
};

// One bitmap made for the caller, in a heap of its own.
class IBitmapInMemory : public virtual NObj::IObject {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetBufferSize() const = 0;
    // A new bitmap with the pixels; the caller owns it.
    virtual CDibBitmap* CreateBitmap() const = 0;
};

// Image 0 (black-and-white working image), 1 (primary) or 2 (reduced) of a
// document. Once its document lets it go every operation fails with
// ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED.
class IImage : public virtual NObj::IObject {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetResolution() const = 0;
    virtual TColorClass GetColorClass() const = 0;
    // The save type of the file the page comes from; 0 when not read from a file.
    virtual TImageFileType GetFileType() const = 0;
    virtual void Save(const NObj::CArray<CImageSaveRequest>& requests) = 0;
    virtual int64_t GetBitmapSize(IImageModification* modification, int flags) const = 0;
    // The out array must be empty; the caller owns the bitmaps it receives.
    virtual void CreateBitmaps(const NObj::CArray<CImageBitmapRequest>& requests,
                               NObj::CArray<CDibBitmap*>& bitmaps) = 0;
    virtual void CreateBitmapsInMemory(const NObj::CArray<CImageMemoryBitmapRequest>& requests,
                                       NObj::CArray<NObj::CPtr<IBitmapInMemory>>& bitmaps) = 0;
    virtual void ReadRegion(IRegion* region, ITransferCallback* callback, int flags, int dustLevel,
                            TColor backgroundColor) = 0;
};

// Coordinate systems of a document.
enum TDocumentCoordinates : int32_t {
    DC_Scan = 0,
    DC_Intermediate = 1,
    DC_Image = 2,
    DC_Reduced = 3,
};

// A document's listener. The rotation and flags are those of Transform.
class IImageDocumentNotification {
public:
    virtual ~IImageDocumentNotification() = default;
    // Not called by the library.
    virtual int Reserved() { return 0; }
    virtual void OnBeforeResolutionChange(IImageDocument* document) = 0;
    virtual void OnResolutionChanged(IImageDocument* document) = 0;
    virtual void OnBeforeTransform(IImageDocument* document, int rotation, int flags) = 0;
    virtual void OnTransformed(IImageDocument* document, int rotation, int flags) = 0;
    virtual void OnBeforeModify(IImageDocument* document) = 0;
    virtual void OnModified(IImageDocument* document) = 0;
};

// A region whose colours are asked for; flags bit 0: white writing on black.
struct CColorRegion {
    NObj::CPtr<IRegion> region;
    int32_t flags = 0;
};

// A colour value that stands for "no colour found" (-1).
constexpr TColor kNoDocumentColor = 0xFFFFFFFFu;

// One page picture in up to three representations.
class IImageDocument : public virtual IUndoable {
public:
    virtual bool IsBoundToFile() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsModified() const = 0;
    // flags: 2 mirrored, 1 inverted.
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
    // Per region its text and background colour, kNoDocumentColor where
    // none was found; the arrays are emptied first.
    virtual void GetTextAndBackgroundColors(const NObj::CArray<CColorRegion>& regions,
                                            NObj::CArray<TColor>& textColors,
                                            NObj::CArray<TColor>& backgroundColors) = 0;
    // Null when the page has no source record.
    virtual ISourceImageInfo* GetSourceImageInfo() const = 0;
    virtual bool GetVerticalSkewShifts(NObj::CArray<int>& shifts) = 0;
    virtual bool GetHorizontalSkewShifts(NObj::CArray<int>& shifts) = 0;
};

// Collects images page by page into one multi-page file.
class IMultipageImageWriter : public virtual NObj::IObject {
public:
    virtual void WritePage(IImage* image) = 0;
};

// ------------------------------------------------------------ the facade

// One shared object per process. type is an image save type 1..36 (0 has a
// description too); pdfOpenArgument goes unchanged to the PDF reader (the
// main program passes 0).
class IPixwell : public virtual NObj::IObject {
public:
    virtual int GetImageToolsMode() const = 0;
    // -1: no limit; 0: every temporary image file on disk.
    virtual void SetMaxMemoryTempFileSize(int bytes) = 0;
    virtual int GetMaxMemoryTempFileSize() const = 0;
    virtual void SetPdfDisabled(int disabled) = 0;
    virtual NObj::CUnicodeString GetImageTypeDescription(int type) const = 0;
    virtual TColorClass GetColorClass(int type) const = 0;
    virtual bool IsMultipageType(int type) const = 0;
    virtual int GetOpenFormatCount() const = 0;
    // The extensions are appended to the caller's array.
    virtual void GetOpenFormat(int index, NObj::CUnicodeString& description,
                               NObj::CArray<NObj::CUnicodeString>& extensions) const = 0;
    virtual int GetSaveFormatCount() const = 0;
    virtual void GetSaveFormat(int index, NObj::CUnicodeString& description, NObj::CUnicodeString& extension,
                               int& type) const = 0;
    virtual NObj::CPtr<IImageDocument> OpenDocument(const NObj::CUnicodeString& path) = 0;
    // page -1: every page.
    virtual void PrepareImageFiles(const NObj::CUnicodeString& path, int page, const NObj::CUnicodeString& folder,
                                   IPrepareImageMode* mode, IPrepareImageCallback* callback,
                                   int pdfOpenArgument) = 0;
    virtual NObj::CPtr<IImageDocument> OpenDocumentEx(const NObj::CUnicodeString& path, IPrepareImageMode* mode,
                                                      int pdfOpenArgument) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromBitmap(CDibBitmap* bitmap, int resolution) = 0;
    virtual void SaveBitmap(CDibBitmap* bitmap, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                            IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertBitmapToDocument(CDibBitmap* bitmap, int xResolution, int yResolution,
                                                               IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromDib(const CPackedDib& dib, int resolution) = 0;
    virtual void SaveDib(const CPackedDib& dib, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                         IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertDibToDocument(const CPackedDib& dib, int xResolution, int yResolution,
                                                            IPrepareImageMode* mode) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromMemoryImage(const CMemoryImageDescription& image,
                                                                     const void* data) = 0;
    virtual void SaveMemoryImage(const CMemoryImageDescription& image, const NObj::CUnicodeString& path,
                                 IPrepareImageMode* mode, const void* data) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertMemoryImageToDocument(const CMemoryImageDescription& image,
                                                                    IPrepareImageMode* mode, const void* data) = 0;
    virtual NObj::CPtr<IImageDocument> CreateDocumentFromImageCallback(const CMemoryImageDescription& image,
                                                                       IMemoryImageCallback* callback) = 0;
    virtual void SaveCallbackImage(const CMemoryImageDescription& image, const NObj::CUnicodeString& path,
                                   IPrepareImageMode* mode, IMemoryImageCallback* callback) = 0;
    virtual NObj::CPtr<IImageDocument> ConvertCallbackImageToDocument(const CMemoryImageDescription& image,
                                                                      IPrepareImageMode* mode,
                                                                      IMemoryImageCallback* callback) = 0;
    // The array is emptied, then gets one record per page.
    virtual void GetFilePages(const NObj::CUnicodeString& path, NObj::CArray<CFilePageInfo>& pages,
                              int pdfOpenArgument) = 0;
    virtual NObj::CPtr<IMultipageImageWriter> CreateMultipageWriter(const NObj::CUnicodeString& path,
                                                                    int type) = 0;
    virtual void ExportBitmap(CDibBitmap* bitmap, const NObj::CUnicodeString& path, int xResolution,
                              int yResolution, int type, IJpegExtendedParams* jpeg) = 0;
    virtual void ExportDib(const CPackedDib& dib, const NObj::CUnicodeString& path, int xResolution,
                           int yResolution, int type, IJpegExtendedParams* jpeg) = 0;
};
