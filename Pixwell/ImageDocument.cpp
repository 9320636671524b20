#include "ImageDocument.h"

#include "FileImage.h"
#include "MemoryImages.h"
#include "PixwellMessages.h"

#include "PageAccess.h"
#include "PrivateTags.h"
#include "SkewGeometry.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"

CImageDocument::CImageDocument() = default;

CImageDocument::~CImageDocument()
{
    CImageHeapSwitcher scope;
    if (m_parent)
        --m_parent->m_childCount;
    try {
        DetachImages();
    } catch (NObj::CException* e) {
        WarnAndDeleteException(e);
    }
}

void CImageDocument::Serialize(NObj::CArchive&)
{
    NOBJ_ASSERT(!"an image document is not stored through the object stream");
}

// ------------------------------------------------------------ state

bool CImageDocument::IsBoundToFile() const
{
    CImageHeapSwitcher scope;
    return m_boundToFile;
}

bool CImageDocument::IsReadOnly() const
{
    CImageHeapSwitcher scope;
    return !m_path.IsEmpty() && (NObj::FileSystem::GetAttributes(m_path) & NObj::faReadOnly) != 0;
}

bool CImageDocument::IsModified() const
{
    CImageHeapSwitcher scope;
    return m_modified || m_unsaved;
}

void CImageDocument::GetTransformation(int* flags, int* rotation) const
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(flags != nullptr && rotation != nullptr))
        return;
    *rotation = m_transformation.Rotation;
    *flags = (m_transformation.IsMirrored ? 2 : 0) | (m_transformation.IsInverted ? 1 : 0);
}

bool CImageDocument::IsSkewReliable() const
{
    CImageHeapSwitcher scope;
    return m_params.reliable == 1;
}

NObj::rational CImageDocument::GetSkew() const
{
    CImageHeapSwitcher scope;
    return NObj::rational(m_params.skew.num, m_params.skew.den);
}

NObj::CPtr<IImage> CImageDocument::GetImage() const
{
    CImageHeapSwitcher scope;
    return m_images[0].Get();
}

NObj::CPtr<IImage> CImageDocument::GetPrimaryImage() const
{
    CImageHeapSwitcher scope;
    return m_images[1].Get();
}

NObj::CPtr<IImage> CImageDocument::GetReducedImage() const
{
    CImageHeapSwitcher scope;
    return m_images[2].Get();
}


// ------------------------------------------------------------ changes

// ------------------------------------------------------------ properties, listeners, undo

NObj::IObject* CImageDocument::GetProperty(const NObj::CUnicodeString& name)
{
    CImageHeapSwitcher scope;
    NObj::IObject* object = CPropertySetImpl::GetProperty(name);
    if (object)
        m_modified = true;
    return object;
}

void CImageDocument::SetProperty(const NObj::CUnicodeString& name, NObj::IObject* value)
{
    CImageHeapSwitcher scope;
    m_modified = true;
    CPropertySetImpl::SetProperty(name, value);
}

void CImageDocument::Advise(IImageDocumentNotification* sink, int priority)
{
    CImageHeapSwitcher scope;
    CNotifySourceImpl::Advise(sink, priority);
}

void CImageDocument::Unadvise(IImageDocumentNotification* sink)
{
    CImageHeapSwitcher scope;
    CNotifySourceImpl::Unadvise(sink);
}

void CImageDocument::SetUndoStack(IUndoStack* stack)
{
    CImageHeapSwitcher scope;
    CUndoableImpl::SetUndoStack(stack);
}

IUndoStack* CImageDocument::GetUndoStack() const
{
    CImageHeapSwitcher scope;
    return CUndoableImpl::GetUndoStack();
}

void CImageDocument::AddUndoEvent(IUndoEvent* event)
{
    CImageHeapSwitcher scope;
    NObj::CPtr<IUndoEvent> held(event);
    if (IUndoStack* stack = CUndoableImpl::GetUndoStack())
        stack->AddEvent(event);
}

template <class... Params, class... Args>
void CImageDocument::send(void (IImageDocumentNotification::*operation)(Params...), Args... args)
{
    CImageHeapSwitcher scope;
    NObj::CMemoryManagerSwitcher defaultManager(GetDefaultMemoryManager());
    IImageDocument* self = this;
    Notify(operation, self, args...);
    for (int i = 0; i < GetPropertyCount(); ++i) {
        const NObj::CPtr<NObj::IObject> property = GetPropertyAt(i);
        if (auto* listener = dynamic_cast<IImageDocumentNotification*>(property.Get()))
            (listener->*operation)(self, args...);
    }
}

void CImageDocument::SendBeforeResolutionChange()
{
    send(&IImageDocumentNotification::OnBeforeResolutionChange);
}

void CImageDocument::SendResolutionChanged()
{
    send(&IImageDocumentNotification::OnResolutionChanged);
}

