/*
 * Opens, retargets and closes the find dialog of the form view, and answers through a host object
 * what the dialog asks of the view. createFindDialog has to run first; until then the other
 * methods find no dialog and open nothing. m_findShown is the shared state: opening sets it from
 * the dialog's answer, and both CloseFindDialog and the host's closing notice clear it. The host
 * turns fields into their presentations on the current page and their boxes into screen
 * coordinates.
 */
#include "PaperlyViewFind.h"

#include "PaperlyDoc.h"

#include "BoxPresentations.h"

#include "ERRORS.h"

using NObj::CRect;

void CPaperlyView::createFindDialog()
{
    // The dialog is given a reference to the host, so the host must exist first and be kept as
    // long as the dialog uses it.
    m_findHost = std::make_unique<CFindHost>(*this);
    m_find = GetFormViewDialogs().CreateFindInBlocks(*m_findHost);
}

void CPaperlyView::ToggleFindDialog()
{
    // A dialog already shown is brought forward, not closed.
    if (m_findShown) {
        if (m_find)
            m_find->Activate();
        return;
    }
    ShowFindDialog(true);
}

void CPaperlyView::ShowFindDialog(bool show)
{
    if (!show) {
        CloseFindDialog();
        return;
    }
    CPaperlyDoc* doc = GetPaperlyDoc();
    if (m_findShown || !doc || !m_find)
        return;
    m_find->SetSearchTarget(&doc->GetFormFile());
    // A failed opening leaves the flag false, so the next request tries again.
    m_findShown = m_find->Open();
}

void CPaperlyView::CloseFindDialog()
{
    if (m_find && m_findShown)
        m_find->Close();
    m_findShown = false;
}

void CPaperlyView::AfterFormOpen()
{
    CPaperlyDoc* doc = GetPaperlyDoc();
    // The dialog stays open only if the newly opened form is in filling mode. It is pointed at the
    // new form below even when closed.
    if (m_findShown && (!doc || doc->GetFormFile().GetMode() != CFormFile::modeFilling))
        CloseFindDialog();
    CloseFieldPropertiesSheet();
    if (doc && m_find)
        m_find->SetSearchTarget(&doc->GetFormFile());
}

QWidget* CPaperlyView::GetFindDialogWindow() const
{
    return m_find && m_findShown ? m_find->GetWindow() : nullptr;
}

// ---------------------------------------------------------------- the host

IBlock* CPaperlyView::CFindHost::selectedField(bool first) const
{
    ILayout* layout = m_view.GetLayout();
    if (!layout)
        return nullptr;
    IBlocks* blocks = layout->GetBlocks();
    IBlock* found = nullptr;
    // Walks the blocks in layout order. With blocks 1 and 3 selected, first stops at 1, while the
    // other case runs on and ends with 3.
    for (int i = 0; i < blocks->Size(); ++i) {
        CBoxPresentation* presentation = m_view.FindPresentation(blocks->GetAt(i));
        if (presentation && presentation->IsSelected()) {
            found = blocks->GetAt(i);
            if (first)
                break;
        }
    }
    return found;
}

void CPaperlyView::CFindHost::SetCurrentPage(int index)
{
    CPaperlyDoc* doc = m_view.GetPaperlyDoc();
    if (NOBJ_ASSERT(doc != nullptr))
        doc->SetCurrentPage(index, true);
}

void CPaperlyView::CFindHost::SelectField(IBlock* field)
{
    if (CBoxPresentation* presentation = m_view.FindPresentation(field))
        presentation->SetSelected(true);
}

void CPaperlyView::CFindHost::EnsureSelectionVisible()
{
    m_view.GetZoom().EnsureSelectionVisible(m_view.GetSelectionBoundRect());
}

CRect CPaperlyView::CFindHost::GetFieldScreenRect(IBlock* field) const
{
    const CRect client = m_view.GetZoom().DocToClient(m_view.ImageToView(field->GetBoundRect()));
    // Only the corner is mapped to the screen and the size is kept: a client box (10, 20, 110, 50)
    // whose corner lands at (310, 220) becomes (310, 220, 410, 250).
    const QPoint topLeft = m_view.viewport()->mapToGlobal(QPoint(client.left, client.top));
    return CRect(topLeft.x(), topLeft.y(), topLeft.x() + client.Width(), topLeft.y() + client.Height());
}

int CPaperlyView::CFindHost::GetFrameThickness(IBlock* field) const
{
    const CBoxPresentation* presentation = m_view.FindPresentation(field);
    return presentation ? presentation->GetPenWidth() : 0;
}
