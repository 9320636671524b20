/*
 * Turns hover, button and drag events of the page view into click and drag operations on field
 * boxes. While the tool is idle, each hover drops the prepared operations and asks the concrete
 * tool for new ones at that point; a press or drag start then uses what the last hover left. The
 * state decides which calls are legal: a click has to be completed or cancelled before a drag may
 * begin, and the prepared drag survives that click. The two concrete tools differ in which
 * operations they choose from the box under the point and the modifier keys held.
 */
#include "BoxTools.h"

#include "BoxPresentations.h"
#include "BoxView.h"

#include "FormBlockBase.h"

#include "ERRORS.h"

using NObj::CPoint;
using NObj::CUnicodeString;

NObj::CMessage MSG_SH_SELECT_PROMT(u"MSG_SH_SELECT_PROMT", 0);
NObj::CMessage MSG_SH_CREATE_TEXT_PROMT(u"MSG_SH_CREATE_TEXT_PROMT", 0);
NObj::CMessage MSG_SH_CREATE_DATE_PROMT(u"MSG_SH_CREATE_DATE_PROMT", 0);
NObj::CMessage MSG_SH_CREATE_CHECKMARK_PROMT(u"MSG_SH_CREATE_CHECKMARK_PROMT", 0);
NObj::CMessage MSG_SH_CREATE_RADIOGROUP_PROMT(u"MSG_SH_CREATE_RADIOGROUP_PROMT", 0);
NObj::CMessage MSG_SH_CREATE_NUMBER_PROMT(u"MSG_SH_CREATE_NUMBER_PROMT", 0);
NObj::CMessage MSG_SH_MOVE_PROMT(u"MSG_SH_MOVE_PROMT", 0);
NObj::CMessage MSG_SH_ADD_TO_SELECTION_PROMT(u"MSG_SH_ADD_TO_SELECTION_PROMT", 0);
NObj::CMessage MSG_SH_INVERT_SELECTION_PROMT(u"MSG_SH_INVERT_SELECTION_PROMT", 0);

CBoxEditorTool::~CBoxEditorTool() = default;

bool CBoxEditorTool::IsEnabled()
{
    return m_view->IsToolAllowed(this);
}

void CBoxEditorTool::deleteOperations()
{
    m_click.reset();
    m_drag.reset();
}

int CBoxEditorTool::GetCursor() const
{
    // A cursor of 0 means the operation has no preference, so the tool's default is used.
    switch (m_state) {
    case stClicking:
        return m_click && m_click->GetCursor() ? m_click->GetCursor() : GetDefaultCursor();
    case stDragging:
        return m_drag && m_drag->GetCursor() ? m_drag->GetCursor() : GetDefaultCursor();
    default:
        return m_cursor;
    }
}

void CBoxEditorTool::DrawFeedback(Wnd::Dc& dc)
{
    if (m_state == stDragging && m_drag)
        m_drag->DrawFeedbackIn(&dc);
}

void CBoxEditorTool::Hover(int x, int y, int modifiers)
{
    if (!NOBJ_ASSERT(m_state == stIdle))
        return;
    m_modifiers = modifiers;
    deleteOperations();
    // Cleared first so that the cursor of the previous point is not seen while operations are
    // prepared.
    m_cursor = 0;
    m_cursor = PrepareOperations(CPoint(x, y), modifiers);
    if (m_cursor == 0)
        m_cursor = GetDefaultCursor();
    NOBJ_ASSERT(m_cursor != 0);
}

int CBoxEditorTool::PrepareOperations(CPoint point, int modifiers)
{
    CreateOperations(point, modifiers, m_click, m_drag);
    // The click's cursor wins over the drag's when both exist; a result of 0 makes Hover fall back
    // to the default.
    if (m_click && m_click->GetCursor())
        return m_click->GetCursor();
    if (m_drag)
        return m_drag->GetCursor();
    return 0;
}

// Leaves both operations empty, so a tool that doesn't override this refuses presses and drags.
void CBoxEditorTool::CreateOperations(CPoint, int, std::unique_ptr<CClickOperation>&, std::unique_ptr<CDragOperation>&)
{
}

