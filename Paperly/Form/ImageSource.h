#pragma once
// The background of a page definition: a raster image document of the image
// library or an enhanced metafile. It gives the page size and resolution and
// the image as file bytes for storing.

#include "Messages.h"
#include "Metafile.h"
#include "Pixwell.h"

#include <cstdint>
#include <memory>

extern NObj::CError ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE;
extern NObj::CError ERR_QW_CANT_SERIALIZE_METAFILE;
extern NObj::CMessage MSG_QW_LOADING_IMAGE;
extern NObj::CMessage MSG_QW_CHANGING_RESOLUTION;

using CImageBytes = NObj::CArray<uint8_t>;

class IImageSource : public virtual NObj::IObject {
public:
    enum TKind { kindMetafile = 0, kindImageDocument = 1, kindNone = 2 };

    virtual void SetImageDocument(IImageDocument* document, const NObj::CUnicodeString& path) = 0;
    virtual void SetMetafile(std::unique_ptr<CMetafile> metafile, const NObj::CUnicodeString& path) = 0;
    virtual void GetFileContent(CImageBytes& bytes) = 0;
    virtual int GetKind() const = 0;
    virtual IImageDocument* GetImageDocument() const = 0;
    virtual const CMetafile* GetMetafile() const = 0;
    // Left as they are when there is no image.
    virtual void GetSize(int& width, int& height) const = 0;
    virtual int GetResolution() const = 0;
};

class CImageSource : public IImageSource {
public:
    CImageSource();
    ~CImageSource() override;

    void Serialize(NObj::CArchive& archive) override;
    void SetImageDocument(IImageDocument* document, const NObj::CUnicodeString& path) override;
    void SetMetafile(std::unique_ptr<CMetafile> metafile, const NObj::CUnicodeString& path) override;
    void GetFileContent(CImageBytes& bytes) override;
    int GetKind() const override { return m_kind; }
    IImageDocument* GetImageDocument() const override;
    const CMetafile* GetMetafile() const override;
    void GetSize(int& width, int& height) const override;
    int GetResolution() const override;

    const NObj::CUnicodeString& GetPath() const { return m_path; }
    // A page image file opened when its document is first asked for: until
    // then its size and resolution are those the file states. A file that
    // cannot be opened then is an unreadable image from there on.
    void SetPendingImage(const NObj::CUnicodeString& path, const CFilePageInfo& page);
    bool IsPending() const { return m_pending; }
    // The page's undo stack, given to the image document now or when it opens.
    void SetUndoStack(IUndoStack* stack);
    // A page image file the library could not read: the page is left without
    // an image, and the file is kept so that saving writes its bytes back as
    // they came. It is deleted as the source's own file is.
    void SetUnreadableImage(const NObj::CUnicodeString& path);
    bool IsUnreadable() const { return m_kind == kindNone && !m_path.IsEmpty(); }
    // Lets the image go; a temporary file of its own is deleted unless the
    // document is still used elsewhere. The kind stays.
    void Clear();

private:
    void imageFileContent(CImageBytes& bytes) const;
    void openPending() const;

    mutable NObj::CPtr<IImageDocument> m_document;
    std::unique_ptr<CMetafile> m_metafile;
    mutable int m_kind = kindNone;
    NObj::CUnicodeString m_path;
    mutable bool m_pending = false;
    CFilePageInfo m_page;
    NObj::CPtr<IUndoStack> m_undoStack;
};

// Saves one image to a file in the given save type.
void SaveImageToFile(IImage* image, const NObj::CUnicodeString& path, TImageFileType type);

// The image document of a page image file; none when it cannot be opened.
NObj::CPtr<IImageDocument> LoadImageDocument(const NObj::CUnicodeString& path);
// Scales the document to the resolution when its current one differs.
void ChangeImageResolution(IImageDocument* document, int resolution);

// An embedded file in the archive: int32 byte count, then the bytes.
void WriteEmbeddedFile(NObj::CArchive& archive, const CImageBytes& bytes);
// Reads one into a new temporary file and returns its path.
NObj::CUnicodeString ReadEmbeddedFile(NObj::CArchive& archive);