void CImageDocument::SendBeforeTransform(int rotation, int flags)
{
    send(&IImageDocumentNotification::OnBeforeTransform, rotation, flags);
}

void CImageDocument::SendTransformed(int rotation, int flags)
{
    send(&IImageDocumentNotification::OnTransformed, rotation, flags);
}

void CImageDocument::SendBeforeModify()
{
    send(&IImageDocumentNotification::OnBeforeModify);
}

void CImageDocument::SendModified()
{
    send(&IImageDocumentNotification::OnModified);
}

// ------------------------------------------------------------ images and binding

void CImageDocument::setImage(int index, NObj::CPtr<CImage> image)
{
    if (NOBJ_ASSERT(index >= 0 && index <= 2))
        m_images[index] = std::move(image);
}

void CImageDocument::AttachImages(CFileObject* file0, int page0, CFileObject* file1, int page1, CFileObject* file2,
                                  int page2)
{
    CImageHeapSwitcher scope;
    // All are made before any is replaced, so a page that fails leaves the
    // document as it was.
    NObj::CPtr<CFileImage> working = CreateFileImage(this, 0, file0, page0);
    NObj::CPtr<CFileImage> primary = CreateFileImage(this, 1, file1, page1);
    NObj::CPtr<CFileImage> reduced = page2 != -1 ? CreateFileImage(this, 2, file2, page2) : nullptr;
    setImage(0, working.Get());
    setImage(1, primary.Get());
    if (reduced)
        setImage(2, reduced.Get());
    UpdateCoordinateBounds();
}

void CImageDocument::SetSourceImages(const CImageSource& source)
{
    CImageHeapSwitcher scope;
    NObj::CPtr<CImage> working = CreateSourceImage(this, 0, source);
    NObj::CPtr<CImage> primary = CreateSourceImage(this, 1, source);
    setImage(0, working);
    setImage(1, primary);
    UpdateCoordinateBounds();
}

void CImageDocument::DetachImages()
{
    CImageHeapSwitcher scope;
    for (NObj::CPtr<CImage>& image : m_images) {
        if (image)
            image->ClearDocument();
        image = nullptr;
    }
}

void CImageDocument::BindToFile(NObj::CPtr<CFileObject> file, const NObj::CUnicodeString& path, bool unsaved)
{
    CImageHeapSwitcher scope;
    auto* working = dynamic_cast<CFileImage*>(m_images[0].Get());
    if (!NOBJ_ASSERT(working != nullptr && working->GetImageFile() != nullptr))
        return;
    CImageFile& workingPage = *working->GetImageFile();
    auto* primary = dynamic_cast<CFileImage*>(m_images[1].Get());
    CImageFile& primaryPage =
        primary && !primary->IsSameImage(working) && primary->GetImageFile() ? *primary->GetImageFile() : workingPage;

    m_boundToFile = !path.IsEmpty() && IsBinarCopyPair(workingPage, primaryPage);
    m_file = std::move(file);
    m_path = path;
    switch (primaryPage.compression) {
    case IC_None:
        m_compressionMode = 2;
        break;
    case IC_JPEG:
        m_compressionMode = 0;
        break;
    default:
        m_compressionMode = 1;
        break;
    }
    m_unsaved = unsaved;
    CNimboImageParams params;
    if (ReadImageParams(workingPage, params)) {
        m_params = params;
        m_params.sourceInformation[sizeof m_params.sourceInformation - 1] = 0;
    }
    NObj::CPtr<CSourceImageInfo> info = CreateSourceImageInfo();
    if (info->ReadFromPage(workingPage))
        m_sourceInfo = info;
    NObj::CPtr<CPageProperties> loaded(new CPageProperties);
    if (ReadSerializedTag(workingPage, loaded)) {
        const bool modified = m_modified;
        CopyProperties(*loaded);
        m_modified = modified;
    }
    UpdateCoordinateBounds();
}

void CImageDocument::UpdateCoordinateBounds()
{
    CImageHeapSwitcher scope;
    if (!NOBJ_ASSERT(m_images[0] != nullptr))
        return;
    const int width = m_images[0]->GetWidth();
    const int height = m_images[0]->GetHeight();
    const int num = m_params.skew.num, den = m_params.skew.den;
    const int intermediateWidth = width - GetHorizontalSkewExtent(num, den, height);
    m_intermediateRect = NObj::CRect(0, 0, intermediateWidth, height);
    m_scanRect = NObj::CRect(0, 0, intermediateWidth, height - GetHorizontalSkewExtent(num, den, intermediateWidth));
    NOBJ_ASSERT(m_scanRect.Width() == m_intermediateRect.Width() && m_intermediateRect.Height() == height);
}

NObj::CPtr<CImageDocument> CreateImageDocument()
{
    CImageHeapSwitcher scope;
    return NObj::CPtr<CImageDocument>(new CImageDocument);
}