bool CBoxEditorTool::ButtonDown(int, int, int)
{
    if (!NOBJ_ASSERT(m_state == stIdle))
        return false;
    // The event's coordinates are ignored: the click acts at the point of the last hover. Once it
    // has been used, a further press returns false until another hover prepares a new one.
    if (!m_click)
        return false;
    m_click->Execute();
    m_state = stClicking;
    return true;
}

void CBoxEditorTool::ButtonUp(int, int, int)
{
    if (!NOBJ_ASSERT(m_state == stClicking))
        return;
    // State and ownership are released before the operation completes, so code it calls back into
    // finds the tool idle. The local pointer keeps the operation alive until the call returns.
    m_state = stIdle;
    const std::unique_ptr<CClickOperation> click = std::move(m_click);
    if (click)
        click->Complete();
}

void CBoxEditorTool::CancelClick()
{
    if (!NOBJ_ASSERT(m_state == stClicking))
        return;
    m_state = stIdle;
    const std::unique_ptr<CClickOperation> click = std::move(m_click);
    if (click)
        click->Cancel();
}

bool CBoxEditorTool::BeginDrag()
{
    if (!NOBJ_ASSERT(m_state == stIdle))
        return false;
    if (!m_drag || !m_drag->CanStart()) {
        // A refused drag is dropped but the click is kept, so a later press still works.
        m_drag.reset();
        return false;
    }
    m_click.reset();
    m_drag->Begin();
    m_drag->DrawFeedbackIn(nullptr);
    m_state = stDragging;
    return true;
}

void CBoxEditorTool::DragTo(CPoint point, int modifiers)
{
    if (!NOBJ_ASSERT(m_state == stDragging) || !m_drag)
        return;
    // Feedback is requested on both sides of the move, so the operation handles its old position
    // as well as its new one.
    m_drag->DrawFeedbackIn(nullptr);
    m_drag->MoveTo(point, modifiers);
    m_drag->DrawFeedbackIn(nullptr);
}

void CBoxEditorTool::endDrag(bool finish)
{
    if (!NOBJ_ASSERT(m_state == stDragging))
        return;
    m_state = stIdle;
    const std::unique_ptr<CDragOperation> drag = std::move(m_drag);
    if (!drag)
        return;
    // Comes before Finish or Cancel, while the drag still holds its last position.
    drag->DrawFeedbackIn(nullptr);
    if (finish)
        drag->Finish();
    else
        drag->Cancel();
}

void CBoxEditorTool::EndDrag()
{
    endDrag(true);
}

void CBoxEditorTool::CancelDrag()
{
    endDrag(false);
}

bool CBoxEditorTool::IsOperationValid() const
{
    switch (m_state) {
    case stClicking:
        return !m_click || m_click->AllowsUpdate();
    case stDragging:
        return !m_drag || m_drag->AllowsUpdate();
    default:
        return true;
    }
}

// Never returns null. Shift on an editable box tries to divide it first, then to activate it; when
// neither gives an operation, or the box can't be edited, a plain selecting click is made, which
// toggles under Shift or Ctrl but not under Alt.
std::unique_ptr<CClickOperation> CBoxEditorTool::selectingClick(CBoxPresentation* under, CPoint point, int modifiers)
{
    std::unique_ptr<CClickOperation> click;
    if (under && under->MayEditNow()) {
        if (modifiers & kShiftHeld)
            click = under->CreateDivideOperation(point, modifiers);
        if (!click)
            click = under->CreateActivateOperation(point, modifiers);
    }
    if (!click)
        click = std::make_unique<CActivateOperation>(m_view, point, (modifiers & (kShiftHeld | kCtrlHeld)) != 0);
    return click;
}

const NObj::CMessage* CBoxEditorTool::modifierPrompt() const
{
    // The order sets the priority: Shift with Ctrl shows the add prompt, and Alt overrides both.
    if (m_modifiers & kAltHeld)
        return &MSG_SH_MOVE_PROMT;
    if (m_modifiers & kShiftHeld)
        return &MSG_SH_ADD_TO_SELECTION_PROMT;
    if (m_modifiers & kCtrlHeld)
        return &MSG_SH_INVERT_SELECTION_PROMT;
    return nullptr;
}

