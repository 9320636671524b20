#pragma once
// The image document: one page picture as its black-and-white working image,
// its primary image in its own colour class and an optional reduced copy,
// with the page's parameters, source record and named properties, the
// transformation since the last save, its listeners and the owner's undo
// stack. Every operation runs inside the image heap's scope; the document
// lives on the image heap.

#include "Image.h"
#include "ImageHeap.h"
#include "SourceImageInfo.h"

#include "ImageParams.h"
#include "ImageResolution.h"
#include "ImageTransformation.h"

#include "FileObject.h"

#include "NotifyImpl.h"
#include "PropertySetImpl.h"
#include "Undo.h"

#include "Geometry.h"
#include "Region.h"

#include <functional>
#include <vector>

struct CImageSource;
class CImageModification;

// The images of a document at one moment; the reduced one may be null.
struct CDocumentImages {
    NObj::CPtr<CImage> working;
    NObj::CPtr<CImage> primary;
    NObj::CPtr<CImage> reduced;
};

// The shape of a stream while a change builds it.
struct CDocumentStream {
    int format = 0;
    int width = 0;
    int height = 0;
    CImageResolution resolution;
    static CDocumentStream Of(CImage& image);
};

// The stages of a change on the stream of the image under its index: its
// reading stage, the way back to the scanned page's geometry and the change.
using TDocumentChange = std::function<void(int index, CImage& image, CPipeLine& line, CPipe* pipe,
                                           CDocumentStream& stream)>;

// The named properties as a page stores them.
class CPageProperties : public CPropertySetImpl {
public:
    void Serialize(NObj::CArchive& archive) override { SerializeProperties(archive); }
};

