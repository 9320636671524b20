#include "Image.h"

#include "PixwellMessages.h"

#include "FormatConvertPump.h"
#include "Pipe.h"

#include "ERRORS.h"
#include "Exceptions.h"

CImage::~CImage()
{
    m_document = nullptr;
}

void CImage::CheckDocument() const
{
    if (!m_document)
        NObj::GenerateCheck(ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED);
}

bool CImage::IsInside(const NObj::CRect& rect) const
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= m_width && rect.bottom <= m_height;
}

int CImage::GetWidth() const
{
    CImageHeapSwitcher scope;
    CheckDocument();
    return m_width;
}

int CImage::GetHeight() const
{
    CImageHeapSwitcher scope;
    CheckDocument();
    return m_height;
}

int CImage::GetResolution() const
{
    CImageHeapSwitcher scope;
    CheckDocument();
    return m_resolution;
}

TColorClass CImage::GetColorClass() const
{
    CImageHeapSwitcher scope;
    CheckDocument();
    return static_cast<TColorClass>(m_colorClass);
}

TImageFileType CImage::GetFileType() const
{
    CImageHeapSwitcher scope;
    CheckDocument();
    return static_cast<TImageFileType>(m_fileType);
}

void CImage::AttachReadPump(const NObj::CRect& rect, CPipe* pipe)
{
    NOBJ_ASSERT(pipe != nullptr);
    pipe->Attach(CreateReadPump(rect));
}

void CImage::Init(CImageDocument* document, int index, int width, int height, int resolution, int colorClass,
                  int fileType)
{
    if (!NOBJ_ASSERT(document != nullptr) || !NOBJ_ASSERT(index >= 0 && index <= 2) ||
        !NOBJ_ASSERT(width > 0 && height > 0 && resolution > 0) || !NOBJ_ASSERT(colorClass >= 0 && colorClass <= 2))
        return;
    m_document = document;
    m_index = index;
    m_width = width;
    m_height = height;
    m_resolution = resolution;
    m_colorClass = colorClass;
    m_fileType = fileType;
}

void CImage::AttachConvertedReadPump(const NObj::CRect& rect, CPipe* pipe, int pixelFormat)
{
    AttachReadPump(rect, pipe);
    const int own = GetPumpPixelFormat();
    if (own != pixelFormat)
        pipe->Attach(new CFormatConvertPump(static_cast<TPixelFormat>(own), static_cast<TPixelFormat>(pixelFormat),
                                            rect.Width(), CImageResolution(m_resolution, m_resolution), false));
}
