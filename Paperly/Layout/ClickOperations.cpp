#include "EditOperations.h"

#include "BoxPresentations.h"
#include "BoxView.h"

#include "Layout.h"

#include "ERRORS.h"

void CFormEditOperation::Execute()
{
    CBoxPresentation* presentation = m_view->FindPresentationAt(m_point);
    if (!NOBJ_ASSERT(presentation != nullptr))
        return;
    if (!presentation->IsSelected())
        m_view->SelectOnly(presentation);
    m_view->ActivateEditor(presentation);
}

void CRenumberOperation::Execute()
{
    CBoxPresentation* presentation = m_view->FindPresentationAt(m_point);
    CBoxPresentations* presentations = m_view->GetPresentations();
    if (!NOBJ_ASSERT(presentation != nullptr) || !NOBJ_ASSERT(presentations != nullptr))
        return;
    const int from = presentations->IndexOf(presentation);
    const int to = presentations->IndexOfLabelNumber(m_position + 1);
    if (!NOBJ_ASSERT(from >= 0) || !NOBJ_ASSERT(to >= 0))
        return;
    presentations->GetBlocks()->Move(from, to);
}

void CDivideOperation::Execute()
{
    CBoxPresentation* presentation = m_view->FindPresentationAt(m_point);
    if (presentation && !presentation->KeepsRectangularOutline())
        presentation->InsertCorner(m_point, presentation->GetHandleTolerance());
}
