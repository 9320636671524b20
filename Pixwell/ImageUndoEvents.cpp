#include "ImageUndoEvents.h"

#include "ERRORS.h"

CImageUndoEvent::CImageUndoEvent(CImageDocument* document) : m_document(document)
{
    NOBJ_ASSERT(document != nullptr);
}

void CImageUndoEvent::Apply()
{
    CImageHeapSwitcher scope;
    Perform();
}

bool CImageUndoEvent::Merge(IUndoEvent*, bool, IUndoEvent*&)
{
    CImageHeapSwitcher scope;
    return false;
}

CImageDocument& CImageUndoEvent::Document() const
{
    NOBJ_ASSERT(m_document != nullptr);
    return *m_document;
}

CImageUndoChangeResolutionEvent::CImageUndoChangeResolutionEvent(CImageDocument* document, int previous, int set)
    : CImageUndoEvent(document), m_previous(previous), m_set(set)
{
}

void CImageUndoChangeResolutionEvent::Perform()
{
    Document().SetResolution(m_previous);
}

CImageUndoTransformationEvent::CImageUndoTransformationEvent(CImageDocument* document,
                                                             const CImageTransformation& applied)
    : CImageUndoEvent(document), m_applied(applied)
{
}

void CImageUndoTransformationEvent::Perform()
{
    const CImageTransformation u = m_applied.Inverse();
    Document().Transform(u.Rotation, (u.IsMirrored ? 2 : 0) | (u.IsInverted ? 1 : 0));
}

CImageUndoModifyEvent::CImageUndoModifyEvent(CImageDocument* document, IImageModification* modification,
                                             CDocumentImages images, const CNimboImageParams& params)
    : CImageUndoEvent(document), m_modification(modification), m_images(std::move(images)), m_params(params)
{
    NOBJ_ASSERT(modification != nullptr);
    m_params.sourceInformation[sizeof m_params.sourceInformation - 1] = 0;
}

void CImageUndoModifyEvent::Perform()
{
    CImageDocument& document = Document();
    NObj::CPtr<IUndoEvent> redo = CreateRedoModifyEvent(&document, m_modification);
    // No read-only rule: the images put back read files that were written already.
    document.RestoreImages(m_params, m_images);
    document.AddUndoEvent(redo);
    document.SendModified();
    document.MarkModified();
}

CImageRedoModifyEvent::CImageRedoModifyEvent(CImageDocument* document, IImageModification* modification)
    : CImageUndoEvent(document), m_modification(modification)
{
    NOBJ_ASSERT(modification != nullptr);
}

void CImageRedoModifyEvent::Perform()
{
    Document().Modify(m_modification);
}

NObj::CPtr<IUndoEvent> CreateResolutionUndoEvent(CImageDocument* document, int previousResolution, int newResolution)
{
    CImageHeapSwitcher scope;
    return NObj::CPtr<IUndoEvent>(new CImageUndoChangeResolutionEvent(document, previousResolution, newResolution));
}

NObj::CPtr<IUndoEvent> CreateTransformationUndoEvent(CImageDocument* document, const CImageTransformation& applied)
{
    CImageHeapSwitcher scope;
    return NObj::CPtr<IUndoEvent>(new CImageUndoTransformationEvent(document, applied));
}

NObj::CPtr<IUndoEvent> CreateModifyUndoEvent(CImageDocument* document, IImageModification* modification,
                                             CDocumentImages images, const CNimboImageParams& params)
{
    CImageHeapSwitcher scope;
    return NObj::CPtr<IUndoEvent>(new CImageUndoModifyEvent(document, modification, std::move(images), params));
}

NObj::CPtr<IUndoEvent> CreateRedoModifyEvent(CImageDocument* document, IImageModification* modification)
{
    CImageHeapSwitcher scope;
    return NObj::CPtr<IUndoEvent>(new CImageRedoModifyEvent(document, modification));
}
