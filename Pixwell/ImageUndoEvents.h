#pragma once
// The undo events of an image document's changes. They keep no pixels: a
// resolution change or a transformation is undone by calling the document
// again with the earlier or the inverse arguments, a modification by putting
// back the images and parameters it replaced, which still read their files.
// The undo stack files the event each undo records for redo.

#include "ImageDocument.h"

#include "ImageParams.h"
#include "ImageTransformation.h"

#include "Undo.h"

class CImageUndoEvent : public IUndoEvent, public CAllocatedOnImageHeap {
public:
    explicit CImageUndoEvent(CImageDocument* document);
    // Inside the heap scope.
    void Apply() final;
    // Image events never merge.
    bool Merge(IUndoEvent* later, bool continuesGroup, IUndoEvent*& merged) final;

protected:
    // The event's own action.
    virtual void Perform() = 0;
    CImageDocument& Document() const;

private:
    NObj::CPtr<CImageDocument> m_document;
};

class CImageUndoChangeResolutionEvent : public CImageUndoEvent {
public:
    CImageUndoChangeResolutionEvent(CImageDocument* document, int previous, int set);

private:
    void Perform() override;
    int m_previous;
    int m_set;
};

class CImageUndoTransformationEvent : public CImageUndoEvent {
public:
    CImageUndoTransformationEvent(CImageDocument* document, const CImageTransformation& applied);

private:
    void Perform() override;
    CImageTransformation m_applied;
};

class CImageUndoModifyEvent : public CImageUndoEvent {
public:
    CImageUndoModifyEvent(CImageDocument* document, IImageModification* modification, CDocumentImages images,
                          const CNimboImageParams& params);

private:
    void Perform() override;
    NObj::CPtr<IImageModification> m_modification;
    CDocumentImages m_images;
    CNimboImageParams m_params;
};

class CImageRedoModifyEvent : public CImageUndoEvent {
public:
    CImageRedoModifyEvent(CImageDocument* document, IImageModification* modification);

private:
    void Perform() override;
    NObj::CPtr<IImageModification> m_modification;
};

NObj::CPtr<IUndoEvent> CreateResolutionUndoEvent(CImageDocument* document, int previousResolution,
                                                 int newResolution);
NObj::CPtr<IUndoEvent> CreateTransformationUndoEvent(CImageDocument* document, const CImageTransformation& applied);
NObj::CPtr<IUndoEvent> CreateModifyUndoEvent(CImageDocument* document, IImageModification* modification,
                                             CDocumentImages images, const CNimboImageParams& params);
NObj::CPtr<IUndoEvent> CreateRedoModifyEvent(CImageDocument* document, IImageModification* modification);
