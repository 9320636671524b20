#pragma once
// The facade: one shared object per process, made by the class name
// "Pixwell". It holds nothing of its own; its settings are the module's.

#include "Pixwell.h"

struct CBitmapInfoHeader;

class CPixwell : public IPixwell {
public:
    int GetImageToolsMode() const override;
    void SetMaxMemoryTempFileSize(int bytes) override;
    int GetMaxMemoryTempFileSize() const override;
    void SetPdfDisabled(int disabled) override;
    NObj::CUnicodeString GetImageTypeDescription(int type) const override;
    TColorClass GetColorClass(int type) const override;
    bool IsMultipageType(int type) const override;
    int GetOpenFormatCount() const override;
    void GetOpenFormat(int index, NObj::CUnicodeString& description,
                       NObj::CArray<NObj::CUnicodeString>& extensions) const override;
    int GetSaveFormatCount() const override;
    void GetSaveFormat(int index, NObj::CUnicodeString& description, NObj::CUnicodeString& extension,
                       int& type) const override;

    NObj::CPtr<IImageDocument> OpenDocument(const NObj::CUnicodeString& path) override;
    void PrepareImageFiles(const NObj::CUnicodeString& path, int page, const NObj::CUnicodeString& folder,
                           IPrepareImageMode* mode, IPrepareImageCallback* callback, int pdfOpenArgument) override;
    NObj::CPtr<IImageDocument> OpenDocumentEx(const NObj::CUnicodeString& path, IPrepareImageMode* mode,
                                              int pdfOpenArgument) override;
    NObj::CPtr<IImageDocument> CreateDocumentFromBitmap(CDibBitmap* bitmap, int resolution) override;
    void SaveBitmap(CDibBitmap* bitmap, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                    IPrepareImageMode* mode) override;
    NObj::CPtr<IImageDocument> ConvertBitmapToDocument(CDibBitmap* bitmap, int xResolution, int yResolution,
                                                       IPrepareImageMode* mode) override;
    NObj::CPtr<IImageDocument> CreateDocumentFromDib(const CPackedDib& dib, int resolution) override;
    void SaveDib(const CPackedDib& dib, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                 IPrepareImageMode* mode) override;
    NObj::CPtr<IImageDocument> ConvertDibToDocument(const CPackedDib& dib, int xResolution, int yResolution,
                                                    IPrepareImageMode* mode) override;
    NObj::CPtr<IImageDocument> CreateDocumentFromMemoryImage(const CMemoryImageDescription& image,
                                                             const void* data) override;
    void SaveMemoryImage(const CMemoryImageDescription& image, const NObj::CUnicodeString& path,
                         IPrepareImageMode* mode, const void* data) override;
    NObj::CPtr<IImageDocument> ConvertMemoryImageToDocument(const CMemoryImageDescription& image,
                                                            IPrepareImageMode* mode, const void* data) override;
    NObj::CPtr<IImageDocument> CreateDocumentFromImageCallback(const CMemoryImageDescription& image,
                                                               IMemoryImageCallback* callback) override;
    void SaveCallbackImage(const CMemoryImageDescription& image, const NObj::CUnicodeString& path,
                           IPrepareImageMode* mode, IMemoryImageCallback* callback) override;
    NObj::CPtr<IImageDocument> ConvertCallbackImageToDocument(const CMemoryImageDescription& image,
                                                              IPrepareImageMode* mode,
                                                              IMemoryImageCallback* callback) override;
    void GetFilePages(const NObj::CUnicodeString& path, NObj::CArray<CFilePageInfo>& pages,
                      int pdfOpenArgument) override;
    NObj::CPtr<IMultipageImageWriter> CreateMultipageWriter(const NObj::CUnicodeString& path, int type) override;
    void ExportBitmap(CDibBitmap* bitmap, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                      int type, IJpegExtendedParams* jpeg) override;
    void ExportDib(const CPackedDib& dib, const NObj::CUnicodeString& path, int xResolution, int yResolution,
                   int type, IJpegExtendedParams* jpeg) override;
};

// The pixel format a memory image's stream has: run-length lines, 1-bit
// rows, grey or RGB; any other layout is an internal error.
int GetMemoryImagePixelFormat(const CMemoryImageDescription& record);
// Run-length lines for 1 bit per pixel, else YCC.
int GetBitmapPixelFormat(const CBitmapInfoHeader& header);

// The module-wide settings of the facade, read by its operations.
// A temporary file estimated at this many bytes or more (compared unsigned)
// goes to disk; -1 is no limit.
int GetMaxMemoryTempFileSizeLimit();
bool IsPdfPathDisabled();
