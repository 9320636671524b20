#pragma once
// The form view as the find dialog sees it: the selection of the current
// page, the page made current through the document, the field's box on the
// screen.

#include "PaperlyView.h"

class CPaperlyView::CFindHost : public IFindInBlocksHost {
public:
    explicit CFindHost(CPaperlyView& view) : m_view(view) {}

    IBlock* GetFirstSelectedField() const override { return selectedField(true); }
    IBlock* GetLastSelectedField() const override { return selectedField(false); }
    void SetCurrentPage(int index) override;
    void ClearSelection() override { m_view.ClearSelection(); }
    void SelectField(IBlock* field) override;
    void EnsureSelectionVisible() override;
    NObj::CRect GetFieldScreenRect(IBlock* field) const override;
    int GetFrameThickness(IBlock* field) const override;
    void OnFindDialogClosed() override { m_view.m_findShown = false; }

private:
    IBlock* selectedField(bool first) const;

    CPaperlyView& m_view;
};