class CImageDocument : public IImageDocument,
                       public CNotifySourceImpl<INotifySource<IImageDocumentNotification>>,
                       public CUndoableImpl,
                       public CPropertySetImpl,
                       public CAllocatedOnImageHeap {
public:
    CImageDocument();
    ~CImageDocument() override;

    // Documents are not stored through the object stream.
    void Serialize(NObj::CArchive& archive) override;

    bool IsBoundToFile() const override;
    // Asks the file system at every call.
    bool IsReadOnly() const override;
    bool IsModified() const override;
    void GetTransformation(int* flags, int* rotation) const override;
    bool IsSkewReliable() const override;
    NObj::rational GetSkew() const override;
    NObj::CPtr<IImage> GetImage() const override;
    NObj::CPtr<IImage> GetPrimaryImage() const override;
    NObj::CPtr<IImage> GetReducedImage() const override;
    // The changes check their arguments and the read-only rule; what they
    // then do comes with their own stages.
    void SetResolution(int dpi) override;
    void Transform(int rotation, int flags) override;
    void Modify(IImageModification* modification) override;
    void Save() override;
    void SaveAs(const NObj::CUnicodeString& path) override;
    void SaveCopyAs(const NObj::CUnicodeString& path) override;
    NObj::CPtr<IImageDocument> CreateCopy(int flags) override;
    int MeasureGarbage(IRegion* region, bool invert) override;
    NObj::CPtr<IImageDocument> CreatePartDocument(IRegion* region, int rotation, int flags) override;
    void ExportPreparedImage(const NObj::CUnicodeString& path, IRegion* region, IPrepareImageMode* mode) override;
    void ConvertRegion(int from, int to, NObj::CPtr<IRegion>& region) override;
    void ConvertRect(int from, int to, NObj::CRect& rect) override;
    void ConvertPoint(int from, int to, NObj::CPoint& point) override;
    void ConvertRegionToParent(int from, int to, NObj::CPtr<IRegion>& region) override;
    void ConvertRectToParent(int from, int to, NObj::CRect& rect, bool clip) override;
    void ConvertPointToParent(int from, int to, NObj::CPoint& point) override;
    void ConvertRegionFromParent(int from, int to, NObj::CPtr<IRegion>& region) override;
    void ConvertRectFromParent(int from, int to, NObj::CRect& rect, bool clip) override;
    void ConvertPointFromParent(int from, int to, NObj::CPoint& point) override;
    void GetTextAndBackgroundColors(const NObj::CArray<CColorRegion>& regions,
                                    NObj::CArray<TColor>& textColors,
                                    NObj::CArray<TColor>& backgroundColors) override;
    ISourceImageInfo* GetSourceImageInfo() const override;
    bool GetVerticalSkewShifts(NObj::CArray<int>& shifts) override;
    bool GetHorizontalSkewShifts(NObj::CArray<int>& shifts) override;

    // Handing a property out for change counts as a change; reading it
    // through the const operation does not.
    using CPropertySetImpl::GetProperty;
    NObj::IObject* GetProperty(const NObj::CUnicodeString& name) override;
    void SetProperty(const NObj::CUnicodeString& name, NObj::IObject* value) override;
    void Advise(IImageDocumentNotification* sink, int priority) override;
    void Unadvise(IImageDocumentNotification* sink) override;
    void SetUndoStack(IUndoStack* stack) override;
    IUndoStack* GetUndoStack() const override;

    // ---- the library's own operations
    // Takes the file, reads the page's records and decides whether the
    // document is bound: only a prepared pair of pages is.
    void BindToFile(NObj::CPtr<CFileObject> file, const NObj::CUnicodeString& path, bool unsaved);
    // New file images; page2 -1 keeps the reduced image.
    void AttachImages(CFileObject* file0, int page0, CFileObject* file1, int page1, CFileObject* file2, int page2);
    // The working and the primary image over one memory source.
    void SetSourceImages(const CImageSource& source);
    // Clears each image's document link and lets it go.
    void DetachImages();
    void UpdateCoordinateBounds();
    // Without an undo stack the event is dropped.
    void AddUndoEvent(IUndoEvent* event);
    // The document layout into an empty file object.
    void WriteToFile(CFileObject* file, bool omitPrimary, bool omitReduced);
    // The written file renamed over path, after the file images that read
    // path moved to a backup copy; false for a file error swallowed.
    bool ReplaceBoundFile(CFileObject* temp, const NObj::CUnicodeString& path, bool swallowFileErrors);

    // The undo of a modification: the earlier parameters and images.
    void RestoreImages(const CNimboImageParams& params, const CDocumentImages& images);
    void MarkModified() { m_modified = true; }

    void SendBeforeResolutionChange();
    void SendResolutionChanged();
    void SendBeforeTransform(int rotation, int flags);
    void SendTransformed(int rotation, int flags);
    void SendBeforeModify();
    void SendModified();

    NObj::CPtr<CImage> GetWorkingImage() const { return m_images[0]; }
    CFileObject* GetFileObject() const { return m_file; }
    const NObj::CUnicodeString& GetPath() const { return m_path; }
    int GetCompressionMode() const { return m_compressionMode; }
    const CNimboImageParams& GetParams() const { return m_params; }
    const NObj::CRect& GetScanRect() const { return m_scanRect; }
    const NObj::CRect& GetIntermediateRect() const { return m_intermediateRect; }
    int GetChildCount() const { return m_childCount; }
    // The part of the rectangle of the working image's pixels that came from
    // the scanned page: through the scan's coordinates and back, clipped.
    Rgn::CRegion ScannedPartOfImage(const NObj::CRect& rect) const;

private:
    void setImage(int index, NObj::CPtr<CImage> image);
    // A temporary file beside path with the document written into it.
    NObj::CPtr<CFileObject> WriteBeside(const NObj::CUnicodeString& path, bool omitPrimary, bool omitReduced);
    void rebindTo(CFileObject* file, const NObj::CUnicodeString& path, bool unsaved);
    // The chain of coordinate systems; with check the input must lie inside
    // the bounds of from and every step is clipped to its target's bounds.
    // Without check a rectangle must still not be empty.
    NObj::CRect systemBounds(int system) const;
    void convertRect(int from, int to, NObj::CRect& rect, bool check) const;
    Rgn::CRegion convertRegion(int from, int to, Rgn::CRegion region) const;
    // The part's scan mapped through its transformation: the parent's side.
    NObj::CRect parentFrame() const;
    CImageDocument* parent() const;
    // childCount 0 for a change, then the read-only refusal: nothing has
    // changed and nobody was told when it raises.
    void checkChangeAllowed() const;
    // The first pass over the working image: changed, written and measured;
    // params receive the new skew.
    NObj::CPtr<CFileObject> measureWorking(const TDocumentChange& change, CNimboImageParams& params);
    // The primary or reduced image in one pass, deskewed with the new skew;
    // the own lossless coding gets the new working page beside it.
    NObj::CPtr<CFileObject> rewriteOther(int index, const TDocumentChange& change, const CSkewFraction& skew,
                                         int compression, CFileObject* newWorking);
    // Every image rewritten (the reduced one on request), then attached with
    // the new parameters; the event goes to the undo stack.
    void rewrite(const TDocumentChange& change, bool rewriteReduced, NObj::CPtr<IUndoEvent> event);
    // The caller's modification fitted to the working, primary and reduced image.
    std::vector<NObj::CPtr<CImageModification>> modificationCopies(IImageModification* modification);
    // The colour pump over the primary image beside the working image.
    void detectColors(std::vector<Rgn::CRegion> areas, const std::vector<int>& flags, std::vector<TColor>& text,
                      std::vector<TColor>& background);
    // Every listener in list order, then the properties that listen.
    template <class... Params, class... Args>
    void send(void (IImageDocumentNotification::*operation)(Params...), Args... args);

    NObj::CPtr<CImage> m_images[3];
    bool m_boundToFile = false;
    NObj::CPtr<CFileObject> m_file;
    NObj::CUnicodeString m_path;
    // 0 JPEG, 1 the own lossless coding, 2 none.
    int m_compressionMode = 1;
    CNimboImageParams m_params;
    NObj::CPtr<CSourceImageInfo> m_sourceInfo;
    CImageTransformation m_transformation;
    bool m_unsaved = false;
    bool m_modified = false;
    NObj::CRect m_scanRect;
    NObj::CRect m_intermediateRect;
    NObj::CPtr<CImageDocument> m_parent;
    NObj::CRect m_partRect;
    int m_childCount = 0;
};

NObj::CPtr<CImageDocument> CreateImageDocument();

// The second pass: the page deskewed into a new file; with skew 0 the page itself.
NObj::CPtr<CFileObject> DeskewWorkingPage(CFileObject* intermediate, const CSkewFraction& skew);
// A cut of a stored image of width × height back in the scanned page's
// geometry: null when the skew is 0.
CPump* CreateScanGeometryPump(int format, const CSkewFraction& skew, const NObj::CRect& cut, int width, int height,
                              int& cutWidth, int& cutHeight);
// The image inside the region, blanked outside it and in the scanned page's
// geometry, as a TIFF page in the default compression of its colour class.
void WriteRegionOfImage(CFileObject* file, CImage* image, const Rgn::CRegion& region);

// A colour found in a YCC picture (Y, then Cb and Cr as signed bytes) as
// red, green and blue; kNoDocumentColor stays.
TColor YccToRgbColor(TColor ycc);