void CActivateOperation::Execute()
{
    CBoxPresentation* under = m_view->FindPresentationAt(m_point);
    if (!under) {
        if (!m_toggle)
            m_view->ClearSelection();
        return;
    }
    // Pressing a box that is already selected changes nothing yet, so a group stays selected until
    // the release decides.
    if (under->IsSelected())
        return;
    if (m_toggle) {
        under->SetSelected(true);
        m_justSelected = true;
    } else {
        m_view->SelectOnly(under);
    }
}

// The box is looked up again at release. Toggling an unselected box: Execute selects it and sets
// m_justSelected, then the release only clears that flag and the box stays selected. On a second
// toggling click Execute returns early, the flag is false, and the release deselects the box.
void CActivateOperation::Complete()
{
    CBoxPresentation* under = m_view->FindPresentationAt(m_point);
    if (!under)
        return;
    if (!m_toggle)
        m_view->SelectOnly(under);
    else if (!under->IsSelected())
        under->SetSelected(true);
    else if (m_justSelected)
        m_justSelected = false;
    else
        under->SetSelected(false);
}

bool CBoxMoveTool::IsEnabled()
{
    const CBoxPresentations* presentations = m_view->GetPresentations();
    return CBoxEditorTool::IsEnabled() && presentations && presentations->Size() > 0;
}

CUnicodeString CBoxMoveTool::GetStatusText() const
{
    const NObj::CMessage* prompt = modifierPrompt();
    return (prompt ? *prompt : MSG_SH_SELECT_PROMT).UnicodeStr();
}

void CBoxMoveTool::CreateOperations(CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                                    std::unique_ptr<CDragOperation>& drag)
{
    CBoxPresentation* under = m_view->FindPresentationAt(point);
    click = selectingClick(under, point, modifiers);
    if (under && under->MayEditNow()) {
        // Alt moves only when an editable box is under the point. Shift skips resizing, leaving
        // the drag to the selection fallback below.
        if (modifiers & kAltHeld)
            drag = std::make_unique<CMoveOperation>(m_view, point, modifiers);
        else if (!(modifiers & kShiftHeld))
            drag = under->CreateResizeOperation(point, modifiers);
    }
    if (!drag)
        drag = std::make_unique<CSelectOperation>(m_view, point, modifiers);
}

CUnicodeString CBoxBoundChangeTool::GetStatusText() const
{
    if (const NObj::CMessage* prompt = modifierPrompt())
        return prompt->UnicodeStr();
    switch (m_kind) {
    case BLOCK_TEXT:
        return MSG_SH_CREATE_TEXT_PROMT.UnicodeStr();
    case BLOCK_DATE:
        return MSG_SH_CREATE_DATE_PROMT.UnicodeStr();
    case BLOCK_CHECKMARK:
        return MSG_SH_CREATE_CHECKMARK_PROMT.UnicodeStr();
    case BLOCK_RADIO_GROUP:
        return MSG_SH_CREATE_RADIOGROUP_PROMT.UnicodeStr();
    case BLOCK_NUMBER:
        return MSG_SH_CREATE_NUMBER_PROMT.UnicodeStr();
    default:
        NOBJ_ASSERT(!"a field kind without a prompt");
        return CUnicodeString();
    }
}

void CBoxBoundChangeTool::CreateOperations(CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                                           std::unique_ptr<CDragOperation>& drag)
{
    CBoxPresentation* under = m_view->FindPresentationAt(point);
    click = selectingClick(under, point, modifiers);
    // A box that can't be edited allows only a selecting drag, whatever keys are held. Otherwise
    // Alt moves even over empty page, and Ctrl selects here where CBoxMoveTool would still try to
    // resize.
    if (under && !under->MayEditNow())
        drag = std::make_unique<CSelectOperation>(m_view, point, modifiers);
    else if (modifiers & kAltHeld)
        drag = std::make_unique<CMoveOperation>(m_view, point, modifiers);
    else if (modifiers & (kShiftHeld | kCtrlHeld))
        drag = std::make_unique<CSelectOperation>(m_view, point, modifiers);
    else {
        if (under)
            drag = under->CreateResizeOperation(point, modifiers);
        // A new field is started over empty page, and also inside an existing box where no resize
        // is offered.
        if (!drag)
            drag = std::make_unique<CCreateOperation>(m_view, point, modifiers, m_kind);
    }
}
