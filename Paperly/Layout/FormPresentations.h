#pragma once
// The boxes of a form page: one kind per field kind that has a box (the
// list kind has none), coloured by kind in design mode and by the field's
// state in filling mode, and the set that makes and numbers them and keeps
// the page's radio groups in step.

#include "BoxPresentations.h"

#include <cstdint>

class ShellSettings;

class CFormPresentation : public CBoxPresentation {
public:
    using CColourSetting = uint32_t ShellSettings::*;

    // The kind colour is the setting's, the border the border setting's,
    // taken now and at every ApplySettings.
    CFormPresentation(CBoxPresentations* owner, IBlock* block, CColourSetting kindColour);

    // Not without a view, nor for a field its page definition locks, nor
    // in a published form.
    bool MayEditNow() const override;
    void ApplySettings() override;
    uint32_t GetColor() const override;
    Wnd::Pen CreateFramePen() const override;
    bool CanShowHandles() const override;
    virtual bool IsEditable() const { return MayEditNow(); }
    virtual bool IsModifiable() const { return MayEditNow(); }
    // Whether c lies strictly inside the box across (horizontal) or down.
    virtual bool SpansCoordinate(int c, bool horizontal) const;
    virtual Wnd::Pen CreateThinPen() const;

protected:
    // The cell and row lines of the text-like kinds.
    void drawCellLines(Wnd::Dc& dc);

private:
    void takeSettings();

    CColourSetting m_kindColour;
};

class CFormTextPresentation : public CFormPresentation {
public:
    CFormTextPresentation(CBoxPresentations* owner, IBlock* block);
    void DrawCells(Wnd::Dc& dc) override { drawCellLines(dc); }
};

class CFormDatePresentation : public CFormPresentation {
public:
    CFormDatePresentation(CBoxPresentations* owner, IBlock* block);
    void DrawCells(Wnd::Dc& dc) override { drawCellLines(dc); }
};

class CFormNumberPresentation : public CFormPresentation {
public:
    CFormNumberPresentation(CBoxPresentations* owner, IBlock* block);
    void DrawCells(Wnd::Dc& dc) override { drawCellLines(dc); }
};

class CFormCheckmarkPresentation : public CFormPresentation {
public:
    CFormCheckmarkPresentation(CBoxPresentations* owner, IBlock* block);
};

class CFormRadioGroupPresentation : public CFormPresentation {
public:
    CFormRadioGroupPresentation(CBoxPresentations* owner, IBlock* block);
};

class CFormPresentations : public CBoxPresentations {
public:
    // A box for every field, none selected. A set without a view (a
    // printed page's) leaves the fields' selection as it is.
    CFormPresentations(CRenderSystem* render, IBlocks* blocks);

    void OnBlockInserted(IBlocks* blocks, int index) override;
    void OnBlockDeleted(IBlocks* blocks, int index, IBlock* block) override;
    void OnBlocksRenumbered(IBlocks* blocks, const NObj::CArray<int>& order) override;
    void OnBlockGeometryChanged(IBlock* block) override;
    // Checking one checkmark of a group unchecks the others.
    void OnBlockValueChanged(IBlock* block) override;

    // Labels "%d - %s" with the field's name, or the number alone.
    void Relabel() override;
    bool IsDesignMode() const override;
    void CreatePresentation(IBlock* block, int index) override;

    // Every selected field becomes a field of the kind, in one undo step.
    void ChangeSelectedBlocksKind(int kind);
    void ReplaceBlockKind(int index, int kind);

private:
    void updateRadioGroups(const IBlock* block);
};
